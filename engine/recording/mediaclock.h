// The one clock of a recording: monotonic time since Start with the paused spans cut
// out, so picture and sound that are stamped with it stay in step across pauses.
// Any thread; start/pause/resume come from the recorder's owner (GUI thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace capengine {

class MediaClock
{
public:
    void start();
    void pause();
    void resume();

    bool isStarted() const;
    bool isPaused() const;

    // Recording time in microseconds: 0 before start, frozen while paused.
    int64_t nowUs() const;

private:
    using Clock = std::chrono::steady_clock;
    int64_t elapsedLocked(Clock::time_point at) const;

    mutable std::mutex m_mutex;
    bool m_started = false;
    bool m_paused = false;
    Clock::time_point m_startedAt;
    Clock::time_point m_pausedAt;
    Clock::duration m_pausedTotal{0};
};

} // namespace capengine
