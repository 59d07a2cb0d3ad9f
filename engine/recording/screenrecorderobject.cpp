#include "engine/recording/screenrecorderobject.h"

#include "engine/core/enginelog.h"
#include "engine/imagecapture/canvaswindow.h"
#include "engine/imagecapture/screencanvas.h"
#include "engine/recording/recordingboundary.h"
#include "engine/recording/stillwriter.h"
#include "engine/region/currentdisplay.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace capengine {

ScreenRecorderObject::ScreenRecorderObject() : EngineObject("CScreenRecoderObject") {}

ScreenRecorderObject::~ScreenRecorderObject()
{
    makeInert();
}

bool ScreenRecorderObject::prepare(const Setup& setup)
{
    m_setup = setup;
    m_regionX = setup.regionX;
    m_regionY = setup.regionY;
    m_grabber = std::make_unique<ScreenGrabber>();
    if (setup.window ? !m_grabber->openWindow(setup.window, setup.width, setup.height)
                     : !m_grabber->open(setup.width, setup.height))
        return false;
    m_grabber->setWindowFilter(setup.windowOption, setup.excluded, setup.included);
    m_grabber->warmUp();
    m_decorator = std::make_unique<FrameDecorator>(setup.decoration);
    // OV_ENGINE_FULL_FRAMES=1 reads every frame, as on a server that reports no drawing.
    const char* full = std::getenv("OV_ENGINE_FULL_FRAMES");
    if ((full && std::strcmp(full, "1") == 0) || !m_grabber->trackChanges())
        EngineLog::write(1, "recording", "capture: changes on screen are not followed; every frame is read");
    // OV_ENGINE_SLOW_ENCODER_MS=N makes the encoder take N ms more a frame, as on a
    // machine too slow for the recording (tests).
    if (const char* slow = std::getenv("OV_ENGINE_SLOW_ENCODER_MS"))
        m_slowEncoderMs = std::clamp(std::atoi(slow), 0, 10000);

    if (!m_file.create(setup.container, setup.path))
        return false;
    VideoEncoder::Settings video;
    video.codecId = setup.videoCodec;
    video.width = setup.outWidth;
    video.height = setup.outHeight;
    video.srcWidth = setup.width;
    video.srcHeight = setup.height;
    video.fps = setup.fps;
    video.quality = setup.quality;
    video.hevc10Bit = setup.hevc10Bit;
    video.globalHeader = m_file.needsGlobalHeader();
    video.followChanges = true;
    if (!m_video.open(video))
        return false;
    m_held = std::make_unique<HeldPicture>(m_video, *m_decorator, setup.width, setup.height);
    m_videoStream = m_file.addStream(m_video.context());
    if (m_videoStream < 0)
        return false;

    if (setup.systemSound || setup.microphone) {
        m_audio = std::make_unique<AudioTrack>(&m_clock);
        if (!m_audio->open(setup.audioCodec, setup.audioQuality, m_file.needsGlobalHeader()))
            return false;
        m_audioStream = m_file.addStream(m_audio->context());
        if (m_audioStream < 0)
            return false;
        if (setup.systemSound) {
            m_systemSource = std::make_unique<AudioSource>(AudioSource::SystemSound, &m_clock, nullptr);
            m_audio->addSource(m_systemSource.get());
        }
        if (setup.microphone) {
            // A lost microphone is reported and the recording goes on with the rest.
            m_micSource = AudioSource::microphone(&m_clock, &m_micLostEarly,
                                                  [this] { reportError(SRError_MicrophoneInterrupted); });
            m_audio->addSource(m_micSource.get());
        }
        // The sources connect now, not at Start: a sound server renders output up to a
        // couple of seconds ahead, and a monitor only hears what is rendered after it
        // connected. Sound that comes before Start is dropped.
        if (m_systemSource)
            m_systemSource->start();
        if (m_micSource)
            m_micSource->start();
    }
    return true;
}

void ScreenRecorderObject::Start()
{
    if (isInert() || m_started)
        return;
    m_started = true;
    if (!m_file.open()) {
        reportError(SRError_FileWriting, true);
        return;
    }
    m_clock.start();
    // Stamped as the clock starts: the moment of the first frame, from which the file's
    // time counts (and the control bar's).
    EngineLog::write(1, "recording", "recording started: %dx%d at %d fps into \"%s\"",
                     m_setup.outWidth, m_setup.outHeight, m_setup.fps, m_setup.path.c_str());
    m_encodeThread = std::thread([this] { encodeLoop(); });
    m_captureThread = std::thread([this] { captureLoop(); });
    if (m_audio) {
        const int stream = m_audioStream;
        m_audio->start([this, stream](AVPacket* packet, AVRational timeBase) {
            if (m_file.writePacket(stream, packet, timeBase))
                return true;
            reportError(SRError_FileWriting);
            return false;
        });
    }
    if (m_setup.showBoundary || m_setup.movable)
        showBoundary();
}

void ScreenRecorderObject::Pause()
{
    if (isInert() || !m_started)
        return;
    m_clock.pause();
    m_changed.notify_all();
    if (m_boundary)
        m_boundary->setPaused(true);
    // A frame being captured now was due before the pause; once it is queued the count
    // stays put until Resume. Waited for briefly only: a capture stuck on a full queue
    // must not hold the GUI thread.
    if (m_tickMutex.try_lock_for(std::chrono::milliseconds(kPauseWaitMs)))
        m_tickMutex.unlock();
}

void ScreenRecorderObject::Resume()
{
    if (isInert() || !m_started)
        return;
    m_clock.resume();
    m_changed.notify_all();
    if (m_boundary)
        m_boundary->setPaused(false);
}

int64_t ScreenRecorderObject::GetFrameCount()
{
    return m_frameCount.load();
}

CScreenCanvasObject* ScreenRecorderObject::CreateCanvas(CScreenCanvasEvent* ev)
{
    if (isInert() || !m_started)
        return nullptr;
    if (m_canvas) {
        m_canvas->setEvents(ev);
        return m_canvas.get();
    }
    // The canvas window is on screen over the region, so the grab takes its drawings into
    // the frames in place, once.
    const int w = m_setup.width, h = m_setup.height;
    m_canvasWindow = std::make_unique<CanvasWindow>(CurrentDisplay::toUnitsAround(QRect(m_regionX, m_regionY, w, h)));
    if (m_setup.regionMode != 0)
        m_canvasWindow->follow([this, w, h] { return CurrentDisplay::toUnitsAround(QRect(m_regionX, m_regionY, w, h)); });
    m_canvas = std::make_unique<ScreenCanvas>(m_canvasWindow->view(), gate(), ev);
    return m_canvas.get();
}

int ScreenRecorderObject::Snapshot(const char* path, int imageType)
{
    if (!path || !*path || isInert())
        return 1;
    if (imageType < 0 || imageType > 5)
        return 1;
    // A grabber of its own: the capture thread's segment changes under it at any time.
    ScreenGrabber grabber;
    const int x = m_regionX.load(), y = m_regionY.load();
    const bool opened = m_setup.window ? grabber.openWindow(m_setup.window, m_setup.width, m_setup.height)
                                       : grabber.open(m_setup.width, m_setup.height);
    if (!opened)
        return 1;
    grabber.setWindowFilter(m_setup.windowOption, m_setup.excluded, m_setup.included);
    // The screen as it is: the watermark and the pointer effects belong to the recording's
    // frames, not to its stills.
    if (!grabber.grab(x, y))
        return 1;
    const QImage image(grabber.pixels(), m_setup.width, m_setup.height, grabber.stride(),
                       QImage::Format_RGB32);
    return StillWriter::write(image.copy(), QString::fromUtf8(path), imageType) ? 0 : 1;
}

void ScreenRecorderObject::reportError(SRErrorCode code, bool posted)
{
    if (code == SRError_MicrophoneInterrupted) {
        if (m_micReported.exchange(true) || m_ended.load())
            return;
    } else {
        if (m_ended.exchange(true))
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            stopCaptureLocked();
        }
        m_changed.notify_all();
        if (m_audio)
            m_audio->halt();
    }
    EngineLog::write(2, "recording", "recording error %d", int(code));
    CRecoderCallback* cb = m_setup.callback;
    if (posted)
        gate()->post([cb, code] { cb->OnError(code); });
    else
        gate()->call([cb, code] { cb->OnError(code); });
}

void ScreenRecorderObject::regionFor(int& x, int& y)
{
    x = m_regionX.load();
    y = m_regionY.load();
    if (m_setup.regionMode == 0)
        return;
    int px = 0, py = 0;
    if (!m_grabber->pointer(px, py))
        return;
    const int w = m_setup.width, h = m_setup.height;
    if (m_setup.regionMode == 1) {
        // Centred on the pointer.
        x = px - w / 2;
        y = py - h / 2;
    } else {
        // Moves just enough to keep the pointer inside.
        if (px < x)
            x = px;
        else if (px >= x + w)
            x = px - w + 1;
        if (py < y)
            y = py;
        else if (py >= y + h)
            y = py - h + 1;
    }
    x = std::clamp(x, 0, std::max(0, m_grabber->screenWidth() - w));
    y = std::clamp(y, 0, std::max(0, m_grabber->screenHeight() - h));
    m_regionX = x;
    m_regionY = y;
}

void ScreenRecorderObject::showBoundary()
{
    const int w = m_setup.width, h = m_setup.height;
    RecordingBoundary::DragHandlers handlers;
    if (m_setup.movable && m_setup.regionMode == 0) {
        CRecoderCallback* cb = m_setup.callback;
        std::weak_ptr<CallbackGate> gateRef = gate();
        handlers.began = [cb, gateRef] {
            if (auto g = gateRef.lock())
                g->post([cb] { cb->OnRecordingRegionBeginDrag(); });
        };
        handlers.moved = [this](const QRect& r) {
            const QRect native = CurrentDisplay::toNative(QRectF(r));
            m_regionX = native.x();
            m_regionY = native.y();
        };
        handlers.ended = [cb, gateRef](const QRect& r) {
            const CRect screen{double(r.x()), double(r.y()), double(r.x() + r.width()),
                               double(r.y() + r.height())};
            if (auto g = gateRef.lock())
                g->post([cb, screen] { cb->OnRecordingRegionEndDrag(screen); });
        };
    }
    if (m_setup.window) {
        // Round a recorded window, following it as it moves; the window's own pixels are
        // recorded, so the frame never shows in them. A window gone keeps its last frame
        // until the recording ends.
        const uint32_t window = m_setup.window;
        auto where = [window]() -> QRect {
            const CRect r = ::GetWindowRect(window);
            return QRect(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
        };
        m_boundary = std::make_unique<RecordingBoundary>(where(), m_setup.recordColors, m_setup.pauseColors,
                                                         std::move(handlers));
        m_boundary->follow([this, where] {
            const QRect now = where();
            return now.isEmpty() ? m_boundary->region() : now;
        });
        return;
    }
    // The frame is a window: it is placed in units, round every recorded device pixel.
    m_boundary = std::make_unique<RecordingBoundary>(
        CurrentDisplay::toUnitsAround(QRect(m_regionX, m_regionY, w, h)), m_setup.recordColors,
        m_setup.pauseColors, std::move(handlers));
    if (m_setup.regionMode != 0)
        m_boundary->follow([this, w, h] { return CurrentDisplay::toUnitsAround(QRect(m_regionX, m_regionY, w, h)); });
}

void ScreenRecorderObject::stopCaptureLocked()
{
    if (m_stopCapture)
        return;
    m_stopCapture = true;
    m_stopUs = m_clock.nowUs();
}

bool ScreenRecorderObject::pushFrame(AVFrame* frame, int64_t changed, const std::vector<QRect>* changedSince)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_queue.size() >= kMaxQueuedFrames)
        ++m_queueFullWaits;
    const bool room = m_changed.wait_for(lock, std::chrono::seconds(kBufferFullSeconds), [this] {
        return m_stopCapture || m_queue.size() < kMaxQueuedFrames;
    });
    // A frame read when the stop came was due before it (a large screen takes most of a
    // second to read and scale): it is queued, beyond the queue's bound if need be, and
    // the capture ends.
    if (!room && !m_stopCapture) {
        lock.unlock();
        av_frame_free(&frame);
        reportError(SRError_BufferFull);
        return false;
    }
    m_queue.push_back({frame, changed, changedSince ? std::optional(*changedSince) : std::nullopt});
    m_frameCount.fetch_add(1);
    const bool goOn = !m_stopCapture;
    lock.unlock();
    m_changed.notify_all();
    return goOn;
}

bool ScreenRecorderObject::pointerChanged(FrameDecorator::Pointer& pointer)
{
    if (!m_decorator->needsPointer())
        return false;
    int x = 0, y = 0;
    bool down = false;
    pointer.valid = m_grabber->pointer(x, y, &down);
    if (!pointer.valid)
        return true;
    // A blinking click mark changes by itself while the button is held.
    const bool changed = x != pointer.x || y != pointer.y || down != pointer.down ||
                         (down && m_setup.decoration.clickEffect == 2);
    pointer.x = x;
    pointer.y = y;
    pointer.down = down;
    return changed;
}

void ScreenRecorderObject::captureLoop()
{
    if (m_micLostEarly.load())
        reportError(SRError_MicrophoneInterrupted);
    AVFramePtr last;
    int64_t next = 0;   // index of the next frame on the recording's time line
    captureUntilStop(last, next);
    holdToStop(last, next);
}

void ScreenRecorderObject::holdToStop(const AVFramePtr& last, int64_t next)
{
    // After an error the file ends where the recording failed.
    if (!last || m_ended.load())
        return;
    int64_t stopUs = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stopUs = m_stopUs;
    }
    // The tick whose span holds the stop: the picture track lasts until the stop, also
    // when the capture was behind (a slow encoder), as the sound track does.
    const int64_t end = (stopUs * m_setup.fps + 999999) / 1000000 - 1;
    if (end < next)
        return;
    AVFrame* hold = av_frame_clone(last.get());   // the same buffer: a repeat
    if (!hold)
        return;
    hold->pts = end;
    ++m_repeatedFrames;
    pushFrame(hold, 0, nullptr);
}

void ScreenRecorderObject::captureUntilStop(AVFramePtr& last, int64_t& next)
{
    const int fps = m_setup.fps;
    int64_t lastReadUs = 0;  // when the screen was last looked at, on the recording clock
    int lastX = -1, lastY = -1;
    int64_t lastCheck = 0;
    // Off the screen at first, so the first reading counts as a move.
    FrameDecorator::Pointer pointer;
    pointer.x = pointer.y = -1;
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            stopping = m_stopCapture;
            // The first frame is due at the start, before any stop: a recording stopped
            // before it was read still reads it (unless an error ended it), so the file
            // has a picture.
            if (stopping && (next > 0 || m_ended.load()))
                break;
            if (!stopping && m_clock.isPaused()) {
                m_changed.wait(lock, [this] { return m_stopCapture || !m_clock.isPaused(); });
                continue;
            }
            const int64_t due = next * 1000000 / fps;
            const int64_t now = m_clock.nowUs();
            if (!stopping && now < due) {
                m_changed.wait_for(lock, std::chrono::microseconds(due - now));
                continue;
            }
        }
        std::lock_guard<std::timed_mutex> tick(m_tickMutex);
        if (!stopping && m_clock.isPaused())
            continue;
        pointer.valid = false;
        // Ticks missed since the last frame (a slow grab, a busy machine) are filled
        // with the last picture, so the time line keeps the frame rate. Each of them
        // waits for room in the queue, so an encoder that cannot keep up would hold the
        // picture's time line back further and further: the file would end short of the
        // recording and the sound run ahead. When the time line is more than half a
        // second behind, the missed ticks are skipped instead: the last picture simply
        // lasts longer in the file.
        // Nor do repeats go on for more than half a second after the screen was last
        // looked at: with an encoder a little slower than the frame rate each repeat lets
        // the next tick come due, and the screen went unread for seconds (a frozen
        // picture in the file, the moments before the stop lost). The rest of the missed
        // ticks are skipped and the screen is read.
        if (last) {
            const int64_t maxRepeats = std::max(2, fps / 2);
            const int64_t maxUnreadUs = maxRepeats * 1000000 / fps;
            for (;;) {
                const int64_t nowUs = m_clock.nowUs();
                const int64_t current = nowUs * fps / 1000000;
                if (next >= current)
                    break;
                if (current - next > maxRepeats || nowUs - lastReadUs > maxUnreadUs) {
                    m_skippedTicks += current - next;
                    next = current;
                    break;
                }
                AVFrame* repeat = av_frame_clone(last.get());
                repeat->pts = next++;
                ++m_repeatedFrames;
                if (!pushFrame(repeat, 0, nullptr))   // the same buffer: a repeat
                    return;
            }
        }
        lastReadUs = m_clock.nowUs();
        // The screen may grow or shrink while recording (RandR); a region that follows
        // the pointer stays inside it as it is now.
        if (m_setup.regionMode != 0 && next % std::max(1, fps / 2) == 0)
            m_grabber->refreshScreenSize();
        int x = 0, y = 0;
        regionFor(x, y);
        AVFrame* frame = nullptr;
        // A recorded window that went away or changed size ends the recording; its size
        // is checked twice a second (a grab fails at once when it shrinks).
        if (m_setup.window && next % std::max(1, fps / 2) == 0) {
            int w = 0, h = 0;
            if (!m_grabber->windowSize(w, h)) {
                reportError(SRError_WindowClosed);
                break;
            }
            if (w != m_setup.windowWidth || h != m_setup.windowHeight) {
                reportError(SRError_WindowResized);
                break;
            }
        }
        // Showing only chosen windows, the recording ends once every one of them is gone.
        if (m_setup.windowOption == int(WindowList_OnlyListed) && !m_setup.included.empty() &&
            next % std::max(1, fps / 2) == 0 && !m_grabber->anyExists(m_setup.included)) {
            reportError(SRError_WindowClosed);
            break;
        }
        // Nothing drawn in the region, the region and the pointer where they were: the
        // last picture is the frame, without a grab or a conversion. Drawing reported in
        // it: only the parts drawn are read. Once a second the region is read whole
        // anyway, to catch drawing the server does not report.
        bool grabbed = false;
        int64_t changed = 0;
        // The last picture again changes nothing.
        static const std::vector<QRect> kNothing;
        const std::vector<QRect>* changedSince = &kNothing;
        if (last && m_grabber->tracking() && x == lastX && y == lastY) {
            const bool drawn = m_grabber->changed(x, y);
            const bool moved = pointerChanged(pointer);
            bool reuse = !drawn && !moved;
            // Also while parts keep changing: between whole reads only the parts reported
            // are read.
            if (next - lastCheck >= fps) {
                lastCheck = next;
                bool differs = false;
                if (m_grabber->checkUnchanged(x, y, differs) && (differs || !reuse)) {
                    reuse = false;
                    grabbed = true;
                }
            }
            if (reuse) {
                frame = av_frame_clone(last.get());
                ++m_unchangedFrames;
            }
        } else if (m_grabber->tracking()) {
            m_grabber->changed(x, y);   // the frame read now holds what was reported so far
            pointerChanged(pointer);
        }
        lastX = x;
        lastY = y;
        if (!frame)
            frame = readFrame(x, y, grabbed, next, pointer, changed, changedSince);
        if (!frame && m_setup.window) {
            int w = 0, h = 0;
            if (!m_grabber->windowSize(w, h)) {
                reportError(SRError_WindowClosed);
                break;
            }
            if (w != m_setup.windowWidth || h != m_setup.windowHeight) {
                reportError(SRError_WindowResized);
                break;
            }
        }
        if (!frame && last) {
            frame = av_frame_clone(last.get());   // the screen could not be read: repeat
            changed = 0;
            changedSince = &kNothing;
        }
        if (!frame) {
            ++next;
            continue;
        }
        frame->pts = next++;
        last.reset(av_frame_clone(frame));
        if (!pushFrame(frame, changed, changedSince))
            return;
    }
}

AVFrame* ScreenRecorderObject::readFrame(int x, int y, bool grabbed, int64_t frameIndex,
                                         const FrameDecorator::Pointer& pointer, int64_t& changed,
                                         const std::vector<QRect>*& changedSince)
{
    changedSince = nullptr;
    uint8_t* pixels = m_grabber->pixels();
    const int stride = m_grabber->stride();
    // The pointer's own few pixels are left out of the count.
    changed = int64_t(m_setup.width) * m_setup.height;
    // After a whole read the parts reported so far are left for the next tick: some may
    // have been drawn after the read.
    const bool known = !grabbed && m_grabber->takeChangedParts(x, y, m_parts);
    if (m_held->usable()) {
        // Parts are read only where every change comes with its place: left-out or only
        // chosen windows are painted by the filter, which a drawing report does not cover.
        const bool filtered = m_setup.windowOption == 2 || m_setup.windowOption == 3;
        if (known && !grabbed && !filtered && m_held->holds(x, y)) {
            if (!m_parts.empty() && !m_grabber->grabParts(x, y, m_parts)) {
                m_held->drop();   // what was read is not in the picture: read it all next time
                return nullptr;
            }
            if (!m_held->updateParts(pixels, stride, m_parts)) {
                m_held->drop();
                return nullptr;
            }
            changed = ScreenGrabber::areaOf(m_parts);
            AVFrame* frame = m_held->frame(pixels, stride, m_decorator->readPointer(*m_grabber, &pointer), frameIndex);
            changedSince = m_held->changedSinceLast();
            return frame;
        }
        if (!grabbed && !m_grabber->grab(x, y)) {
            m_held->drop();
            return nullptr;
        }
        // Read whole to check what the server reports, or with the region at another place
        // (the held picture is then elsewhere, so all of it changed).
        if (grabbed && m_held->holds(x, y)) {
            const int64_t reported = m_grabber->reportedArea(x, y);
            if (reported >= 0)
                changed = std::min(changed, reported);
        }
        AVFrame* frame = m_held->wholeFrame(pixels, stride, x, y, m_decorator->readPointer(*m_grabber, &pointer), frameIndex);
        if (!frame)
            m_held->drop();
        return frame;
    }
    // Scaled or another picture format: converted whole, decorations drawn into the grab.
    if (!grabbed && !m_grabber->grab(x, y))
        return nullptr;
    m_decorator->decorate(pixels, QRect(0, 0, m_setup.width, m_setup.height), stride, x, y,
                          m_decorator->readPointer(*m_grabber, &pointer), frameIndex);
    return m_video.convert(pixels, stride);
}

void ScreenRecorderObject::encodeLoop()
{
    const AVRational frameRate{1, m_setup.fps};
    const AVRational codecBase = m_video.context()->time_base;
    auto write = [this, codecBase](AVPacket* packet) {
        if (m_file.writePacket(m_videoStream, packet, codecBase))
            return true;
        reportError(SRError_FileWriting);
        return false;
    };
    // Each packet is written when the next one comes: the last one's duration is then made
    // to reach the end of the last picture. The file's picture track lasts as long as its
    // decoding times plus that duration, and a last picture that came after a gap (the
    // capture behind a slow encoder, the picture held to the stop) would otherwise end
    // the track that gap early.
    AVPacketPtr held(av_packet_alloc());
    bool holding = false;
    int64_t firstDts = AV_NOPTS_VALUE, firstPts = AV_NOPTS_VALUE, lastPts = AV_NOPTS_VALUE;
    auto sink = [&](AVPacket* packet) {
        // The packet held goes to the file with its length, the distance to this one: a
        // fragment may end after it before anything else comes.
        if (holding && held->dts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && packet->dts > held->dts)
            held->duration = packet->dts - held->dts;
        const bool ok = !holding || write(held.get());
        av_packet_unref(held.get());
        // A copy where the encoder's packet is not counted: its data may be reused.
        holding = ok && av_packet_ref(held.get(), packet) == 0;
        if (holding && held->pts != AV_NOPTS_VALUE && held->dts != AV_NOPTS_VALUE) {
            if (firstDts == AV_NOPTS_VALUE)
                firstDts = held->dts;
            firstPts = firstPts == AV_NOPTS_VALUE ? held->pts : std::min(firstPts, held->pts);
            lastPts = lastPts == AV_NOPTS_VALUE ? held->pts : std::max(lastPts, held->pts);
        }
        return ok && holding;
    };
    bool failed = false;
    std::optional<std::vector<QRect>> changes;
    auto lastProgress = std::chrono::steady_clock::now();
    for (;;) {
        AVFrame* frame = nullptr;
        VideoEncoder::Load load;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_captureDone; });
            if (m_queue.empty())
                break;
            frame = m_queue.front().frame;
            load.changed = m_queue.front().changed;
            changes = std::move(m_queue.front().changedSince);
            load.changedSince = changes ? &*changes : nullptr;
            m_queue.pop_front();
            load.waiting = int(m_queue.size());
        }
        m_changed.notify_all();
        AVFramePtr owned(frame);
        if (failed)
            continue;   // keep draining so the capture never waits on a dead encoder
        if (m_slowEncoderMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_slowEncoderMs));
        owned->pts = av_rescale_q(owned->pts, frameRate, codecBase);
        if (!m_video.encode(owned.get(), sink, load)) {
            failed = true;
            reportError(m_file.failed() ? SRError_FileWriting : SRError_Unknown);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastProgress >= std::chrono::seconds(1)) {
            lastProgress = now;
            logProgress();
        }
    }
    if (!failed)
        m_video.encode(nullptr, sink);
    if (holding) {
        if (held->dts != AV_NOPTS_VALUE && firstDts != AV_NOPTS_VALUE) {
            const int64_t frame = std::max<int64_t>(1, av_rescale_q(1, frameRate, codecBase));
            // Decoding runs behind the showing by the delay the track starts with, but by
            // pictures, not ticks: after skipped ticks the last packet's decoding time lies
            // further back. Stretched across that gap, its length made the file's picture
            // end (its showing) past the stop while the track's length (its decoding) ended
            // there. Moved up to the delay behind the last picture, it needs no stretch and
            // both end at the stop. (Still after the packet before it, never after its own
            // picture.)
            held->dts = std::min(held->pts, std::max(held->dts, lastPts - (firstPts - firstDts)));
            const int64_t reach = lastPts + frame - firstPts - (held->dts - firstDts);
            held->duration = std::max(held->duration, reach);
        }
        write(held.get());
    }
    EngineLog::write(1, "recording", "video: %lld frames repeated the picture before them without the encoder",
                     (long long)m_video.repeatedFrames());
    EngineLog::write(1, "recording", "video: the encoder changed its thread count %d times; %lld frames "
                     "were encoded with the fewer threads", m_video.threadChanges(),
                     (long long)m_video.fewThreadFrames());
    EngineLog::write(1, "recording", "video: %lld frames of small changes were encoded as P pictures",
                     (long long)m_video.quietFrames());
    EngineLog::write(1, "recording", "video: %lld frames came with the macroblocks that did not change "
                     "(%lld of them)", (long long)m_video.hintedFrames(), (long long)m_video.unchangedBlocks());
}

void ScreenRecorderObject::logProgress()
{
    // What a crash would keep: what was encoded is on disk within a second of it (the
    // longest waits say how close), so a recording killed now keeps all of it but the
    // last second.
    EngineLog::write(1, "recording", "video: %lld frames encoded of %lld captured, %lld on disk; packets waited "
                     "at most %lld ms in the file before they were on disk, %lld ms behind the encoder left at a "
                     "change of threads",
                     (long long)m_video.encodedPackets(), (long long)m_frameCount.load(),
                     (long long)m_file.packetsOnDisk(m_videoStream), (long long)m_file.takeLongestHoldMs(),
                     (long long)m_video.takeLongestHandOverMs());
}

void ScreenRecorderObject::shutdown()
{
    if (m_canvas)
        m_canvas->detach();
    m_canvasWindow.reset();
    m_boundary.reset();
    if (!m_started) {
        // Released before Start: the sources stop and no file is made.
        if (m_systemSource)
            m_systemSource->stop();
        if (m_micSource)
            m_micSource->stop();
        return;
    }
    const auto stopping = std::chrono::steady_clock::now();
    int64_t stopUs = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stopCaptureLocked();
        stopUs = m_stopUs;
    }
    // The moment the recording ends, against its start: how long a stop takes to reach it.
    EngineLog::write(1, "recording", "recording stopped at %lld ms", (long long)(stopUs / 1000));
    m_changed.notify_all();
    // Both tracks end at the stop: the encoder may take a while yet to empty its queue,
    // and the sound of that while is not the recording's.
    if (m_audio)
        m_audio->endAt(stopUs);
    if (m_captureThread.joinable())
        m_captureThread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_captureDone = true;
    }
    m_changed.notify_all();
    if (m_encodeThread.joinable())
        m_encodeThread.join();
    m_video.close();
    const auto encoded = std::chrono::steady_clock::now();
    // A stalled sound server must not hold Release: the track's wait for the sources'
    // last sound and the sources' own stop share what is left of a second from the start
    // of the stop.
    const auto sourcesDeadline = stopping + std::chrono::milliseconds(AudioSource::kStopWaitMs);
    if (m_audio)
        m_audio->finish(sourcesDeadline);
    if (m_systemSource)
        m_systemSource->stop(sourcesDeadline);
    if (m_micSource)
        m_micSource->stop(sourcesDeadline);
    if (m_frameCount.load() == 0) {
        // Not one picture could be read: a file of sound alone, or of nothing, is no screen
        // recording. None is left, which the application reports as a failed recording.
        m_file.discard();
        EngineLog::write(2, "recording", "recording failed: no picture could be read from the screen; "
                                         "nothing is left at \"%s\"", m_setup.path.c_str());
    } else if (!m_file.finish()) {
        EngineLog::write(2, "recording", "no complete recording at \"%s\"", m_setup.path.c_str());
    }
    const auto ms = [](auto from, auto to) {
        return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    };
    const auto finished = std::chrono::steady_clock::now();
    // Late ticks show a machine (or an encoder) that cannot keep the rate; the stopping
    // times show where a slow Release spends its time.
    EngineLog::write(1, "recording", "capture: %lld of %lld frames were the last picture again (no change on screen)",
                     (long long)m_unchangedFrames, (long long)m_frameCount.load());
    EngineLog::write(1, "recording",
                     "recording finished: %lld frames (%lld repeated for late ticks, %lld waits for "
                     "the encoder) in \"%s\"; stopping took %lld ms (encoder %lld ms, file %lld ms)",
                     (long long)m_frameCount.load(), (long long)m_repeatedFrames,
                     (long long)m_queueFullWaits, m_setup.path.c_str(), ms(stopping, finished),
                     ms(stopping, encoded), ms(encoded, finished));
    if (m_skippedTicks > 0)
        EngineLog::write(2, "recording", "capture: %lld ticks skipped, the encoder could not keep the rate",
                         (long long)m_skippedTicks);
}

} // namespace capengine
