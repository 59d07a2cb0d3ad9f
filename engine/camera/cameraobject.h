// An open camera (CCameraObject): the live preview in the application's widget, stills,
// and recordings of the camera with the chosen microphone. Pictures come from the
// device's shared reader on its thread; recordings are finished on a finishing thread,
// which makes the callbacks. The public operations are called on the GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/camera/camerareader.h"
#include "engine/camera/camerarecording.h"
#include "engine/core/engineobject.h"

#include <QImage>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QObject;
class QWidget;

namespace capengine {

class CameraPreview;

class CameraObject final : public EngineObject<CCameraObject>
{
public:
    // How long Capture waits for the first picture of a camera that was just opened.
    static constexpr int kFirstPictureWaitMs = 500;

    CameraObject(CCameraCallback* callback, std::shared_ptr<CameraReader> reader, QWidget* preview,
                 bool recorderWindow);
    ~CameraObject() override;

    void GetVideoSize(int& width, int& height) override;
    int Capture(const char* path) override;
    void SetMicrophone(const char* uid) override;
    int Record(const char* path) override;
    int StopRecord() override;
    void Pause() override;
    void Resume() override;
    double Duration() override;
    int64_t FileSize() override;

    // Tests and diagnostics: the painting child of the preview widget (nullptr once that
    // widget is gone) and the shared reader.
    CameraPreview* previewWidget() const;
    CameraReader* reader() const { return m_reader.get(); }

private:
    void shutdown() override;
    void onPicture(const QImage& picture);   // reader thread
    void onDeviceError();                   // reader thread
    void onRecordingFailed();               // a recording worker thread
    void spawnFinisher(const std::string& path, std::function<void()> work);
    bool isBeingFinished(const std::string& path);
    void joinFinishers();
    bool microphoneKnown(const std::string& uid) const;

    CCameraCallback* m_callback;
    std::shared_ptr<CameraReader> m_reader;
    int m_subscription = 0;
    QPointer<QWidget> m_preview;            // a CameraPreview
    std::unique_ptr<QObject> m_relay;       // GUI-thread context of the posted repaints
    std::atomic<bool> m_repaintPending{false};
    std::mutex m_pictureMutex;
    QImage m_pendingPicture;

    std::string m_microphone;
    std::atomic<bool> m_deviceFailed{false};

    std::mutex m_recordingMutex;                   // the two fields below
    std::shared_ptr<CameraRecording> m_recording;  // the running recording
    std::atomic<int64_t> m_lastFileSize{0};

    std::mutex m_finisherMutex;
    std::vector<std::thread> m_finishers;
    std::multiset<std::string> m_finishingPaths;   // files the finishers still write
};

} // namespace capengine
