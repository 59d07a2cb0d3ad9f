// A screen recording (CScreenRecoderObject). Three kinds of threads do the work, none of
// them the GUI thread:
//  - the capture thread ticks on the recording clock at the frame rate, reads the region
//    into shared memory, decorates and converts it, and queues the frame; a tick with no
//    change in the region (DAMAGE) nor of the pointer queues the last frame again; ticks it missed
//    are filled with repeats of the last frame, so the file keeps the rate exactly;
//  - the encoding thread encodes queued frames and writes the packets;
//  - the sound sources and the sound track (see AudioTrack) each run their own thread.
// The public operations are called on the GUI thread; OnError comes from a worker.
#pragma once

#include "engine/capengine.h"
#include "engine/core/engineobject.h"
#include "engine/recording/audiosource.h"
#include "engine/recording/audiotrack.h"
#include "engine/recording/framedecorator.h"
#include "engine/recording/heldpicture.h"
#include "engine/recording/mediaclock.h"
#include "engine/recording/outputfile.h"
#include "engine/recording/screengrabber.h"
#include "engine/recording/videoencoder.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capengine {

class CanvasWindow;
class RecordingBoundary;
class ScreenCanvas;

class ScreenRecorderObject final : public EngineObject<CScreenRecoderObject>
{
public:
    // A fifth of a second at 30 fps: absorbs a slow encoder step or disk write without
    // holding many frames (3 MB each at 1080p). Beyond it the capture waits, and the
    // ticks it misses are filled with repeats.
    static constexpr size_t kMaxQueuedFrames = 6;
    // The capture waits this long for room in the queue before the recording ends with
    // "buffer full": the encoder cannot keep up with the machine.
    static constexpr int kBufferFullSeconds = 5;
    // Pause waits at most this long for the frame being captured to be queued.
    static constexpr int kPauseWaitMs = 200;

    struct Setup
    {
        CRecoderCallback* callback = nullptr;
        OutputVideoFileType container = OutputVideo_MP4;
        std::string path;
        int regionX = 0, regionY = 0;          // screen coordinates of the first frame
        int width = 0, height = 0;             // captured size
        int outWidth = 0, outHeight = 0;       // encoded size
        int fps = 30;
        int videoCodec = 1;
        int quality = 3;
        bool hevc10Bit = false;
        bool systemSound = false;
        bool microphone = false;
        int audioCodec = 1;
        int audioQuality = 3;
        int regionMode = 0;                    // 0 fixed, 1 around the mouse, 2 follows it
        bool movable = false;                  // the user may drag the region (mode 0)
        uint32_t window = 0;                   // option 1: the recorded window, else 0
        int windowWidth = 0, windowHeight = 0; // its size when the recording was made
        int windowOption = 0;                  // 2 leave windows out, 3 only some windows
        std::vector<uint32_t> excluded;
        std::vector<uint32_t> included;
        bool showBoundary = false;
        LineColors recordColors = kDefaultLineColors;
        LineColors pauseColors = kDefaultLineColors;
        FrameDecorator::Settings decoration;
    };

    ScreenRecorderObject();
    ~ScreenRecorderObject() override;

    // Opens the capture, encoders and file muxer; nothing is written before Start.
    bool prepare(const Setup& setup);

    void Start() override;
    void Pause() override;
    void Resume() override;
    int64_t GetFrameCount() override;
    CScreenCanvasObject* CreateCanvas(CScreenCanvasEvent* ev) override;
    int Snapshot(const char* path, int imageType) override;

protected:
    void shutdown() override;

private:
    // Whether the pointer moved or its button changed since `pointer`, when frames show it
    // (capture thread). `pointer` is brought up to date: valid when it was read this tick,
    // so the frame is drawn with that reading instead of asking the server again; where
    // it was last seen otherwise.
    bool pointerChanged(FrameDecorator::Pointer& pointer);
    void captureLoop();
    // Reads frames on the recording's ticks until the stop; last: the last frame queued;
    // next: the index of the tick after it.
    void captureUntilStop(AVFramePtr& last, int64_t& next);
    // Repeats the last picture at the tick of the stop when the capture ended before it.
    void holdToStop(const AVFramePtr& last, int64_t next);
    // A frame of the region at (x, y) as the screen shows it now: only the parts drawn since
    // the held picture are read and converted where they are known, all of it otherwise
    // (grabbed: it was just read whole). nullptr when the screen cannot be read. changed:
    // how many of its pixels may differ from the last frame's; changedSince: where, when
    // known (nullptr otherwise).
    AVFrame* readFrame(int x, int y, bool grabbed, int64_t frameIndex, const FrameDecorator::Pointer& pointer,
                       int64_t& changed, const std::vector<QRect>*& changedSince);
    void encodeLoop();
    // Once a second while recording (encoding thread): frames encoded, on disk, and the
    // longest any packet waited to be on disk.
    void logProgress();
    // changed: pixels that may differ from the frame before (the encoder's threads follow
    // it); changedSince: the rectangles they lie in, when known (nullptr otherwise).
    // False when the capture is to end (the frame is queued all the same at a stop).
    bool pushFrame(AVFrame* frame, int64_t changed, const std::vector<QRect>* changedSince);
    // Ends the capture at the clock's present, the stop's time (m_mutex held); a second
    // call keeps the first time.
    void stopCaptureLocked();
    void regionFor(int& x, int& y);
    void showBoundary();
    // Reports a code once; codes other than 6 end the recording. posted: from inside a
    // call of the application (Start), so the callback waits for the event loop.
    void reportError(SRErrorCode code, bool posted = false);

    Setup m_setup;
    MediaClock m_clock;
    std::unique_ptr<ScreenGrabber> m_grabber;
    std::unique_ptr<FrameDecorator> m_decorator;
    std::unique_ptr<HeldPicture> m_held;
    std::vector<QRect> m_parts;
    VideoEncoder m_video;
    OutputFile m_file;
    int m_videoStream = -1;
    std::unique_ptr<AudioTrack> m_audio;
    int m_audioStream = -1;
    std::unique_ptr<AudioSource> m_systemSource;
    std::unique_ptr<AudioSource> m_micSource;

    std::thread m_captureThread;
    std::thread m_encodeThread;
    std::mutex m_mutex;
    std::condition_variable m_changed;     // queue, pause and stop changes
    std::timed_mutex m_tickMutex;          // held by the capture thread through one tick
    struct Queued
    {
        AVFrame* frame;
        int64_t changed;
        std::optional<std::vector<QRect>> changedSince;   // when known
    };
    std::deque<Queued> m_queue;
    bool m_stopCapture = false;
    int64_t m_stopUs = 0;            // the recording clock when the capture was stopped
    bool m_captureDone = false;
    bool m_started = false;
    std::atomic<int64_t> m_frameCount{0};
    int64_t m_repeatedFrames = 0;   // ticks filled with the last picture (capture thread)
    int64_t m_queueFullWaits = 0;   // frames that waited for room in the queue (capture thread)
    int64_t m_skippedTicks = 0;     // ticks left out, the capture being too far behind (capture thread)
    int m_slowEncoderMs = 0;        // extra time a frame takes to encode (tests)
    int64_t m_unchangedFrames = 0;  // ticks with nothing changed on screen (capture thread)
    std::atomic<bool> m_ended{false};       // an error ended the recording
    std::atomic<bool> m_micReported{false};
    std::atomic<bool> m_micLostEarly{false};
    // Top-left of the region on screen: moved by the capture thread (regions that follow
    // the pointer) or by a drag of the boundary on the GUI thread.
    std::atomic<int> m_regionX{0};
    std::atomic<int> m_regionY{0};
    std::unique_ptr<RecordingBoundary> m_boundary;   // GUI thread
    // The drawing canvas over the region (GUI thread); the screen grab records its drawings.
    std::unique_ptr<CanvasWindow> m_canvasWindow;
    std::unique_ptr<ScreenCanvas> m_canvas;
};

} // namespace capengine
