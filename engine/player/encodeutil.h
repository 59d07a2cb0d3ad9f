// Small pieces shared by the export and the conversion: the temporary name an output is
// written under, opening, finishing and closing that file, moving an encoder's packets
// into it, and a progress value that only grows. Each is used by the thread that owns
// the output.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace capengine {

// ".<name>.part" beside target: renamed to target only when the file is complete.
std::string partialPathFor(const std::string& target);

// True when both paths lead to one existing file, however each is spelled (a symbolic
// link, "folder/../name", another hard link of it).
bool isSameFile(const std::string& a, const std::string& b);

// Writes every packet the encoder has ready into the output's stream; false on an error.
bool drainEncoder(AVFormatContext* out, AVCodecContext* encoder, AVStream* stream, AVPacket* packet);

// Runs work on a thread of its own: when it fails, the partial file is removed; unless
// cancel is set by then, finished(ok) follows on that thread.
std::thread startOutputWork(std::function<bool()> work, std::string temporary, const std::atomic<bool>& cancel,
                            std::function<void(bool)> finished);

// Stores value unless a larger one is already there.
void raiseTo(std::atomic<double>& progress, double value);

// An output context for the muxer, not yet open; nullptr when the muxer is unknown.
// Freed with closeOutput (OutputPtr).
AVFormatContext* openOutputFile(const char* muxer, const std::string& path);
// Opens the file at path and writes the header once the streams are added.
bool startOutputFile(AVFormatContext* out, const std::string& path);
// Writes the trailer and closes the file; false when either fails (the file is then
// not complete).
bool finishOutputFile(AVFormatContext* out);
void closeOutput(AVFormatContext* out);
struct OutputDeleter
{
    void operator()(AVFormatContext* out) const { closeOutput(out); }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

// Stores `count` interleaved float stereo frames into an audio frame of the encoder's
// sample format (float or 16/32-bit integer, planar or packed); false for another format.
bool fillSamples(AVFrame* frame, const float* interleaved, int count);

// The next decoded frame of `stream` into frame: 0, or a negative error at the end.
int decodeNext(AVFormatContext* input, AVCodecContext* decoder, int stream, AVPacket* packet, AVFrame* frame);

} // namespace capengine
