// Helpers shared by the engine tests: reading the engine log and calling every factory.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginelog.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

// Reads an engine log as text and probes the factories for objects handed out when they should not
// be. The probe gives each factory a listener that does nothing, calls the table's entries in turn
// and keeps the names of those whose result converts to true, so an empty list is the good
// outcome. Nothing here initializes or shuts down the engine; the caller puts it in the state
// under test first.
inline QString readEngineLog(int index = 0)
{
    QFile f(capengine::EngineLog::filePath(index));
    // A log that cannot be opened reads as an empty string, so a test searching it for text fails
    // on that search.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Calls every factory that must give an empty handle before scInitialize, after a failed
// one and after scUninitialize, and returns the names of those that did not.
inline QStringList factoriesGivingObjects(QWidget* view)
{
    // These listeners live on this function's stack. Each lambda below turns its handle into a
    // bool at once and keeps nothing, so no handle is held here past the call that made it.
    struct Recorder : CRecoderCallback
    {
        void OnError(SRErrorCode) override {}
        void OnRecordingRegionBeginDrag() override {}
        void OnRecordingRegionEndDrag(CRect) override {}
    } recorder;
    struct Crop : CScreenCropCallback
    {
        void OnBeginDrag() override {}
        void OnScreenRectChanged(CRect) override {}
        void OnEndDrag() override {}
    } crop;
    struct Capture : CImageCaptureCallback
    {
        void OnClose() override {}
        bool OnScreenSelCompleted(CRect) override { return false; }
        void OnBeginResize() override {}
        void OnSizeChanged(CRect) override {}
        void OnEndResize() override {}
    } capture;
    struct Camera : CCameraCallback
    {
        void OnErrorOccurred() override {}
        void OnRecordingErrorOccurred() override {}
        void OnFinishRecording(bool) override {}
    } camera;
    struct Player : CAVPlayerCallback
    {
        void OnStatueChanged(AVPlayerItemStatus) override {}
        void OnTrimCancel() override {}
        void OnTrimOK(double, double) override {}
    } player;
    struct Convert : CAudioConvertCallback
    {
        void OnComplete(int) override {}
    } convert;

    // Filled by position: adding or reordering fields in these structs can shift the meaning of
    // the values and still compile.
    const VideoOpt video{{0, 0, 640, 480}, {0, 0, 0, 0}, 30, kVideoCodecH264, 3, 0};
    const AudioOpt audio{true, true, kAudioCodecAAC, 3, 2};
    const MouseOpt mouse{true, false, 0, 0, 0};
    // The lambdas capture by reference, which holds because they run before this function returns.
    // A new factory needs only a row here, with the name to report.
    const std::vector<std::pair<const char*, std::function<bool()>>> factories = {
        {"scVideoRecord",
         [&] {
             return bool(scVideoRecord(&recorder, OutputVideo_MP4, "/tmp/x.mp4", video, audio, mouse, false,
                                       WindowList_None, nullptr, 0, nullptr, 0));
         }},
        {"scAudioRecord", [&] { return bool(scAudioRecord(&recorder, true, true, 2, nullptr)); }},
        {"scShowScreenCropBox", [&] { return bool(scShowScreenCropBox(&crop, CRect{0, 0, 200, 100}, false, 0, 0)); }},
        {"CreateImageCapture", [&] { return bool(CreateImageCapture(&capture)); }},
        {"scCreateWindowCompositedImage", [&] { return bool(scCreateWindowCompositedImage(view)); }},
        {"OpenCamera", [&] { return bool(OpenCamera(&camera, view, "/dev/video0", true)); }},
        {"ShowPictureOnScreen", [&] { return bool(ShowPictureOnScreen("/tmp/countdown.png")); }},
        {"CreateAVPlayer", [&] { return bool(CreateAVPlayer(&player, "/tmp/x.mp4", view)); }},
        {"CreateAudioPlayer", [&] { return bool(CreateAudioPlayer(&player, view)); }},
        {"scAudioConvert", [&] { return bool(scAudioConvert(&convert, "/tmp/x.m4a", OutputAudio_M4A, 3)); }},
    };
    QStringList gave;
    // The loop does not stop at the first object, so one run names every offender.
    for (const auto& factory : factories)
        if (factory.second())
            gave << QString::fromLatin1(factory.first);
    return gave;
}
