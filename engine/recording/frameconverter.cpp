#include "engine/recording/frameconverter.h"

#include <cstddef>

namespace capengine {

namespace {

// BT.709, limited range, in 1/256 steps: Y = 16 + (47 R + 157 G + 16 B) / 256,
// U = 128 + (-26 R - 86 G + 112 B) / 256, V = 128 + (112 R - 102 G - 10 B) / 256.
constexpr int kYR = 47, kYG = 157, kYB = 16;
constexpr int kUR = -26, kUG = -86, kUB = 112;
constexpr int kVR = 112, kVG = -102, kVB = -10;

inline void lumaRow(const uint8_t* __restrict in, uint8_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = uint8_t((kYR * in[4 * x + 2] + kYG * in[4 * x + 1] + kYB * in[4 * x] + 128 + (16 << 8)) >> 8);
}

} // namespace

void FrameConverter::bgrxToYuv420(const uint8_t* src, int srcStride, int width, int height,
                                  uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v,
                                  int vStride)
{
    for (int row = 0; row + 1 < height; row += 2) {
        const uint8_t* __restrict r0 = src + size_t(row) * srcStride;
        const uint8_t* __restrict r1 = r0 + srcStride;
        lumaRow(r0, y + size_t(row) * yStride, width);
        lumaRow(r1, y + size_t(row + 1) * yStride, width);
        uint8_t* __restrict uOut = u + size_t(row / 2) * uStride;
        uint8_t* __restrict vOut = v + size_t(row / 2) * vStride;
        for (int x = 0; x < width / 2; ++x) {
            // Sums of four pixels: the divisions by 4 and by 256 become one shift by 10.
            const int b = r0[8 * x] + r0[8 * x + 4] + r1[8 * x] + r1[8 * x + 4];
            const int g = r0[8 * x + 1] + r0[8 * x + 5] + r1[8 * x + 1] + r1[8 * x + 5];
            const int r = r0[8 * x + 2] + r0[8 * x + 6] + r1[8 * x + 2] + r1[8 * x + 6];
            uOut[x] = uint8_t((kUR * r + kUG * g + kUB * b + 512 + (128 << 10)) >> 10);
            vOut[x] = uint8_t((kVR * r + kVG * g + kVB * b + 512 + (128 << 10)) >> 10);
        }
    }
}

} // namespace capengine
