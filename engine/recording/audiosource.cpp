#include "engine/recording/audiosource.h"

#include "engine/core/enginelog.h"
#include "engine/devices/devicegroup.h"
#include "engine/recording/arrivalclock.h"
#include "engine/recording/soundtimeline.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>

namespace capengine {

namespace {

// 10 ms blocks: small enough for tight stamps, large enough to keep wake-ups cheap.
constexpr int kBlockFrames = AudioSource::kSampleRate / 100;
// A move of the system sound's time worth logging.
constexpr int64_t kLoggedMoveUs = 5000;
// Kept for the mixer: up to 2 s beyond the longest wait on a late source; more means the
// mixer is stuck and old sound is dropped.
constexpr size_t kMaxBufferedFrames = size_t(AudioSource::kSampleRate) * (2 + AudioSource::kMaxDelayMs / 1000);

struct SimpleDeleter
{
    void operator()(pa_simple* s) const { pa_simple_free(s); }
};

} // namespace

AudioSource::AudioSource(Kind kind, const MediaClock* clock, std::function<void()> lost,
                         std::string microphone)
    : m_kind(kind), m_clock(clock), m_microphone(std::move(microphone)), m_lostCallback(std::move(lost))
{
}

std::string AudioSource::defaultMicrophone()
{
    DeviceGroup* devices = DeviceGroup::instance();
    return devices ? devices->GetAudioCaptureDefaultDevice().toStdString() : std::string();
}

std::unique_ptr<AudioSource> AudioSource::microphone(const MediaClock* clock, std::atomic<bool>* lostEarly,
                                                    std::function<void()> reportLost)
{
    auto lost = [clock, lostEarly, reportLost = std::move(reportLost)] {
        *lostEarly = true;
        if (clock->isStarted())
            reportLost();
    };
    return std::make_unique<AudioSource>(Microphone, clock, std::move(lost), defaultMicrophone());
}

AudioSource::~AudioSource()
{
    stop();
}

void AudioSource::start()
{
    if (m_thread.joinable() || m_threadState)
        return;
    m_stop = false;
    auto state = std::make_shared<ThreadState>();
    m_threadState = state;
    m_thread = std::thread([this, state] {
        run(state);
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    });
}

void AudioSource::stop()
{
    stop(std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs));
}

void AudioSource::stop(std::chrono::steady_clock::time_point deadline)
{
    m_stop = true;
    if (!m_thread.joinable())
        return;
    std::shared_ptr<ThreadState> state = m_threadState;
    std::unique_lock<std::mutex> lock(state->mutex);
    if (state->done.wait_until(lock, deadline, [&] { return state->finished; })) {
        lock.unlock();
        m_thread.join();
        return;
    }
    // Stuck in the sound server: leave the thread behind. Holding the mutex here means it
    // is not inside this object now, and it checks the flag before it enters again.
    state->abandoned = true;
    lock.unlock();
    m_thread.detach();
    EngineLog::write(2, "recording", "the %s does not answer; it is left behind",
                     m_kind == SystemSound ? "system sound" : "microphone");
}

bool AudioSource::whileOwned(ThreadState& state, const std::function<void()>& fn)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.abandoned)
        return false;
    fn();
    return true;
}

void AudioSource::run(const std::shared_ptr<ThreadState>& state)
{
    // Everything that can block on the sound server (connecting, reading, freeing the
    // stream) works on locals only; this object is touched only through whileOwned.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(kSampleRate), uint8_t(kChannels)};
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(kBlockFrames * kChannels * sizeof(float));
    const Kind kind = m_kind;
    const char* streamName = kind == SystemSound ? "system sound" : "microphone";
    if (kind == Microphone && m_microphone.empty()) {
        EngineLog::write(1, "recording", "no microphone: nothing is recorded as microphone sound");
        return;
    }
    const std::string device = m_kind == SystemSound ? "@DEFAULT_MONITOR@" : m_microphone;
    const std::function<void()> lost = m_lostCallback;
    int error = 0;
    std::unique_ptr<pa_simple, SimpleDeleter> stream(pa_simple_new(
        nullptr, "recording", PA_STREAM_RECORD, device.c_str(), streamName, &spec, nullptr, &attr, &error));
    if (!stream) {
        whileOwned(*state, [&] {
            EngineLog::write(2, "recording", "cannot open the %s: %s", streamName, pa_strerror(error));
            m_lost = true;
            if (lost)
                lost();
        });
        return;
    }

    bool ready = false;
    if (!whileOwned(*state, [&] {
            m_timeline = std::make_unique<SoundTimeline>(kSampleRate, kChannels);
            ready = m_timeline->init();
            if (!ready)
                EngineLog::write(2, "recording", "cannot set up the resampler of the %s", streamName);
        }) || !ready)
        return;

    std::vector<float> block(size_t(kBlockFrames) * kChannels);
    // System sound blocks held until the arrival clock can time them, oldest first.
    std::deque<std::vector<float>> held;
    ArrivalClock arrivals(kSampleRate);
    const auto appendTimed = [&] {
        int64_t startUs = 0;
        while (!held.empty() && arrivals.take(startUs)) {
            append(held.front().data(), kBlockFrames, startUs);
            held.pop_front();
        }
    };
    for (;;) {
        const bool read = pa_simple_read(stream.get(), block.data(), block.size() * sizeof(float), &error) >= 0;
        // A microphone block ended "latency" ago. A monitor reports the latency of the
        // output it listens to, which says nothing of when its blocks were rendered
        // (measured: 0.7 s reported for blocks that arrived at once): its blocks are
        // timed by their arrivals.
        const int64_t latency =
            read && kind == Microphone ? int64_t(pa_simple_get_latency(stream.get(), &error)) : 0;
        bool go = true;
        const bool owned = whileOwned(*state, [&] {
            if (m_stop.load()) {
                go = false;
                return;
            }
            // Known before the start too: an input that connects with a block of seconds
            // of sound is waited for from the first mix on.
            const int delayMs = int(std::min<int64_t>(latency / 1000, kMaxDelayMs));
            if (delayMs > m_delayMs.load())
                m_delayMs = delayMs;
            if (!read) {
                EngineLog::write(2, "recording", "the %s stopped: %s", streamName, pa_strerror(error));
                m_lost = true;
                if (lost)
                    lost();
                go = false;
                return;
            }
            if (!m_clock->isStarted() || m_clock->isPaused()) {
                // Held sound came before the pause: it follows on from what was placed.
                arrivals.release();
                appendTimed();
                arrivals.reset();
                held.clear();
                m_timeline->startRun();
                return;   // sound before Start and while paused is not recorded
            }
            if (kind == Microphone) {
                append(block.data(), kBlockFrames,
                       m_clock->nowUs() - latency - kBlockFrames * 1000000LL / kSampleRate);
                return;
            }
            const int64_t nowUs = m_clock->nowUs();
            // Earlier blocks than their samples' count foretold move the sound back for
            // good: worth a line when it is more than a reader's usual jitter.
            const int64_t backUs = arrivals.read(nowUs, kBlockFrames);
            if (backUs > kLoggedMoveUs) {
                int ignored = 0;
                EngineLog::write(1, "recording",
                                 "system sound: a block came %.1f ms before its samples' time at %.3f s; the sound "
                                 "moved back by as much (the monitor reports %.1f ms of latency)",
                                 backUs / 1e3, nowUs / 1e6, pa_simple_get_latency(stream.get(), &ignored) / 1e3);
            }
            held.push_back(block);
            appendTimed();
        });
        if (!owned || !go)
            return;
    }
}

void AudioSource::append(const float* samples, int count, int64_t clockUs)
{
    int produced = 0;
    const int64_t position = m_timeline->place(samples, count, clockUs, m_converted, produced);
    if (produced <= 0)
        return;

    // Sound from before the start is cut off there: moved to the start, everything after
    // it would play as late as the block began early (1.5 s for an input that hands its
    // sound over in blocks of two seconds).
    const int cut = int(std::clamp<int64_t>(-position, 0, produced));
    if (cut == produced)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_firstPosition < 0)
        EngineLog::write(1, "recording", "%s: first sound at %.3f s (block stamped %.3f s)",
                         m_kind == SystemSound ? "system sound" : "microphone",
                         double(position + cut) / kSampleRate, clockUs / 1e6);
    const int64_t at = position + cut;   // where the first sample kept goes
    int skip = cut;                      // samples of the block left out
    const int64_t end = m_firstPosition + int64_t(m_samples.size() / kChannels);
    if (m_samples.empty() || at - end > int64_t(kMaxBufferedFrames)) {
        m_samples.clear();
        m_firstPosition = at;
    } else if (at > end) {
        // A new run begins after what is held: silence up to where its time puts it.
        m_samples.insert(m_samples.end(), size_t(at - end) * kChannels, 0.0f);
    } else if (at < end) {
        skip += int(std::min<int64_t>(end - at, produced - cut));   // falls on sound already held
    }
    m_samples.insert(m_samples.end(), m_converted.begin() + size_t(skip) * kChannels,
                     m_converted.begin() + size_t(produced) * kChannels);
    const size_t maxSamples = kMaxBufferedFrames * kChannels;
    if (m_samples.size() > maxSamples) {
        const size_t drop = m_samples.size() - maxSamples;
        m_samples.erase(m_samples.begin(), m_samples.begin() + drop);
        m_firstPosition += int64_t(drop / kChannels);
    }
}

int64_t AudioSource::endPosition() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_firstPosition < 0)
        return -1;
    return m_firstPosition + int64_t(m_samples.size() / kChannels);
}

void AudioSource::mixInto(float* out, int64_t position, int count, float gain)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_firstPosition < 0)
        return;
    // Drop what lies before the requested span (arrived too late to be mixed).
    if (m_firstPosition < position) {
        const int64_t drop = std::min<int64_t>(position - m_firstPosition, int64_t(m_samples.size() / kChannels));
        m_samples.erase(m_samples.begin(), m_samples.begin() + drop * kChannels);
        m_firstPosition += drop;
    }
    if (m_samples.empty())
        return;
    const int64_t skip = m_firstPosition - position;   // silence before our first sample
    if (skip >= count)
        return;
    const int available = int(std::min<int64_t>(count - skip, int64_t(m_samples.size() / kChannels)));
    float* dst = out + skip * kChannels;
    for (int i = 0; i < available * kChannels; ++i)
        dst[i] += m_samples[size_t(i)] * gain;
    m_samples.erase(m_samples.begin(), m_samples.begin() + available * kChannels);
    m_firstPosition += available;
}

} // namespace capengine
