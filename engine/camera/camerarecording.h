// One recording of a camera into a MOV file: the screen recorder's video encoder, sound
// track, microphone source, clock and output file, fed with the camera's pictures
// instead of screen grabs. push() on the camera reader's thread; encoding on the
// recording's own thread; the other operations on one controlling thread.
// A tick of the frame rate the camera leaves without a picture (a slow machine, a camera
// slowed by little light) repeats the picture before it, as the screen recorder does for
// late ticks: the encoder holds a number of frames for its lookahead, not a time, and at a
// few pictures a second those frames were seconds of the recording that a crash lost.
#pragma once

#include "engine/recording/audiosource.h"
#include "engine/recording/audiotrack.h"
#include "engine/recording/mediaclock.h"
#include "engine/recording/outputfile.h"
#include "engine/recording/videoencoder.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace capengine {

class CameraRecording
{
public:
    // Half a second at 30 fps: rides out a slow disk write; later pictures are dropped
    // (the clock stamps each picture, so a drop shows as a held frame, never as drift).
    static constexpr size_t kMaxQueuedFrames = 15;

    struct Setup
    {
        std::string path;
        int width = 0;           // the camera's picture size
        int height = 0;
        int fps = 30;
        std::string microphone;  // the input recorded with the picture; empty: no sound
    };

    // failed is called once, on a worker thread, when writing or encoding fails; the
    // recording then takes nothing more, and finish() closes what was written.
    explicit CameraRecording(std::function<void()> failed);
    ~CameraRecording();
    CameraRecording(const CameraRecording&) = delete;
    CameraRecording& operator=(const CameraRecording&) = delete;

    // Opens the encoders and the file and starts the clock; false: nothing was started.
    bool start(const Setup& setup);
    void push(const QImage& picture);
    void pause();
    void resume();

    double durationSeconds() const;
    int64_t fileSize() const { return m_file.bytesWritten(); }
    bool hasFailed() const { return m_failed.load(); }

    // Stops taking pictures, drains the encoders and completes the file. True when the
    // file is complete and nothing failed.
    bool finish();
    const std::string& path() const { return m_setup.path; }

private:
    void encodeLoop();
    // The next picture of the queue, waited for a tick at most; else nullptr with *end
    // (the recording is done and the queue empty) or, when `repeating`, *gone: the last
    // tick gone by without a picture, which a picture can no longer take.
    AVFrame* nextPicture(bool repeating, bool* end, int64_t* gone);
    void logProgress();
    void reportFailure();

    std::function<void()> m_failedCallback;
    Setup m_setup;
    MediaClock m_clock;
    OutputFile m_file;
    VideoEncoder m_video;
    int m_videoStream = -1;
    std::unique_ptr<AudioTrack> m_audio;
    std::unique_ptr<AudioSource> m_micSource;
    int m_audioStream = -1;

    std::thread m_encodeThread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<AVFrame*> m_queue;
    bool m_accepting = false;
    bool m_done = false;
    int64_t m_lastPts = -1;       // the last tick given a picture or a repeat
    bool m_converting = false;    // a picture between its tick and the queue
    int64_t m_pictures = 0;       // queued pictures of the camera
    int64_t m_repeats = 0;        // ticks that repeated the picture before them (encoding thread)
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_reported{false};
    bool m_finished = false;
};

} // namespace capengine
