/*
 * Takes H.264 and HEVC data apart into NAL units and rewrites it from one packing to the other.
 * Units follow either start codes (Annex B) or length fields, whose width is given by the stream's
 * avcC or hvcC record; the splitters turn both into plain byte strings for typeOf to classify.
 * Collecting parameter sets, converting to lengths and testing for a clean start build on that.
 * Encoder options are read separately, from text in the raw bytes.
 */
#include "engine/player/nalunits.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace capengine {
namespace NalUnits {

namespace {

int typeOf(AVCodecID codec, const std::string& nal)
{
    if (nal.empty())
        return -1;
    const auto first = uint8_t(nal[0]);
    // HEVC keeps the type in the six bits after the top one, H.264 in the low five: 0x40 is 32
    // (VPS) in HEVC, 0x67 is 7 (SPS) in H.264.
    return codec == AV_CODEC_ID_HEVC ? (first >> 1) & 0x3f : first & 0x1f;
}

bool isParameterSet(AVCodecID codec, int type)
{
    if (codec == AV_CODEC_ID_HEVC)
        return type == 32 || type == 33 || type == 34;   // VPS, SPS, PPS
    return type == 7 || type == 8;                       // SPS, PPS
}

uint32_t readBig(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The NAL units of an avcC or hvcC record; false when the bytes are not one.
bool splitRecord(AVCodecID codec, const uint8_t* data, size_t size, std::vector<std::string>* out)
{
    // Annex B data starts with a zero byte, so the version byte 1 tells a record from it.
    if (size < 7 || data[0] != 1)
        return false;
    size_t pos = 0;
    // Each unit has a 16-bit length before it. Units read before a bad length stay in the output,
    // which is why parameterSets clears its list when splitRecord fails.
    auto take = [&](size_t count, std::vector<std::string>* into) {
        for (size_t i = 0; i < count; ++i) {
            if (pos + 2 > size)
                return false;
            const size_t length = readBig(data + pos, 2);
            pos += 2;
            if (pos + length > size)
                return false;
            into->emplace_back(reinterpret_cast<const char*>(data + pos), length);
            pos += length;
        }
        return true;
    };
    if (codec == AV_CODEC_ID_HEVC) {
        if (size < 23)
            return false;
        const size_t arrays = data[22];
        pos = 23;
        for (size_t a = 0; a < arrays; ++a) {
            if (pos + 3 > size)
                return false;
            // An array's head is a type byte and a 16-bit count; the type is passed over, since
            // typeOf reads it from the units themselves.
            const size_t count = readBig(data + pos + 1, 2);
            pos += 3;
            if (!take(count, out))
                return false;
        }
        return true;
    }
    pos = 6;
    if (!take(data[5] & 0x1f, out) || pos >= size)
        return false;
    const size_t pps = data[pos++];
    return take(pps, out);
}

} // namespace

std::vector<std::string> splitAnnexB(const uint8_t* data, size_t size)
{
    std::vector<std::string> units;
    size_t i = 0;
    auto startCodeAt = [&](size_t k) { return k + 3 <= size && data[k] == 0 && data[k + 1] == 0 && data[k + 2] == 1; };
    while (i < size && !startCodeAt(i))
        ++i;
    while (i < size) {
        const size_t begin = i + 3;
        size_t end = begin;
        while (end < size && !startCodeAt(end))
            ++end;
        size_t last = end;
        // In 00 00 00 01 67 42 00 00 00 01 68 the next start code is found at index 7, and the
        // zero at 6 is trimmed to leave 67 42. A unit's own last byte is not zero, so none of it
        // is lost.
        while (last > begin && data[last - 1] == 0)   // the next start code's leading zero
            --last;
        if (last > begin)
            units.emplace_back(reinterpret_cast<const char*>(data + begin), last - begin);
        i = end;
    }
    return units;
}

std::vector<std::string> splitLengthPrefixed(const uint8_t* data, size_t size, int lengthSize)
{
    std::vector<std::string> units;
    if (lengthSize < 1 || lengthSize > 4)
        return units;
    size_t pos = 0;
    while (pos + size_t(lengthSize) <= size) {
        const size_t length = readBig(data + pos, lengthSize);
        pos += size_t(lengthSize);
        // Comparing with what is left, not adding length to pos, keeps a huge length from
        // overflowing.
        if (length > size - pos)
            break;   // damaged: what came before stays usable
        units.emplace_back(reinterpret_cast<const char*>(data + pos), length);
        pos += length;
    }
    return units;
}

int lengthSizeOf(AVCodecID codec, const uint8_t* data, size_t size)
{
    // With the 0 returned here as its lengthSize, splitLengthPrefixed gives no units.
    if (!data || size < 7 || data[0] != 1)
        return 0;
    if (codec == AV_CODEC_ID_HEVC)
        return size >= 23 ? (data[21] & 3) + 1 : 0;
    // The two bits hold the width less one: 3 means four-byte lengths.
    return (data[4] & 3) + 1;
}

std::vector<std::string> parameterSets(AVCodecID codec, const uint8_t* data, size_t size)
{
    std::vector<std::string> units;
    if (!data || size == 0)
        return units;
    if (!splitRecord(codec, data, size, &units)) {
        units.clear();
        units = splitAnnexB(data, size);
    }
    units.erase(std::remove_if(units.begin(), units.end(),
                               [codec](const std::string& u) { return !isParameterSet(codec, typeOf(codec, u)); }),
                units.end());
    // Sorted, so that the same sets stored in another order give an equal list.
    std::sort(units.begin(), units.end());
    return units;
}

std::string toLengthPrefixed(AVCodecID codec, const uint8_t* data, size_t size, int lengthSize)
{
    std::string out;
    out.reserve(size + 16);
    for (const std::string& unit : splitAnnexB(data, size)) {
        if (isParameterSet(codec, typeOf(codec, unit)))
            continue;
        // Highest byte first: a 300-byte unit with a lengthSize of 4 gets 00 00 01 2c. The unit's
        // size must fit in lengthSize bytes.
        for (int i = lengthSize - 1; i >= 0; --i)
            out.push_back(char((unit.size() >> (8 * i)) & 0xff));
        out += unit;
    }
    return out;
}

bool startsClean(AVCodecID codec, const uint8_t* data, size_t size, int lengthSize)
{
    if (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC)
        return true;
    for (const std::string& unit : splitLengthPrefixed(data, size, lengthSize)) {
        const int type = typeOf(codec, unit);
        if (codec == AV_CODEC_ID_H264 && type == 5)
            return true;
        // 19 and 20 are the IDR pictures. A CRA picture (21) is a key frame too, but pictures that
        // follow it may refer to ones before it, so it does not count.
        if (codec == AV_CODEC_ID_HEVC && (type == 19 || type == 20))
            return true;
    }
    return false;
}

std::map<std::string, std::string> encoderOptions(const uint8_t* data, size_t size)
{
    std::map<std::string, std::string> options;
    if (!data)
        return options;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* maker : {"x264 - core", "x265 ("}) {
        const size_t at = bytes.find(maker);
        if (at == std::string::npos)
            continue;
        const size_t list = bytes.find("options: ", at);
        if (list == std::string::npos)
            continue;
        size_t stop = list + 9;
        while (stop < bytes.size() && bytes[stop] != '\0' && bytes[stop] != '\x80' && uint8_t(bytes[stop]) >= 0x20)
            ++stop;
        std::istringstream words(bytes.substr(list + 9, stop - list - 9));
        // "crf=23.0" stores crf as 23.0, "no-sao" stores sao as 0 and a bare "sao" stores it as 1;
        // a repeated name keeps its last value.
        for (std::string word; words >> word;) {
            const size_t eq = word.find('=');
            if (eq != std::string::npos)
                options[word.substr(0, eq)] = word.substr(eq + 1);
            else if (word.rfind("no-", 0) == 0)
                options[word.substr(3)] = "0";
            else
                options[word] = "1";
        }
        break;
    }
    return options;
}

} // namespace NalUnits
} // namespace capengine
