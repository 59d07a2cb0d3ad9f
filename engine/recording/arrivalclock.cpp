#include "engine/recording/arrivalclock.h"

#include <algorithm>

namespace capengine {

namespace {

// Two blocks in a row that came no faster than three quarters of their length: the
// reader waits for the stream again. One is not enough, as a read that found half a
// block waiting comes early even at pace.
constexpr int kAtPaceBlocks = 2;

} // namespace

void ArrivalClock::read(int64_t arrivalUs, int frames, int rate)
{
    m_rate = rate;
    const int64_t durationUs = int64_t(frames) * 1000000 / rate;
    const int64_t interval = arrivalUs - m_lastArrivalUs;
    m_lastArrivalUs = arrivalUs;
    if (!m_anchored) {
        m_anchored = true;
        m_anchorUs = arrivalUs - durationUs;
        m_frames = 0;
        stamp(frames, rate);
        return;
    }
    const int64_t late = arrivalUs - (m_anchorUs + (m_frames + m_heldFrames + frames) * 1000000 / rate);
    if (m_held.empty() && late <= kGapUs) {
        if (late < 0)
            m_anchorUs += late;
        else
            m_anchorUs += std::min(late, durationUs / 1000);
        stamp(frames, rate);
        return;
    }
    const bool first = m_held.empty();
    m_held.push_back({frames, late});
    m_heldFrames += frames;
    if (first) {
        m_atPace = 0;
        return;
    }
    m_atPace = interval * 4 >= durationUs * 3 ? m_atPace + 1 : 0;
    if (late <= kGapUs)
        settle(rate, false);   // the backlog is read: it followed on
    else if (m_atPace >= kAtPaceBlocks)
        settle(rate, true);    // at pace and still late: a gap before the held blocks
    else if (m_heldFrames * 1000000 / rate > kMaxHeldUs)
        settle(rate, false);
}

void ArrivalClock::settle(int rate, bool gap)
{
    if (gap) {
        // Every held block was read no earlier than it was rendered: the least lateness
        // among them is the gap, give or take how late the promptest read was.
        int64_t least = m_held.front().late;
        for (const Held& h : m_held)
            least = std::min(least, h.late);
        m_anchorUs += least;
    } else {
        // Followed on: the usual rules, by the last block (the one read most promptly).
        const int64_t late = m_held.back().late;
        const int64_t durationUs = int64_t(m_held.back().frames) * 1000000 / rate;
        if (late < 0)
            m_anchorUs += late;
        else
            m_anchorUs += std::min(late, durationUs / 1000);
    }
    for (const Held& h : m_held)
        stamp(h.frames, rate);
    m_held.clear();
    m_heldFrames = 0;
}

void ArrivalClock::stamp(int frames, int rate)
{
    m_stamped.push_back(m_anchorUs + m_frames * 1000000 / rate);
    m_frames += frames;
}

bool ArrivalClock::take(int64_t& startUs)
{
    if (m_stamped.empty())
        return false;
    startUs = m_stamped.front();
    m_stamped.pop_front();
    return true;
}

void ArrivalClock::release()
{
    if (!m_held.empty())
        settle(m_rate, false);
}

void ArrivalClock::reset()
{
    m_anchored = false;
    m_stamped.clear();
    m_held.clear();
    m_heldFrames = 0;
}

} // namespace capengine
