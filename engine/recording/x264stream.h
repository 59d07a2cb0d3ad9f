// libx264 called directly for an H.264 stream, set up the way libavcodec sets it up for the
// same options (preset, quality, threads, key frame interval, colours, parameter sets in
// the header), so the stream and its parameter sets are the same as through libavcodec.
// What it adds is x264's per-picture map of the macroblocks that did not change since the
// frame before: x264 makes them skipped blocks without analysing them, which libavcodec of
// this FFmpeg version cannot pass on. The maps stay this object's until x264 is done with
// their frames (x264 is given no way to free them). Send and receive like an
// AVCodecContext: one thread (the encoding thread) at a time.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "engine/mediainfo/ffmpegdeleters.h"

#include <QRect>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct x264_t;

namespace capengine {

class X264Stream
{
public:
    struct Options
    {
        int width = 0;
        int height = 0;
        int fps = 30;
        int threads = 1;
        bool slicedThreads = false;
        int crf = 23;            // quality; ignored when lossless
        bool lossless = false;
        bool globalHeader = false;   // parameter sets in the header, not before each key frame
        int lookahead = 8;       // frames of rate-control lookahead
    };

    X264Stream();
    ~X264Stream();
    X264Stream(const X264Stream&) = delete;
    X264Stream& operator=(const X264Stream&) = delete;

    bool open(const Options& options);
    // The parameter sets (Annex B) with globalHeader, for the container's header.
    const std::vector<uint8_t>& headers() const { return m_headers; }
    // Frames the stream reorders by (B pictures), as AVCodecContext::has_b_frames.
    int reorderDelay() const { return m_reorder; }

    // Hands over one frame of the open size in NV12 or YUV 4:2:0 (nullptr: the end of
    // the stream; every frame still held comes out). Its pict_type forces I or P as in
    // libavcodec. changedSince: when known, the rectangles that changed since the frame
    // handed over before (every other macroblock is the same); nullptr when not known.
    bool send(const AVFrame* frame, const std::vector<QRect>* changedSince);
    // 0 with the next packet; AVERROR(EAGAIN) when none is ready; AVERROR_EOF after the end.
    int receive(AVPacket* packet);

    // Frames handed over with a map of unchanged macroblocks, and how many of their
    // macroblocks it marked unchanged.
    int64_t hintedFrames() const { return m_hintedFrames; }
    int64_t unchangedBlocks() const { return m_unchangedBlocks; }

private:
    bool encodeOne(const AVFrame* frame, const std::vector<QRect>* changedSince);
    // The packet of the frame at pts came out: maps of frames whose packets came out
    // before it are let go.
    void frameOut(int64_t pts);

    x264_t* m_encoder = nullptr;
    std::vector<uint8_t> m_headers;
    std::vector<uint8_t> m_sei;         // x264's own note, written before the first picture
    int m_reorder = 0;
    int m_mbWidth = 0, m_mbHeight = 0;
    std::deque<AVPacketPtr> m_ready;
    bool m_ended = false;
    int64_t m_hintedFrames = 0;
    int64_t m_unchangedBlocks = 0;

    // Maps handed to x264 with their frames. x264 could free a map itself (a callback in
    // the picture), but with sliced threads it does so when the slice thread with the
    // highest index is done, while other slices may still be deblocking and reading it:
    // a crash at 4K on a busy machine, and slices that lost the map before they read it.
    // A map is let go once a frame encoded after its frame came out: with sliced threads
    // x264 starts a frame only when every slice of the one before is done, and with frame
    // threads a frame's packet comes out once its thread is done with it.
    struct Map
    {
        int64_t pts = 0;
        std::unique_ptr<uint8_t[]> blocks;
        bool out = false;   // its frame's packet came out
    };
    std::deque<Map> m_maps;
};

} // namespace capengine
