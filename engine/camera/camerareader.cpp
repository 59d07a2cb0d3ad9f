/*
 * Opens a capture device through FFmpeg, decodes its video on a dedicated thread and passes each
 * picture on as a QImage. acquire() searches a process-wide registry under one lock; only when it
 * finds no working reader does it open the device and then start the thread, so run() finds the
 * input, decoder and size already set. Packets then go through the decoder to deliver(), which
 * converts the picture, stores it as the newest and calls the subscribers. A read error ends the
 * thread through fail(), and that reader gives no more pictures.
 */
#include "engine/camera/camerareader.h"

#include "engine/core/enginelog.h"

extern "C" {
#include <libavdevice/version.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>

#include <dlfcn.h>

namespace capengine {

namespace {

// FFmpeg's capture devices (video4linux2, lavfi) live in libavdevice, which loads
// libavfilter, SDL, OpenGL and more with it: tens of MB in every process that records
// only the screen. It is loaded the first time a camera is opened, never unloaded.
bool loadCaptureDevices()
{
    // The static runs this once per process, also when several threads arrive together, and keeps
    // the result: a failed load is not tried again.
    static const bool loaded = [] {
        // The file name carries the major version of the headers compiled against, so a library
        // with a different binary interface is not picked up.
        const char* name = "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);
        void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        auto registerAll = library ? reinterpret_cast<void (*)()>(dlsym(library, "avdevice_register_all")) : nullptr;
        if (!registerAll) {
            EngineLog::write(2, "camera", "cannot load %s: %s", name, dlerror());
            return false;
        }
        registerAll();
        return true;
    }();
    return loaded;
}

std::mutex g_registryMutex;
// Weak pointers, so the registry does not keep a camera open; the reader closes when its last user
// lets go. An expired entry stays until the same uid is opened again and overwrites it.
std::map<std::string, std::weak_ptr<CameraReader>> g_registry;

// FFmpeg polls this during blocking calls and gives up with an error once it returns non-zero.
int interruptCheck(void* opaque)
{
    return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

} // namespace

std::shared_ptr<CameraReader> CameraReader::acquire(const CameraSource& source)
{
    // Held while the device is opened too, so two callers asking for the same uid cannot both open
    // it.
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto it = g_registry.find(source.uid);
    if (it != g_registry.end()) {
        if (std::shared_ptr<CameraReader> running = it->second.lock()) {
            // A failed reader lives on while camera objects still hold it. It is passed over here
            // and its entry replaced below, while its old holders keep the failed one.
            if (!running->hasFailed())
                return running;
        }
    }
    std::shared_ptr<CameraReader> reader(new CameraReader(source));
    if (!reader->open())
        return nullptr;
    g_registry[source.uid] = reader;
    // The thread gets a plain pointer: a shared one would keep the reader alive from its own
    // thread, and the destructor that stops the thread would not run.
    reader->m_thread = std::thread([raw = reader.get()] { raw->run(); });
    return reader;
}

CameraReader::CameraReader(const CameraSource& source) : m_source(source) {}

CameraReader::~CameraReader()
{
    // The flag comes before the join, or the join would wait for a loop nobody told to end. The
    // thread uses the scaler, decoder and input, so it must be gone before they are freed. The
    // last reference must not be dropped on the reader's thread, which cannot join itself.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    sws_freeContext(m_sws);
    EngineLog::write(1, "camera", "camera closed: %s", m_source.uid.c_str());
}

bool CameraReader::open()
{
    if (!loadCaptureDevices())
        return false;
    const AVInputFormat* format = av_find_input_format(m_source.format.c_str());
    if (!format) {
        EngineLog::write(2, "camera", "no FFmpeg input format %s", m_source.format.c_str());
        return false;
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return false;
    // Without this hook a read waiting on a silent device could hold up the destructor's join.
    raw->interrupt_callback.callback = interruptCheck;
    raw->interrupt_callback.opaque = &m_stop;
    AVOptionsDict options;
    if (m_source.format == "video4linux2")
        options.set("framerate", "30");   // a camera that cannot do 30 picks its nearest
    // On failure FFmpeg frees the context itself, so raw is handed to m_input only after success.
    int rc = avformat_open_input(&raw, m_source.url.c_str(), format, options.out());
    if (rc < 0) {
        EngineLog::write(2, "camera", "cannot open camera %s: %s", m_source.uid.c_str(), errorText(rc).c_str());
        return false;
    }
    m_input.reset(raw);
    rc = avformat_find_stream_info(m_input.get(), nullptr);
    if (rc < 0) {
        EngineLog::write(2, "camera", "no stream information from %s: %s", m_source.uid.c_str(), errorText(rc).c_str());
        return false;
    }
    m_stream = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_stream < 0) {
        EngineLog::write(2, "camera", "no picture from %s", m_source.uid.c_str());
        return false;
    }
    const AVStream* stream = m_input->streams[m_stream];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        EngineLog::write(2, "camera", "no decoder for %s", m_source.uid.c_str());
        return false;
    }
    m_decoder.reset(avcodec_alloc_context3(codec));
    if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), stream->codecpar) < 0
        || avcodec_open2(m_decoder.get(), codec, nullptr) < 0) {
        EngineLog::write(2, "camera", "cannot open the decoder of %s", m_source.uid.c_str());
        return false;
    }
    m_size = QSize(stream->codecpar->width, stream->codecpar->height);
    if (m_size.isEmpty()) {
        EngineLog::write(2, "camera", "camera %s gives no picture size", m_source.uid.c_str());
        return false;
    }
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // Rounds to the nearest whole rate and keeps it within 1 to 60: 30000/1001 is 29.97, plus 0.5
    // gives 30.47, cut to 30; 120 becomes 60. With no usable rate the default of 30 stays.
    if (rate.num > 0 && rate.den > 0)
        m_fps = std::max(1, std::min(60, int(av_q2d(rate) + 0.5)));
    EngineLog::write(1, "camera", "camera opened: %s (%s) %dx%d at %d fps", m_source.uid.c_str(),
                     m_source.name.c_str(), m_size.width(), m_size.height(), m_fps);
    return true;
}

void CameraReader::run()
{
    AVPacketPtr packet(av_packet_alloc());
    AVFramePtr frame(av_frame_alloc());
    while (!m_stop.load()) {
        if (m_failNow.load()) {
            fail("stopped for a test");
            return;
        }
        const int rc = av_read_frame(m_input.get(), packet.get());
        if (rc == AVERROR(EAGAIN)) {
            // No packet is ready yet; the short sleep keeps the loop from spinning and still lets
            // it see the stop flag soon.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (rc < 0) {
            // While stopping, the error is only the interrupted read, so subscribers are not told
            // of a failure.
            if (!m_stop.load())
                fail(errorText(rc).c_str());
            return;
        }
        if (packet->stream_index != m_stream) {
            av_packet_unref(packet.get());
            continue;
        }
        int sent = avcodec_send_packet(m_decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN))
            continue;   // a broken picture (MJPEG cameras send some): skip it
        // One packet may give no picture or several, so the decoder is emptied before the next
        // packet is sent.
        while (avcodec_receive_frame(m_decoder.get(), frame.get()) == 0) {
            deliver(frame.get());
            av_frame_unref(frame.get());
        }
    }
}

bool CameraReader::deliver(const AVFrame* frame)
{
    if (frame->width != m_size.width() || frame->height != m_size.height())
        return false;   // the recording and the stills keep the size the camera opened with
    // Source and target sizes are equal, so only the pixel format changes. The context is reused
    // until the size or format of the frames differs. BGR0 is the byte order of Format_RGB32 in
    // memory on a little-endian machine.
    m_sws = sws_getCachedContext(m_sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                 frame->width, frame->height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr);
    if (!m_sws)
        return false;
    // A new image for each frame: subscribers and m_latest share its pixels without a copy, and
    // writing into a reused buffer would change pictures they still hold.
    QImage image(m_size, QImage::Format_RGB32);
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    {
        // Stored before the subscribers run and released again at once, so a subscriber can call
        // latest() and gets this picture or a newer one.
        std::lock_guard<std::mutex> lock(m_latestMutex);
        m_latest = image;
    }
    std::lock_guard<std::mutex> lock(m_subscriberMutex);
    for (auto& entry : m_subscribers)
        entry.second.frame(image);
    return true;
}

void CameraReader::fail(const char* why)
{
    EngineLog::write(2, "camera", "camera %s failed: %s", m_source.uid.c_str(), why);
    // Set before the callbacks, so from here on acquire() opens the device anew instead of
    // returning this reader.
    m_failed = true;
    std::lock_guard<std::mutex> lock(m_subscriberMutex);
    for (auto& entry : m_subscribers)
        if (entry.second.error)
            entry.second.error();
}

int CameraReader::subscribe(FrameFn frame, ErrorFn error)
{
    std::lock_guard<std::mutex> lock(m_subscriberMutex);
    // Ids start at 1 and count up, so 0 can stand for no subscription.
    const int id = m_nextId++;
    m_subscribers[id] = Subscriber{std::move(frame), std::move(error)};
    return id;
}

void CameraReader::unsubscribe(int id)
{
    // deliver() and fail() hold this mutex during their calls, so this waits for a running one to
    // end. A subscriber must not call it from its own callback: the mutex is not recursive and the
    // thread would block itself.
    std::lock_guard<std::mutex> lock(m_subscriberMutex);
    m_subscribers.erase(id);
}

QImage CameraReader::latest() const
{
    std::lock_guard<std::mutex> lock(m_latestMutex);
    return m_latest;
}

} // namespace capengine
