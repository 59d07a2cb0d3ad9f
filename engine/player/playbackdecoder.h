// The decoding side of a player: a thread that keeps a few pictures and about half a
// second of mixed sound ready ahead of the play position, and starts again from any
// position on request. The player's GUI side takes what is due. Every public member may
// be called from the GUI thread while the thread runs.
#pragma once

#include "engine/player/mediareader.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capengine {

class PlaybackDecoder
{
public:
    struct Picture
    {
        double time = 0;
        QImage image;
    };
    // Volume of audio input i (0..1), read for every block mixed.
    using VolumeOf = std::function<float(int)>;

    PlaybackDecoder() = default;
    ~PlaybackDecoder();

    // Opens the inputs (a picture file and any number of sound files, mixed); true when
    // there is at least one stream to play. Then start() begins decoding at 0.
    bool open(const std::string& videoPath, const std::vector<std::string>& audioPaths, VolumeOf volume,
              QSize pictureLimit);
    void start();
    // Stops the thread and closes the files. Runs once; the destructor calls it.
    void stop();

    bool hasVideo() const { return m_video && m_video->isOpen(); }
    bool hasAudio() const { return !m_audio.empty(); }
    double duration() const { return m_duration; }

    // Decoding starts again at seconds; what was decoded before is dropped. The generation
    // tells pictures and sound of this request from older ones.
    void seek(double seconds);
    int generation() const { return m_generation.load(); }

    // Pictures due at `time`: the last one that starts at or before it, removing older
    // ones; false when none is due yet.
    bool takePicture(double time, Picture* out);
    // Interleaved 16-bit stereo; returns the frames given (fewer when not decoded yet).
    int takeSound(int16_t* out, int frames);
    // True when the stream has been decoded to its end and nothing is left to take.
    bool videoDrained() const;
    bool audioDrained() const;

private:
    void run();
    bool fillVideo();   // false when there was nothing to do
    bool fillAudio();

    std::unique_ptr<VideoReader> m_video = std::make_unique<VideoReader>();
    std::vector<std::unique_ptr<AudioReader>> m_audio;
    VolumeOf m_volume;
    QSize m_pictureLimit;
    double m_duration = 0;

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_stopped = false;
    double m_seekTo = -1;                // pending request, -1 = none
    std::atomic<int> m_generation{0};
    std::deque<Picture> m_pictures;
    std::deque<int16_t> m_sound;
    bool m_videoEnd = false;
    bool m_audioEnd = false;
    std::vector<float> m_mix, m_block;
};

} // namespace capengine
