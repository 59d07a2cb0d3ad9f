#include "engine/recording/arrivalclock.h"

#include <algorithm>

namespace capengine {

int64_t ArrivalClock::blockStart(int64_t arrivalUs, int frames, int rate)
{
    const int64_t durationUs = int64_t(frames) * 1000000 / rate;
    if (!m_anchored) {
        m_anchored = true;
        m_anchorUs = arrivalUs - durationUs;
        m_frames = 0;
    } else {
        const int64_t late = arrivalUs - (m_anchorUs + (m_frames + frames) * 1000000 / rate);
        if (late < 0 || late > kGapUs)
            m_anchorUs += late;
        else
            m_anchorUs += std::min(late, durationUs / 1000);
    }
    const int64_t start = m_anchorUs + m_frames * 1000000 / rate;
    m_frames += frames;
    return start;
}

} // namespace capengine
