#include "engine/player/encodeutil.h"

#include <QFileInfo>

namespace capengine {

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
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out, packet) < 0)
            return false;
    }
}

void raiseTo(std::atomic<double>& progress, double value)
{
    double old = progress.load();
    while (value > old && !progress.compare_exchange_weak(old, value)) {}
}

void feedDecoder(AVFormatContext* input, AVCodecContext* decoder, int stream, AVPacket* packet)
{
    for (;;) {
        if (av_read_frame(input, packet) < 0) {
            avcodec_send_packet(decoder, nullptr);
            return;
        }
        const bool ours = packet->stream_index == stream;
        if (ours)
            avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        if (ours)
            return;
    }
}

} // namespace capengine
