// How many threads the video encoder should run with, frame by frame. x264's work on a
// frame is mostly the parts that did not change (it still analyses the whole picture), so
// a screen where little moves is encoded well within a tick by few threads, and extra
// frame threads only cost their own frames and their hand-overs. Full-screen motion
// needs all of them. x264 cannot change its thread count while open: each change closes
// the encoder and opens it again, the frame after it an IDR picture, so changes are
// rare: down only after a long enough run of small changes and at a frame x264 would make
// a key frame anyway, up at once when a change is large or frames queue up. Pure state,
// no clock: one thread (the encoding thread) feeds it.
#pragma once

#include <cstdint>

namespace capengine {

class ThreadChoice
{
public:
    // A frame changing at most an eighth of the picture is small; one changing more than
    // a quarter is large; in between the count stays as it is.
    static constexpr int kSmallShare = 8;
    static constexpr int kLargeShare = 4;
    // Frames waiting behind one that show the few threads cannot keep up: this many once
    // the change of count settled (the change itself holds a few frames back), or
    // kStallWaiting at any time (the queue to the encoder holds 6) but the first half
    // second of the recording (the encoder's own start holds frames back).
    static constexpr int kBacklog = 3;
    static constexpr int kStallWaiting = 5;
    // A run of few threads shorter than this many seconds doubles the run of small
    // changes the next change down waits for, up to kMaxWaitSeconds.
    static constexpr int kShortRunSeconds = 5;
    static constexpr int kMaxWaitSeconds = 16;

    // fps: the frame rate; pixels: the picture's size; full: the threads full motion needs;
    // few: the threads for small changes. Starts with few.
    ThreadChoice(int fps, int64_t pixels, int full, int few);

    // Whether a change of this many pixels counts as small.
    bool small(int64_t changed) const { return changed * kSmallShare <= m_pixels; }

    // Whether the count can change at all (few < full).
    bool switches() const { return m_few < m_full; }

    // The count for the next frame. changed: pixels changed since the frame before it (0 for
    // a repeat); waiting: frames queued behind it; keyDue: the encoder makes it a key frame
    // anyway (its next key frame by its own interval, or a newly opened encoder).
    int next(int64_t changed, int waiting, bool keyDue);
    int threads() const { return m_threads; }

    // Frames handed to next() so far with the few threads.
    int64_t fewFrames() const { return m_fewFrames; }

private:
    int m_fps;
    int64_t m_pixels;
    int m_full;
    int m_few;
    int m_threads;
    int64_t m_smallRun = 0;        // frames in a row with small changes
    int64_t m_sinceChange = 0;     // frames since the count changed
    int64_t m_runNeeded;           // small frames in a row before going down
    int64_t m_fewFrames = 0;
    int64_t m_frames = 0;          // frames handed to next()
};

} // namespace capengine
