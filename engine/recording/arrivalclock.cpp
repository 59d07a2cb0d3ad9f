#include "engine/recording/arrivalclock.h"

#include <algorithm>

namespace capengine {

namespace {

// Two blocks in a row that came no faster than three quarters of their length: the
// reader waits for the stream again. One is not enough, as a read that found half a
// block waiting comes early even at pace.
constexpr int kAtPaceBlocks = 2;

} // namespace

int64_t ArrivalClock::read(int64_t arrivalUs, int frames)
{
    const int64_t interval = arrivalUs - m_lastArrivalUs;
    m_lastArrivalUs = arrivalUs;
    if (!m_anchored) {
        m_anchored = true;
        m_anchorUs = arrivalUs - durationUs(frames);
        m_frames = 0;
        stamp(frames);
        return 0;
    }
    const int64_t late = arrivalUs - (m_anchorUs + durationUs(m_frames + m_heldFrames + frames));
    if (m_held.empty() && late <= kGapUs) {
        const int64_t back = follow(late, frames);
        stamp(frames);
        return back;
    }
    const bool first = m_held.empty();
    m_held.push_back({frames, late});
    m_heldFrames += frames;
    if (first) {
        m_atPace = 0;
        return 0;
    }
    m_atPace = interval * 4 >= durationUs(frames) * 3 ? m_atPace + 1 : 0;
    if (late <= kGapUs)
        return settle(false);   // the backlog is read: it followed on
    if (m_atPace >= kAtPaceBlocks)
        return settle(true);    // at pace and still late: a gap before the held blocks
    if (durationUs(m_heldFrames) > kMaxHeldUs)
        return settle(false);
    return 0;
}

int64_t ArrivalClock::follow(int64_t late, int frames)
{
    if (late < 0) {
        m_anchorUs += late;
        return -late;
    }
    m_anchorUs += std::min(late, durationUs(frames) / 1000);
    return 0;
}

int64_t ArrivalClock::settle(bool gap)
{
    int64_t back = 0;
    if (gap) {
        // Every held block was read no earlier than it was rendered: the least lateness
        // among them is the gap, give or take how late the promptest read was.
        int64_t least = m_held.front().late;
        for (const Held& h : m_held)
            least = std::min(least, h.late);
        m_anchorUs += least;
    } else {
        // Followed on: the usual rule, by the last block (the one read most promptly).
        back = follow(m_held.back().late, m_held.back().frames);
    }
    for (const Held& h : m_held)
        stamp(h.frames);
    m_held.clear();
    m_heldFrames = 0;
    return back;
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
