#include "engine/camera/camerarecording.h"

#include "engine/core/enginelog.h"

#include <algorithm>
#include <chrono>

namespace capengine {

CameraRecording::CameraRecording(std::function<void()> failed) : m_failedCallback(std::move(failed)) {}

CameraRecording::~CameraRecording()
{
    finish();
}

bool CameraRecording::start(const Setup& setup)
{
    m_setup = setup;
    if (!m_file.create(OutputVideo_MOV, setup.path))
        return false;
    VideoEncoder::Settings video;
    video.codecId = 1;   // H.264
    video.width = setup.width & ~1;
    video.height = setup.height & ~1;
    video.srcWidth = setup.width;
    video.srcHeight = setup.height;
    video.fps = setup.fps;
    video.quality = 3;
    video.globalHeader = m_file.needsGlobalHeader();
    if (video.width < 2 || video.height < 2 || !m_video.open(video))
        return false;
    m_videoStream = m_file.addStream(m_video.context());
    if (m_videoStream < 0)
        return false;

    if (!setup.microphone.empty()) {
        m_audio = std::make_unique<AudioTrack>(&m_clock);
        if (!m_audio->open(1, 3, m_file.needsGlobalHeader()))   // AAC
            return false;
        m_audioStream = m_file.addStream(m_audio->context());
        if (m_audioStream < 0)
            return false;
        // A lost microphone leaves silence in the file; the picture goes on.
        m_micSource = std::make_unique<AudioSource>(
            AudioSource::Microphone, &m_clock,
            [] { EngineLog::write(2, "camera", "the microphone of the camera recording was lost"); },
            setup.microphone);
        m_audio->addSource(m_micSource.get());
        m_micSource->start();
    }

    if (!m_file.open()) {
        if (m_micSource)
            m_micSource->stop();
        return false;
    }
    m_clock.start();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accepting = true;
    }
    m_encodeThread = std::thread([this] { encodeLoop(); });
    if (m_audio) {
        const int stream = m_audioStream;
        m_audio->start([this, stream](AVPacket* packet, AVRational timeBase) {
            if (m_file.writePacket(stream, packet, timeBase))
                return true;
            reportFailure();
            return false;
        });
    }
    EngineLog::write(1, "camera", "camera recording started: %dx%d at %d fps%s into \"%s\"", video.width,
                     video.height, setup.fps, setup.microphone.empty() ? "" : " with the microphone", setup.path.c_str());
    return true;
}

void CameraRecording::push(const QImage& picture)
{
    if (m_failed.load() || !m_clock.isStarted() || m_clock.isPaused())
        return;
    if (picture.width() != m_setup.width || picture.height() != m_setup.height
        || picture.format() != QImage::Format_RGB32)
        return;
    // Each picture is stamped with the recording clock, so pauses leave no gap and a
    // camera slower than its nominal rate keeps the timing right.
    const int64_t pts = m_clock.nowUs() * m_setup.fps / 1000000;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_accepting || pts <= m_lastPts || m_queue.size() >= kMaxQueuedFrames)
            return;
        m_lastPts = pts;
        m_converting = true;   // no repeat takes a later tick before this picture is queued
    }
    AVFrame* frame = m_video.convert(picture.constBits(), int(picture.bytesPerLine()));
    if (frame)
        frame->pts = pts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_converting = false;
        if (frame && !m_accepting)
            av_frame_free(&frame);
        if (frame) {
            m_queue.push_back(frame);
            ++m_pictures;
        }
    }
    m_changed.notify_all();
}

void CameraRecording::pause()
{
    m_clock.pause();
}

void CameraRecording::resume()
{
    m_clock.resume();
}

double CameraRecording::durationSeconds() const
{
    return m_clock.nowUs() / 1e6;
}

AVFrame* CameraRecording::nextPicture(bool repeating, bool* end, int64_t* gone)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto tick = std::chrono::microseconds(1000000 / std::max(1, m_setup.fps));
    m_changed.wait_for(lock, tick, [this] { return !m_queue.empty() || m_done; });
    if (!m_queue.empty()) {
        AVFrame* frame = m_queue.front();
        m_queue.pop_front();
        return frame;
    }
    *end = m_done;
    if (m_done || !repeating || m_clock.isPaused())
        return nullptr;
    // The last tick wholly gone by (the one running may still get its picture), short of
    // a picture still being converted, which holds its own tick.
    int64_t upTo = m_clock.nowUs() * m_setup.fps / 1000000 - 1;
    if (m_converting)
        upTo = std::min(upTo, m_lastPts - 1);
    if (upTo > m_lastPts)
        m_lastPts = upTo;   // a picture of a tick repeated comes too late
    *gone = upTo;
    return nullptr;
}

void CameraRecording::encodeLoop()
{
    const AVRational codecBase = m_video.context()->time_base;   // 1 / fps, as the stamps
    auto sink = [this, codecBase](AVPacket* packet) {
        if (m_file.writePacket(m_videoStream, packet, codecBase))
            return true;
        reportFailure();
        return false;
    };
    const int64_t maxRepeats = std::max(2, m_setup.fps / 2);
    bool failed = false;
    AVFramePtr last;       // the last picture encoded
    int64_t sent = -1;     // the tick of the last frame encoded
    auto encode = [&](AVFrame* frame) {
        if (!m_video.encode(frame, sink)) {
            failed = true;
            last.reset();
            reportFailure();
        }
    };
    auto lastProgress = std::chrono::steady_clock::now();
    for (;;) {
        bool end = false;
        int64_t gone = -1;
        AVFramePtr picture(nextPicture(last != nullptr, &end, &gone));
        if (end)
            break;
        if (failed)
            continue;
        // The ticks before the picture (or gone by without one) repeat the last picture,
        // each in turn; more than half a second of them (the encoding thread itself kept
        // waiting) is skipped and the picture lasts longer instead.
        const int64_t fillTo = picture ? picture->pts - 1 : gone;
        if (last && fillTo > sent) {
            for (int64_t t = fillTo - sent > maxRepeats ? fillTo : sent + 1; t <= fillTo && !failed; ++t) {
                AVFramePtr repeat(av_frame_clone(last.get()));   // the same buffer: a repeat
                if (!repeat)
                    break;
                repeat->pts = t;
                ++m_repeats;
                encode(repeat.get());
            }
            sent = fillTo;
        }
        if (picture && !failed) {
            sent = picture->pts;
            encode(picture.get());
            if (!failed)
                last = std::move(picture);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastProgress >= std::chrono::seconds(1)) {
            lastProgress = now;
            logProgress();
        }
    }
    last.reset();
    if (!failed)
        m_video.encode(nullptr, sink);
    logProgress();
}

void CameraRecording::logProgress()
{
    int64_t pictures = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pictures = m_pictures;
    }
    // What a crash would keep: what was encoded is on disk within a second of it.
    EngineLog::write(1, "camera", "video: %lld frames encoded of %lld pictures and %lld repeats for ticks "
                     "without one, %lld on disk; packets waited at most %lld ms in the file before they "
                     "were on disk", (long long)m_video.encodedPackets(), (long long)pictures,
                     (long long)m_repeats, (long long)m_file.packetsOnDisk(m_videoStream),
                     (long long)m_file.takeLongestHoldMs());
}

void CameraRecording::reportFailure()
{
    m_failed = true;
    if (m_audio)
        m_audio->halt();
    if (!m_reported.exchange(true) && m_failedCallback)
        m_failedCallback();
}

bool CameraRecording::finish()
{
    if (m_finished)
        return !m_failed.load();
    m_finished = true;
    // A stalled sound server must not hold the stop: the track's wait for the
    // microphone's last sound and the microphone's own stop share one second.
    const auto soundDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(AudioSource::kStopWaitMs);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accepting = false;
        m_done = true;
    }
    m_changed.notify_all();
    if (m_encodeThread.joinable())
        m_encodeThread.join();
    if (m_audio)
        m_audio->finish(soundDeadline);
    if (m_micSource)
        m_micSource->stop(soundDeadline);
    if (!m_file.isOpen())
        return false;
    m_file.finish();
    const bool ok = !m_failed.load() && !m_file.failed();
    EngineLog::write(ok ? 1 : 2, "camera", "camera recording %s: \"%s\"", ok ? "finished" : "failed",
                     m_setup.path.c_str());
    return ok;
}

} // namespace capengine
