// Times for the blocks of a sound stream that says nothing of when they were rendered,
// from when they arrive. A block is read no earlier than its last sample was rendered,
// and often later: a busy machine wakes the reader late or hands it several blocks at
// once. Stamped by its arrival, each block carried that lateness into the recording (the
// sound behind the picture by tens of milliseconds, more as the load grew). The stream's
// own sample count is the clock instead, anchored at the earliest arrivals: a block that
// comes earlier than the count predicts moves the anchor back at once; lateness moves it
// on by a thousandth of the time only (a sound card a little slower than the system
// clock).
// Lateness beyond kGapUs is either a gap in the stream (a stalled or resumed server) or a
// reader that was kept from reading while the server kept the sound for it; only the
// blocks after it tell which. Such a block is held: while the blocks after it come
// faster than they play, they are sound that waited for the reader and follow on without
// a break; once they come at the pace they play and are still late, the stream had a gap
// before the held blocks and is anchored anew there. Stamping the held blocks at once by
// their arrival put a whole backlog on one instant, and all of it but the last block
// fell on sound already placed and was lost.
// One reading thread uses it.
#pragma once

#include <cstdint>
#include <deque>

namespace capengine {

class ArrivalClock
{
public:
    static constexpr int64_t kGapUs = 100000;   // as far as sound is ever stretched or cut
    // Held at most this much sound; beyond it the held blocks follow on from those before.
    static constexpr int64_t kMaxHeldUs = 4000000;

    explicit ArrivalClock(int rate) : m_rate(rate) {}

    // A block of `frames` samples, read at `arrivalUs` (the same clock's time). Returns
    // how far it moved the times of the blocks after it back (0 if not at all).
    int64_t read(int64_t arrivalUs, int frames);
    // The time of the first sample of the oldest block read and not taken yet; false
    // while there is none or it is held.
    bool take(int64_t& startUs);
    // Stamps the held blocks as following on from those before (the reading stops or
    // pauses: no block after them will tell).
    void release();
    // The next block starts a new run (sound that was not read in between: a pause).
    // Blocks not taken yet are forgotten.
    void reset();

private:
    struct Held
    {
        int frames;
        int64_t late;   // against the blocks before the first held one, followed on
    };

    int64_t durationUs(int64_t frames) const { return frames * 1000000 / m_rate; }
    // Moves the anchor by a block's lateness against the count: back at once when it came
    // early, on by a thousandth of its length at most when it came late.
    int64_t follow(int64_t late, int frames);
    void stamp(int frames);
    int64_t settle(bool gap);

    const int m_rate;

    bool m_anchored = false;
    int64_t m_anchorUs = 0;   // when the first sample since the anchor was rendered
    int64_t m_frames = 0;     // samples since the anchor, stamped
    std::deque<int64_t> m_stamped;
    std::deque<Held> m_held;
    int64_t m_heldFrames = 0;
    int64_t m_lastArrivalUs = 0;
    int m_atPace = 0;   // held blocks in a row that came no faster than they play
};

} // namespace capengine
