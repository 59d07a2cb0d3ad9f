// Times for the blocks of a sound stream that says nothing of when they were rendered,
// from when they arrive. A block is read no earlier than its last sample was rendered,
// and often later: a busy machine wakes the reader late or hands it several blocks at
// once. Stamped by its arrival, each block carried that lateness into the recording (the
// sound behind the picture by tens of milliseconds, more as the load grew). The stream's
// own sample count is the clock instead, anchored at the earliest arrivals: a block that
// comes earlier than the count predicts moves the anchor back at once; lateness moves it
// on by a thousandth of the time only (a sound card a little slower than the system
// clock); lateness beyond kGapUs is a gap in the stream (a stalled or resumed server),
// and the stream is anchored anew there.
// One reading thread uses it.
#pragma once

#include <cstdint>

namespace capengine {

class ArrivalClock
{
public:
    static constexpr int64_t kGapUs = 100000;   // as far as sound is ever stretched or cut

    // The time of the first sample of a block of `frames` samples at `rate`, read at
    // `arrivalUs` (the same clock's time).
    int64_t blockStart(int64_t arrivalUs, int frames, int rate);
    // The next block starts a new run (sound that was not read in between: a pause).
    void reset() { m_anchored = false; }

private:
    bool m_anchored = false;
    int64_t m_anchorUs = 0;   // when the first sample since the anchor was rendered
    int64_t m_frames = 0;     // samples since the anchor
};

} // namespace capengine
