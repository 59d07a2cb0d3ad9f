// Packets of an H.264 stream as a test collects them from an encoder, and what a decoder
// makes of them.
#pragma once

#include "engine/mediainfo/ffmpegdeleters.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstring>

namespace EncodedStream {

using capengine::AVCodecContextPtr;
using capengine::AVFramePtr;
using capengine::AVPacketPtr;

struct Packet
{
    QByteArray data;
    int64_t pts, dts;
    bool key;
};

inline Packet copyOf(const AVPacket* p)
{
    return {QByteArray(reinterpret_cast<const char*>(p->data), p->size), p->pts, p->dts,
            (p->flags & AV_PKT_FLAG_KEY) != 0};
}

// The luma plane of a frame, row after row.
inline QByteArray lumaOf(const AVFrame* f)
{
    QByteArray luma;
    for (int y = 0; y < f->height; ++y)
        luma.append(reinterpret_cast<const char*>(f->data[0] + y * f->linesize[0]), f->width);
    return luma;
}

// Decoded luma planes of a stream (parameter sets in extradata or in the stream).
inline QList<QByteArray> decodeLuma(const QList<Packet>& packets, const QByteArray& extradata)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContextPtr c(avcodec_alloc_context3(codec));
    if (!extradata.isEmpty()) {
        c->extradata = static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(c->extradata, extradata.constData(), extradata.size());
        c->extradata_size = extradata.size();
    }
    QList<QByteArray> planes;
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        return planes;
    AVFramePtr frame(av_frame_alloc());
    AVPacketPtr packet(av_packet_alloc());
    auto drain = [&] {
        while (avcodec_receive_frame(c.get(), frame.get()) == 0) {
            planes.push_back(lumaOf(frame.get()));
            av_frame_unref(frame.get());
        }
    };
    for (const Packet& p : packets) {
        av_new_packet(packet.get(), p.data.size());
        std::memcpy(packet->data, p.data.constData(), p.data.size());
        packet->pts = p.pts;
        packet->dts = p.dts;
        avcodec_send_packet(c.get(), packet.get());
        av_packet_unref(packet.get());
        drain();
    }
    avcodec_send_packet(c.get(), nullptr);
    drain();
    return planes;
}

} // namespace EncodedStream
