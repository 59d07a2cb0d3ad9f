// The recordings' video encoder as the encoding thread drives it: a change of x264's thread
// count in the middle of a stream keeps every frame, in order, in one stream, and does not
// hold the frame at the change while the encoder left finishes the frames it still holds.
#include "engine/mediainfo/ffmpegdeleters.h"
#include "engine/recording/videoencoder.h"
#include "encodedstream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <QtTest>

#include <algorithm>
#include <climits>
#include <ctime>
#include <vector>

using namespace capengine;
using EncodedStream::Packet;

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFps = 30;

// Picture k: a fine pattern, new in every frame, so that x264 has real work on each.
void paint(AVFrame* f, int k)
{
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = f->data[0] + size_t(y) * f->linesize[0];
        for (int x = 0; x < kWidth; ++x)
            row[x] = uint8_t((uint32_t(x * x * 7 + y * y * 13 + k * 977 + x * y) * 2654435761u) >> 24);
    }
    for (int y = 0; y < kHeight / 2; ++y) {
        uint8_t* row = f->data[1] + size_t(y) * f->linesize[1];
        for (int x = 0; x < kWidth; ++x)
            row[x] = uint8_t(128 + ((x + y + k) % 64) - 32);
    }
}

} // namespace

class TestVideoEncoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { av_log_set_level(AV_LOG_ERROR); }
    void threadChange_keepsEveryFrameWithoutHoldingTheNext();
};

// Catches: the encoder closed for another thread count made the frame at the change wait
// until it had encoded every frame it still held (x264 keeps about ten for its lookahead,
// here encoded with the one thread that was too few): 60-400 ms on a busy machine, while
// the capture waited for room and skipped ticks, a gap in the file. Also a frame lost,
// doubled or out of order where the encoders meet, decoding times that go back, and the
// new encoder's first frame not a key frame. The frames come as the capture hands them
// over: middling changes (the one thread it starts with), then full-screen motion, which
// raises the count at once. Opening the new encoder and handing it the frame costs less
// than a frame of the one thread (a tenth to three quarters, measured); flushing the
// encoder left here cost five to seven.
void TestVideoEncoder::threadChange_keepsEveryFrameWithoutHoldingTheNext()
{
    constexpr int kMiddling = 24, kMotion = 12;
    VideoEncoder encoder;
    VideoEncoder::Settings s;
    s.codecId = 1;
    s.width = s.srcWidth = kWidth;
    s.height = s.srcHeight = kHeight;
    s.fps = kFps;
    s.quality = 3;
    s.globalHeader = true;
    s.followChanges = true;
    QVERIFY(encoder.open(s));

    QList<Packet> packets;
    const VideoEncoder::PacketSink sink = [&](AVPacket* p) {
        packets.push_back(EncodedStream::copyOf(p));
        return true;
    };
    // Time on the encoding thread's own clock, which a busy machine's other work does not
    // advance: x264 with one thread encodes on the caller's thread, so a flush of the
    // encoder left there counts in full.
    const auto threadMs = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    std::vector<double> frameMs;
    double changeMs = 0;
    const int64_t pixels = int64_t(kWidth) * kHeight;
    for (int k = 0; k < kMiddling + kMotion; ++k) {
        AVFramePtr frame(encoder.newPicture());
        QVERIFY(frame);
        paint(frame.get(), k);
        frame->pts = k;
        VideoEncoder::Load load;
        load.changed = k < kMiddling ? pixels / 6 : pixels;
        const double start = threadMs();
        QVERIFY(encoder.encode(frame.get(), sink, load));
        const double ms = threadMs() - start;
        if (k >= kMiddling / 2 && k < kMiddling)
            frameMs.push_back(ms);   // the lookahead is full: a frame encoded each time
        if (k == kMiddling)
            changeMs = ms;
    }
    QVERIFY(encoder.encode(nullptr, sink));
    QCOMPARE(encoder.threadChanges(), 1);

    std::sort(frameMs.begin(), frameMs.end());
    const double oneFrameMs = frameMs[frameMs.size() / 2];
    qInfo("a frame with one thread: %.1f ms (median); the frame at the change: %.1f ms", oneFrameMs, changeMs);
    QVERIFY2(changeMs < 2 * oneFrameMs,
             qPrintable(QString("the frame at the change took %1 ms, a frame %2 ms").arg(changeMs).arg(oneFrameMs)));

    // Every frame once, decoding times rising and never after the frame's own time, the
    // new encoder starting with a key frame, one stream a decoder reads to the end.
    QCOMPARE(packets.size(), kMiddling + kMotion);
    std::vector<int64_t> shown;
    long long lastDts = LLONG_MIN;
    for (const Packet& p : packets) {
        shown.push_back(p.pts);
        QVERIFY2(p.dts > lastDts, qPrintable(QString("frame %1: dts %2 after %3").arg(p.pts).arg(p.dts).arg(lastDts)));
        QVERIFY2(p.dts <= p.pts, qPrintable(QString("frame %1 decoded at %2").arg(p.pts).arg(p.dts)));
        lastDts = p.dts;
        if (p.pts == kMiddling)
            QVERIFY(p.key);
    }
    std::sort(shown.begin(), shown.end());
    for (int k = 0; k < kMiddling + kMotion; ++k)
        QCOMPARE(shown[size_t(k)], int64_t(k));
    const AVCodecContext* c = encoder.context();
    const QByteArray headers(reinterpret_cast<const char*>(c->extradata), c->extradata_size);
    QCOMPARE(EncodedStream::decodeLuma(packets, headers).size(), kMiddling + kMotion);
    encoder.close();
}

QTEST_GUILESS_MAIN(TestVideoEncoder)
#include "tst_engine_videoencoder.moc"
