/*
 * Turns one QImage into an image file on disk. write() checks its arguments, then either hands the
 * picture to QImageWriter or, for type 3, to writeGif(), which runs a one-frame encode and mux
 * through FFmpeg: indexed picture, encoder, packets, muxer, file. No state is kept between calls;
 * each one owns its codec, frame and output until it returns.
 */
#include "engine/recording/stillwriter.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/ffmpegdeleters.h"

#include <QImageWriter>

#include <cstring>

namespace capengine {

namespace {

constexpr int kSecondJpegQuality = 95;   // image type 5: the better of the two JPEG codes

struct OutputCloser
{
    void operator()(AVFormatContext* c) const
    {
        // avformat_free_context does not close the file, so it is closed first; pb is still null
        // when opening failed or was never reached.
        if (c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};

} // namespace

bool StillWriter::write(const QImage& image, const QString& path, int imageType)
{
    // Indexed by imageType, so the order matters; the "gif" entry only keeps its place, since type
    // 3 leaves before the table is read.
    static const char* const kFormats[] = {"png", "jpeg", "bmp", "gif", "tiff", "jpeg"};
    if (imageType < 0 || imageType > 5 || image.isNull() || path.isEmpty())
        return false;
    if (imageType == 3)
        return writeGif(image, path);
    QImageWriter writer(path, kFormats[imageType]);
    if (imageType == 5)
        writer.setQuality(kSecondJpegQuality);
    if (!writer.write(image)) {
        EngineLog::write(2, "recording", "cannot write the still \"%s\": %s", qUtf8Printable(path),
                         qUtf8Printable(writer.errorString()));
        return false;
    }
    return true;
}

bool StillWriter::writeGif(const QImage& image, const QString& path)
{
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!codec)
        return false;
    AVCodecContextPtr context(avcodec_alloc_context3(codec));
    context->width = indexed.width();
    context->height = indexed.height();
    context->pix_fmt = AV_PIX_FMT_PAL8;
    context->time_base = AVRational{1, 100};
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return false;

    AVFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_PAL8;
    frame->width = indexed.width();
    frame->height = indexed.height();
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    // Copied row by row because the two strides can differ: at width 101 Qt pads a row to 104
    // bytes, while FFmpeg picks its own alignment.
    for (int y = 0; y < indexed.height(); ++y)
        std::memcpy(frame->data[0] + size_t(y) * frame->linesize[0], indexed.constScanLine(y), size_t(indexed.width()));
    auto* palette = reinterpret_cast<uint32_t*>(frame->data[1]);
    const QList<QRgb> colors = indexed.colorTable();
    // All 256 entries are filled: with 10 colours, entries 10 to 255 become opaque black. The OR
    // forces full alpha, so no colour turns transparent.
    for (int i = 0; i < 256; ++i)
        palette[i] = i < colors.size() ? (colors[i] | 0xFF000000u) : 0xFF000000u;
    frame->pts = 0;

    AVFormatContext* raw = nullptr;
    const QByteArray file = path.toUtf8();
    if (avformat_alloc_output_context2(&raw, nullptr, "gif", file.constData()) < 0 || !raw)
        return false;
    // From here on every return closes the file and frees the muxer.
    std::unique_ptr<AVFormatContext, OutputCloser> out(raw);
    AVStream* stream = avformat_new_stream(raw, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, context.get()) < 0)
        return false;
    stream->time_base = context->time_base;
    if (avio_open(&raw->pb, file.constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(raw, nullptr) < 0)
        return false;
    AVPacketPtr packet(av_packet_alloc());
    // The null frame tells the encoder no more input follows, so the loop below drains it to the
    // end.
    bool ok = avcodec_send_frame(context.get(), frame.get()) >= 0 &&
              avcodec_send_frame(context.get(), nullptr) >= 0;
    while (ok && avcodec_receive_packet(context.get(), packet.get()) >= 0) {
        packet->stream_index = 0;
        // Writing the header may have changed the stream's time base.
        av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
        ok = av_write_frame(raw, packet.get()) >= 0;
        av_packet_unref(packet.get());
    }
    // Output is buffered, so a failed disk write may show only in pb->error.
    ok = ok && av_write_trailer(raw) >= 0 && raw->pb->error >= 0;
    if (!ok)
        EngineLog::write(2, "recording", "cannot write the still \"%s\"", file.constData());
    return ok;
}

} // namespace capengine
