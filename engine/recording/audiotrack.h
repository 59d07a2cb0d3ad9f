// One sound track of a recording: mixes its sources on the recording's time line and
// encodes the mix (AAC or PCM) on its own thread, handing packets to the file.
// Set up and started by the recorder; finish() and the destructor on the same thread.
// A source that falls more than kLateLimitMs behind the clock, beyond the delay with
// which it always hands its sound over (AudioSource::delayMs), counts as silent, so a
// lost or stalled device never holds the track up. At the stop it waits for sound still on
// its way no longer than the stop's deadline, which the recorder's sources share.
#pragma once

#include "engine/mediainfo/ffmpegdeleters.h"
#include "engine/recording/audiosource.h"
#include "engine/recording/mediaclock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct SwrContext;

namespace capengine {

class AudioTrack
{
public:
    static constexpr int kLateLimitMs = 400;

    using PacketSink = std::function<bool(AVPacket*, AVRational timeBase)>;

    explicit AudioTrack(const MediaClock* clock);
    ~AudioTrack();
    AudioTrack(const AudioTrack&) = delete;
    AudioTrack& operator=(const AudioTrack&) = delete;

    // codecId: 1 AAC, 2 PCM 16-bit, 3 PCM 24-bit; quality as the video's.
    bool open(int codecId, int quality, bool globalHeader);
    const AVCodecContext* context() const { return m_codec.get(); }
    void addSource(AudioSource* source) { m_sources.push_back(source); }

    // Starts mixing; packets go to sink from the track's thread.
    void start(PacketSink sink);
    // Mixes up to the clock's present (the stop: nothing after it is mixed, however long
    // the encoding of what came before takes), drains the encoder and stops the thread.
    // Sound of a source still on its way is waited for until `deadline` at most (the
    // whole stop's, shared with the sources' own stop), and counts as silence past it.
    void finish(std::chrono::steady_clock::time_point deadline);
    // The start of finish() without the wait for the track's thread: the tracks of one
    // stop wait for their late sources side by side, not one after the other (each then
    // encoding what is left past the stop's deadline). finish() then waits.
    void beginFinish(std::chrono::steady_clock::time_point deadline);
    // The track ends at this time of the clock at the latest (any thread): sound after it
    // is never mixed, however long the recording takes to finish (the stop).
    void endAt(int64_t clockUs);
    // Stops encoding at once (any thread): the recording ended with an error.
    void halt() { m_halted = true; }
    // Bytes of encoded sound handed out so far.
    int64_t encodedBytes() const { return m_bytes.load(); }
    // Seconds of sound encoded so far.
    double encodedSeconds() const;

private:
    void run();
    bool mixAndEncode(int64_t limit);
    bool encodeFrame(const float* interleaved, int count);
    bool drain(const AVFrame* frame);

    const MediaClock* m_clock;
    std::vector<AudioSource*> m_sources;
    AVCodecContextPtr m_codec;
    SwrContext* m_toEncoder = nullptr;
    AVFramePtr m_frame;
    AVPacketPtr m_packet;
    int m_frameSize = 1024;
    int64_t m_position = 0;   // next sample of the time line to encode
    std::vector<float> m_mix;
    PacketSink m_sink;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::chrono::steady_clock::time_point m_stopDeadline;
    std::chrono::steady_clock::time_point m_stopAsked;   // for the stop's log line
    bool m_failed = false;
    std::atomic<bool> m_halted{false};
    std::atomic<int64_t> m_bytes{0};
    std::atomic<int64_t> m_encodedSamples{0};
    std::atomic<int64_t> m_end{INT64_MAX};   // time-line position where the track ends
};

} // namespace capengine
