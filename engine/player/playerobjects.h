// The engine's players and converter: the video player of a file, the audio player of the
// current audio recording, and the conversion of its kept range. GUI thread, except the
// work threads they own; callbacks are posted to the GUI thread through the object's gate.
#pragma once

#include "engine/capengine.h"
#include "engine/core/engineobject.h"
#include "engine/player/playerview.h"

#include <QPointer>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace capengine {

class AudioRecording;

class VideoExport;

class VideoPlayerObject final : public EngineObject<CAVPlayerObject>
{
public:
    VideoPlayerObject(CAVPlayerCallback* cb, const std::string& path, QWidget* view);

    int BeginTrimming() override;
    int SetTrimBegin(double seconds) override;
    int SetTrimEnd(double seconds) override;
    void Pause() override;
    void Resume() override;
    void SetControlsStyle(contralsStyle style) override;
    int Export(const char* path, OutputVideoFileType type, CAVPlayerExportCallback* cb) override;
    double ExportProgress() override;
    int64_t ExportFileSize() override;
    void CancelExport() override;

    PlayerView* view() const { return m_view; }   // tests

protected:
    void shutdown() override;

private:
    CAVPlayerCallback* m_callback;
    std::string m_path;
    QPointer<PlayerView> m_view;
    double m_duration = 0;   // as GetMediaFileInfo gives it: the trim ends are exactly this
    double m_trimBegin = 0;
    double m_trimEnd = 0;
    bool m_ready = false;
    std::unique_ptr<VideoExport> m_export;
    double m_lastProgress = 0;
};

class AudioPlayerObject final : public EngineObject<CAudioPlayerObject>
{
public:
    AudioPlayerObject(CAVPlayerCallback* cb, std::shared_ptr<AudioRecording> recording, QWidget* view);

    int BeginTrimming() override;
    int SetTrimBegin(double seconds) override;
    int SetTrimEnd(double seconds) override;
    void Pause() override;
    void Resume() override;
    void Seek(double seconds) override;
    void SetVolume(int track, float volume) override;

    PlayerView* view() const { return m_view; }

protected:
    void shutdown() override;

private:
    CAVPlayerCallback* m_callback;
    std::shared_ptr<AudioRecording> m_recording;
    QPointer<PlayerView> m_view;
    bool m_ready = false;
};

// Bit rates (kbit/s) by quality 1..6 (0 counts as 3):
//   AAC (M4A), MP3, Vorbis (OGG), WMA: 64, 96, 128, 160, 192, 256
//   Opus: 32, 48, 64, 96, 128, 192
//   FLAC: lossless, compression level 0, 2, 4, 5, 6, 8 (smaller files, slower)
//   CAF: ALAC, lossless at every quality
class AudioConvertObject final : public EngineObject<CAudioConvertObject>
{
public:
    AudioConvertObject(CAudioConvertCallback* cb, std::shared_ptr<AudioRecording> recording, std::string outPath,
                       OutputAudioFileType type, int quality);

    double Progress() override { return m_progress.load(); }

    static int bitRateFor(OutputAudioFileType type, int quality);   // bits per second, 0 = lossless

protected:
    void shutdown() override;

private:
    bool run();
    void setProgress(double value);

    CAudioConvertCallback* m_callback;
    std::shared_ptr<AudioRecording> m_recording;
    std::string m_outPath, m_temporary;
    OutputAudioFileType m_type;
    int m_quality;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<double> m_progress{0.0};
};

} // namespace capengine
