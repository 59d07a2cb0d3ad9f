// Which pictures of a source a cut keeps, and which of them can be copied as they are:
// the whole key-frame intervals inside the range. The pictures before the first of them
// (the head) and after the last (the tail) must be encoded again. Built on the export's
// thread from one pass over the packets of the range.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <functional>
#include <vector>

namespace capengine {

class VideoReader;

struct CutPlan
{
    // One picture of the source as the index pass saw it.
    struct Packet
    {
        int64_t pts = 0;
        int64_t dts = 0;
        bool key = false;
        bool clean = false;   // a key frame nothing before it is needed for (H.264 IDR)
    };

    bool valid = false;
    int64_t firstPts = 0;       // the picture on screen at the range's begin
    double firstSeconds = 0;
    int64_t lastPts = 0;        // the last picture that starts before the range's end
    int64_t copyFromPts = 0;    // the copied pictures: [copyFromPts, copyUntilPts)
    int64_t copyUntilPts = 0;
    bool copyToEnd = false;     // ... or from copyFromPts to the end of the file
    int64_t copyFirstDts = 0;
    int headFrames = 0;
    int copyFrames = 0;
    int tailFrames = 0;
    bool openGop = false;       // pictures after a key frame show before it: nothing copied
    bool cleanStart = false;    // the first copied picture starts the stream afresh

    // From packets in decoding order; `reachedEnd` when they run to the end of the file.
    // `seconds` maps a packet time to the player's time line.
    static CutPlan fromPackets(const std::vector<Packet>& decodeOrder, bool reachedEnd, double begin, double end,
                               const std::function<double(int64_t)>& seconds);

    // Reads the packets of the range from `input` (the stream `stream`, whose pictures
    // `reader` decodes) and plans the cut of begin..end (seconds).
    static CutPlan make(AVFormatContext* input, int stream, const VideoReader& reader, double begin, double end,
                        int lengthSize);
};

} // namespace capengine
