/*
 * Encodes synthetic pictures and sound and muxes them into files on disk through the FFmpeg
 * libraries. Both writers follow one path: allocate the output context, let addStream open an
 * encoder for each stream, open the file, write the header, then paint or fill frames and pass
 * them to encodeAndWrite, which moves finished packets into the muxer. At the end each encoder is
 * flushed before the trailer is written, and this order matters because the muxer needs each
 * packet before it closes the file. Failures return false with a text from avError or a fixed
 * reason, and smart pointers release whatever was opened up to then.
 */
#include "mediafixtures.h"

#include "engine/mediainfo/ffmpegdeleters.h"

#include <QFile>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <functional>
#include <memory>

using namespace capengine;

namespace {

// Owns the muxer context together with its open file. Freeing the context does not close pb, so
// the file is closed first, while the context still holds the pointer. A context whose file was
// not opened yet has a null pb.
struct OutputContextDeleter
{
    void operator()(AVFormatContext* c) const
    {
        if (c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;

// Joins the name of the failing step with FFmpeg's own text for the code, as in "avio_open: No
// such file or directory".
QString avError(const char* what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(text));
}

// One encoder and the stream it feeds. The codec context is owned here, while the stream belongs
// to the output context and is freed with it. The writers declare the output context first, so the
// encoder is destroyed before it.
struct Encoder
{
    AVCodecContextPtr ctx;
    AVStream* stream = nullptr;
};

// Sends one frame (nullptr flushes) and writes every packet that comes out.
int encodeAndWrite(AVFormatContext* oc, Encoder& enc, const AVFrame* frame)
{
    int rc = avcodec_send_frame(enc.ctx.get(), frame);
    if (rc < 0)
        return rc;
    AVPacketPtr pkt(av_packet_alloc());
    // One frame can yield no packet, one or several, because encoders may hold frames back. The
    // loop drains whatever is ready. The same packet object serves each round, since
    // av_interleaved_write_frame takes over its data and leaves it blank.
    while ((rc = avcodec_receive_packet(enc.ctx.get(), pkt.get())) >= 0) {
        if (pkt->duration <= 0 && enc.ctx->codec_type == AVMEDIA_TYPE_VIDEO)
            pkt->duration = 1;   // one frame in the encoder's time base
        // The muxer may pick another stream time base while writing the header, so the conversion
        // uses the value in force now. With an encoder base of 1/10 and a stream base of 1/1000,
        // pts 3 becomes 300.
        av_packet_rescale_ts(pkt.get(), enc.ctx->time_base, enc.stream->time_base);
        pkt->stream_index = enc.stream->index;
        rc = av_interleaved_write_frame(oc, pkt.get());
        if (rc < 0)
            return rc;
    }
    // EAGAIN means that the encoder wants more input and EOF that a flush is complete. Both end
    // the loop normally and count as success.
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? 0 : rc;
}

// Creates the encoder and its stream, lets configure fill in the caller's settings, and opens the
// encoder. It must run before the header is written, because the header describes the streams. On
// success enc is ready for encodeAndWrite; on failure error holds the reason.
bool addStream(AVFormatContext* oc, Encoder& enc, const char* encoderName, QString* error,
               const std::function<void(AVCodecContext*, const AVCodec*)>& configure, AVDictionary** codecOptions)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (!codec) {
        *error = QStringLiteral("no encoder %1").arg(QLatin1String(encoderName));
        return false;
    }
    enc.ctx.reset(avcodec_alloc_context3(codec));
    enc.stream = avformat_new_stream(oc, nullptr);
    if (!enc.ctx || !enc.stream) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    configure(enc.ctx.get(), codec);
    // Some containers keep the codec's setup data once in the file header instead of in the
    // packets. The encoder has to know this before it is opened, as it produces that data while
    // opening.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        enc.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(enc.ctx.get(), codec, codecOptions);
    if (rc < 0) {
        *error = avError("avcodec_open2", rc);
        return false;
    }
    // Copied only after opening, when the encoder has settled its final parameters and setup data,
    // which the muxer reads from codecpar.
    rc = avcodec_parameters_from_context(enc.stream->codecpar, enc.ctx.get());
    if (rc < 0) {
        *error = avError("avcodec_parameters_from_context", rc);
        return false;
    }
    // This is a wish: avformat_write_header may replace it, which is why encodeAndWrite rescales
    // each packet.
    enc.stream->time_base = enc.ctx->time_base;
    return true;
}

// A moving gradient, so that each frame differs.
void paintVideoFrame(AVFrame* frame, int index)
{
    if (frame->format == AV_PIX_FMT_YUV420P) {
        // Rows are addressed through linesize, which can exceed the width because of alignment
        // padding. Values wrap at 256, so the gradient stays valid for large indexes.
        for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = uint8_t(x * 3 + y + index * 9);
        // The two colour planes of YUV420P have half the width and half the height of the
        // brightness plane.
        for (int y = 0; y < frame->height / 2; ++y)
            for (int x = 0; x < frame->width / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = uint8_t(128 + index * 5);
                frame->data[2][y * frame->linesize[2] + x] = uint8_t(64 + x);
            }
    } else {   // one byte per pixel (GIF's RGB8)
        for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = uint8_t(x * 7 + y * 3 + index * 40);
    }
}

// A tone, or silence followed by noise, which gives an encoder's bit rate a sharp step.
void fillAudioFrame(AVFrame* frame, int64_t firstSample, double silentLead)
{
    const int channels = frame->ch_layout.nb_channels;
    // Kept between calls, so that successive frames continue one pseudo-random sequence instead of
    // repeating the same noise.
    static uint32_t noise = 12345;
    for (int i = 0; i < frame->nb_samples; ++i) {
        const int64_t n = firstSample + i;
        double v = 0.25 * std::sin(2 * M_PI * 440.0 * double(n) / frame->sample_rate);
        if (silentLead > 0) {
            noise = noise * 1664525u + 1013904223u;
            // The upper 24 bits give a fraction from 0 to just under 1, so the noise lies between
            // -0.4 and 0.4.
            v = n < silentLead * frame->sample_rate ? 0.0 : 0.8 * (double(noise >> 8) / double(1 << 24) - 0.5);
        }
        for (int c = 0; c < channels; ++c) {
            switch (frame->format) {
            case AV_SAMPLE_FMT_FLTP:
                // Planar format: each channel has its own buffer.
                reinterpret_cast<float*>(frame->data[c])[i] = float(v);
                break;
            case AV_SAMPLE_FMT_S16:
                // Interleaved format: all channels share the first buffer, so in stereo sample 3
                // of channel 1 lands at index 3 * 2 + 1 = 7.
                reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] = int16_t(v * 32767);
                break;
            default:
                break;
            }
        }
    }
}

} // namespace

bool writeMediaFile(const QString& path, const MediaSpec& spec, QString* error)
{
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, spec.muxer, file.constData());
    if (rc < 0 || !raw) {
        *error = avError("avformat_alloc_output_context2", rc);
        return false;
    }
    OutputContextPtr oc(raw);

    Encoder video;
    Encoder audio;
    if (spec.videoEncoder) {
        AVOptionsDict options;
        options.set("preset", "ultrafast");   // libx264 only; other encoders leave it unused
        if (!addStream(oc.get(), video, spec.videoEncoder, error,
                       [&](AVCodecContext* c, const AVCodec* codec) {
                           c->width = spec.width;
                           c->height = spec.height;
                           c->time_base = AVRational{1, spec.fps};
                           c->framerate = AVRational{spec.fps, 1};
                           c->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
                           if (c->pix_fmt != AV_PIX_FMT_YUV420P)
                               c->pix_fmt = AV_PIX_FMT_YUV420P;
                           // A keyframe comes at least once per second of video.
                           c->gop_size = spec.fps;
                       },
                       options.out()))
            return false;
    }
    if (spec.audioEncoder) {
        if (!addStream(oc.get(), audio, spec.audioEncoder, error,
                       [&](AVCodecContext* c, const AVCodec* codec) {
                           c->sample_rate = spec.sampleRate;
                           c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
                           av_channel_layout_default(&c->ch_layout, 2);
                           c->time_base = AVRational{1, spec.sampleRate};
                           c->bit_rate = 96000;
                       },
                       nullptr))
            return false;
    }

    // The file is opened after the encoders, so a missing or refused encoder fails without
    // creating a file.
    rc = avio_open(&oc->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        *error = avError("avio_open", rc);
        return false;
    }
    rc = avformat_write_header(oc.get(), nullptr);
    if (rc < 0) {
        *error = avError("avformat_write_header", rc);
        return false;
    }

    AVFramePtr vframe(av_frame_alloc());
    AVFramePtr aframe(av_frame_alloc());
    if (video.ctx) {
        vframe->format = video.ctx->pix_fmt;
        vframe->width = spec.width;
        vframe->height = spec.height;
        if (av_frame_get_buffer(vframe.get(), 0) < 0) {
            *error = QStringLiteral("no video frame");
            return false;
        }
    }
    // No sound encoder means a total of 0, which keeps the audio branch of the loop below from
    // running. For 1.25 s at 48000 Hz the total is 60000.
    const int64_t totalSamples = audio.ctx ? std::llround(spec.audioSeconds * spec.sampleRate) : 0;
    // Encoders such as AAC demand a fixed frame size, while PCM reports 0 and takes any, so 1024
    // is used there.
    const int frameSamples = audio.ctx && audio.ctx->frame_size > 0 ? audio.ctx->frame_size : 1024;

    int nextFrame = 0;
    int64_t nextSample = 0;
    // Frames go to the muxer in time order, as a recorder would hand them over.
    while (nextFrame < (video.ctx ? spec.frames : 0) || nextSample < totalSamples) {
        // Picks the stream whose next frame starts earlier, video on a tie. At 10 fps, frame 1
        // (0.1 s) waits while sound stands at sample 4096 (0.085 s) and goes ahead once it stands
        // at 5120 (0.107 s). The test for exhausted sound comes first, because audio.ctx is null
        // when there is no sound.
        const bool videoFirst = nextFrame < (video.ctx ? spec.frames : 0)
                                && (nextSample >= totalSamples
                                    || av_compare_ts(nextFrame, video.ctx->time_base, nextSample, audio.ctx->time_base) <= 0);
        if (videoFirst) {
            // The encoder may still hold a reference to the previous picture's buffer. This gives
            // the frame a buffer of its own in that case, so painting does not alter a picture
            // already sent.
            if (av_frame_make_writable(vframe.get()) < 0) {
                *error = QStringLiteral("frame not writable");
                return false;
            }
            paintVideoFrame(vframe.get(), nextFrame);
            vframe->pts = nextFrame++;
            rc = encodeAndWrite(oc.get(), video, vframe.get());
        } else {
            // Unref resets the whole frame, so format, rate, layout and sample count must all be
            // set again before a buffer can be requested.
            av_frame_unref(aframe.get());
            aframe->format = audio.ctx->sample_fmt;
            aframe->sample_rate = spec.sampleRate;
            av_channel_layout_copy(&aframe->ch_layout, &audio.ctx->ch_layout);
            // The last frame carries the rest: 60000 samples make 58 frames of 1024 and one of
            // 608.
            aframe->nb_samples = int(std::min<int64_t>(frameSamples, totalSamples - nextSample));
            if (av_frame_get_buffer(aframe.get(), 0) < 0) {
                *error = QStringLiteral("no audio frame");
                return false;
            }
            fillAudioFrame(aframe.get(), nextSample, spec.silentLead);
            aframe->pts = nextSample;
            nextSample += aframe->nb_samples;
            rc = encodeAndWrite(oc.get(), audio, aframe.get());
        }
        if (rc < 0) {
            *error = avError("encoding", rc);
            return false;
        }
    }
    // A null frame makes each encoder give up the packets it still holds. Without it the end of
    // the track would be missing.
    if ((video.ctx && (rc = encodeAndWrite(oc.get(), video, nullptr)) < 0)
        || (audio.ctx && (rc = encodeAndWrite(oc.get(), audio, nullptr)) < 0)) {
        *error = avError("flushing", rc);
        return false;
    }
    rc = av_write_trailer(oc.get());
    if (rc < 0) {
        *error = avError("av_write_trailer", rc);
        return false;
    }
    return true;
}

bool writeGifFile(const QString& path, int width, int height, const std::vector<int>& delaysCs, QString* error)
{
    // At least one delay is needed, since the last one is read below for final_delay.
    if (delaysCs.empty()) {
        *error = QStringLiteral("no frames");
        return false;
    }
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, "gif", file.constData());
    if (rc < 0 || !raw) {
        *error = avError("avformat_alloc_output_context2", rc);
        return false;
    }
    OutputContextPtr oc(raw);
    Encoder gif;
    if (!addStream(oc.get(), gif, "gif", error,
                   [&](AVCodecContext* c, const AVCodec*) {
                       c->width = width;
                       c->height = height;
                       c->time_base = AVRational{1, 100};   // GIF delays are centiseconds
                       c->pix_fmt = AV_PIX_FMT_RGB8;
                   },
                   nullptr))
        return false;
    rc = avio_open(&oc->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        *error = avError("avio_open", rc);
        return false;
    }
    // The muxer takes each delay from the distance to the next frame; the last one is set.
    AVOptionsDict options;
    options.set("final_delay", QByteArray::number(delaysCs.back()).constData());
    rc = avformat_write_header(oc.get(), options.out());
    if (rc < 0) {
        *error = avError("avformat_write_header", rc);
        return false;
    }
    // avformat_write_header removes the options it used from the dictionary. Anything left over
    // means that the last frame would not get its delay.
    if (av_dict_count(*options.out()) != 0) {
        *error = QStringLiteral("the gif muxer ignored final_delay");
        return false;
    }
    AVFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_RGB8;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        *error = QStringLiteral("no frame");
        return false;
    }
    int64_t pts = 0;
    for (size_t i = 0; i < delaysCs.size(); ++i) {
        if (av_frame_make_writable(frame.get()) < 0) {
            *error = QStringLiteral("frame not writable");
            return false;
        }
        paintVideoFrame(frame.get(), int(i));
        // Each frame starts where the delays before it end: 10, 20 and 30 give pts 0, 10 and 30,
        // and the last 30 reaches the file through final_delay.
        frame->pts = pts;
        pts += delaysCs[i];
        rc = encodeAndWrite(oc.get(), gif, frame.get());
        if (rc < 0) {
            *error = avError("encoding", rc);
            return false;
        }
    }
    if ((rc = encodeAndWrite(oc.get(), gif, nullptr)) < 0 || (rc = av_write_trailer(oc.get())) < 0) {
        *error = avError("finishing", rc);
        return false;
    }
    return true;
}
