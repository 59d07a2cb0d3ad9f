#include "engine/recording/videoencoder.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/codectable.h"
#include "engine/recording/frameconverter.h"
#include "engine/recording/repeatedpicture.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

namespace capengine {

namespace {

// Frames in flight between capture and encoder come from this pool; the queue between
// them (see the recorder) holds fewer, so the pool rarely grows past it.
constexpr size_t kFramePoolSize = 8;
// Frames made ready when the encoder opens: the first tick and its repeat.
constexpr size_t kFramesReadyAtOpen = 2;
// Frames of x264's rate-control lookahead. 8 instead of veryfast's 10 save about 25 MB at
// 1080p for a size difference under 2 % (measured on moving screen content).
constexpr int kLookahead = 8;

// The quality setting, 0 counting as 3.
int qualityOf(const VideoEncoder::Settings& s)
{
    return s.quality == 0 ? 3 : s.quality;
}

int crfFor(int quality)
{
    switch (quality) {
    case 1: return 32;
    case 2: return 28;
    case 4: return 20;
    case 5: return 17;
    default: return 23;
    }
}

// x264 picks 1.5 threads a core, and each thread holds frames of its own: on a desktop
// with many cores that costs hundreds of MB for no gain in speed. One thread for each
// third of 1080p at 30 fps: at veryfast, 3 threads encode about 45 frames a second of
// full-screen motion at 1080p on a current desktop core, 2 threads only about 33.
constexpr double kPixelRatePerThread = 1920.0 * 1080.0 * 30.0 / 3.0;
constexpr int kMinEncoderThreads = 2;
constexpr int kMaxEncoderThreads = 8;

int frameThreadsFor(const VideoEncoder::Settings& s)
{
    const double rate = double(s.width) * s.height * s.fps;
    return int(std::ceil(rate / kPixelRatePerThread));
}

// Beyond what 8 frame threads carry (4K at 30 fps needs 12), frame threads stop paying:
// each holds a whole set of frames of its own (about 75 MB at 4K), and the rate-control
// lookahead, which x264 runs between frames on one or two threads, sets the pace (8 frame
// threads encode about 25 frames a second of 4K motion on an 8-core desktop). There each
// frame is cut into slices encoded side by side instead: one frame in flight, half the
// memory, about a tenth less CPU, and the lookahead spread over the same threads. The
// stream and its parameter sets are the same but for the slices.
bool slicedThreads(const VideoEncoder::Settings& s)
{
    return frameThreadsFor(s) > kMaxEncoderThreads;
}

// A sliced frame waits for its slowest slice, so slices are kept off the cores the capture,
// the X server and the application need: 6 slices on 8 cores encode 4K motion at 30-37
// frames a second, 8 slices only at 20-28.
constexpr int kCoresLeftBySlices = 2;

int encoderThreads(const VideoEncoder::Settings& s)
{
    if (!slicedThreads(s))
        return std::max(frameThreadsFor(s), kMinEncoderThreads);
    const int cores = QThread::idealThreadCount();
    return std::clamp(cores - kCoresLeftBySlices, kMinEncoderThreads, kMaxEncoderThreads);
}

// A frame that changes little costs one x264 thread about 7 ms at 1080p (its analysis
// still reads the whole picture): one thread for each 1080p at 60 fps keeps half of every
// tick spare.
constexpr double kPixelRatePerFewThread = 1920.0 * 1080.0 * 60.0;

int fewEncoderThreads(const VideoEncoder::Settings& s)
{
    const double rate = double(s.width) * s.height * s.fps;
    return std::max(1, int(std::ceil(rate / kPixelRatePerFewThread)));
}

// A fixed palette of 6 × 7 × 6 levels (252 colours), good for screen content; with the
// ordered dither below no per-frame analysis is needed, so a GIF costs little CPU.
constexpr int kRedLevels = 6, kGreenLevels = 7, kBlueLevels = 6;
constexpr uint8_t kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

} // namespace

VideoEncoder::VideoEncoder() : m_packet(av_packet_alloc()) {}

VideoEncoder::~VideoEncoder()
{
    joinRetiring();
    av_buffer_unref(&m_previous);
    sws_freeContext(m_sws);
}

bool VideoEncoder::openCodec()
{
    const Settings& s = m_settings;
    // A new encoder's first frame is an IDR picture.
    m_encoderFrames = 0;
    m_keyIndex = 0;
    m_indexOfPts.clear();
    const char* name = CodecTable::videoEncoderName(s.codecId);
    const AVCodec* codec = name ? avcodec_find_encoder_by_name(name) : nullptr;
    if (!codec) {
        EngineLog::write(2, "recording", "no encoder for video codec %d", s.codecId);
        return false;
    }
    freeCodec();
    m_codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = m_codec.get();
    c->width = s.width;
    c->height = s.height;
    c->time_base = AVRational{1, s.fps};
    c->framerate = AVRational{s.fps, 1};
    // A key frame a second: the file is written in fragments that start at key frames.
    c->gop_size = s.fps;
    c->sample_aspect_ratio = AVRational{1, 1};
    if (s.globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int quality = qualityOf(s);

    AVOptionsDict options;
    switch (s.codecId) {
    case 1:   // H.264
        // x264 keeps 4:2:0 chroma interleaved: given that layout it copies the picture
        // plainly instead of interleaving it; the stream is the same 4:2:0.
        c->pix_fmt = AV_PIX_FMT_NV12;
        c->thread_count = m_threads;
        break;   // opened by openX264 below
    case 2:   // HEVC
        c->pix_fmt = s.hevc10Bit ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
        options.set("preset", "ultrafast");
        c->thread_count = encoderThreads(s);
        options.set("x265-params", quality == 6 ? "lossless=1:log-level=error" : "log-level=error");
        if (quality != 6)
            options.set("crf", std::to_string(crfFor(quality) + 3).c_str());
        c->codec_tag = MKTAG('h', 'v', 'c', '1');   // plays in QuickTime-style players too
        break;
    case 3:   // ProRes 422
        c->pix_fmt = AV_PIX_FMT_YUV422P10LE;
        options.set("profile", quality >= 5 ? "3" : "2");
        break;
    case 4:   // ProRes 4444
        c->pix_fmt = AV_PIX_FMT_YUV444P10LE;
        options.set("profile", "4");
        break;
    case 5:   // GIF
        c->pix_fmt = AV_PIX_FMT_PAL8;
        c->time_base = AVRational{1, 100};   // GIF delays are in hundredths of a second
        break;
    default:
        return false;
    }
    // Screen colours are sRGB: tag the pictures BT.709, which the conversions below use.
    if (c->pix_fmt != AV_PIX_FMT_PAL8) {
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
    }
    if (s.codecId == 1)
        return openX264();
    const int result = avcodec_open2(c, codec, options.out());
    if (result < 0) {
        EngineLog::write(2, "recording", "cannot open encoder %s (%d)", name, result);
        return false;
    }
    return true;
}

bool VideoEncoder::openX264()
{
    const Settings& s = m_settings;
    const int quality = qualityOf(s);
    X264Stream::Options o;
    o.width = s.width;
    o.height = s.height;
    o.fps = s.fps;
    o.threads = m_threads;
    o.slicedThreads = slicedThreads(s);
    o.lossless = quality == 6;
    o.crf = crfFor(quality);
    o.globalHeader = s.globalHeader;
    o.lookahead = kLookahead;
    m_x264 = std::make_unique<X264Stream>();
    if (!m_x264->open(o)) {
        m_x264.reset();
        return false;
    }
    AVCodecContext* c = m_codec.get();
    c->has_b_frames = m_x264->reorderDelay();
    const std::vector<uint8_t>& headers = m_x264->headers();
    if (!headers.empty()) {
        c->extradata = static_cast<uint8_t*>(av_mallocz(headers.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!c->extradata)
            return false;
        std::memcpy(c->extradata, headers.data(), headers.size());
        c->extradata_size = int(headers.size());
    }
    return true;
}

void VideoEncoder::freeCodec()
{
    if (m_x264) {
        m_hintedFrames += m_x264->hintedFrames();
        m_unchangedBlocks += m_x264->unchangedBlocks();
        m_x264.reset();
    }
    m_codec.reset();
}

bool VideoEncoder::open(const Settings& s)
{
    m_settings = s;
    // The encoder may be opened again (runs of one picture, another thread count) where
    // the new one's parameter sets can be checked equal: H.264 with them in the header.
    // Following the changes, it starts with the threads for small ones: the first frame
    // is one picture of any content, and full-screen motion raises the count at once.
    if (s.codecId == 1 && s.globalHeader && s.followChanges)
        m_choice = std::make_unique<ThreadChoice>(s.fps, int64_t(s.width) * s.height, encoderThreads(s),
                                                  fewEncoderThreads(s));
    m_threads = m_choice ? m_choice->threads() : encoderThreads(s);
    if (!openCodec())
        return false;
    AVCodecContext* c = m_codec.get();
    if (s.codecId == 1 && c->extradata_size > 0)
        m_headers.assign(c->extradata, c->extradata + c->extradata_size);
    m_reorder = c->has_b_frames;
    if (m_choice && m_headers.empty()) {
        EngineLog::write(1, "recording", "video: no parameter sets in the header; the encoder keeps its threads");
        m_choice.reset();
        m_threads = encoderThreads(s);
        if (!openCodec())
            return false;
        c = m_codec.get();
    }
    m_format = c->pix_fmt;
    m_width = c->width;
    m_height = c->height;
    // Runs of one picture are written without the encoder where its stream allows: H.264
    // short of lossless (whose pictures take another profile).
    const int quality = qualityOf(s);
    m_repeats = !m_headers.empty() && quality != 6 && m_repeat.init(c->extradata, c->extradata_size);
    m_ownDts = m_repeats || m_choice;

    if (c->pix_fmt == AV_PIX_FMT_PAL8) {
        int i = 0;
        for (int r = 0; r < kRedLevels; ++r)
            for (int g = 0; g < kGreenLevels; ++g)
                for (int b = 0; b < kBlueLevels; ++b)
                    m_palette[i++] = 0xFF000000u | uint32_t(r * 255 / (kRedLevels - 1)) << 16 |
                                     uint32_t(g * 255 / (kGreenLevels - 1)) << 8 |
                                     uint32_t(b * 255 / (kBlueLevels - 1));
    } else {
        m_srcHeight = s.srcHeight > 0 ? s.srcHeight : s.height;
        const int srcWidth = s.srcWidth > 0 ? s.srcWidth : s.width;
        m_direct = (c->pix_fmt == AV_PIX_FMT_YUV420P || c->pix_fmt == AV_PIX_FMT_NV12) &&
                   srcWidth == s.width && m_srcHeight == s.height;
        if (!m_direct) {
            m_sws = sws_getContext(srcWidth, m_srcHeight, AV_PIX_FMT_BGR0, s.width, s.height,
                                   c->pix_fmt, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
            if (!m_sws)
                return false;
            // Full-range screen pixels into limited-range BT.709.
            const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
            sws_setColorspaceDetails(m_sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        }
    }
    // The first frames' buffers are made and touched now, while the application counts
    // down, so the first tick after Start does not wait for the kernel to fault them in.
    std::vector<AVFramePtr> ready;
    for (size_t i = 0; i < kFramesReadyAtOpen; ++i) {
        AVFramePtr frame(takeFrame());
        if (!frame)
            return false;
        for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->buf[plane]; ++plane)
            std::memset(frame->buf[plane]->data, 0, frame->buf[plane]->size);
        ready.push_back(std::move(frame));
    }
    return true;
}

AVFrame* VideoEncoder::takeFrame()
{
    std::lock_guard<std::mutex> lock(m_poolMutex);
    for (AVFramePtr& f : m_pool) {
        if (av_frame_is_writable(f.get()))
            return av_frame_clone(f.get());
    }
    AVFramePtr frame(newPicture());
    if (!frame)
        return nullptr;
    AVFrame* handed = av_frame_clone(frame.get());
    if (m_pool.size() < kFramePoolSize)
        m_pool.push_back(std::move(frame));
    return handed;
}

AVFrame* VideoEncoder::convert(const uint8_t* bgrx, int stride)
{
    AVFrame* frame = takeFrame();
    if (!frame)
        return nullptr;
    if (m_format == AV_PIX_FMT_PAL8) {
        convertToPalette(bgrx, stride, frame);
    } else if (m_direct) {
        convertPart(bgrx, stride, QRect(0, 0, m_width, m_height), frame);
    } else {
        const uint8_t* src[4] = {bgrx, nullptr, nullptr, nullptr};
        const int srcStride[4] = {stride, 0, 0, 0};
        sws_scale(m_sws, src, srcStride, 0, m_srcHeight, frame->data, frame->linesize);
    }
    return frame;
}

void VideoEncoder::convertPart(const uint8_t* src, int stride, const QRect& r, AVFrame* into) const
{
    uint8_t* y = into->data[0] + size_t(r.y()) * into->linesize[0] + r.x();
    const size_t chromaRow = size_t(r.y() / 2);
    if (m_format == AV_PIX_FMT_NV12) {
        // U and V side by side: a block's pair starts at its even x.
        FrameConverter::bgrxToNv12(src, stride, r.width(), r.height(), y, into->linesize[0],
                                   into->data[1] + chromaRow * into->linesize[1] + r.x(), into->linesize[1]);
    } else {
        FrameConverter::bgrxToYuv420(src, stride, r.width(), r.height(), y, into->linesize[0],
                                     into->data[1] + chromaRow * into->linesize[1] + r.x() / 2, into->linesize[1],
                                     into->data[2] + chromaRow * into->linesize[2] + r.x() / 2, into->linesize[2]);
    }
}

AVFrame* VideoEncoder::newPicture() const
{
    AVFramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = m_format;
    frame->width = m_width;
    frame->height = m_height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    return frame.release();
}

AVFrame* VideoEncoder::copy(const AVFrame* picture)
{
    AVFrame* frame = takeFrame();
    if (frame && av_frame_copy(frame, picture) < 0)
        av_frame_free(&frame);
    return frame;
}

void VideoEncoder::convertToPalette(const uint8_t* bgrx, int stride, AVFrame* frame)
{
    std::memcpy(frame->data[1], m_palette, sizeof m_palette);
    const int w = m_width, h = m_height;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = bgrx + size_t(y) * stride;
        uint8_t* out = frame->data[0] + size_t(y) * frame->linesize[0];
        for (int x = 0; x < w; ++x, in += 4) {
            // Threshold in 0..15 of the 4 × 4 ordered dither, spread over one palette step.
            const int t = kBayer4[y & 3][x & 3];
            const int r = std::min(kRedLevels - 1, (in[2] * (kRedLevels - 1) * 16 + t * 255) / (255 * 16));
            const int g = std::min(kGreenLevels - 1, (in[1] * (kGreenLevels - 1) * 16 + t * 255) / (255 * 16));
            const int b = std::min(kBlueLevels - 1, (in[0] * (kBlueLevels - 1) * 16 + t * 255) / (255 * 16));
            out[x] = uint8_t((r * kGreenLevels + g) * kBlueLevels + b);
        }
    }
}

void VideoEncoder::close()
{
    joinRetiring();
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        m_pool.clear();
    }
    sws_freeContext(m_sws);
    m_sws = nullptr;
    freeCodec();
    av_buffer_unref(&m_previous);
    m_idr.reset();
}

bool VideoEncoder::encode(const AVFrame* frame, const PacketSink& sink, Load load)
{
    // The packets of an encoder left at a change of threads go out as soon as it is done,
    // and at the end of the stream before the open encoder's last ones. Its packets and
    // the new encoder's wait for it a moment at most: on a busy machine the encoder left,
    // on its own thread, may take seconds for its last frames, and all that time nothing
    // reached the file (a crash lost it). The encoding thread then waits for it instead.
    const bool heldTooLong = m_retiring && std::chrono::steady_clock::now() - m_retiringSince >=
                                               std::chrono::milliseconds(kMaxHandOverHoldMs);
    if (!settleRetiring(sink, !frame || heldTooLong))
        return false;
    if (!frame)
        return m_parked || send(nullptr, sink);
    // A frame holding the previous frame's picture (the capture hands the same buffer on
    // for a tick without change) repeats it.
    const bool same = m_previous && frame->buf[0] && frame->buf[0]->buffer == m_previous->buffer;
    const bool first = !m_previous && !m_parked;
    av_buffer_unref(&m_previous);
    if (frame->buf[0])
        m_previous = av_buffer_ref(frame->buf[0]);
    int threads = m_threads;
    bool smallChange = false;
    if (m_choice) {
        // The first frame changes nothing the encoder has seen.
        const int64_t changed = same || first ? 0 : load.changed < 0 ? int64_t(m_width) * m_height : load.changed;
        smallChange = m_choice->small(changed);
        threads = m_choice->next(changed, load.waiting, m_parked || keyDue());
    }
    // What changed since the frame before: nothing in a repeat.
    static const std::vector<QRect> kNothing;
    const std::vector<QRect>* changedSince = same ? &kNothing : load.changedSince;
    if (m_parked) {
        if (same)
            return repeat(frame->pts, sink);
        m_threads = threads;   // the encoder opens with the count this picture needs
        if (!unpark())
            return false;
        return send(frame, sink);
    }
    m_sameRun = same ? m_sameRun + 1 : 0;
    if (m_repeats && m_sameRun == m_settings.fps)
        return park(frame, sink);
    if (threads != m_threads && !reopen(threads, frame->pts, sink))
        return false;
    if (smallChange && !keyDue()) {
        // Left to x264, a small change in a still picture is mostly B pictures, chosen by
        // weighing each frame against the next ones over the whole screen: that weighing
        // and the two-sided prediction cost a sixth to a fifth of the encoder's work on such
        // frames, for a file about 5 % smaller and the same look. Forced where the
        // interval puts no key frame, P pictures leave the stream and its settings as
        // they are; larger changes stay x264's choice.
        AVFramePtr quiet(av_frame_clone(frame));
        if (!quiet)
            return false;
        quiet->pict_type = AV_PICTURE_TYPE_P;
        ++m_quietFrames;
        return send(quiet.get(), sink, changedSince);
    }
    return send(frame, sink, changedSince);
}

bool VideoEncoder::keyDue() const
{
    return (m_encoderFrames - m_keyIndex) % m_settings.fps == 0;
}

bool VideoEncoder::reopen(int threads, int64_t pts, const PacketSink& sink)
{
    // The frames the encoder still holds go out first; this frame starts the new one's
    // stream, so it is an IDR picture and the decoding order goes on from there. Flushing
    // them here took 60-400 ms on a busy machine (the frames x264 holds for its lookahead,
    // encoded with the threads that were too few), while the capture waited for room and
    // skipped ticks: the encoder left finishes them on a thread of its own instead. One
    // at a time: a change while the one before still finishes waits for it.
    if (!settleRetiring(sink, true) || !m_x264)
        return false;
    const auto start = std::chrono::steady_clock::now();
    auto retiring = std::make_unique<Retiring>();
    m_hintedFrames += m_x264->hintedFrames();
    m_unchangedBlocks += m_x264->unchangedBlocks();
    retiring->stream = std::move(m_x264);
    Retiring* r = retiring.get();
    std::atomic<int64_t>* encoded = &m_encodedPackets;
    r->thread = std::thread([r, encoded] {
        r->ok = r->stream->send(nullptr, nullptr);
        while (r->ok) {
            AVPacketPtr packet(av_packet_alloc());
            const int result = packet ? r->stream->receive(packet.get()) : AVERROR(ENOMEM);
            if (result == AVERROR_EOF)
                break;
            r->ok = result == 0;
            if (r->ok) {
                r->packets.push_back(std::move(packet));
                encoded->fetch_add(1);
            }
        }
        r->stream.reset();   // its memory goes back here, off the encoding thread
        r->done = true;
    });
    m_retiring = std::move(retiring);
    m_retiringSince = start;
    freeCodec();
    const int before = m_threads;
    m_threads = threads;
    if (!openCodec())
        return false;
    if (!sameHeaders()) {
        EngineLog::write(2, "recording", "video: the encoder opened with %d threads has other parameter sets",
                         threads);
        return false;
    }
    ++m_threadChanges;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EngineLog::write(1, "recording", "video: encoder threads %d -> %d at frame %lld (opened in %lld ms; the "
                     "encoder left finishes its frames beside it)", before, threads, (long long)pts,
                     (long long)ms.count());
    return true;
}

bool VideoEncoder::settleRetiring(const PacketSink& sink, bool wait)
{
    if (!m_retiring || (!wait && !m_retiring->done.load()))
        return true;
    const auto start = std::chrono::steady_clock::now();
    m_retiring->thread.join();
    const std::unique_ptr<Retiring> r = std::move(m_retiring);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (waited.count() > 0)
        EngineLog::write(1, "recording", "video: waited %lld ms for the encoder left at the change of threads",
                         (long long)waited.count());
    if (!r->ok) {
        EngineLog::write(2, "recording", "video: the encoder left at the change of threads failed on its last frames");
        return false;
    }
    for (AVPacketPtr& packet : r->packets)
        if (!handOut(packet.get(), sink))
            return false;
    const auto handOver = std::chrono::steady_clock::now() - m_retiringSince;
    m_longestHandOverMs = std::max<int64_t>(
        m_longestHandOverMs, std::chrono::duration_cast<std::chrono::milliseconds>(handOver).count());
    while (!m_held.empty()) {
        const AVPacketPtr packet = std::move(m_held.front());
        m_held.pop_front();
        if (!handOut(packet.get(), sink))
            return false;
    }
    return true;
}

void VideoEncoder::joinRetiring()
{
    if (m_retiring && m_retiring->thread.joinable())
        m_retiring->thread.join();
    m_retiring.reset();
    m_held.clear();
}

bool VideoEncoder::sameHeaders() const
{
    const AVCodecContext* c = m_codec.get();
    return std::vector<uint8_t>(c->extradata, c->extradata + c->extradata_size) == m_headers;
}

void VideoEncoder::handedOn(int64_t pts)
{
    if (m_packetsOut == 0 && m_framePts.empty())
        m_firstPts = pts;
    m_framePts.push_back(pts);
}

int64_t VideoEncoder::nextDts()
{
    const int64_t n = m_packetsOut++;
    if (n < m_reorder || m_framePts.empty())
        return m_firstPts - (m_reorder - n);
    const int64_t dts = m_framePts.front();
    m_framePts.pop_front();
    return dts;
}

bool VideoEncoder::send(const AVFrame* frame, const PacketSink& sink, const std::vector<QRect>* changedSince)
{
    if (frame && m_ownDts)
        handedOn(frame->pts);
    if (frame && m_choice)
        m_indexOfPts[frame->pts] = m_encoderFrames;
    if (frame)
        ++m_encoderFrames;
    if (m_x264) {
        if (!m_x264->send(frame, changedSince))
            return false;
    } else {
        const int result = avcodec_send_frame(m_codec.get(), frame);
        if (result < 0 && result != AVERROR_EOF)
            return false;
    }
    for (;;) {
        const int result = m_x264 ? m_x264->receive(m_packet.get()) : avcodec_receive_packet(m_codec.get(), m_packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        if (m_packet->pts > m_lastKept) {
            av_packet_unref(m_packet.get());
            continue;
        }
        m_encodedPackets.fetch_add(1);
        if (m_choice) {
            const auto sent = m_indexOfPts.find(m_packet->pts);
            if (sent != m_indexOfPts.end()) {
                if (m_packet->flags & AV_PKT_FLAG_KEY)
                    m_keyIndex = sent->second;
                m_indexOfPts.erase(sent);
            }
        }
        if (!deliver(m_packet.get(), sink))
            return false;
        av_packet_unref(m_packet.get());
    }
}

bool VideoEncoder::deliver(AVPacket* packet, const PacketSink& sink)
{
    if (!m_retiring)
        return handOut(packet, sink);
    AVPacketPtr held(av_packet_alloc());
    if (!held)
        return false;
    av_packet_move_ref(held.get(), packet);
    m_held.push_back(std::move(held));
    return true;
}

bool VideoEncoder::handOut(AVPacket* packet, const PacketSink& sink)
{
    // Decoding times in the order the packets reach the sink: the encoder left's first.
    if (m_ownDts)
        packet->dts = nextDts();
    m_lastPacketPts = packet->pts;
    if (m_keepKey && (packet->flags & AV_PKT_FLAG_KEY))
        m_idr.reset(av_packet_clone(packet));
    return sink(packet);
}

bool VideoEncoder::park(const AVFrame* frame, const PacketSink& sink)
{
    // The picture is encoded once more as a key frame, the last of the encoder's stream:
    // every frame after it that repeats it is a copy of its macroblocks, and a key frame
    // a second is that same key frame again.
    // x264 gives a picture the quality its lookahead says the frames after it draw on:
    // a key frame that ends the stream has none behind it and came out 3-5 dB below the
    // key frames of a stream that goes on over the same still picture (visibly softer
    // text). The repeats do draw on it, so copies of the picture fill the lookahead behind
    // it, as they would in a stream that goes on; their packets are left out of the file.
    if (!settleRetiring(sink, true))
        return false;
    AVFramePtr key(av_frame_clone(frame));
    if (!key)
        return false;
    key->pict_type = AV_PICTURE_TYPE_I;
    m_idr.reset();
    m_keepKey = true;
    m_lastKept = frame->pts;
    bool sent = send(key.get(), sink);
    for (int i = 1; sent && i <= kLookahead; ++i) {
        AVFramePtr copy(av_frame_clone(frame));
        if (!copy)
            return false;
        copy->pts = frame->pts + i;
        copy->pict_type = AV_PICTURE_TYPE_NONE;
        sent = m_x264->send(copy.get(), nullptr);
    }
    sent = sent && send(nullptr, sink);
    m_keepKey = false;
    m_lastKept = INT64_MAX;
    if (!sent)
        return false;
    freeCodec();   // frees what x264 holds until the picture changes
    if (!m_idr || m_idr->pts != frame->pts || m_lastPacketPts != frame->pts) {
        EngineLog::write(1, "recording", "video: the key frame did not end the stream; pictures "
                                         "that repeat are encoded from now on");
        m_repeats = false;
        return unpark();
    }
    m_parked = true;
    m_sinceIdr = 0;
    EngineLog::write(1, "recording", "video: a still picture from frame %lld on: its repeats are written without "
                                     "the encoder", (long long)frame->pts);
    return true;
}

bool VideoEncoder::repeat(int64_t pts, const PacketSink& sink)
{
    AVPacketPtr packet(av_packet_alloc());
    if (!packet)
        return false;
    if (++m_sinceIdr >= m_settings.fps) {
        if (av_packet_ref(packet.get(), m_idr.get()) < 0)
            return false;
        m_sinceIdr = 0;
    } else {
        if (m_skipFrames.size() < size_t(m_sinceIdr))
            m_skipFrames.resize(size_t(m_sinceIdr));
        std::vector<uint8_t>& unit = m_skipFrames[size_t(m_sinceIdr - 1)];
        if (unit.empty())
            unit = m_repeat.skipFrame(m_sinceIdr);
        if (av_new_packet(packet.get(), int(unit.size())) < 0)
            return false;
        std::memcpy(packet->data, unit.data(), unit.size());
    }
    packet->pts = pts;
    handedOn(pts);
    packet->dts = nextDts();
    ++m_repeated;
    m_encodedPackets.fetch_add(1);
    return sink(packet.get());
}

bool VideoEncoder::unpark()
{
    if (!openCodec())
        return false;
    if (!sameHeaders()) {
        EngineLog::write(2, "recording", "video: the encoder opened again with other parameter sets");
        return false;
    }
    m_parked = false;
    m_sameRun = 0;
    return true;
}

} // namespace capengine
