#include "engine/mediainfo/mediaprobe.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/ffmpegdeleters.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>
#include <map>

namespace capengine {

namespace {

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Ticks to seconds, dividing last so that 70 centiseconds give exactly 0.7.
double seconds(int64_t ticks, AVRational timeBase)
{
    return timeBase.den ? double(ticks) * timeBase.num / timeBase.den : 0;
}

bool isPictureStream(const AVStream* st)
{
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

bool isTimedStream(const AVStream* st)
{
    return isPictureStream(st) || st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
}

// The length of the audio and video streams from their packets: for files whose header
// gives no duration, or only an estimate from the bit rate (raw AAC, GIF, Matroska left
// by an interrupted recording). Reads the file to its end without decoding.
double durationFromPackets(AVFormatContext* ic)
{
    struct Span
    {
        int64_t first = AV_NOPTS_VALUE;
        int64_t end = AV_NOPTS_VALUE;
        int64_t summed = 0;   // for packets without time stamps
    };
    std::map<int, Span> spans;
    AVPacketPtr pkt(av_packet_alloc());
    if (!pkt)
        return 0;
    while (av_read_frame(ic, pkt.get()) >= 0) {
        const AVStream* st = ic->streams[pkt->stream_index];
        if (isTimedStream(st)) {
            Span& span = spans[pkt->stream_index];
            const int64_t length = std::max<int64_t>(pkt->duration, 0);
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            span.summed += length;
            if (ts != AV_NOPTS_VALUE) {
                span.first = span.first == AV_NOPTS_VALUE ? ts : std::min(span.first, ts);
                span.end = span.end == AV_NOPTS_VALUE ? ts + length : std::max(span.end, ts + length);
            }
        }
        av_packet_unref(pkt.get());
    }
    double longest = 0;
    for (const auto& entry : spans) {
        const Span& span = entry.second;
        const int64_t ticks = span.end != AV_NOPTS_VALUE ? span.end - span.first : span.summed;
        longest = std::max(longest, seconds(ticks, ic->streams[entry.first]->time_base));
    }
    return longest;
}

} // namespace

// Opens a local file for reading. The path goes to the file protocol only, so a path
// that looks like a URL or a protocol chain ("concat:", "http://") is taken literally,
// and a playlist inside the file cannot reach the network.
AVInputContextPtr openLocalInput(const char* path, const AVInputFormat* format, const char* function)
{
    if (!path || !*path) {
        EngineLog::write(2, "mediainfo", "%s: no path", function);
        return nullptr;
    }
    const std::string url = std::string("file:") + path;
    AVOptionsDict options;
    options.set("protocol_whitelist", "file");
    AVFormatContext* raw = nullptr;
    const int rc = avformat_open_input(&raw, url.c_str(), format, options.out());
    if (rc < 0) {
        EngineLog::write(2, "mediainfo", "%s: cannot open %s: %s", function, path, errorText(rc).c_str());
        return nullptr;
    }
    return AVInputContextPtr(raw);
}


MediaProbe::Media MediaProbe::probe(const char* path)
{
    Media media;
    AVInputContextPtr ic = openLocalInput(path, nullptr, "GetMediaFileInfo");
    if (!ic)
        return media;
    // Plain text opens as "tty" art by its suffix (.txt, .nfo); it is never a recording.
    if (std::strcmp(ic->iformat->name, "tty") == 0) {
        EngineLog::write(2, "mediainfo", "GetMediaFileInfo: %s is text, not media", path);
        return media;
    }
    const int rc = avformat_find_stream_info(ic.get(), nullptr);
    if (rc < 0) {
        EngineLog::write(2, "mediainfo", "GetMediaFileInfo: cannot read the streams of %s: %s", path,
                         errorText(rc).c_str());
        return media;
    }

    const AVStream* video = nullptr;
    const AVStream* audio = nullptr;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (isPictureStream(st) && par->width > 0 && par->height > 0) {
            // Several pictures: the largest one is the recording, the others are previews.
            if (!video || int64_t(par->width) * par->height
                              > int64_t(video->codecpar->width) * video->codecpar->height)
                video = st;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && !audio) {
            audio = st;
        }
    }
    if (!video && !audio) {
        EngineLog::write(2, "mediainfo", "GetMediaFileInfo: %s holds no audio or video", path);
        return media;
    }

    media.readable = true;
    media.container = ic->iformat->name;
    if (video) {
        media.hasVideo = true;
        media.width = video->codecpar->width;
        media.height = video->codecpar->height;
        media.videoCodec = avcodec_get_name(video->codecpar->codec_id);
        if (video->avg_frame_rate.num > 0 && video->avg_frame_rate.den > 0)
            media.frameRate = av_q2d(video->avg_frame_rate);
    }
    if (audio) {
        media.hasAudio = true;
        media.audioCodec = avcodec_get_name(audio->codecpar->codec_id);
        media.sampleRate = audio->codecpar->sample_rate;
        media.channels = audio->codecpar->ch_layout.nb_channels;
    }

    const bool headerDuration = ic->duration != AV_NOPTS_VALUE && ic->duration > 0
                                && ic->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    if (headerDuration) {
        media.duration = ic->duration / double(AV_TIME_BASE);
    } else {
        media.duration = durationFromPackets(ic.get());
        if (media.duration <= 0 && ic->duration != AV_NOPTS_VALUE && ic->duration > 0)
            media.duration = ic->duration / double(AV_TIME_BASE);   // the estimate is all there is
    }
    return media;
}

MediaProbe::Gif MediaProbe::probeGif(const char* path)
{
    Gif gif;
    // The GIF demuxer checks the signature itself, so a file that only carries the suffix
    // fails here.
    AVInputContextPtr ic = openLocalInput(path, av_find_input_format("gif"), "GetGIFFileInfo");
    if (!ic)
        return gif;
    if (ic->nb_streams < 1) {
        EngineLog::write(2, "mediainfo", "GetGIFFileInfo: %s has no picture", path);
        return gif;
    }
    const AVStream* st = ic->streams[0];
    AVPacketPtr pkt(av_packet_alloc());
    if (!pkt)
        return gif;
    int rc = 0;
    int64_t ticks = 0;
    // The demuxer gives one packet per frame, lasting that frame's delay.
    while ((rc = av_read_frame(ic.get(), pkt.get())) >= 0) {
        if (pkt->stream_index == st->index) {
            const int64_t delay = std::max<int64_t>(pkt->duration, 0);
            ticks += delay;
            gif.frameDelays.push_back(seconds(delay, st->time_base));
        }
        av_packet_unref(pkt.get());
    }
    if (rc != AVERROR_EOF)   // a cut-off file keeps the frames before the damage
        EngineLog::write(2, "mediainfo", "GetGIFFileInfo: %s is damaged after %d frames: %s", path,
                         int(gif.frameDelays.size()), errorText(rc).c_str());
    if (gif.frameDelays.empty()) {
        EngineLog::write(2, "mediainfo", "GetGIFFileInfo: %s has no frames", path);
        return gif;
    }
    gif.readable = true;
    gif.duration = seconds(ticks, st->time_base);
    gif.width = st->codecpar->width;
    gif.height = st->codecpar->height;
    return gif;
}

} // namespace capengine
