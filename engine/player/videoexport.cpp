#include "engine/player/videoexport.h"

#include "engine/core/enginelog.h"
#include "engine/player/encodeutil.h"
#include "engine/player/mediareader.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace capengine {

namespace {

std::atomic<int> s_frameDelayUs{0};

const char* muxerFor(int type)
{
    switch (type) {
    case 0: return "mp4";
    case 1: return "mov";
    case 2: return "ipod";   // M4V: the MP4 family's Apple flavour
    default: return nullptr;
    }
}

struct OutputDeleter
{
    void operator()(AVFormatContext* oc) const
    {
        if (!oc)
            return;
        if (oc->pb && !(oc->oformat->flags & AVFMT_NOFILE))
            avio_closep(&oc->pb);
        avformat_free_context(oc);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

} // namespace

void VideoExport::setFrameDelayForTest(int microseconds)
{
    s_frameDelayUs.store(microseconds);
}

bool VideoExport::supports(int containerType)
{
    return muxerFor(containerType) != nullptr;
}

VideoExport::VideoExport(std::string source, std::string target, int containerType, double begin, double end,
                         std::function<void(bool)> done)
    : m_source(std::move(source)), m_target(std::move(target)), m_type(containerType), m_begin(begin), m_end(end),
      m_done(std::move(done))
{
    m_temporary = partialPathFor(m_target);
}

VideoExport::~VideoExport()
{
    cancel();
}

void VideoExport::start()
{
    m_thread = std::thread([this] {
        const bool ok = run();
        if (!ok)
            std::remove(m_temporary.c_str());
        if (m_cancel.load())
            return;
        if (ok)
            setProgress(1.0);
        EngineLog::write(ok ? 1 : 2, "player", "export of %s %s", m_target.c_str(), ok ? "complete" : "failed");
        if (m_done)
            m_done(ok);
    });
}

void VideoExport::cancel()
{
    m_cancel.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

int64_t VideoExport::bytesWritten() const
{
    const QFileInfo part(QString::fromStdString(m_temporary));
    if (part.exists())
        return part.size();
    const QFileInfo done(QString::fromStdString(m_target));
    return done.exists() && m_progress.load() >= 1.0 ? done.size() : 0;
}

void VideoExport::setProgress(double value)
{
    raiseTo(m_progress, value);
}

bool VideoExport::run()
{
    const double length = m_end - m_begin;
    if (length <= 0)
        return false;
    VideoReader video;
    if (!video.open(m_source)) {
        EngineLog::write(2, "player", "export: no picture in %s", m_source.c_str());
        return false;
    }
    AudioReader audio;
    const bool withSound = audio.open(m_source);

    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, muxerFor(m_type), m_temporary.c_str()) < 0 || !raw)
        return false;
    OutputPtr out(raw);

    // Picture: H.264 at the source's size (even), one time base tick per millisecond/90 kHz.
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        return false;
    AVCodecContextPtr venc(avcodec_alloc_context3(h264));
    const int width = video.width() & ~1;
    const int height = video.height() & ~1;
    venc->width = width;
    venc->height = height;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    venc->time_base = AVRational{1, 90000};
    const double fps = video.frameRate() > 0 ? video.frameRate() : 30;
    venc->framerate = av_d2q(fps, 1000);
    venc->gop_size = int(std::lround(fps));
    venc->color_range = AVCOL_RANGE_MPEG;
    venc->colorspace = AVCOL_SPC_BT709;
    venc->color_primaries = AVCOL_PRI_BT709;
    venc->color_trc = AVCOL_TRC_BT709;
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    {
        AVOptionsDict options;
        options.set("preset", "veryfast");
        options.set("crf", "18");
        if (avcodec_open2(venc.get(), h264, options.out()) < 0)
            return false;
    }
    AVStream* vst = avformat_new_stream(out.get(), nullptr);
    avcodec_parameters_from_context(vst->codecpar, venc.get());
    vst->time_base = venc->time_base;

    AVCodecContextPtr aenc;
    AVStream* ast = nullptr;
    if (withSound) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        aenc.reset(avcodec_alloc_context3(aac));
        aenc->sample_rate = AudioReader::kRate;
        aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&aenc->ch_layout, &stereo);
        aenc->bit_rate = 192000;
        aenc->time_base = AVRational{1, AudioReader::kRate};
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(aenc.get(), aac, nullptr) < 0)
            return false;
        ast = avformat_new_stream(out.get(), nullptr);
        avcodec_parameters_from_context(ast->codecpar, aenc.get());
        ast->time_base = aenc->time_base;
    }

    if (avio_open(&out->pb, m_temporary.c_str(), AVIO_FLAG_WRITE) < 0) {
        EngineLog::write(2, "player", "export: cannot write %s", m_temporary.c_str());
        return false;
    }
    if (avformat_write_header(out.get(), nullptr) < 0)
        return false;

    AVPacketPtr packet(av_packet_alloc());
    auto drain = [&](AVCodecContext* enc, AVStream* st) { return drainEncoder(out.get(), enc, st, packet.get()); };

    // Sound and pictures are written in time order, a block of sound whenever it lags.
    // The clip starts with the frame on screen at begin, and so does its sound: both are
    // cut at that frame's start, which keeps them in sync and the frames evenly spaced.
    int64_t totalSamples = 0;
    int64_t samplesDone = 0;
    std::vector<float> interleaved;
    AVFramePtr aframe;
    if (withSound) {
        aframe.reset(av_frame_alloc());
        aframe->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_copy(&aframe->ch_layout, &aenc->ch_layout);
        aframe->sample_rate = AudioReader::kRate;
        aframe->nb_samples = aenc->frame_size > 0 ? aenc->frame_size : 1024;
        if (av_frame_get_buffer(aframe.get(), 0) < 0)
            return false;
        interleaved.resize(size_t(aframe->nb_samples) * AudioReader::kChannels);
    }
    auto writeSoundUntil = [&](double seconds, bool flush) {
        const int64_t limit = std::min<int64_t>(totalSamples, llround(seconds * AudioReader::kRate));
        while (withSound && samplesDone < limit) {
            const int want = int(std::min<int64_t>(aframe->nb_samples, totalSamples - samplesDone));
            std::fill(interleaved.begin(), interleaved.end(), 0.0f);
            audio.read(interleaved.data(), want);   // silence where the sound ends early
            if (av_frame_make_writable(aframe.get()) < 0)
                return false;
            auto* left = reinterpret_cast<float*>(aframe->data[0]);
            auto* right = reinterpret_cast<float*>(aframe->data[1]);
            for (int i = 0; i < aframe->nb_samples; ++i) {
                left[i] = i < want ? interleaved[size_t(i) * 2] : 0.0f;
                right[i] = i < want ? interleaved[size_t(i) * 2 + 1] : 0.0f;
            }
            aframe->nb_samples = want;
            aframe->pts = samplesDone;
            if (avcodec_send_frame(aenc.get(), aframe.get()) < 0 || !drain(aenc.get(), ast))
                return false;
            aframe->nb_samples = aenc->frame_size > 0 ? aenc->frame_size : 1024;
            samplesDone += want;
        }
        if (flush && withSound) {
            avcodec_send_frame(aenc.get(), nullptr);
            return drain(aenc.get(), ast);
        }
        return true;
    };

    if (!video.seek(m_begin))
        return false;
    SwsContext* sws = nullptr;
    AVFramePtr yuv(av_frame_alloc());
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = width;
    yuv->height = height;
    if (av_frame_get_buffer(yuv.get(), 0) < 0)
        return false;
    bool ok = true;
    bool first = true;
    double origin = m_begin;
    for (;;) {
        if (m_cancel.load()) {
            ok = false;
            break;
        }
        double t = 0;
        AVFrame* frame = video.nextFrame(&t);
        if (!frame)
            break;
        if (!first && t >= m_end - 1e-6)
            break;
        if (first) {
            origin = std::min(t, m_begin);
            if (withSound) {
                audio.seek(origin);
                totalSamples = llround((m_end - origin) * AudioReader::kRate);
            }
        }
        const double at = std::max(0.0, t - origin);
        first = false;
        sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                                   AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                   nullptr, nullptr, nullptr);
        if (!sws || av_frame_make_writable(yuv.get()) < 0) {
            ok = false;
            break;
        }
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, yuv->data, yuv->linesize);
        yuv->pts = llround(at * 90000);
        if (!writeSoundUntil(at, false) || avcodec_send_frame(venc.get(), yuv.get()) < 0
            || !drain(venc.get(), vst)) {
            ok = false;
            break;
        }
        setProgress(std::min(0.99, (t - m_begin) / length));
        if (const int delay = s_frameDelayUs.load())
            usleep(useconds_t(delay));
    }
    sws_freeContext(sws);
    if (!ok)
        return false;
    avcodec_send_frame(venc.get(), nullptr);
    if (!drain(venc.get(), vst) || !writeSoundUntil(m_end - origin, true))
        return false;
    if (av_write_trailer(out.get()) < 0)
        return false;
    if (avio_closep(&out->pb) < 0)
        return false;
    if (m_cancel.load())
        return false;
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        EngineLog::write(2, "player", "export: cannot rename to %s", m_target.c_str());
        return false;
    }
    return true;
}

} // namespace capengine
