// One sound source of a recording (the default output's monitor or a microphone), read
// from PulseAudio on its own thread. Each block is stamped with the recording
// clock and put on the recording's time line (SoundTimeline), so the samples it hands
// out sit at known positions of it.
// start()/stop() from the recorder; read() from the mixing thread.
#pragma once

#include "engine/recording/mediaclock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capengine {

class SoundTimeline;

class AudioSource
{
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    enum Kind { SystemSound, Microphone };

    // lost is called once, on the source's thread, when the device goes away.
    // microphone: the server's name of the input a Microphone source reads; empty when
    // there is none, and the source then stays silent (it never falls back to the
    // server's default source, which may be a monitor: system sound twice).
    AudioSource(Kind kind, const MediaClock* clock, std::function<void()> lost,
                std::string microphone = {});

    // The default microphone (never a monitor); empty when the machine has none. GUI
    // thread, like the device part it asks.
    static std::string defaultMicrophone();
    // The microphone source of a recording, reading the default microphone. A loss sets
    // lostEarly and, once the clock runs, calls reportLost; a loss before that is for
    // the recorder to report when it starts (no callback may come before its factory
    // returned). lostEarly must outlive the source.
    static std::unique_ptr<AudioSource> microphone(const MediaClock* clock, std::atomic<bool>* lostEarly,
                                                   std::function<void()> reportLost);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    Kind kind() const { return m_kind; }
    // Connects on the source's own thread, so a slow sound server does not delay Start.
    void start();
    // Waits at most kStopWaitMs for the source's thread: a stalled sound server can hold
    // it in a read for ever. Past that the thread is left to end on its own and never
    // touches this object again; what was delivered stays available.
    void stop();
    static constexpr int kStopWaitMs = 1000;
    // The same, waiting until the deadline at most (several sources stopped together
    // share one wait).
    void stop(std::chrono::steady_clock::time_point deadline);

    bool isLost() const { return m_lost.load(); }
    // The time-line position (in samples) up to which this source has delivered.
    int64_t endPosition() const;
    // How long after its time the source has handed its sound over at most (the latency
    // a microphone reports; 0 for the output's monitor, which is timed by arrival), up to
    // kMaxDelayMs. A mix waits this long for it beyond its late limit: an input with a
    // large fixed latency delivers every block late, and all of them would count as lost.
    int delayMs() const { return m_delayMs.load(); }
    static constexpr int kMaxDelayMs = 3000;
    // Adds (mixes) the source's samples for [position, position + count) into the
    // interleaved float buffer; samples it does not have count as silence and samples
    // before position are dropped.
    void mixInto(float* out, int64_t position, int count, float gain);

private:
    void append(const float* samples, int count, int64_t clockUs);

    const Kind m_kind;
    const MediaClock* m_clock;
    const std::string m_microphone;
    std::function<void()> m_lostCallback;
    // What the source's thread shares with stop(), kept alive by the thread itself when
    // it is abandoned.
    struct ThreadState
    {
        std::mutex mutex;              // held while the thread works on this object
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
    };
    // Runs fn (work on this object) unless the thread was abandoned; false then.
    static bool whileOwned(ThreadState& state, const std::function<void()>& fn);
    void run(const std::shared_ptr<ThreadState>& state);

    std::shared_ptr<ThreadState> m_threadState;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_lost{false};
    std::atomic<int> m_delayMs{0};
    std::unique_ptr<SoundTimeline> m_timeline;   // the source's thread only
    std::vector<float> m_converted;

    mutable std::mutex m_mutex;
    std::deque<float> m_samples;   // interleaved stereo
    int64_t m_firstPosition = -1;  // time-line position of m_samples.front()
};

} // namespace capengine
