#include "engine/mediainfo/codectable.h"

#include "engine/core/enginelog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixfmt.h>
}

#include <string>

namespace capengine {

namespace {

constexpr int kContainerCount = 4;   // OutputVideoFileType 0..3
constexpr int kMaxCodecsPerList = 7; // AVFormatCodecs lists hold 8 entries, the last one 0

// The codecs each container may hold, in the order the preferences list them. A codec
// appears in the result only when one of its encoders is present and the muxer accepts it.
struct ContainerRow
{
    OutputVideoFileType type;
    const char* muxer;
    int32_t video[kMaxCodecsPerList + 1];
    int32_t audio[kMaxCodecsPerList + 1];
};

constexpr ContainerRow kContainers[kContainerCount] = {
    {OutputVideo_MP4, "mp4", {kVideoCodecH264, kVideoCodecHEVC}, {kAudioCodecAAC}},
    {OutputVideo_MOV, "mov",
     {kVideoCodecH264, kVideoCodecHEVC, kVideoCodecProRes422, kVideoCodecProRes4444},
     {kAudioCodecAAC, kAudioCodecPCM16, kAudioCodecPCM24}},
    // Apple's M4V is the iPod flavour of MP4; that muxer takes H.264 but not HEVC.
    {OutputVideo_M4V, "ipod", {kVideoCodecH264}, {kAudioCodecAAC}},
    {OutputVideo_GIF, "gif", {kVideoCodecGIF}, {}},
};

// Rows are indexed by their container value.
static_assert(kContainers[OutputVideo_MP4].type == OutputVideo_MP4 && kContainers[OutputVideo_MOV].type == OutputVideo_MOV
                  && kContainers[OutputVideo_M4V].type == OutputVideo_M4V && kContainers[OutputVideo_GIF].type == OutputVideo_GIF,
              "kContainers must follow OutputVideoFileType");

// Encoders per codec id, best first. Only software encoders: a hardware encoder is
// compiled in everywhere but works only with its device.
struct EncoderRow
{
    int32_t id;
    const char* encoders[3];
};

constexpr EncoderRow kVideoEncoders[] = {
    {kVideoCodecH264, {"libx264"}},
    {kVideoCodecHEVC, {"libx265"}},
    {kVideoCodecProRes422, {"prores_ks", "prores_aw"}},
    {kVideoCodecProRes4444, {"prores_ks", "prores_aw"}},
    {kVideoCodecGIF, {"gif"}},
};

constexpr EncoderRow kAudioEncoders[] = {
    {kAudioCodecAAC, {"aac"}},
    {kAudioCodecPCM16, {"pcm_s16le"}},
    {kAudioCodecPCM24, {"pcm_s24le"}},
};

bool hasPixelFormat(const AVCodec* codec, AVPixelFormat wanted)
{
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
        if (*f == wanted)
            return true;
    return false;
}

// ProRes 4444 needs an encoder that writes 4:4:4 samples, not only 4:2:2.
bool encoderFits(int32_t videoId, const AVCodec* codec)
{
    if (videoId != kVideoCodecProRes4444)
        return true;
    return hasPixelFormat(codec, AV_PIX_FMT_YUV444P10) || hasPixelFormat(codec, AV_PIX_FMT_YUVA444P10);
}

template <size_t N>
const AVCodec* findEncoder(const EncoderRow (&rows)[N], int32_t id, bool video, const char** name)
{
    for (const EncoderRow& row : rows) {
        if (row.id != id)
            continue;
        for (const char* candidate : row.encoders) {
            if (!candidate)
                break;
            const AVCodec* codec = avcodec_find_encoder_by_name(candidate);
            if (codec && (!video || encoderFits(id, codec))) {
                *name = candidate;
                return codec;
            }
        }
    }
    return nullptr;
}

struct Table
{
    AVFormatCodecs lists[kContainerCount] = {};
    const char* videoEncoder[8] = {};   // by video codec id
    const char* audioEncoder[8] = {};   // by audio codec id
};

std::string listText(const int32_t* list)
{
    std::string text;
    for (int i = 0; list[i] != 0; ++i)
        text += (text.empty() ? "" : " ") + std::to_string(list[i]);
    return text.empty() ? "none" : text;
}

Table buildTable()
{
    Table table;
    for (const EncoderRow& row : kVideoEncoders)
        findEncoder(kVideoEncoders, row.id, true, &table.videoEncoder[row.id]);
    for (const EncoderRow& row : kAudioEncoders)
        findEncoder(kAudioEncoders, row.id, false, &table.audioEncoder[row.id]);

    for (const ContainerRow& row : kContainers) {
        const AVOutputFormat* muxer = av_guess_format(row.muxer, nullptr, nullptr);
        AVFormatCodecs& out = table.lists[row.type];
        if (!muxer) {
            EngineLog::write(2, "mediainfo", "no %s muxer: nothing can be recorded into it", row.muxer);
            continue;
        }
        const auto fill = [muxer](const int32_t* wanted, const char* const* encoders, int32_t* list) {
            int n = 0;
            for (int i = 0; wanted[i] != 0; ++i) {
                const char* name = encoders[wanted[i]];
                const AVCodec* codec = name ? avcodec_find_encoder_by_name(name) : nullptr;
                // avformat_query_codec answers 1 for a codec the muxer can store, 0 or a
                // negative error otherwise.
                if (codec && avformat_query_codec(muxer, codec->id, FF_COMPLIANCE_NORMAL) == 1)
                    list[n++] = wanted[i];
            }
        };
        fill(row.video, table.videoEncoder, out.video);
        fill(row.audio, table.audioEncoder, out.audio);
        EngineLog::write(1, "mediainfo", "codecs for %s: video %s, audio %s", row.muxer,
                         listText(out.video).c_str(), listText(out.audio).c_str());
    }
    return table;
}

const Table& table()
{
    // Built once, thread-safely, on first use; a plain record, so it stays readable
    // while static objects are torn down at exit.
    static const Table built = buildTable();
    return built;
}

bool validContainer(OutputVideoFileType container)
{
    return int(container) >= 0 && int(container) < kContainerCount;
}

} // namespace

const AVFormatCodecs* CodecTable::forContainer(OutputVideoFileType container)
{
    if (!validContainer(container)) {
        EngineLog::write(2, "mediainfo", "GetAVFormatCodecs: unknown container %d", int(container));
        return nullptr;
    }
    return &table().lists[container];
}

const char* CodecTable::videoEncoderName(int32_t videoCodecId)
{
    if (videoCodecId <= 0 || videoCodecId >= 8)
        return nullptr;
    return table().videoEncoder[videoCodecId];
}

const char* CodecTable::audioEncoderName(int32_t audioCodecId)
{
    if (audioCodecId <= 0 || audioCodecId >= 8)
        return nullptr;
    return table().audioEncoder[audioCodecId];
}

const char* CodecTable::muxerName(OutputVideoFileType container)
{
    return validContainer(container) ? kContainers[container].muxer : nullptr;
}

} // namespace capengine
