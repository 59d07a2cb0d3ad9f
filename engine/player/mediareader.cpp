/*
 * Opens one stream of a local file and hands out its content on a time line that begins at the
 * file's start. Both readers share the opening, time and seek helpers and pull frames through
 * decodeNext. Audio goes through a resampler into a pending buffer that read empties; video goes
 * out one frame at a time, with up to two frames kept back by a seek. A seek moves to an earlier
 * key frame and decodes forward to the target. VideoReader's time conversions need a successful
 * open.
 */
#include "engine/player/mediareader.h"

#include "engine/core/enginelog.h"
#include "engine/player/encodeutil.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace capengine {

double streamSeconds(int64_t ticks, AVRational timeBase)
{
    return timeBase.den ? double(ticks) * timeBase.num / timeBase.den : 0;
}

namespace {

// Times in the players start at the file's start: a container that starts late counts
// from its start; an early start (sound priming before 0) leaves the time line as it is.
double originOf(const AVFormatContext* ic)
{
    // start_time is in microseconds: 1500000 gives an origin of 1.5 s, while a negative or unknown
    // start gives 0.
    return ic->start_time != AV_NOPTS_VALUE && ic->start_time > 0 ? double(ic->start_time) / AV_TIME_BASE : 0;
}

double durationOf(const AVFormatContext* ic, const AVStream* st)
{
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        return streamSeconds(st->duration, st->time_base);
    return ic->duration != AV_NOPTS_VALUE ? double(ic->duration) / AV_TIME_BASE : 0;
}

// Opens the file and a decoder for its best stream of the type; -1 when there is none.
int openStream(const std::string& path, AVMediaType type, AVInputContextPtr& input, AVCodecContextPtr& decoder,
               const char* who)
{
    input = openLocalInput(path.c_str(), nullptr, who);
    if (!input)
        return -1;
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        EngineLog::write(2, "player", "%s: no stream information in %s", who, path.c_str());
        return -1;
    }
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(input.get(), type, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return -1;
    decoder.reset(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar) < 0)
        return -1;
    // The decoder uses the packets' time base to work out frame times; a thread_count of 0 lets
    // FFmpeg choose the number of threads.
    decoder->pkt_timebase = input->streams[index]->time_base;
    decoder->thread_count = 0;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        EngineLog::write(2, "player", "%s: cannot open the decoder of %s", who, path.c_str());
        decoder.reset();
        return -1;
    }
    return index;
}

int64_t ticksAt(double seconds, const AVFormatContext* ic, const AVStream* st)
{
    // The inverse of secondsOf, rounded to the nearest tick: 2 s in a file that starts at 1.5 s,
    // with a time base of 1/90000, is tick 315000.
    return llround((seconds + originOf(ic)) * st->time_base.den / st->time_base.num);
}

// Moves the input to the key frame at or before `seconds` and empties the decoder.
void seekStream(AVFormatContext* ic, AVCodecContext* decoder, int stream, double seconds)
{
    // When the seek by time fails, reading starts over at the first byte and the callers decode
    // forward from there.
    if (av_seek_frame(ic, stream, ticksAt(std::max(0.0, seconds), ic, ic->streams[stream]), AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BYTE);
    // Without the flush the decoder could still give frames from the old position, and once
    // drained at the end of the file it would take no new packets.
    avcodec_flush_buffers(decoder);
}

} // namespace

// ---- AudioReader --------------------------------------------------------------------------

AudioReader::~AudioReader()
{
    swr_free(&m_swr);
}

bool AudioReader::open(const std::string& path)
{
    m_stream = openStream(path, AVMEDIA_TYPE_AUDIO, m_input, m_decoder, "audio reader");
    if (m_stream < 0) {
        // openStream can fail with a decoder already allocated, and isOpen looks at nothing but
        // m_decoder.
        m_decoder.reset();
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout inLayout;
    if (m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || m_decoder->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&inLayout, std::max(1, m_decoder->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inLayout, &m_decoder->ch_layout);
    const int rc = swr_alloc_set_opts2(&m_swr, &stereo, AV_SAMPLE_FMT_FLT, kRate, &inLayout, m_decoder->sample_fmt,
                                       m_decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (rc < 0 || swr_init(m_swr) < 0) {
        EngineLog::write(2, "player", "audio reader: no resampler for %s", path.c_str());
        m_decoder.reset();
        return false;
    }
    m_duration = durationOf(m_input.get(), m_input->streams[m_stream]);
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    m_timeKnown = false;
    m_dropUntil = -1;
    return true;
}

bool AudioReader::decodeMore()
{
    if (!m_decoder || m_eof)
        return false;
    for (;;) {
        if (decodeNext(m_input.get(), m_decoder.get(), m_stream, m_packet.get(), m_frame.get()) < 0) {
            m_eof = true;
            return false;
        }
        const AVStream* st = m_input->streams[m_stream];
        const int64_t pts = m_frame->best_effort_timestamp;
        // The first frame after an open or a seek sets the position; from then on read counts
        // samples, so uneven timestamps do not make it jump.
        if (!m_timeKnown) {
            m_position = pts != AV_NOPTS_VALUE ? streamSeconds(pts, st->time_base) - originOf(m_input.get()) : 0;
            m_timeKnown = true;
        }
        const int capacity = swr_get_out_samples(m_swr, m_frame->nb_samples) + 32;
        const size_t base = m_pending.size();
        m_pending.resize(base + size_t(capacity) * kChannels);
        uint8_t* out = reinterpret_cast<uint8_t*>(m_pending.data() + base);
        const int produced = swr_convert(m_swr, &out, capacity, const_cast<const uint8_t**>(m_frame->extended_data),
                                         m_frame->nb_samples);
        av_frame_unref(m_frame.get());
        m_pending.resize(base + size_t(std::max(produced, 0)) * kChannels);
        // The resampler can keep a short frame to itself and give nothing yet, so another frame is
        // decoded: a true result means m_pending has grown.
        if (produced > 0)
            return true;
    }
}

bool AudioReader::seek(double seconds)
{
    if (!m_decoder)
        return false;
    seekStream(m_input.get(), m_decoder.get(), m_stream, seconds);
    swr_init(m_swr);   // drops what the resampler held
    m_pending.clear();
    m_pendingPos = 0;
    m_eof = false;
    m_timeKnown = false;
    m_dropUntil = std::max(0.0, seconds);
    // What position() reports until decodeMore puts in the time of the first frame it decodes.
    m_position = m_dropUntil;
    return true;
}

int AudioReader::read(float* out, int frames)
{
    int done = 0;
    while (done < frames) {
        // m_pending and m_pendingPos count floats, two per stereo frame; available, n and done
        // count stereo frames.
        const size_t available = (m_pending.size() - m_pendingPos) / kChannels;
        if (available == 0) {
            m_pending.clear();
            m_pendingPos = 0;
            if (!decodeMore())
                break;
            continue;
        }
        if (m_dropUntil >= 0) {
            // Decoding may resume before the target: with 10.0 s wanted and a first frame at 9.98
            // s, 960 stereo frames are skipped, over several buffers if one is too short. At zero
            // or less the skipping is over and m_dropUntil goes back to -1.
            const long long drop = llround((m_dropUntil - m_position) * kRate);
            if (drop > 0) {
                const size_t n = std::min<size_t>(available, size_t(drop));
                m_pendingPos += n * kChannels;
                m_position += double(n) / kRate;
                continue;
            }
            m_dropUntil = -1;
        }
        const size_t n = std::min<size_t>(available, size_t(frames - done));
        std::memcpy(out + size_t(done) * kChannels, m_pending.data() + m_pendingPos, n * kChannels * sizeof(float));
        m_pendingPos += n * kChannels;
        m_position += double(n) / kRate;
        done += int(n);
    }
    return done;
}

// ---- VideoReader --------------------------------------------------------------------------

VideoReader::~VideoReader()
{
    sws_freeContext(m_sws);
}

bool VideoReader::open(const std::string& path)
{
    m_stream = openStream(path, AVMEDIA_TYPE_VIDEO, m_input, m_decoder, "video reader");
    if (m_stream < 0) {
        m_decoder.reset();
        return false;
    }
    const AVStream* st = m_input->streams[m_stream];
    m_duration = durationOf(m_input.get(), st);
    m_frameRate = st->avg_frame_rate.den ? av_q2d(st->avg_frame_rate) : 0;
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    m_held.reset(av_frame_alloc());
    return true;
}

int VideoReader::width() const
{
    return m_decoder ? m_decoder->width : 0;
}

int VideoReader::height() const
{
    return m_decoder ? m_decoder->height : 0;
}

AVFrame* VideoReader::decodeOne(double* seconds)
{
    if (!m_decoder || m_eof)
        return nullptr;
    av_frame_unref(m_frame.get());
    if (decodeNext(m_input.get(), m_decoder.get(), m_stream, m_packet.get(), m_frame.get()) < 0) {
        m_eof = true;
        return nullptr;
    }
    const int64_t pts = m_frame->best_effort_timestamp;
    *seconds = pts != AV_NOPTS_VALUE ? secondsOf(pts) : 0;
    return m_frame.get();
}

double VideoReader::secondsOf(int64_t ticks) const
{
    return streamSeconds(ticks, m_input->streams[m_stream]->time_base) - originOf(m_input.get());
}

int64_t VideoReader::ticksOf(double seconds) const
{
    return ticksAt(seconds, m_input.get(), m_input->streams[m_stream]);
}

bool VideoReader::seek(double seconds)
{
    if (!m_decoder)
        return false;
    seekStream(m_input.get(), m_decoder.get(), m_stream, seconds);
    m_eof = false;
    m_hasHeld = false;
    av_frame_unref(m_held.get());
    // Decode up to the first frame after the target; the one before it is on screen.
    const double slack = 1e-6;
    for (;;) {
        double t = 0;
        AVFrame* f = decodeOne(&t);
        if (!f)
            break;   // the end: the held frame (the last one) is on screen
        // Each frame at or before the target replaces the held one: at 25 frames a second and a
        // target of 0.10 s, 0.08 ends up held and 0.12 stops the loop. The second condition takes
        // the first decoded frame even when it starts late, so a target before the first picture
        // still gives one.
        if (t <= seconds + slack || !m_hasHeld) {
            const bool after = t > seconds + slack;
            av_frame_unref(m_held.get());
            av_frame_move_ref(m_held.get(), f);
            m_heldTime = t;
            m_hasHeld = true;
            if (after)
                break;   // the first frame starts after the target: it is on screen
            continue;
        }
        // f starts after the target: give the held frame, then f.
        m_pendingAfterHeld.reset(av_frame_alloc());
        // f is m_frame, which the next decode clears, so the picture moves to a frame of its own.
        av_frame_move_ref(m_pendingAfterHeld.get(), f);
        m_pendingAfterTime = t;
        break;
    }
    return m_hasHeld;
}

// After a seek the held frame goes out first, then the one kept behind it, then decoding carries
// on: 0.08, 0.12 and 0.16 in the example in seek. Each picture is handed out in m_frame, so the
// caller must be done with it before the next nextFrame or seek.
AVFrame* VideoReader::nextFrame(double* seconds)
{
    if (m_hasHeld) {
        m_hasHeld = false;
        av_frame_unref(m_frame.get());
        av_frame_move_ref(m_frame.get(), m_held.get());
        *seconds = m_heldTime;
        if (m_pendingAfterHeld) {
            av_frame_move_ref(m_held.get(), m_pendingAfterHeld.get());
            m_pendingAfterHeld.reset();
            m_heldTime = m_pendingAfterTime;
            m_hasHeld = true;
        }
        return m_frame.get();
    }
    return decodeOne(seconds);
}

QImage VideoReader::toImage(const AVFrame* frame, QSize maxSize)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return QImage();
    QSize size(frame->width, frame->height);
    // Scaling happens only when the frame exceeds maxSize: 4000x2000 within 1000x1000 becomes
    // 1000x500. The floor of 2x2 is for extreme shapes, as 10000x10 within 100x100 would otherwise
    // get a height of 0.
    if (maxSize.isValid() && (size.width() > maxSize.width() || size.height() > maxSize.height()))
        size = size.scaled(maxSize, Qt::KeepAspectRatio).expandedTo(QSize(2, 2));
    // The scaler is kept between calls and rebuilt only when a size or the pixel format changes.
    m_sws = sws_getCachedContext(m_sws, frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                                 size.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws)
        return QImage();
    // Format_ARGB32 is a 32-bit word whose bytes lie as B, G, R, A on a little-endian machine, the
    // order AV_PIX_FMT_BGRA writes.
    QImage image(size, QImage::Format_ARGB32);
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return image;
}

} // namespace capengine
