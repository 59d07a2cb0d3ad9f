#include "engine/recording/frameconverter.h"

#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace capengine {

namespace {

// BT.709, limited range, in 1/256 steps: Y = 16 + (47 R + 157 G + 16 B) / 256,
// U = 128 + (-26 R - 86 G + 112 B) / 256, V = 128 + (112 R - 102 G - 10 B) / 256.
constexpr int kYR = 47, kYG = 157, kYB = 16;
constexpr int kUR = -26, kUG = -86, kUB = 112;
constexpr int kVR = 112, kVG = -102, kVB = -10;
// Rounding and offsets: Y is divided by 256; chroma sums four pixels, so by 1024.
constexpr int kLumaBias = 128 + (16 << 8);
constexpr int kChromaBias = 512 + (128 << 10);

// Pixels are read as whole words (blue in the low byte: little-endian, as x86 is): the
// compiler then vectorises with shifts and masks instead of gathering every fourth byte.
inline void lumaRow(const uint32_t* __restrict in, uint8_t* __restrict out, int from, int width)
{
    for (int x = from; x < width; ++x) {
        const uint32_t p = in[x];
        out[x] = uint8_t((kYR * int(p >> 16 & 255) + kYG * int(p >> 8 & 255) + kYB * int(p & 255) +
                          kLumaBias) >> 8);
    }
}

// Chroma of the 2 × 2 blocks from column `from` on; `Step` is 1 for planar U and V and 2
// when they are interleaved (u and v then point into the same plane).
template <int Step>
inline void chromaRow(const uint32_t* __restrict r0, const uint32_t* __restrict r1,
                      uint8_t* __restrict u, uint8_t* __restrict v, int from, int width)
{
    for (int x = from / 2; x < width / 2; ++x) {
        const uint32_t p0 = r0[2 * x], p1 = r0[2 * x + 1], p2 = r1[2 * x], p3 = r1[2 * x + 1];
        // Sums of four pixels, blue and red side by side in one word (each sum fits in
        // 10 bits).
        const uint32_t br = (p0 & 0xFF00FFu) + (p1 & 0xFF00FFu) + (p2 & 0xFF00FFu) + (p3 & 0xFF00FFu);
        const int g = int((p0 >> 8 & 255) + (p1 >> 8 & 255) + (p2 >> 8 & 255) + (p3 >> 8 & 255));
        const int b = int(br & 0x3FF), r = int(br >> 16 & 0x3FF);
        u[Step * x] = uint8_t((kUR * r + kUG * g + kUB * b + kChromaBias) >> 10);
        v[Step * x] = uint8_t((kVR * r + kVG * g + kVB * b + kChromaBias) >> 10);
    }
}

// One pair of rows, columns [from, width).
template <int Step>
void portableRows(const uint8_t* s0, const uint8_t* s1, int from, int width, uint8_t* y0,
                  uint8_t* y1, uint8_t* u, uint8_t* v)
{
    const auto* r0 = reinterpret_cast<const uint32_t*>(s0);
    const auto* r1 = reinterpret_cast<const uint32_t*>(s1);
    lumaRow(r0, y0, from, width);
    lumaRow(r1, y1, from, width);
    chromaRow<Step>(r0, r1, u, v, from, width);
}

#if defined(__x86_64__)

// 32 pixels of two rows a step. Pixels stay in their 32-bit lanes: masks and 16-bit
// shifts split them into (blue, red) and (green, padding) word pairs, and multiply-add
// does the weighted sums, so the arithmetic (and the rounding) is exactly the portable
// path's and byte shuffles are needed only to pack the results. Returns the number of
// columns done; the caller finishes the rest.
constexpr int kVectorColumns = 32;

// Two 16-bit weights side by side, for multiply-add against (low, high) word pairs.
constexpr int32_t wordPair(int low, int high)
{
    return int32_t(uint32_t(uint16_t(high)) << 16 | uint16_t(low));
}

struct VectorConstants
{
    __m256i lowBytes, yBlueRed, yGreen, uBlueRed, uGreen, vBlueRed, vGreen, lumaBias, chromaBias,
        order, blockPairs, blockBytes;
};

__attribute__((target("avx2"))) VectorConstants vectorConstants()
{
    return {_mm256_set1_epi32(0x00FF00FF),
            _mm256_set1_epi32(wordPair(kYB, kYR)), _mm256_set1_epi32(wordPair(kYG, 0)),
            _mm256_set1_epi32(wordPair(kUB, kUR)), _mm256_set1_epi32(wordPair(kUG, 0)),
            _mm256_set1_epi32(wordPair(kVB, kVR)), _mm256_set1_epi32(wordPair(kVG, 0)),
            _mm256_set1_epi32(kLumaBias), _mm256_set1_epi32(kChromaBias),
            // Packing works within 128-bit halves; this puts 4-byte groups back in order.
            _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7),
            // Within each half, 2-byte units 0 2 1 3 4 6 5 7: neighbouring blocks together.
            _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15,
                             0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15),
            // The same for single bytes, in each 8-byte group.
            _mm256_setr_epi8(0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15,
                             0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15)};
}

// Luma of 8 pixels, one 32-bit value each, in pixel order.
__attribute__((target("avx2"))) inline __m256i luma8(__m256i px, const VectorConstants& k)
{
    const __m256i blueRed = _mm256_and_si256(px, k.lowBytes);
    const __m256i greenPad = _mm256_srli_epi16(px, 8);
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(blueRed, k.yBlueRed),
                                         _mm256_madd_epi16(greenPad, k.yGreen));
    return _mm256_srli_epi32(_mm256_add_epi32(sum, k.lumaBias), 8);
}

__attribute__((target("avx2"))) inline void lumaRow32(const uint8_t* src, uint8_t* out,
                                                      const VectorConstants& k)
{
    const auto* in = reinterpret_cast<const __m256i*>(src);
    const __m256i a = luma8(_mm256_loadu_si256(in), k);
    const __m256i b = luma8(_mm256_loadu_si256(in + 1), k);
    const __m256i c = luma8(_mm256_loadu_si256(in + 2), k);
    const __m256i d = luma8(_mm256_loadu_si256(in + 3), k);
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(bytes, k.order));
}

// U and V of the four 2 x 2 blocks of 8 columns of two rows: each in the even 32-bit
// lanes (blocks 0-3 in lanes 0, 2, 4, 6), the odd lanes undefined.
__attribute__((target("avx2"))) inline void chroma8(const uint8_t* p0, const uint8_t* p1,
                                                    const VectorConstants& k, __m256i& u, __m256i& v)
{
    const __m256i px0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p0));
    const __m256i px1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1));
    // Sums of the two rows: blue and red words, green and padding words.
    const __m256i blueRed = _mm256_add_epi16(_mm256_and_si256(px0, k.lowBytes), _mm256_and_si256(px1, k.lowBytes));
    const __m256i greenPad = _mm256_add_epi16(_mm256_srli_epi16(px0, 8), _mm256_srli_epi16(px1, 8));
    const __m256i uColumns = _mm256_add_epi32(_mm256_madd_epi16(blueRed, k.uBlueRed),
                                              _mm256_madd_epi16(greenPad, k.uGreen));
    const __m256i vColumns = _mm256_add_epi32(_mm256_madd_epi16(blueRed, k.vBlueRed),
                                              _mm256_madd_epi16(greenPad, k.vGreen));
    // Each even column plus the odd one after it.
    u = _mm256_add_epi32(uColumns, _mm256_srli_epi64(uColumns, 32));
    v = _mm256_add_epi32(vColumns, _mm256_srli_epi64(vColumns, 32));
    u = _mm256_srli_epi32(_mm256_add_epi32(u, k.chromaBias), 10);
    v = _mm256_srli_epi32(_mm256_add_epi32(v, k.chromaBias), 10);
}

// The even lanes of a and b together: blocks 0, 4, 1, 5 | 2, 6, 3, 7 of 16 columns.
__attribute__((target("avx2"))) inline __m256i evenLanes(__m256i a, __m256i b)
{
    return _mm256_blend_epi32(a, _mm256_slli_epi64(b, 32), 0xAA);
}

template <bool Interleaved>
__attribute__((target("avx2"))) int vectorRows(const uint8_t* s0, const uint8_t* s1, int width,
                                               uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v)
{
    const VectorConstants k = vectorConstants();
    const int columns = width / kVectorColumns * kVectorColumns;
    for (int x = 0; x < columns; x += kVectorColumns) {
        const uint8_t* p0 = s0 + size_t(x) * 4;
        const uint8_t* p1 = s1 + size_t(x) * 4;
        lumaRow32(p0, y0 + x, k);
        lumaRow32(p1, y1 + x, k);

        __m256i cu[4], cv[4];
        for (int i = 0; i < 4; ++i)
            chroma8(p0 + 32 * i, p1 + 32 * i, k, cu[i], cv[i]);
        // Blocks 0, 4, 1, 5, 8, 12, 9, 13 in the low half and 2, 6, 3, 7, 10, 14, 11, 15 in
        // the high half once packed; the unit shuffle and the permutation put them in order.
        if (Interleaved) {
            // U in the low, V in the high 16 bits of each lane: packed to bytes they come
            // out as U V pairs.
            const __m256i uv01 = evenLanes(_mm256_or_si256(cu[0], _mm256_slli_epi32(cv[0], 16)),
                                           _mm256_or_si256(cu[1], _mm256_slli_epi32(cv[1], 16)));
            const __m256i uv23 = evenLanes(_mm256_or_si256(cu[2], _mm256_slli_epi32(cv[2], 16)),
                                           _mm256_or_si256(cu[3], _mm256_slli_epi32(cv[3], 16)));
            const __m256i pairs = _mm256_shuffle_epi8(_mm256_packus_epi16(uv01, uv23), k.blockPairs);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(u + x), _mm256_permutevar8x32_epi32(pairs, k.order));
        } else {
            const __m256i uWords = _mm256_packus_epi32(evenLanes(cu[0], cu[1]), evenLanes(cu[2], cu[3]));
            const __m256i vWords = _mm256_packus_epi32(evenLanes(cv[0], cv[1]), evenLanes(cv[2], cv[3]));
            // Low half: U then V of blocks 0 1 4 5 8 9 12 13; high half: of 2 3 6 7 10 11 14 15.
            const __m256i halves = _mm256_shuffle_epi8(_mm256_packus_epi16(uWords, vWords), k.blockBytes);
            const __m128i low = _mm256_castsi256_si128(halves);
            const __m128i high = _mm256_extracti128_si256(halves, 1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm_unpacklo_epi16(low, high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm_unpackhi_epi16(low, high));
        }
    }
    return columns;
}

#endif

template <bool Interleaved>
void convertFrame(bool vector, const uint8_t* src, int srcStride, int width, int height, uint8_t* y,
                  int yStride, uint8_t* u, int uStride, uint8_t* v, int vStride)
{
    for (int row = 0; row + 1 < height; row += 2) {
        const uint8_t* s0 = src + size_t(row) * srcStride;
        const uint8_t* s1 = s0 + srcStride;
        uint8_t* y0 = y + size_t(row) * yStride;
        uint8_t* y1 = y0 + yStride;
        uint8_t* uRow = u + size_t(row / 2) * uStride;
        uint8_t* vRow = v + size_t(row / 2) * vStride;
        int done = 0;
#if defined(__x86_64__)
        if (vector)
            done = vectorRows<Interleaved>(s0, s1, width, y0, y1, uRow, vRow);
#else
        (void)vector;
#endif
        if (done < width)
            portableRows<Interleaved ? 2 : 1>(s0, s1, done, width, y0, y1, uRow, vRow);
    }
}

} // namespace

bool FrameConverter::vectorPath()
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

void FrameConverter::bgrxToYuv420(const uint8_t* src, int srcStride, int width, int height,
                                  uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v,
                                  int vStride)
{
    convertFrame<false>(vectorPath(), src, srcStride, width, height, y, yStride, u, uStride, v, vStride);
}

void FrameConverter::bgrxToNv12(const uint8_t* src, int srcStride, int width, int height,
                                uint8_t* y, int yStride, uint8_t* uv, int uvStride)
{
    convertFrame<true>(vectorPath(), src, srcStride, width, height, y, yStride, uv, uvStride, uv + 1, uvStride);
}

void FrameConverter::bgrxToYuv420Portable(const uint8_t* src, int srcStride, int width, int height,
                                          uint8_t* y, int yStride, uint8_t* u, int uStride,
                                          uint8_t* v, int vStride)
{
    convertFrame<false>(false, src, srcStride, width, height, y, yStride, u, uStride, v, vStride);
}

void FrameConverter::bgrxToNv12Portable(const uint8_t* src, int srcStride, int width, int height,
                                        uint8_t* y, int yStride, uint8_t* uv, int uvStride)
{
    convertFrame<true>(false, src, srcStride, width, height, y, yStride, uv, uvStride, uv + 1, uvStride);
}

} // namespace capengine
