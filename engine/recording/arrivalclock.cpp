#include "engine/recording/arrivalclock.h"

#include <algorithm>

namespace capengine {

namespace {

// Two blocks in a row that came no faster than three quarters of their length: the
// reader waits for the stream again. One is not enough, as a read that found half a
// block waiting comes early even at pace.
constexpr int kAtPaceBlocks = 2;

} // namespace

void ArrivalClock::read(int64_t arrivalUs, int frames)
{
    const int64_t interval = arrivalUs - m_lastArrivalUs;
    m_lastArrivalUs = arrivalUs;
    if (!m_anchored) {
        m_anchored = true;
        m_anchorUs = arrivalUs - durationUs(frames);
        m_frames = 0;
        stamp(frames);
        return;
    }
    const int64_t late = arrivalUs - (m_anchorUs + durationUs(m_frames + m_heldFrames + frames));
    if (m_held.empty() && late <= kGapUs) {
        follow(late, frames);
        stamp(frames);
        return;
    }
    const bool first = m_held.empty();
    m_held.push_back({frames, late});
    m_heldFrames += frames;
    if (first) {
        m_atPace = 0;
        return;
    }
    m_atPace = interval * 4 >= durationUs(frames) * 3 ? m_atPace + 1 : 0;
    if (late <= kGapUs)
        settle(false);   // the backlog is read: it followed on
    else if (m_atPace >= kAtPaceBlocks)
        settle(true);    // at pace and still late: a gap before the held blocks
    else if (durationUs(m_heldFrames) > kMaxHeldUs)
        settle(false);
}

void ArrivalClock::follow(int64_t late, int frames)
{
    if (late < 0)
        m_anchorUs += late;
    else
        m_anchorUs += std::min(late, durationUs(frames) / 1000);
}

void ArrivalClock::settle(bool gap)
{
    if (gap) {
        // Every held block was read no earlier than it was rendered: the least lateness
        // among them is the gap, give or take how late the promptest read was.
        int64_t least = m_held.front().late;
        for (const Held& h : m_held)
            least = std::min(least, h.late);
        m_anchorUs += least;
    } else {
        // Followed on: the usual rule, by the last block (the one read most promptly).
        follow(m_held.back().late, m_held.back().frames);
    }
    for (const Held& h : m_held)
        stamp(h.frames);
    m_held.clear();
    m_heldFrames = 0;
}

void ArrivalClock::stamp(int frames)
{
    m_stamped.push_back(m_anchorUs + durationUs(m_frames));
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
        settle(false);
}

void ArrivalClock::reset()
{
    m_anchored = false;
    m_stamped.clear();
    m_held.clear();
    m_heldFrames = 0;
}

} // namespace capengine
