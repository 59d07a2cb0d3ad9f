// BGRX screen pixels to limited-range BT.709 YUV 4:2:0, the format of nearly every
// recording. Written out here because the general converter takes several times as
// long at this size-preserving step; on processors with AVX2 a hand-vectorised path
// does a 1080p frame in well under a millisecond. Both paths give the same bytes.
// Any thread; no state.
#pragma once

#include <cstdint>

namespace capengine {

class FrameConverter
{
public:
    // width and height even, src and srcStride 4-byte aligned (the shared-memory grab
    // is); chroma is the mean of each 2 × 2 block.

    // Planar U and V (I420).
    static void bgrxToYuv420(const uint8_t* src, int srcStride, int width, int height,
                             uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v,
                             int vStride);
    // U and V interleaved in one plane (NV12): what x264 keeps internally, so it takes
    // these pictures with a plain copy.
    static void bgrxToNv12(const uint8_t* src, int srcStride, int width, int height,
                           uint8_t* y, int yStride, uint8_t* uv, int uvStride);

    // The portable path alone, whatever the processor: the reference the vector path is
    // checked against.
    static void bgrxToYuv420Portable(const uint8_t* src, int srcStride, int width, int height,
                                     uint8_t* y, int yStride, uint8_t* u, int uStride,
                                     uint8_t* v, int vStride);
    static void bgrxToNv12Portable(const uint8_t* src, int srcStride, int width, int height,
                                   uint8_t* y, int yStride, uint8_t* uv, int uvStride);

    // True when this processor runs the vector path.
    static bool vectorPath();
};

} // namespace capengine
