// Reads what a media file holds with libavformat: its duration, picture size and codecs,
// and the frames and delays of an animated GIF. Nothing is decoded beyond what the
// demuxer needs. Any thread: each call opens the file with a demuxer of its own.
#pragma once

#include <string>
#include <vector>

namespace capengine {

class MediaProbe
{
public:
    struct Media
    {
        bool readable = false;    // a container with at least one audio or video stream
        std::string container;    // FFmpeg's demuxer name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
        double duration = 0;      // seconds, the longest stream
        bool hasVideo = false;    // a picture stream (cover art does not count)
        int width = 0;
        int height = 0;
        std::string videoCodec;   // FFmpeg's codec name ("h264", "hevc", "prores", "gif"...)
        double frameRate = 0;     // average frames per second, 0 when unknown
        bool hasAudio = false;
        std::string audioCodec;   // "aac", "pcm_s16le", ...
        int sampleRate = 0;
        int channels = 0;
    };

    struct Gif
    {
        bool readable = false;            // a GIF with at least one frame
        double duration = 0;              // seconds, the sum of the frame delays
        int width = 0;                    // logical screen size
        int height = 0;
        std::vector<double> frameDelays;  // seconds, one per frame, in file order
    };

    // Failures (missing file, not media, damaged header) give readable = false and
    // zeros, and are logged with the reason.
    static Media probe(const char* path);

    // Only files that really are GIFs; a delay under 0.02 s counts as 0.1 s, as browsers
    // and our player show such frames.
    static Gif probeGif(const char* path);
};

} // namespace capengine
