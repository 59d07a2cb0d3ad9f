// The video and audio codec ids the engine can record into each container, limited to the
// codecs whose encoders this machine's FFmpeg really has, and the encoder and muxer the
// recorder uses for them, so the list and the recorder never disagree.
// Any thread, also before scInitialize; built once on first use, then read-only.
#pragma once

#include "engine/capengine.h"

namespace capengine {

class CodecTable
{
public:
    // The lists for a container; nullptr for a value outside OutputVideoFileType. The
    // record lives until the process ends.
    static const AVFormatCodecs* forContainer(OutputVideoFileType container);

    // The FFmpeg encoder the recorder uses for a video or audio codec id, or nullptr when
    // this machine has none (then no container lists the id).
    static const char* videoEncoderName(int32_t videoCodecId);
    static const char* audioEncoderName(int32_t audioCodecId);

    // The FFmpeg muxer of a container ("mp4", "mov", "ipod" for M4V, "gif"); nullptr for
    // a value outside OutputVideoFileType.
    static const char* muxerName(OutputVideoFileType container);
};

} // namespace capengine
