// libx264 called directly: the same stream as libavcodec's libx264 encoder makes with the
// options recordings have always used (byte for byte, parameter sets included), and its
// map of unchanged macroblocks honoured to the block: whatever a frame says did not
// change is copied from the frame before, whatever it says changed is encoded.
#include "engine/mediainfo/ffmpegdeleters.h"
#include "engine/recording/x264stream.h"
#include "busyloops.h"
#include "encodedstream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <QtTest>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace capengine;
using EncodedStream::Packet;
using EncodedStream::decodeLuma;
using EncodedStream::lumaOf;

namespace {

constexpr int kWidth = 320, kHeight = 240, kFps = 30;

// An NV12 picture: a still "desktop" of fine detail, with a 48 × 40 box at (boxX, boxY)
// whose gradient and colour shift with `phase`; nothing outside the box depends on it.
AVFramePtr picture(int phase, int boxX, int boxY)
{
    AVFramePtr f(av_frame_alloc());
    f->format = AV_PIX_FMT_NV12;
    f->width = kWidth;
    f->height = kHeight;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return nullptr;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int v = ((x / 4 + y / 4) % 2) ? 200 : 60;
            if (x >= boxX && x < boxX + 48 && y >= boxY && y < boxY + 40)
                v = 16 + (x * 3 + y * 2 + phase * 7) % 220;
            f->data[0][y * f->linesize[0] + x] = uint8_t(v);
        }
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inBox = x >= boxX && x < boxX + 48 && 2 * y >= boxY && 2 * y < boxY + 40;
            f->data[1][y * f->linesize[1] + x] = uint8_t(128 + ((x / 2 + y + (inBox ? phase : 0)) % 3) - 1);
        }
    return f;
}

X264Stream::Options pictureOptions()
{
    X264Stream::Options o;
    o.width = kWidth;
    o.height = kHeight;
    o.fps = kFps;
    return o;
}

// Frames of a small area moving over the still picture; some forced P, one forced I, as the
// recorder hands them over.
std::vector<AVFramePtr> movingArea(int count)
{
    std::vector<AVFramePtr> frames;
    for (int i = 0; i < count; ++i) {
        AVFramePtr f = picture(i, 40 + (i * 5) % 200, 60 + (i * 3) % 120);
        f->pts = i;
        f->pict_type = i % 4 == 1 ? AV_PICTURE_TYPE_P : i == 17 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        frames.push_back(std::move(f));
    }
    return frames;
}

// libavcodec's libx264 with the options of the recordings' H.264 until now.
QList<Packet> throughLibavcodec(const std::vector<AVFramePtr>& frames, const X264Stream::Options& o,
                                QByteArray& extradata)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    AVCodecContextPtr c(avcodec_alloc_context3(codec));
    c->width = o.width;
    c->height = o.height;
    c->time_base = AVRational{1, o.fps};
    c->framerate = AVRational{o.fps, 1};
    c->gop_size = o.fps;
    c->sample_aspect_ratio = AVRational{1, 1};
    if (o.globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    c->pix_fmt = AV_PIX_FMT_NV12;
    c->thread_count = o.threads;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    AVOptionsDict options;
    options.set("preset", "veryfast");
    std::string params = "sync-lookahead=0:rc-lookahead=" + std::to_string(o.lookahead);
    if (o.slicedThreads)
        params += ":sliced-threads=1";
    options.set("x264-params", params.c_str());
    if (o.lossless)
        options.set("qp", "0");
    else
        options.set("crf", std::to_string(o.crf).c_str());
    QList<Packet> out;
    if (avcodec_open2(c.get(), codec, options.out()) < 0)
        return out;
    extradata = QByteArray(reinterpret_cast<const char*>(c->extradata), c->extradata_size);
    AVPacketPtr packet(av_packet_alloc());
    auto drain = [&] {
        while (avcodec_receive_packet(c.get(), packet.get()) == 0) {
            out.push_back(EncodedStream::copyOf(packet.get()));
            av_packet_unref(packet.get());
        }
    };
    for (const AVFramePtr& f : frames) {
        avcodec_send_frame(c.get(), f.get());
        drain();
    }
    avcodec_send_frame(c.get(), nullptr);
    drain();
    return out;
}

// The same frames through X264Stream, each with its map of changes (nullptr: none given).
QList<Packet> throughX264(const std::vector<AVFramePtr>& frames, const X264Stream::Options& o,
                          const std::vector<const std::vector<QRect>*>& changes = {},
                          QByteArray* headers = nullptr)
{
    X264Stream stream;
    QList<Packet> out;
    if (!stream.open(o))
        return out;
    if (headers)
        *headers = QByteArray(reinterpret_cast<const char*>(stream.headers().data()), int(stream.headers().size()));
    AVPacketPtr packet(av_packet_alloc());
    auto drain = [&] {
        while (stream.receive(packet.get()) == 0) {
            out.push_back(EncodedStream::copyOf(packet.get()));
            av_packet_unref(packet.get());
        }
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!stream.send(frames[i].get(), i < changes.size() ? changes[i] : nullptr))
            return {};
        drain();
    }
    if (!stream.send(nullptr, nullptr))
        return {};
    drain();
    if (stream.receive(packet.get()) != AVERROR_EOF)
        return {};
    // Ended, it takes the end again but no further frame.
    if (!stream.send(nullptr, nullptr) || stream.send(frames.front().get(), nullptr))
        return {};
    return out;
}

// Pixels of r that differ between two luma planes.
int differing(const QByteArray& a, const QByteArray& b, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += a[y * kWidth + x] != b[y * kWidth + x];
    return n;
}

// A 3840 × 2160 NV12 picture for the sliced encoder: rows [0, busyRows) of fine noise
// that is new in every frame, rows [busyRows, staleRows) of a level that changes with
// the frame, the rest the same in every frame. Chroma stays grey.
constexpr int k4kWidth = 3840, k4kHeight = 2160;

AVFramePtr slicedPicture(int index, int busyRows, int staleRows)
{
    AVFramePtr f(av_frame_alloc());
    f->format = AV_PIX_FMT_NV12;
    f->width = k4kWidth;
    f->height = k4kHeight;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return nullptr;
    for (int y = 0; y < k4kHeight; ++y) {
        uint8_t* row = f->data[0] + size_t(y) * f->linesize[0];
        for (int x = 0; x < k4kWidth; ++x) {
            if (y < busyRows)
                row[x] = uint8_t((uint32_t(x * x * 7 + y * y * 13 + index * 977 + x * y) * 2654435761u) >> 24);
            else if (y < staleRows)
                row[x] = uint8_t(index * 40 + x % 16);
            else
                row[x] = uint8_t(x ^ y);
        }
    }
    for (int y = 0; y < k4kHeight / 2; ++y)
        std::memset(f->data[1] + size_t(y) * f->linesize[1], 128, k4kWidth);
    f->pts = index;
    f->pict_type = index == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_P;
    return f;
}

} // namespace

class TestX264Stream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { av_log_set_level(AV_LOG_ERROR); }   // libavcodec's x264 talks
    void sameStreamAsLibavcodec_data();
    void sameStreamAsLibavcodec();
    void unchangedMap_isHonouredToTheBlock_data();
    void unchangedMap_isHonouredToTheBlock();
    void slicedThreads_keepTheMapUntilEverySliceIsDone();
};

// Catches: any setting that differs from what libavcodec makes of the same options (the
// file would no longer be the command line's stream, and an encoder opened again would
// have other parameter sets than the first), x264's note missing or repeated, forced
// picture types, times or key flags handed on wrongly, frames lost at the end.
void TestX264Stream::sameStreamAsLibavcodec_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("sliced");
    QTest::addColumn<bool>("lossless");
    QTest::addColumn<int>("crf");
    QTest::addColumn<bool>("globalHeader");
    QTest::newRow("one thread, quality 3") << 1 << false << false << 23 << true;
    QTest::newRow("frame threads, quality 5") << 3 << false << false << 17 << true;
    QTest::newRow("slices, quality 1") << 4 << true << false << 32 << true;
    QTest::newRow("lossless") << 2 << false << true << 23 << true;
    QTest::newRow("parameter sets in the stream") << 2 << false << false << 23 << false;
}

void TestX264Stream::sameStreamAsLibavcodec()
{
    QFETCH(int, threads);
    QFETCH(bool, sliced);
    QFETCH(bool, lossless);
    QFETCH(int, crf);
    QFETCH(bool, globalHeader);
    X264Stream::Options o = pictureOptions();
    o.threads = threads;
    o.slicedThreads = sliced;
    o.lossless = lossless;
    o.crf = crf;
    o.globalHeader = globalHeader;
    const std::vector<AVFramePtr> frames = movingArea(70);

    QByteArray expectedHeaders, headers;
    const QList<Packet> expected = throughLibavcodec(frames, o, expectedHeaders);
    const QList<Packet> got = throughX264(frames, o, {}, &headers);
    QCOMPARE(expected.size(), int(frames.size()));
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(headers.toHex(), expectedHeaders.toHex());
    QCOMPARE(headers.isEmpty(), !globalHeader);
    for (int i = 0; i < got.size(); ++i) {
        QVERIFY2(got[i].data == expected[i].data, qPrintable(QString("packet %1: %2 bytes, libavcodec's %3")
                                                                 .arg(i).arg(got[i].data.size())
                                                                 .arg(expected[i].data.size())));
        QCOMPARE(got[i].pts, expected[i].pts);
        QCOMPARE(got[i].dts, expected[i].dts);
        QCOMPARE(got[i].key, expected[i].key);
    }
}

// Catches: the map not given to x264 (or x264 not told to read it), macroblocks of a change
// marked unchanged at a rectangle's right or bottom edge or where it does not start on a
// block, and blocks outside every change analysed after all. Lossless, so "encoded" and
// "copied from the frame before" are told apart exactly.
void TestX264Stream::unchangedMap_isHonouredToTheBlock_data()
{
    QTest::addColumn<QVector<QRect>>("reported");   // what the second frame says changed
    QTest::addColumn<QRect>("encodedArea");  // where the second frame must be itself
    QTest::addColumn<QRect>("copiedArea");   // where it must still show the first
    // The box moves from (40, 60) to (97, 89): it changed in x 40..144, y 60..128, whose
    // right and bottom edges are the first pixels of a column and a row of blocks.
    const QRect moved(40, 60, 105, 69);
    const QRect whole(0, 0, kWidth, kHeight);
    QTest::newRow("the change itself") << QVector<QRect>{moved} << whole << QRect();
    QTest::newRow("both places of the box") << QVector<QRect>{QRect(40, 60, 48, 40), QRect(97, 89, 48, 40)} << whole
                                            << QRect();
    QTest::newRow("only its left part") << QVector<QRect>{QRect(40, 60, 40, 69)} << QRect(32, 48, 48, 96)
                                        << QRect(97, 89, 48, 40);
    QTest::newRow("nothing") << QVector<QRect>{} << QRect() << moved;
}

void TestX264Stream::unchangedMap_isHonouredToTheBlock()
{
    QFETCH(QVector<QRect>, reported);
    QFETCH(QRect, encodedArea);
    QFETCH(QRect, copiedArea);
    X264Stream::Options o = pictureOptions();
    o.lossless = true;
    o.globalHeader = true;
    std::vector<AVFramePtr> frames;
    frames.push_back(picture(0, 40, 60));
    frames.push_back(picture(5, 97, 89));
    frames[0]->pts = 0;
    frames[1]->pts = 1;
    frames[1]->pict_type = AV_PICTURE_TYPE_P;
    const std::vector<QRect> changes(reported.begin(), reported.end());
    QByteArray headers;
    const QList<Packet> packets = throughX264(frames, o, {nullptr, &changes}, &headers);
    QCOMPARE(packets.size(), 2);
    const QList<QByteArray> decoded = decodeLuma(packets, headers);
    QCOMPARE(decoded.size(), 2);
    const QByteArray first = lumaOf(frames[0].get()), second = lumaOf(frames[1].get());
    QCOMPARE(decoded[0], first);
    if (!encodedArea.isEmpty())
        QCOMPARE(differing(decoded[1], second, encodedArea), 0);
    if (!copiedArea.isEmpty()) {
        QCOMPARE(differing(decoded[1], first, copiedArea), 0);
        QVERIFY(differing(first, second, copiedArea) > 0);   // the fixture does change there
    }
    // Nothing outside the change moved, said or not.
    QCOMPARE(differing(decoded[1], second, QRect(160, 0, 160, 48)), 0);
}

// Catches: the map handed to x264 with a way to free it. With sliced threads x264 frees it
// (and forgets it) when the slice thread with the highest index is done with its rows,
// while the other slices may still be analysing or deblocking theirs: at 4K on a busy
// machine a slice read the forgotten map and the recording crashed, and a slice that
// comes to its rows after the free encodes blocks it was told are unchanged. Here the
// first slice has the most work (fine noise, new in every frame) and its last rows change
// without being reported, while the other slices stand still; lossless, so a block copied
// from the frame before and one encoded anew are told apart exactly. Every core is kept
// busy meanwhile.
void TestX264Stream::slicedThreads_keepTheMapUntilEverySliceIsDone()
{
    // Six slices of 135 rows of macroblocks: the first holds rows 0 to 22.
    constexpr int kBusyRows = 15 * 16, kStaleRows = 22 * 16, kFrames = 8;
    X264Stream::Options o;
    o.width = k4kWidth;
    o.height = k4kHeight;
    o.fps = kFps;
    o.threads = 6;
    o.slicedThreads = true;
    o.lossless = true;
    o.globalHeader = true;
    std::vector<AVFramePtr> frames;
    for (int i = 0; i < kFrames; ++i) {
        frames.push_back(slicedPicture(i, kBusyRows, kStaleRows));
        QVERIFY(frames.back());
    }
    const std::vector<QRect> busy{QRect(0, 0, k4kWidth, kBusyRows)};
    std::vector<const std::vector<QRect>*> changes(kFrames, &busy);
    changes[0] = nullptr;
    QByteArray headers;
    QList<Packet> packets;
    {
        BusyLoops load;
        packets = throughX264(frames, o, changes, &headers);
    }
    QCOMPARE(packets.size(), kFrames);
    const QList<QByteArray> decoded = decodeLuma(packets, headers);
    QCOMPARE(decoded.size(), kFrames);
    const auto rows = [](const QByteArray& plane, int from, int to) {
        return plane.mid(from * k4kWidth, (to - from) * k4kWidth);
    };
    QCOMPARE(decoded[0], lumaOf(frames[0].get()));
    QStringList lost;
    for (int i = 1; i < kFrames; ++i) {
        const QByteArray source = lumaOf(frames[i].get());
        QVERIFY2(rows(decoded[i], 0, kBusyRows) == rows(source, 0, kBusyRows), qPrintable(QString("frame %1").arg(i)));
        QVERIFY(rows(source, kBusyRows, kStaleRows) != rows(decoded[i - 1], kBusyRows, kStaleRows));
        if (rows(decoded[i], kBusyRows, kStaleRows) != rows(decoded[i - 1], kBusyRows, kStaleRows))
            lost << QString::number(i);
        QVERIFY(rows(decoded[i], kStaleRows, k4kHeight) == rows(source, kStaleRows, k4kHeight));
    }
    QVERIFY2(lost.isEmpty(), qPrintable("frames whose first slice lost the map: " + lost.join(' ')));
}

QTEST_GUILESS_MAIN(TestX264Stream)
#include "tst_engine_x264stream.moc"
