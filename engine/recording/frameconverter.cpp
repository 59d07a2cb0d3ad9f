#include "engine/recording/frameconverter.h"

#include <cstddef>

namespace capengine {

namespace {

// BT.709, limited range, in 1/256 steps: Y = 16 + (47 R + 157 G + 16 B) / 256,
// U = 128 + (-26 R - 86 G + 112 B) / 256, V = 128 + (112 R - 102 G - 10 B) / 256.
constexpr int kYR = 47, kYG = 157, kYB = 16;
constexpr int kUR = -26, kUG = -86, kUB = 112;
constexpr int kVR = 112, kVG = -102, kVB = -10;

// Pixels are read as whole words (blue in the low byte: little-endian, as x86 is): the compiler then vectorises
// with shifts and masks instead of gathering every fourth byte, which it does poorly.
inline void lumaRow(const uint32_t* __restrict in, uint8_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x) {
        const uint32_t p = in[x];
        out[x] = uint8_t((kYR * int(p >> 16 & 255) + kYG * int(p >> 8 & 255) + kYB * int(p & 255) + 128 +
                          (16 << 8)) >> 8);
    }
}

} // namespace

// On x86-64 built twice, for AVX2 (twice the pixels a step) and for any such processor;
// the loader picks the one the machine runs.
#if defined(__x86_64__)
#define CAPENGINE_CONVERTER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define CAPENGINE_CONVERTER_CLONES
#endif

CAPENGINE_CONVERTER_CLONES
void FrameConverter::bgrxToYuv420(const uint8_t* src, int srcStride, int width, int height,
                                  uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v,
                                  int vStride)
{
    for (int row = 0; row + 1 < height; row += 2) {
        const auto* __restrict r0 = reinterpret_cast<const uint32_t*>(src + size_t(row) * srcStride);
        const auto* __restrict r1 = reinterpret_cast<const uint32_t*>(src + size_t(row + 1) * srcStride);
        lumaRow(r0, y + size_t(row) * yStride, width);
        lumaRow(r1, y + size_t(row + 1) * yStride, width);
        uint8_t* __restrict uOut = u + size_t(row / 2) * uStride;
        uint8_t* __restrict vOut = v + size_t(row / 2) * vStride;
        for (int x = 0; x < width / 2; ++x) {
            const uint32_t p0 = r0[2 * x], p1 = r0[2 * x + 1], p2 = r1[2 * x], p3 = r1[2 * x + 1];
            // Sums of four pixels, blue and red side by side in one word (each sum fits
            // in 10 bits); the divisions by 4 and by 256 become one shift by 10.
            const uint32_t br = (p0 & 0xFF00FFu) + (p1 & 0xFF00FFu) + (p2 & 0xFF00FFu) + (p3 & 0xFF00FFu);
            const int g = int((p0 >> 8 & 255) + (p1 >> 8 & 255) + (p2 >> 8 & 255) + (p3 >> 8 & 255));
            const int b = int(br & 0x3FF), r = int(br >> 16 & 0x3FF);
            uOut[x] = uint8_t((kUR * r + kUG * g + kUB * b + 512 + (128 << 10)) >> 10);
            vOut[x] = uint8_t((kVR * r + kVG * g + kVB * b + 512 + (128 << 10)) >> 10);
        }
    }
}

} // namespace capengine
