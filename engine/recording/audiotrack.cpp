#include "engine/recording/audiotrack.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/codectable.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>

namespace capengine {

namespace {

constexpr int kRate = AudioSource::kSampleRate;
constexpr int kMixIntervalMs = 20;   // how often the track mixes what has arrived

int64_t bitRateFor(int quality)
{
    switch (quality) {
    case 1: return 96000;
    case 2: return 128000;
    case 4: return 192000;
    case 5: return 256000;
    case 6: return 320000;
    default: return 160000;
    }
}

} // namespace

AudioTrack::AudioTrack(const MediaClock* clock)
    : m_clock(clock), m_frame(av_frame_alloc()), m_packet(av_packet_alloc())
{
}

AudioTrack::~AudioTrack()
{
    finish(std::chrono::steady_clock::now());
    swr_free(&m_toEncoder);
}

bool AudioTrack::open(int codecId, int quality, bool globalHeader)
{
    const char* name = CodecTable::audioEncoderName(codecId);
    const AVCodec* codec = name ? avcodec_find_encoder_by_name(name) : nullptr;
    if (!codec) {
        EngineLog::write(2, "recording", "no encoder for audio codec %d", codecId);
        return false;
    }
    m_codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = m_codec.get();
    c->sample_rate = kRate;
    c->time_base = AVRational{1, kRate};
    av_channel_layout_default(&c->ch_layout, AudioSource::kChannels);
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    if (codecId == 1)
        c->bit_rate = bitRateFor(quality == 0 ? 3 : quality);
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        EngineLog::write(2, "recording", "cannot open audio encoder %s", name);
        return false;
    }
    m_frameSize = c->frame_size > 0 ? c->frame_size : 1024;

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&m_toEncoder, &c->ch_layout, c->sample_fmt, kRate, &stereo,
                            AV_SAMPLE_FMT_FLT, kRate, 0, nullptr) < 0 ||
        swr_init(m_toEncoder) < 0)
        return false;

    m_frame->format = c->sample_fmt;
    m_frame->sample_rate = kRate;
    m_frame->nb_samples = m_frameSize;
    av_channel_layout_copy(&m_frame->ch_layout, &c->ch_layout);
    if (av_frame_get_buffer(m_frame.get(), 0) < 0)
        return false;
    m_mix.resize(size_t(m_frameSize) * AudioSource::kChannels);
    return true;
}

void AudioTrack::start(PacketSink sink)
{
    m_sink = std::move(sink);
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void AudioTrack::beginFinish(std::chrono::steady_clock::time_point deadline)
{
    if (!m_thread.joinable())
        return;
    endAt(m_clock->nowUs());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return;   // begun already: its deadline holds
        m_stop = true;
        m_stopDeadline = deadline;
        m_stopAsked = std::chrono::steady_clock::now();
    }
    m_wake.notify_all();
}

void AudioTrack::finish(std::chrono::steady_clock::time_point deadline)
{
    if (!m_thread.joinable())
        return;
    beginFinish(deadline);
    m_thread.join();
}

void AudioTrack::endAt(int64_t clockUs)
{
    // A mix still working through sound that came before (a slow machine, or memcheck,
    // encodes slower than real time) stops here, and the sound of the moments the rest of
    // the stop takes is never encoded.
    const int64_t end = clockUs * kRate / 1000000;
    int64_t current = m_end.load();
    while (end < current && !m_end.compare_exchange_weak(current, end)) {
    }
}

double AudioTrack::encodedSeconds() const
{
    return double(m_encodedSamples.load()) / kRate;
}

void AudioTrack::run()
{
    for (;;) {
        bool stopping;
        std::chrono::steady_clock::time_point stopDeadline, stopAsked;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(kMixIntervalMs), [this] { return m_stop; });
            stopping = m_stop;
            stopDeadline = m_stopDeadline;
            stopAsked = m_stopAsked;
        }
        if (m_halted.load())
            m_failed = true;
        const int64_t now = std::min(m_clock->nowUs() * kRate / 1000000, m_end.load());
        if (stopping) {
            // Everything up to the stop: sound still in the devices' buffers is waited
            // for, up to the late limit beyond the longest delay of a source, and never
            // past the stop's deadline (a stalled server must not hold the stop longer
            // than its sources' own stop may take).
            int delayMs = 0;
            for (AudioSource* s : m_sources)
                delayMs = std::max(delayMs, s->delayMs());
            const auto waitBegan = std::chrono::steady_clock::now();
            const int64_t behindAtStop = now - m_position;
            const auto deadline = std::min(
                stopDeadline, waitBegan + std::chrono::milliseconds(kLateLimitMs + delayMs));
            while (std::chrono::steady_clock::now() < deadline) {
                bool behind = false;
                for (AudioSource* s : m_sources)
                    behind = behind || (!s->isLost() && s->endPosition() >= 0 && s->endPosition() < now);
                if (!behind)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            const auto mixBegan = std::chrono::steady_clock::now();
            if (!m_failed)
                mixAndEncode(now);
            if (!m_failed)
                drain(nullptr);
            // Where a slow stop spends its time: the wait for late sound, or the sound the
            // mix had not encoded yet when the stop came (a machine, or memcheck, that
            // encodes slower than real time).
            const auto ms = [](auto from, auto to) {
                return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
            };
            EngineLog::write(1, "recording",
                             "audio track stopping: %lld ms to end the mix under way, waited %lld ms for late sound, "
                             "encoded the last %.2f s in %lld ms",
                             ms(stopAsked, waitBegan), ms(waitBegan, mixBegan), double(behindAtStop) / kRate,
                             ms(mixBegan, std::chrono::steady_clock::now()));
            return;
        }
        // Mix as far as every live source has delivered, but never wait on a source that
        // is more than the late limit behind the clock beyond its usual delay.
        int64_t limit = now;
        int64_t floor = now;
        for (AudioSource* s : m_sources) {
            const int64_t oldest = now - int64_t(kLateLimitMs + s->delayMs()) * kRate / 1000;
            floor = std::min(floor, oldest);
            // Before its first sound a source counts as having delivered up to the start.
            const int64_t end = std::max<int64_t>(s->endPosition(), 0);
            if (!s->isLost() && end >= oldest)
                limit = std::min(limit, end);
        }
        limit = std::max(limit, floor);
        if (!m_failed && !mixAndEncode(limit))
            m_failed = true;
    }
}

bool AudioTrack::mixAndEncode(int64_t limit)
{
    // The end is read again for every frame: a stop that comes during a long mix ends it.
    while (m_position + m_frameSize <= std::min(limit, m_end.load())) {
        std::fill(m_mix.begin(), m_mix.end(), 0.0f);
        for (AudioSource* s : m_sources)
            s->mixInto(m_mix.data(), m_position, m_frameSize, 1.0f);
        for (float& v : m_mix)
            v = std::clamp(v, -1.0f, 1.0f);
        if (!encodeFrame(m_mix.data(), m_frameSize))
            return false;
    }
    return true;
}

bool AudioTrack::encodeFrame(const float* interleaved, int count)
{
    if (av_frame_make_writable(m_frame.get()) < 0)
        return false;
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(interleaved)};
    if (swr_convert(m_toEncoder, m_frame->data, count, in, count) != count)
        return false;
    m_frame->nb_samples = count;
    m_frame->pts = m_position;
    m_position += count;
    m_encodedSamples = m_position;
    return drain(m_frame.get());
}

bool AudioTrack::drain(const AVFrame* frame)
{
    if (avcodec_send_frame(m_codec.get(), frame) < 0)
        return false;
    for (;;) {
        const int result = avcodec_receive_packet(m_codec.get(), m_packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        m_bytes += m_packet->size;
        const bool ok = m_sink(m_packet.get(), m_codec->time_base);
        av_packet_unref(m_packet.get());
        if (!ok)
            return false;
    }
}

} // namespace capengine
