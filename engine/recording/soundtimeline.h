// Puts the blocks of one sound source on the recording's time line. Each block comes
// with the time of its first sample on the recording clock; the samples handed out run
// on without a break, stretched or squeezed by up to 1 % to follow those times, and a
// difference of more than 100 ms is filled with silence or cut at once. A new run (the
// first block after a pause) starts exactly at its own time.
// One thread (the source's reader).
#pragma once

#include <cstdint>
#include <vector>

struct SwrContext;

namespace capengine {

class SoundTimeline
{
public:
    SoundTimeline(int rate, int channels);
    ~SoundTimeline();
    SoundTimeline(const SoundTimeline&) = delete;
    SoundTimeline& operator=(const SoundTimeline&) = delete;

    // False when the resampler cannot be set up.
    bool init();
    // Converts `frames` interleaved float samples whose first one was taken at stampUs.
    // Returns the time-line position (in samples) of the first sample put into `out`
    // (which is resized to hold them) and sets `produced`; nothing is produced when the
    // block cannot be converted.
    int64_t place(const float* samples, int frames, int64_t stampUs, std::vector<float>& out, int& produced);
    // The next block starts a new run where its time puts it (sound that was not read in
    // between, such as during a pause).
    void startRun() { m_newRun = true; }

private:
    const int m_rate;
    const int m_channels;
    SwrContext* m_swr = nullptr;
    bool m_newRun = false;
};

} // namespace capengine
