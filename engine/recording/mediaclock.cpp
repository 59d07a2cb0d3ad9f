/*
 * Derives recording time by subtraction from a start time and the sum of finished pauses, with one
 * mutex guarding every field.
 */
#include "engine/recording/mediaclock.h"

namespace capengine {

void MediaClock::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_startedAt = Clock::now();
    m_pausedTotal = Clock::duration(0);
    m_paused = false;
    m_started = true;
}

void MediaClock::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A repeated pause must not move m_pausedAt, or the time already frozen would jump ahead.
    if (!m_started || m_paused)
        return;
    m_paused = true;
    m_pausedAt = Clock::now();
}

void MediaClock::resume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started || !m_paused)
        return;
    // Started at 0 s, paused at 10 and resumed at 14, the clock reads 16 at 20 s.
    m_pausedTotal += Clock::now() - m_pausedAt;
    m_paused = false;
}

bool MediaClock::isStarted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started;
}

bool MediaClock::isPaused() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paused;
}

int64_t MediaClock::nowUs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started)
        return 0;
    return elapsedLocked(m_paused ? m_pausedAt : Clock::now());
}

int64_t MediaClock::elapsedLocked(Clock::time_point at) const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(at - m_startedAt - m_pausedTotal)
        .count();
}

} // namespace capengine
