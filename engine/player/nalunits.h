// H.264 and HEVC stream details the export needs to join copied and re-encoded pictures
// into one stream: the parameter sets of a stream's description, the length-prefixed
// form an MP4 track stores pictures in, and the settings an x264/x265 encoder left in
// its information message. Plain functions on bytes; any thread.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace capengine {
namespace NalUnits {

// Each NAL unit of Annex B bytes (start codes, trailing zeros removed) or of
// length-prefixed bytes (lengthSize 1..4).
std::vector<std::string> splitAnnexB(const uint8_t* data, size_t size);
std::vector<std::string> splitLengthPrefixed(const uint8_t* data, size_t size, int lengthSize);

// The parameter sets (H.264 SPS/PPS, HEVC VPS/SPS/PPS) of a codec description, either
// an avcC/hvcC record or Annex B bytes, sorted so that two descriptions compare equal
// when they hold the same sets; empty when there are none.
std::vector<std::string> parameterSets(AVCodecID codec, const uint8_t* data, size_t size);

// The byte count of each NAL unit's length in an avcC/hvcC record; 0 when the bytes are
// no such record (Annex B).
int lengthSizeOf(AVCodecID codec, const uint8_t* data, size_t size);

// Annex B picture bytes as length-prefixed NAL units without parameter sets (the track's
// description holds those).
std::string toLengthPrefixed(AVCodecID codec, const uint8_t* data, size_t size, int lengthSize);

// True when the picture (length-prefixed) holds an IDR slice (H.264) or an IRAP picture
// that needs nothing before it (HEVC IDR); other codecs: true.
bool startsClean(AVCodecID codec, const uint8_t* data, size_t size, int lengthSize);

// The "key=value" settings after "options: " in an x264 or x265 information message
// found in the bytes; a bare name counts as "1" and "no-name" as name "0"; empty when
// there is no message.
std::map<std::string, std::string> encoderOptions(const uint8_t* data, size_t size);

} // namespace NalUnits
} // namespace capengine
