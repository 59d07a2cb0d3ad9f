// The video encoder of a recording and the conversion of captured BGRX pixels into its
// picture format, read straight from the capture segment (no copy of the frame).
// open() on the preparing thread; convert(), copy() and convertPart() on the capture
// thread; encode() and close() on the encoding thread, which may also free and open the
// codec itself between runs of one picture (context() is for before Start). convert() and
// encode() never share a frame buffer: converted frames come from a small pool and are
// only reused once the encoder let go.
#pragma once

#include "engine/mediainfo/ffmpegdeleters.h"
#include "engine/recording/repeatedpicture.h"
#include "engine/recording/threadchoice.h"
#include "engine/recording/x264stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QRect>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct SwsContext;

namespace capengine {

class VideoEncoder
{
public:
    struct Settings
    {
        int codecId = 1;        // video codec id (1 H.264, 2 HEVC, 3/4 ProRes, 5 GIF)
        int width = 0;          // encoded size; even, except for GIF
        int height = 0;
        int srcWidth = 0;       // captured size (scaled to the encoded size when larger)
        int srcHeight = 0;
        int fps = 30;
        int quality = 3;        // 1 lowest .. 5 highest, 6 lossless; 0 counts as 3
        bool hevc10Bit = false;
        bool globalHeader = false;
        // The caller tells encode() how much of each frame changed: H.264 with its
        // parameter sets in the header then starts with few threads and follows that.
        bool followChanges = false;
    };

    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    bool open(const Settings& settings);
    const AVCodecContext* context() const { return m_codec.get(); }

    // A new frame holding the converted picture, pts unset; nullptr on failure.
    AVFrame* convert(const uint8_t* bgrx, int stride);

    // Converting only the changed parts of the screen into a kept picture (HeldPicture)
    // needs the captured size and a 4:2:0 layout the converter writes itself.
    bool convertsParts() const { return m_direct; }
    // A frame of the encoder's picture format outside the pool, for a picture the caller
    // keeps and writes into; nullptr on failure.
    AVFrame* newPicture() const;
    // A new frame holding a copy of `picture` (one of the encoder's format), pts unset.
    AVFrame* copy(const AVFrame* picture);
    // Converts BGRX pixels (stride bytes a row) into the rectangle r of `into`; `pixels`
    // is r's top-left pixel. r has even edges and lies inside the frame; only when
    // convertsParts().
    void convertPart(const uint8_t* pixels, int stride, const QRect& r, AVFrame* into) const;

    // Sends one frame (nullptr: end of stream) and hands every packet out. False when the
    // encoder failed or the sink refused a packet. pts in the encoder's time base.
    // H.264 short of lossless: after a second of frames that repeat one picture (the same
    // buffer handed on), that picture ends the encoder's stream as a key frame and the
    // encoder is freed; each further repeat is written as a copy of it (RepeatedPicture),
    // with that key frame again once a second, until a new picture opens the encoder again.
    // With followChanges, while frames change little the encoder runs with fewer threads
    // (ThreadChoice), and another encoder is opened with the count a frame needs; `load`
    // tells it how much changed. The parameter sets stay those of the first encoder
    // (checked). The encoder left finishes the frames it still holds on a thread of its
    // own, so the change holds this frame no longer than opening an encoder takes; the
    // new encoder's packets wait until the old one's are out, kMaxHandOverHoldMs after the
    // change at most (then the encoding thread waits for the old one), and all of them are
    // handed to the sink on the encoding thread, in order.
    // A frame that changes little is also handed over as a P picture (a key frame where
    // the interval puts one): x264's choice of B pictures weighs every frame against the
    // next ones over the whole screen, which costs more than the small change it saves.
    using PacketSink = std::function<bool(AVPacket*)>;
    // H.264 is encoded by libx264 called directly (X264Stream): where the caller knows
    // what changed since the frame before, x264 skips the macroblocks it did not touch
    // without analysing them.
    struct Load
    {
        int64_t changed = -1;   // pixels changed since the frame before; -1: not known (all)
        int waiting = 0;        // frames queued behind this one
        // The rectangles that changed since the frame before (encoded size); nullptr when
        // not known. A frame repeating the picture before it needs none.
        const std::vector<QRect>* changedSince = nullptr;
    };
    bool encode(const AVFrame* frame, const PacketSink& sink, Load load);
    bool encode(const AVFrame* frame, const PacketSink& sink) { return encode(frame, sink, Load()); }

    // Frames written as repeats without the encoder so far (encoding thread).
    int64_t repeatedFrames() const { return m_repeated; }
    // Packets the encoders (and the repeats) have made so far, handed on or not (any thread).
    int64_t encodedPackets() const { return m_encodedPackets.load(); }
    // The longest a change of threads held packets back (from the change until the
    // encoder left was done and its packets and the new one's were handed on) since the
    // last call, in ms (encoding thread).
    int64_t takeLongestHandOverMs() { return std::exchange(m_longestHandOverMs, 0); }
    static constexpr int kMaxHandOverHoldMs = 250;
    // Times the encoder was opened again for another thread count, and frames encoded
    // with the fewer threads (encoding thread).
    int threadChanges() const { return m_threadChanges; }
    int64_t fewThreadFrames() const { return m_choice ? m_choice->fewFrames() : 0; }
    // Frames handed over as P pictures for their small change (encoding thread).
    int64_t quietFrames() const { return m_quietFrames; }
    // Frames handed to x264 with the macroblocks known unchanged, and how many of their
    // macroblocks were (encoding thread).
    int64_t hintedFrames() const { return m_hintedFrames + (m_x264 ? m_x264->hintedFrames() : 0); }
    int64_t unchangedBlocks() const { return m_unchangedBlocks + (m_x264 ? m_x264->unchangedBlocks() : 0); }

    // Frees the encoder and its frames once the stream is flushed: at 1080p that is
    // hundreds of MB the rest of the finishing work need not hold. Nothing may be
    // converted or encoded afterwards.
    void close();

private:
    bool openCodec();
    bool openX264();
    void freeCodec();
    bool sameHeaders() const;
    // The next frame handed to the open encoder is one it makes a key frame by its interval.
    bool keyDue() const;
    bool reopen(int threads, int64_t pts, const PacketSink& sink);
    bool send(const AVFrame* frame, const PacketSink& sink, const std::vector<QRect>* changedSince = nullptr);
    // Hands a packet of the encoder to the sink, with its decoding time; held back while
    // the encoder left by a change of threads still finishes its frames.
    bool deliver(AVPacket* packet, const PacketSink& sink);
    bool handOut(AVPacket* packet, const PacketSink& sink);
    // Once the encoder left is done (at once with wait), its packets and then the held
    // ones go to the sink. False when it failed or the sink refused a packet.
    bool settleRetiring(const PacketSink& sink, bool wait);
    void joinRetiring();
    bool park(const AVFrame* frame, const PacketSink& sink);
    bool repeat(int64_t pts, const PacketSink& sink);
    bool unpark();
    AVFrame* takeFrame();
    void convertToPalette(const uint8_t* bgrx, int stride, AVFrame* frame);

    // The encoder's parameters for the container; for H.264 the encoder is m_x264 and the
    // context is never opened.
    AVCodecContextPtr m_codec;
    std::unique_ptr<X264Stream> m_x264;
    int64_t m_hintedFrames = 0;
    int64_t m_unchangedBlocks = 0;
    SwsContext* m_sws = nullptr;
    AVPacketPtr m_packet;
    std::mutex m_poolMutex;
    std::vector<AVFramePtr> m_pool;
    uint32_t m_palette[256] = {};
    int m_srcHeight = 0;
    bool m_direct = false;   // BGRX to YUV 4:2:0 (planar or NV12) of the same size: FrameConverter
    Settings m_settings;
    // The pictures' format, fixed at open: the capture thread makes frames while the
    // encoding thread may close and open the encoder.
    AVPixelFormat m_format = AV_PIX_FMT_NONE;
    int m_width = 0, m_height = 0;
    int m_threads = 0;                   // of the open encoder (H.264, HEVC)
    std::unique_ptr<ThreadChoice> m_choice;   // with followChanges
    int m_threadChanges = 0;
    // The encoder left at the last change of threads, flushed on its own thread, which
    // alone touches it (and `packets`, `ok`) until `done`.
    struct Retiring
    {
        std::unique_ptr<X264Stream> stream;
        std::vector<AVPacketPtr> packets;
        bool ok = true;
        std::atomic<bool> done{false};
        std::thread thread;
    };
    std::unique_ptr<Retiring> m_retiring;
    // The open encoder's packets waiting for those of the encoder left, left since when.
    std::deque<AVPacketPtr> m_held;
    std::chrono::steady_clock::time_point m_retiringSince;
    int64_t m_longestHandOverMs = 0;
    std::atomic<int64_t> m_encodedPackets{0};
    // Where the open encoder puts its key frames: one every fps frames from the last
    // (x264 counts frames, not times: ticks skipped on a slow machine leave gaps in the
    // times). Its packets come some frames after the pictures, so the key frame known
    // may be an earlier one of the same beat (encoding thread only).
    int64_t m_encoderFrames = 0;         // frames handed to the open encoder
    int64_t m_keyIndex = 0;              // its last key frame known, by that count
    std::map<int64_t, int64_t> m_indexOfPts;   // frames handed on whose packet is not out yet
    int64_t m_quietFrames = 0;

    // Runs of one picture (encoding thread only).
    bool m_repeats = false;          // written without the encoder where the stream allows
    RepeatedPicture m_repeat;
    std::vector<uint8_t> m_headers;  // the parameter sets, which a new encoder must repeat
    AVBufferRef* m_previous = nullptr;   // the last frame's picture
    int m_sameRun = 0;               // frames in a row repeating it
    bool m_parked = false;           // the encoder is closed; repeats are written
    bool m_keepKey = false;
    AVPacketPtr m_idr;               // the key frame of the repeated picture
    int64_t m_lastKept = INT64_MAX;  // packets of later frames are left out (lookahead copies)
    int m_sinceIdr = 0;
    std::vector<std::vector<uint8_t>> m_skipFrames;   // by frames since the key frame
    // Decoding times of a stream that several encoders (and the repeats) write one after
    // the other: each encoder's own start from its first frames' times, and a gap in them
    // (ticks skipped on a slow machine) would make them go back at a new encoder. The
    // packet n in decoding order is decoded at the time of the frame n - m_reorder in
    // showing order, which no picture of this encoder shows before.
    bool m_ownDts = false;               // where the encoder may be opened again
    int m_reorder = 0;                   // frames the encoder reorders by
    std::deque<int64_t> m_framePts;      // of frames handed on whose decoding time is not given yet
    int64_t m_firstPts = 0;
    int64_t m_packetsOut = 0;
    int64_t nextDts();
    void handedOn(int64_t pts);
    int64_t m_lastPacketPts = 0;
    int64_t m_repeated = 0;
};

} // namespace capengine
