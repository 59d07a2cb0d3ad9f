#include "engine/recording/threadchoice.h"

#include <algorithm>

namespace capengine {

ThreadChoice::ThreadChoice(int fps, int64_t pixels, int full, int few)
    : m_fps(std::max(1, fps)), m_pixels(pixels), m_full(full), m_few(std::min(few, full)), m_threads(m_few),
      m_sinceChange(int64_t(kShortRunSeconds) * m_fps),   // the start is no short run
      m_runNeeded(m_fps)
{
}

int ThreadChoice::next(int64_t changed, int waiting, bool keyDue)
{
    ++m_sinceChange;
    ++m_frames;
    const bool smallChange = small(changed);
    const bool large = changed * kLargeShare > m_pixels;
    m_smallRun = smallChange ? m_smallRun + 1 : 0;
    if (!switches())
        return m_threads;
    if (m_threads == m_few) {
        // Frames queued in the first half second of a recording are no backlog: the
        // encoder's first frames are slow (its memory is faulted in, more so on a busy
        // machine) and frames queue up behind them whatever the content. The start is no
        // change of content; a queue that stays is seen after it.
        const bool started = m_frames > m_fps / 2;
        const bool backlog =
            started && (waiting >= kStallWaiting || (waiting >= kBacklog && m_sinceChange > m_fps / 2));
        if (large || backlog) {
            // Up at once. Content that comes back soon would make the count go up and down
            // every few seconds, each time a flush and a new encoder: the next change down
            // waits longer.
            m_runNeeded = m_sinceChange < int64_t(kShortRunSeconds) * m_fps
                              ? std::min(m_runNeeded * 2, int64_t(kMaxWaitSeconds) * m_fps)
                              : m_fps;
            m_threads = m_full;
            m_sinceChange = 0;
            m_smallRun = 0;
        }
    } else if (m_smallRun >= m_runNeeded && keyDue && waiting == 0) {
        m_threads = m_few;
        m_sinceChange = 0;
    }
    if (m_threads == m_few)
        ++m_fewFrames;
    return m_threads;
}

} // namespace capengine
