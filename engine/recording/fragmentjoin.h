// Turns a fragmented MP4/MOV file, as a recording writes it, into an ordinary one where
// it lies. The samples stay where the fragments put them: an index of all of them (a
// full moov, made by FFmpeg's own muxer) is appended at the end, the header is rewritten
// and the fragments' boxes become free space. Only the small fragment headers are read,
// so this takes milliseconds whatever the length of the recording, where copying the
// file into a new one took about 0.1 s per minute of 1080p. The index is built in
// memory and checked before anything is written; it then goes over what follows the
// last complete fragment: until the header is rewritten the file still plays as
// fragments, and the rewrite is a few small writes, undone if one fails. Any thread;
// no state besides the test hook.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capengine {

class FragmentJoin
{
public:
    // Where a stream's first packet was meant to be decoded, in its own time base: a
    // fragmented file starts every track at 0, which loses the encoder's reordering
    // delay (video) or priming (sound) and shifts the tracks against each other.
    struct StreamStart
    {
        int64_t dts = 0;
        int timeBaseNum = 1;
        int timeBaseDen = 1;
    };

    // muxer: the FFmpeg muxer the file was written with ("mp4", "mov", "ipod"); starts:
    // one per stream, in stream order (missing ones count as 0). False when the file
    // cannot be joined: it is then left byte for byte as it was, fragmented and playable.
    static bool joinInPlace(const std::string& path, const std::string& muxer,
                            const std::vector<StreamStart>& starts = {});

    // Tests only: a failure once the index is built, before anything is written, or
    // after the index was written, while the header is rewritten.
    enum FailurePoint { NoFailure, FailAfterIndex, FailWhileRewriting };
    static void setFailureForTest(FailurePoint point);
};

} // namespace capengine
