/*
 * A worker thread decodes pictures and mixes sound into two bounded queues, and the caller takes
 * from them what is due. open() has to come before start(), which launches run(); that loop deals
 * with a pending seek first and otherwise tops up both queues, sleeping when neither needs
 * anything. One mutex guards the queues, the end flags and the pending position, while the
 * decoding itself is done outside it. seek() raises a generation number, by which a fill can tell
 * that its work was begun before the jump.
 */
#include "engine/player/playbackdecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace capengine {

namespace {
constexpr size_t kPicturesAhead = 6;
// The limit is tested before a block is mixed, not after, so the queue can run over it by almost
// kBlock frames.
constexpr size_t kSoundAhead = AudioReader::kRate / 2 * AudioReader::kChannels;   // half a second
constexpr int kBlock = 1024;
} // namespace

PlaybackDecoder::~PlaybackDecoder()
{
    stop();
}

bool PlaybackDecoder::open(const std::string& videoPath, const std::vector<std::string>& audioPaths,
                           VolumeOf volume, QSize pictureLimit)
{
    m_pictureLimit = pictureLimit;
    m_volume = std::move(volume);
    if (!videoPath.empty() && m_video->open(videoPath))
        m_duration = m_video->duration();
    for (const std::string& path : audioPaths) {
        auto reader = std::make_unique<AudioReader>();
        if (reader->open(path)) {
            m_duration = std::max(m_duration, reader->duration());
            // An input that does not open is left out, so the index handed to the volume function
            // counts opened readers, not entries of audioPaths.
            m_audio.push_back(std::move(reader));
        }
    }
    return hasVideo() || !m_audio.empty();
}

void PlaybackDecoder::start()
{
    // Starting with a pending seek to 0 makes the first pass of run() set the end flags from the
    // streams that exist. Without it a player with no video would try to decode pictures.
    m_seekTo = 0;
    m_thread = std::thread([this] { run(); });
}

void PlaybackDecoder::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
        m_stop = true;
    }
    m_wake.notify_all();
    // The join is done with the mutex released, since run() needs it to see m_stop, and before the
    // readers go, since the thread may still be decoding with them.
    if (m_thread.joinable())
        m_thread.join();
    // Closing the readers closes the files.
    m_video.reset();
    m_audio.clear();
}

void PlaybackDecoder::seek(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Negative positions become 0 because a negative m_seekTo means that no request is
        // pending.
        m_seekTo = std::max(0.0, seconds);
        m_pictures.clear();
        m_sound.clear();
        m_videoEnd = !hasVideo();
        m_audioEnd = m_audio.empty();
        ++m_generation;
    }
    m_wake.notify_all();
}

bool PlaybackDecoder::takePicture(double time, Picture* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool found = false;
    // With pictures at 0.00, 0.04 and 0.08, a time of 0.05 drops the first, gives the second and
    // leaves the third queued. The small tolerance keeps rounding from delaying a picture that is
    // due exactly now.
    while (!m_pictures.empty() && m_pictures.front().time <= time + 1e-6) {
        *out = std::move(m_pictures.front());
        m_pictures.pop_front();
        found = true;
    }
    if (found)
        m_wake.notify_all();
    return found;
}

int PlaybackDecoder::takeSound(int16_t* out, int frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t n = std::min(m_sound.size(), size_t(frames) * AudioReader::kChannels);
    std::copy(m_sound.begin(), m_sound.begin() + long(n), out);
    m_sound.erase(m_sound.begin(), m_sound.begin() + long(n));
    if (n)
        m_wake.notify_all();
    return int(n / AudioReader::kChannels);
}

bool PlaybackDecoder::videoDrained() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A pending seek counts as not drained, because the queue is empty then only until decoding
    // resumes.
    return m_seekTo < 0 && m_videoEnd && m_pictures.empty();
}

bool PlaybackDecoder::audioDrained() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seekTo < 0 && m_audioEnd && m_sound.empty();
}

void PlaybackDecoder::run()
{
    for (;;) {
        double seekTo = -1;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            seekTo = m_seekTo;
        }
        if (seekTo >= 0) {
            const int generation = m_generation.load();
            if (hasVideo())
                m_video->seek(seekTo);
            for (auto& reader : m_audio)
                reader->seek(seekTo);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (generation == m_generation.load()) {
                m_seekTo = -1;
                m_videoEnd = !hasVideo();
                m_audioEnd = m_audio.empty();
            }
            continue;
        }
        // The single | is deliberate: with || a successful picture fill would skip the sound fill
        // in that pass.
        const bool worked = fillVideo() | fillAudio();
        if (!worked) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The conditions match the early returns of the two fills, so the thread wakes only
            // for work they would accept, or after 20 ms at the latest.
            m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] {
                return m_stop || m_seekTo >= 0
                       || (!m_videoEnd && m_pictures.size() < kPicturesAhead)
                       || (!m_audioEnd && m_sound.size() < kSoundAhead);
            });
        }
    }
}

bool PlaybackDecoder::fillVideo()
{
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_videoEnd || m_pictures.size() >= kPicturesAhead || m_seekTo >= 0)
            return false;
        generation = m_generation.load();
    }
    double time = 0;
    AVFrame* frame = m_video->nextFrame(&time);
    Picture picture;
    if (frame) {
        picture.time = time;
        picture.image = m_video->toImage(frame, m_pictureLimit);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation.load())
        return true;   // a seek came meanwhile: this picture is stale
    if (!frame)
        m_videoEnd = true;
    else
        m_pictures.push_back(std::move(picture));
    return true;
}

bool PlaybackDecoder::fillAudio()
{
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_audioEnd || m_sound.size() >= kSoundAhead || m_seekTo >= 0)
            return false;
        generation = m_generation.load();
    }
    m_mix.assign(size_t(kBlock) * AudioReader::kChannels, 0.0f);
    m_block.resize(m_mix.size());
    int longest = 0;
    for (size_t i = 0; i < m_audio.size(); ++i) {
        const int got = m_audio[i]->read(m_block.data(), kBlock);
        const float volume = m_volume ? m_volume(int(i)) : 1.0f;
        for (size_t k = 0; k < size_t(got) * AudioReader::kChannels; ++k)
            m_mix[k] += m_block[k] * volume;
        longest = std::max(longest, got);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation.load())
        return true;
    // The sound ends only when no input gave anything; an input that ends sooner just adds nothing
    // to the zeroed mix.
    if (longest == 0) {
        m_audioEnd = true;
        return true;
    }
    for (size_t k = 0; k < size_t(longest) * AudioReader::kChannels; ++k) {
        // Inputs of 0.8 and 0.5 add up to 1.3, which is held at 1.0 and stored as 32767 instead of
        // overflowing 16 bits.
        const float v = std::clamp(m_mix[k], -1.0f, 1.0f);
        m_sound.push_back(int16_t(std::lrint(v * 32767.0f)));
    }
    return true;
}

} // namespace capengine
