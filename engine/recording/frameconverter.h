// BGRX screen pixels to limited-range BT.709 YUV 4:2:0, the format of nearly every
// recording. Written out here because the general converter takes more than twice as
// long at this size-preserving step (4.8 ms against under 2 ms for a 1080p frame); the
// loops are plain so the compiler vectorises them. Any thread; no state.
#pragma once

#include <cstdint>

namespace capengine {

class FrameConverter
{
public:
    // width and height even, src and srcStride 4-byte aligned (the shared-memory grab
    // is); chroma is the mean of each 2 × 2 block.
    static void bgrxToYuv420(const uint8_t* src, int srcStride, int width, int height,
                             uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v,
                             int vStride);
};

} // namespace capengine
