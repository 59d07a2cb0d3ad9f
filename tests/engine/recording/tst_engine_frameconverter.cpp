// The screen-to-YUV 4:2:0 converter: its colours against the BT.709 definition in
// floating point, and the vector path byte for byte against the portable one, for widths
// that leave every kind of remainder and for padded rows.
#include "engine/recording/frameconverter.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using capengine::FrameConverter;

namespace {

// A BGRX picture with padded rows, filled at random (the padding byte too: it must not
// matter), and a converted picture with padded planes.
struct Picture
{
    int width, height, stride;
    std::vector<uint8_t> pixels;

    Picture(int w, int h, uint32_t seed) : width(w), height(h), stride(w * 4 + 12)
    {
        pixels.resize(size_t(stride) * h);
        std::mt19937 random(seed);
        for (uint8_t& b : pixels)
            b = uint8_t(random());
    }
    const uint8_t* pixel(int x, int y) const { return pixels.data() + size_t(y) * stride + size_t(x) * 4; }
};

struct Planes
{
    int yStride, cStride;
    std::vector<uint8_t> y, u, v, uv;

    Planes(int w, int h) : yStride(w + 7), cStride(w / 2 + 5)
    {
        y.assign(size_t(yStride) * h, 0xEE);
        u.assign(size_t(cStride) * h / 2, 0xEE);
        v.assign(size_t(cStride) * h / 2, 0xEE);
        uv.assign(size_t(2 * cStride) * h / 2, 0xEE);
    }
};

struct Yuv
{
    double y, u, v;
};

// Limited-range BT.709 from full-range R'G'B'.
Yuv bt709(double r, double g, double b)
{
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {16 + 219 * luma / 255, 128 + 224 * (b - luma) / 1.8556 / 255, 128 + 224 * (r - luma) / 1.5748 / 255};
}

void convertBoth(const Picture& p, Planes& out, bool vector)
{
    if (vector) {
        FrameConverter::bgrxToYuv420(p.pixels.data(), p.stride, p.width, p.height, out.y.data(), out.yStride,
                                     out.u.data(), out.cStride, out.v.data(), out.cStride);
    } else {
        FrameConverter::bgrxToYuv420Portable(p.pixels.data(), p.stride, p.width, p.height, out.y.data(),
                                             out.yStride, out.u.data(), out.cStride, out.v.data(), out.cStride);
    }
    // The NV12 luma goes into a second buffer: it must equal the planar one.
    std::vector<uint8_t> nv12Luma(out.y.size(), 0xEE);
    if (vector) {
        FrameConverter::bgrxToNv12(p.pixels.data(), p.stride, p.width, p.height, nv12Luma.data(), out.yStride,
                                   out.uv.data(), 2 * out.cStride);
    } else {
        FrameConverter::bgrxToNv12Portable(p.pixels.data(), p.stride, p.width, p.height, nv12Luma.data(),
                                           out.yStride, out.uv.data(), 2 * out.cStride);
    }
    QVERIFY(nv12Luma == out.y);
}

} // namespace

class TestFrameConverter : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("one block") << 2 << 2;
        QTest::newRow("narrower than a vector step") << 30 << 4;
        QTest::newRow("one vector step") << 32 << 2;
        QTest::newRow("a step and one block") << 34 << 6;
        QTest::newRow("two steps and three blocks") << 70 << 4;
        QTest::newRow("full HD width") << 1920 << 8;
        QTest::newRow("odd height: last row left out") << 64 << 5;
    }

    // Every output byte within one step of the BT.709 definition (luma per pixel, chroma
    // from the mean of each 2 x 2 block), U and V the same in both layouts, and nothing
    // written into the padding.
    void sizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const Picture p(width, height, uint32_t(width * 131 + height));
        for (bool vector : {false, true}) {
            Planes out(width, height);
            convertBoth(p, out, vector);
            if (QTest::currentTestFailed())
                return;
            const int rows = height / 2 * 2;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < out.yStride; ++x) {
                    const uint8_t got = out.y[size_t(y) * out.yStride + x];
                    if (y >= rows || x >= width) {
                        QCOMPARE(got, uint8_t(0xEE));
                        continue;
                    }
                    const uint8_t* px = p.pixel(x, y);
                    const Yuv want = bt709(px[2], px[1], px[0]);
                    QVERIFY2(std::abs(got - want.y) <= 1.0,
                             qPrintable(QString("Y at %1,%2: %3, want %4").arg(x).arg(y).arg(got).arg(want.y)));
                }
            }
            for (int y = 0; y < height / 2; ++y) {
                for (int x = 0; x < out.cStride; ++x) {
                    const size_t at = size_t(y) * out.cStride + x;
                    if (x >= width / 2) {
                        QCOMPARE(out.u[at], uint8_t(0xEE));
                        QCOMPARE(out.v[at], uint8_t(0xEE));
                        continue;
                    }
                    double r = 0, g = 0, b = 0;
                    for (int k = 0; k < 4; ++k) {
                        const uint8_t* px = p.pixel(2 * x + k % 2, 2 * y + k / 2);
                        b += px[0] / 4.0;
                        g += px[1] / 4.0;
                        r += px[2] / 4.0;
                    }
                    const Yuv want = bt709(r, g, b);
                    QVERIFY2(std::abs(out.u[at] - want.u) <= 1.0 && std::abs(out.v[at] - want.v) <= 1.0,
                             qPrintable(QString("UV of block %1,%2: %3 %4, want %5 %6")
                                            .arg(x).arg(y).arg(out.u[at]).arg(out.v[at]).arg(want.u).arg(want.v)));
                    QCOMPARE(out.uv[size_t(y) * 2 * out.cStride + 2 * x], out.u[at]);
                    QCOMPARE(out.uv[size_t(y) * 2 * out.cStride + 2 * x + 1], out.v[at]);
                }
            }
        }
    }

    // The vector path gives exactly the portable path's bytes (the recordings must not
    // depend on the processor), also for the extreme values where saturation would show.
    void vectorMatchesPortable_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("random");
        QTest::addColumn<uint32_t>("fill");   // every pixel, when not random
        QTest::newRow("random, full HD") << 1920 << true << 0u;
        QTest::newRow("random, with remainder") << 1366 << true << 0u;
        QTest::newRow("white") << 96 << false << 0xFFFFFFFFu;
        QTest::newRow("black") << 96 << false << 0x00000000u;
        QTest::newRow("blue") << 96 << false << 0x000000FFu;
        QTest::newRow("red") << 96 << false << 0x00FF0000u;
    }

    void vectorMatchesPortable()
    {
        if (!FrameConverter::vectorPath())
            QSKIP("this processor has no vector path");
        QFETCH(int, width);
        QFETCH(bool, random);
        QFETCH(uint32_t, fill);
        Picture p(width, 16, uint32_t(width));
        if (!random) {
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < width; ++x)
                    std::memcpy(p.pixels.data() + size_t(y) * p.stride + size_t(x) * 4, &fill, 4);
        }
        Planes portable(width, p.height), vector(width, p.height);
        convertBoth(p, portable, false);
        convertBoth(p, vector, true);
        QVERIFY(vector.y == portable.y);
        QVERIFY(vector.u == portable.u);
        QVERIFY(vector.v == portable.v);
        QVERIFY(vector.uv == portable.uv);
    }
};

QTEST_GUILESS_MAIN(TestFrameConverter)
#include "tst_engine_frameconverter.moc"
