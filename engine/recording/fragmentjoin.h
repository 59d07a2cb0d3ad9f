// Turns a fragmented MP4/MOV file, as a recording writes it, into an ordinary one where
// it lies. The samples stay where the fragments put them: an index of all of them (a
// full moov, made by FFmpeg's own muxer) is appended at the end, the header is rewritten
// and the fragments' boxes become free space. Only the small fragment headers are read,
// so this takes milliseconds whatever the length of the recording, where copying the
// file into a new one took about 0.1 s per minute of 1080p. The index is written first,
// over what follows the last complete fragment: until the header is rewritten the file
// still plays as fragments, and the rewrite is a few small writes. Any thread; no state.
#pragma once

#include <string>

namespace capengine {

class FragmentJoin
{
public:
    // muxer: the FFmpeg muxer the file was written with ("mp4", "mov", "ipod"). False
    // when the file cannot be joined: it is then left as it was, fragmented and playable.
    static bool joinInPlace(const std::string& path, const std::string& muxer);
};

} // namespace capengine
