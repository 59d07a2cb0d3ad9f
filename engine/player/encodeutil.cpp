/*
 * Takes a media file from encoder to disk and supplies the decoded frames that feed it. An output
 * context is made for a named muxer, given its streams by the caller, then started, fed through
 * drainEncoder and finished, in that order; closeOutput can free it at whatever point the work
 * stopped. When the work fails, startOutputWork deletes the partial file before it reports.
 */
#include "engine/player/encodeutil.h"

#include "engine/core/enginelog.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/stat.h>

namespace capengine {

bool isSameFile(const std::string& a, const std::string& b)
{
    struct stat first = {}, second = {};
    // stat follows symbolic links, and an inode number is unique only within its device, so both
    // numbers must match. A path that does not exist makes the answer false, even when both are
    // spelled alike.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string partialPathFor(const std::string& target)
{
    const QFileInfo info(QString::fromStdString(target));
    return (info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part")).toStdString();
}

bool drainEncoder(AVFormatContext* out, AVCodecContext* encoder, AVStream* stream, AVPacket* packet)
{
    for (;;) {
        const int rc = avcodec_receive_packet(encoder, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        // Writing the header may change the stream's time base, so it is read here for each
        // packet.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out, packet) < 0)
            return false;
    }
}

std::thread startOutputWork(std::function<bool()> work, std::string temporary, const std::atomic<bool>& cancel,
                            std::function<void(bool)> finished)
{
    // cancel is held by reference and must outlive the thread; the rest is moved in.
    return std::thread([work = std::move(work), temporary = std::move(temporary), &cancel,
                        finished = std::move(finished)] {
        const bool ok = work();
        if (!ok)
            std::remove(temporary.c_str());
        if (!cancel.load())
            finished(ok);
    });
}

void raiseTo(std::atomic<double>& progress, double value)
{
    double old = progress.load();
    // A failed exchange reloads old: with 0.4 stored and 0.5 to store, another thread's 0.6 makes
    // it fail, and the loop ends with 0.6 kept.
    while (value > old && !progress.compare_exchange_weak(old, value)) {}
}

AVFormatContext* openOutputFile(const char* muxer, const std::string& path)
{
    AVFormatContext* out = nullptr;
    // A null muxer would make FFmpeg guess the format from the path, and a ".part" name gives it
    // nothing to go by.
    if (!muxer || avformat_alloc_output_context2(&out, nullptr, muxer, path.c_str()) < 0)
        return nullptr;
    return out;
}

bool startOutputFile(AVFormatContext* out, const std::string& path)
{
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        EngineLog::write(2, "player", "cannot write %s", path.c_str());
        return false;
    }
    return avformat_write_header(out, nullptr) >= 0;
}

bool finishOutputFile(AVFormatContext* out)
{
    // avio_closep clears pb, so closeOutput does not close the file a second time; after a failed
    // trailer pb is still open and closeOutput closes it.
    return av_write_trailer(out) >= 0 && avio_closep(&out->pb) >= 0;
}

void closeOutput(AVFormatContext* out)
{
    if (!out)
        return;
    if (out->pb && !(out->oformat->flags & AVFMT_NOFILE))
        avio_closep(&out->pb);
    avformat_free_context(out);
}

bool fillSamples(AVFrame* frame, const float* interleaved, int count)
{
    const auto format = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 2; ++c) {
            const float v = std::clamp(interleaved[size_t(i) * 2 + size_t(c)], -1.0f, 1.0f);
            const size_t at = planar ? size_t(i) : size_t(i) * 2 + size_t(c);
            uint8_t* plane = frame->extended_data[planar ? c : 0];
            switch (av_get_packed_sample_fmt(format)) {
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(plane)[at] = v; break;
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(plane)[at] = int16_t(std::lround(v * 32767.0f)); break;
            case AV_SAMPLE_FMT_S32:
                // A float cannot hold 2147483647 and would round it up to 2147483648, past
                // int32_t, so full scale is computed in double.
                reinterpret_cast<int32_t*>(plane)[at] = int32_t(std::llround(double(v) * 2147483647.0));
                break;
            default: return false;
            }
        }
    }
    return true;
}

int decodeNext(AVFormatContext* input, AVCodecContext* decoder, int stream, AVPacket* packet, AVFrame* frame)
{
    for (;;) {
        const int rc = avcodec_receive_frame(decoder, frame);
        if (rc != AVERROR(EAGAIN))
            return rc;
        // The decoder wants more: the next packet of the stream, or the end of the file.
        for (;;) {
            if (av_read_frame(input, packet) < 0) {
                // The null packet starts draining: the decoder gives its delayed frames, then
                // AVERROR_EOF, which ends the outer loop.
                avcodec_send_packet(decoder, nullptr);
                break;
            }
            const bool ours = packet->stream_index == stream;
            if (ours)
                avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            if (ours)
                break;
        }
    }
}

} // namespace capengine
