#include "engine/recording/soundtimeline.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace capengine {

SoundTimeline::SoundTimeline(int rate, int channels) : m_rate(rate), m_channels(channels) {}

SoundTimeline::~SoundTimeline()
{
    swr_free(&m_swr);
}

bool SoundTimeline::init()
{
    AVChannelLayout layout;
    av_channel_layout_default(&layout, m_channels);
    if (swr_alloc_set_opts2(&m_swr, &layout, AV_SAMPLE_FMT_FLT, m_rate, &layout, AV_SAMPLE_FMT_FLT, m_rate, 0,
                            nullptr) < 0)
        return false;
    // Stretch or squeeze by up to 1 % (rate / 100 samples a second); jumps over 100 ms
    // are filled or cut.
    av_opt_set_double(m_swr, "async", m_rate / 100.0, 0);
    // The resampler runs from the start. Started only by the first stretch, it was set
    // up anew there and restarted its time line at that block's time, while the samples
    // already handed out stayed where they were: from then on every position it gave
    // was off by that difference (milliseconds), and the sound jumped by as much
    // whenever a position was next taken from it.
    av_opt_set_int(m_swr, "flags", SWR_FLAG_RESAMPLE, 0);
    return swr_init(m_swr) >= 0;
}

int64_t SoundTimeline::place(const float* samples, int frames, int64_t stampUs, std::vector<float>& out,
                             int& produced)
{
    produced = 0;
    // A new run: the resampler set up anew takes the block's time as its own.
    if (m_newRun) {
        if (swr_init(m_swr) < 0)
            return 0;
        m_newRun = false;
    }
    // swr counts time in 1 / (in rate × out rate) units.
    const int64_t inPts = stampUs * m_rate / 1000000 * m_rate;
    const int64_t position = swr_next_pts(m_swr, inPts) / m_rate;

    const int room = frames + 4096;
    out.resize(size_t(room) * size_t(m_channels));
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
    const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(samples)};
    produced = std::max(0, swr_convert(m_swr, dst, room, src, frames));
    return position;
}

} // namespace capengine
