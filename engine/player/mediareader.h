// Decoding for the players, the export and the conversion: one stream of one local file,
// read from any position with sample- or frame-exact seeking. Each reader belongs to the
// one thread that uses it.
#pragma once

#include "engine/mediainfo/ffmpegdeleters.h"

#include <QImage>

#include <string>
#include <vector>

struct SwrContext;
struct SwsContext;

namespace capengine {

// The first audio stream, decoded and resampled to interleaved float stereo at 48 kHz.
class AudioReader
{
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;

    AudioReader() = default;
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // False (logged) when the file cannot be opened or has no decodable audio.
    bool open(const std::string& path);
    bool isOpen() const { return m_decoder != nullptr; }
    double duration() const { return m_duration; }

    // The next read starts at exactly `seconds` (samples before it are dropped).
    bool seek(double seconds);
    // Up to `frames` stereo frames into out; fewer only at the end, 0 after it.
    int read(float* out, int frames);
    // Seconds of the next frame read returns.
    double position() const { return m_position; }

private:
    bool decodeMore();   // appends at least one decoded frame to m_pending; false at the end

    AVInputContextPtr m_input;
    AVCodecContextPtr m_decoder;
    SwrContext* m_swr = nullptr;
    int m_stream = -1;
    double m_duration = 0;
    AVPacketPtr m_packet;
    AVFramePtr m_frame;
    std::vector<float> m_pending;   // decoded, not yet read
    size_t m_pendingPos = 0;        // in floats
    double m_position = 0;          // seconds of m_pending[m_pendingPos]
    double m_dropUntil = -1;        // after a seek: samples before it are dropped
    bool m_timeKnown = false;       // m_position follows the stream after a seek
    bool m_eof = false;
};

// The first picture stream. Frames come as pictures in display order with their times.
class VideoReader
{
public:
    VideoReader() = default;
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    bool open(const std::string& path);
    bool isOpen() const { return m_decoder != nullptr; }
    double duration() const { return m_duration; }
    int width() const;
    int height() const;
    double frameRate() const { return m_frameRate; }
    AVFormatContext* input() const { return m_input.get(); }
    int streamIndex() const { return m_stream; }
    // A time of the stream's packets on the reader's time line (seconds from the file's
    // start), and back.
    double secondsOf(int64_t ticks) const;
    int64_t ticksOf(double seconds) const;

    // The next frame is the one on screen at `seconds`: the last one that starts at or
    // before it (the first frame for earlier times).
    bool seek(double seconds);
    // The next decoded frame in display order (owned by the reader until the next call)
    // and its start in seconds; nullptr at the end.
    AVFrame* nextFrame(double* seconds);
    // The frame as a picture, scaled to fit within maxSize when it is given.
    QImage toImage(const AVFrame* frame, QSize maxSize = QSize());

private:
    AVFrame* decodeOne(double* seconds);   // straight from the decoder

    AVInputContextPtr m_input;
    AVCodecContextPtr m_decoder;
    SwsContext* m_sws = nullptr;
    int m_stream = -1;
    double m_duration = 0;
    double m_frameRate = 0;
    AVPacketPtr m_packet;
    AVFramePtr m_frame;     // the frame handed out
    AVFramePtr m_held;      // a frame decoded ahead during a seek
    double m_heldTime = 0;
    bool m_hasHeld = false;
    AVFramePtr m_pendingAfterHeld;   // after a seek: the frame that follows the held one
    double m_pendingAfterTime = 0;
    bool m_eof = false;
};

double streamSeconds(int64_t ticks, AVRational timeBase);

} // namespace capengine
