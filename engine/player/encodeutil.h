// Small pieces shared by the export and the conversion: the temporary name an output is
// written under, moving an encoder's packets into the file, and a progress value that
// only grows. Each is used by the thread that owns the output.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <string>

namespace capengine {

// ".<name>.part" beside target: renamed to target only when the file is complete.
std::string partialPathFor(const std::string& target);

// Writes every packet the encoder has ready into the output's stream; false on an error.
bool drainEncoder(AVFormatContext* out, AVCodecContext* encoder, AVStream* stream, AVPacket* packet);

// Stores value unless a larger one is already there.
void raiseTo(std::atomic<double>& progress, double value);

// Sends the next packet of `stream` (or the end of the file) to the decoder.
void feedDecoder(AVFormatContext* input, AVCodecContext* decoder, int stream, AVPacket* packet);

} // namespace capengine
