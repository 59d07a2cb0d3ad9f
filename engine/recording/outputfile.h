// The file a recording is written into: the muxer, its streams and the writer under it.
// MP4, MOV and M4V are written as fragments, each on disk at most kMaxHoldMs after the
// first packet it holds came in, so a file cut short by a crash still plays up to what
// was handed over a moment before; finish() turns them into an ordinary file.
// Streams are added and open() is called on one thread before the workers start;
// writePacket() may then be called from the video and the audio worker at once, and a
// thread of the file's own puts a fragment on disk when no packet comes to do it.
#pragma once

#include "engine/capengine.h"
#include "engine/mediainfo/ffmpegdeleters.h"
#include "engine/recording/fragmentjoin.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capengine {

class OutputFile
{
public:
    // The longest a packet handed to a fragmented file waits before it is on disk. The
    // muxer's own cuts follow the media's time, which on a busy machine (an encoder at a
    // few frames a second) or behind a sound track that lags is seconds of the wall
    // clock: a crash then lost them all.
    static constexpr int kMaxHoldMs = 500;

    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the muxer for the container; false when FFmpeg has none.
    bool create(OutputVideoFileType container, const std::string& path);
    // Creates a plain (not fragmented) file with the named FFmpeg muxer. Matroska is
    // written in clusters of a second, each on disk once complete, so a file cut short
    // by a crash still reads up to its last cluster.
    bool createWithMuxer(const char* muxer, const std::string& path);
    // Bytes on disk so far.
    int64_t bytesWritten() const { return m_writtenTotal.load(); }
    // Whether encoders must put their headers in the stream's extradata.
    bool needsGlobalHeader() const;
    // Adds a stream for an opened encoder; -1 on failure.
    int addStream(const AVCodecContext* encoder);

    // Creates the file at the path and writes the header.
    bool open();
    bool isOpen() const { return m_open; }

    // Rescales from the encoder's time base and writes; false once writing failed (the
    // failure is sticky: later packets are dropped).
    bool writePacket(int stream, AVPacket* packet, AVRational encoderTimeBase);
    bool failed() const { return m_failed.load(); }
    // Packets of a stream handed to writePacket so far that are on disk (a fragmented
    // file; any thread).
    int64_t packetsOnDisk(int stream) const;
    // The longest a packet waited to be on disk since the last call, in ms (any thread).
    int64_t takeLongestHoldMs();

    // Ends the file: the trailer, then the fragments are joined into an ordinary file
    // (kept as they are when that cannot be done). The path then holds a complete file,
    // also when it was deleted (with its folder) during the recording: it is written
    // out again from the open file. False when there is no complete file at the path.
    bool finish();
    // Drops the file instead of finishing it: nothing of it is left at the path.
    void discard();

    // Tests only: every writer created afterwards fails once it has written this many
    // bytes, as a full disk would (negative: never).
    static void setWriteLimitForTest(int64_t bytes);

private:
    static int writeCallback(void* opaque, uint8_t* buf, int size);   // FFmpeg 5.1 signature
    static int64_t seekCallback(void* opaque, int64_t offset, int whence);
    void closeIo();
    // Hands a packet to the muxer (m_mutex held).
    bool writeToMuxerLocked(AVPacket* packet);
    // Puts everything handed over so far on disk as one fragment (m_mutex held).
    bool flushHeldLocked();
    // The keeper thread's loop, and its end.
    void keepFragmentsShort();
    void stopKeeper();
    // The open file no longer has a name (deleted with its folder, perhaps).
    bool isRemoved() const;
    // After a deletion, re-creates the folder; false when it cannot be (the recording
    // then fails: nothing could receive it).
    bool keepFolder();
    bool writeOutRemoved();

    OutputVideoFileType m_container = OutputVideo_MP4;
    std::string m_path;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    int m_fd = -1;
    int64_t m_written = 0;
    std::atomic<int64_t> m_writtenTotal{0};
    std::string m_muxer;
    int64_t m_writeLimit = -1;
    bool m_fragmented = false;
    // Matroska (the sound tracks): clusters of a second, each put on disk when done.
    bool m_clustered = false;
    bool m_open = false;
    std::atomic<bool> m_failed{false};
    bool m_removedSeen = false;
    // Each stream's first decoding time as the encoder gave it (before the fragmented
    // muxer moved every track to 0), for the join to put back.
    struct Start
    {
        bool known = false;
        FragmentJoin::StreamStart at;
    };
    std::vector<Start> m_starts;
    mutable std::mutex m_mutex;
    // A fragmented file: when the oldest packet not yet on disk came in (m_mutex), the
    // packets of each stream handed over and on disk, and the thread that cuts a
    // fragment when no packet comes to do it.
    using Clock = std::chrono::steady_clock;
    bool m_holding = false;
    std::vector<bool> m_started;   // a stream's first packet went to the muxer
    bool m_allStarted = false;
    bool m_pictureStarted = false;
    Clock::time_point m_heldSince;
    std::vector<int64_t> m_packetsIn;
    std::vector<int64_t> m_packetsOnDisk;
    // A stream's last packet when it came without its length: it waits for the next one,
    // whose decoding time gives it (a fragment cut after it would otherwise guess it, and
    // the next fragment's first picture would move by the guess's error).
    std::vector<AVPacketPtr> m_waiting;
    int64_t m_longestHoldMs = 0;
    std::condition_variable m_keeperWake;
    bool m_keeperStop = false;
    std::thread m_keeper;
};

} // namespace capengine
