/*
 * Exports a time range of a recording to a new video file on a worker thread. Where it can, it
 * copies whole key-frame intervals and encodes just the pictures before and after them; otherwise
 * it encodes the whole range. A job opens the source, plans the cut, opens the output and then
 * sends pictures through writeVideo, which first brings the re-encoded sound up to the picture's
 * time, so both streams advance together. When the pieces turn out not to join, the job is dropped
 * and a second one, with fresh state, encodes everything. The result goes to a temporary path and
 * is renamed to the target at the end.
 */
#include "engine/player/videoexport.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/codectable.h"
#include "engine/player/cutplan.h"
#include "engine/player/encodeutil.h"
#include "engine/player/mediareader.h"
#include "engine/player/nalunits.h"
#include "engine/recording/videoencoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace capengine {

namespace {

// Atomic because the worker reads it while another thread may set it; 0 means no pause.
std::atomic<int> s_frameDelayUs{0};

constexpr int kJoinEncoderThreads = 3;

// Slows the worker after each picture it counts, so that a test can observe or cancel an export
// half way.
void pauseForTest()
{
    if (const int delay = s_frameDelayUs.load())
        usleep(useconds_t(delay));
}

// The engine's codec id of a source stream; 0 for a codec the engine does not write.
int32_t codecIdOf(const AVCodecParameters* par)
{
    switch (par->codec_id) {
    case AV_CODEC_ID_H264: return kVideoCodecH264;
    case AV_CODEC_ID_HEVC: return kVideoCodecHEVC;
    // Profiles 4 and up are the 4444 family; a negative, unknown profile counts as 422.
    case AV_CODEC_ID_PRORES: return par->profile >= 4 ? kVideoCodecProRes4444 : kVideoCodecProRes422;
    default: return 0;
    }
}

// The container's codec list ends at its first 0 or after 8 entries. A codecId of 0, which
// codecIdOf gives for a foreign codec, matches nothing, as does a container without a table.
bool containerTakes(int type, int32_t codecId)
{
    const AVFormatCodecs* codecs = CodecTable::forContainer(OutputVideoFileType(type));
    for (int i = 0; codecs && codecId && i < 8 && codecs->video[i]; ++i)
        if (codecs->video[i] == codecId)
            return true;
    return false;
}

// The frame rate the source was encoded at, as a time base of one tick a frame when it
// is a whole number (what the recorder and the command line give their encoders).
AVRational encoderTimeBase(const AVStream* st)
{
    AVRational rate = st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0 ? st->r_frame_rate : st->avg_frame_rate;
    // A missing rate, or one above 240, is replaced by 30: the rate also sets m_frameTicks and the
    // GIF's rate, so it has to be usable.
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240)
        rate = AVRational{30, 1};
    const double fps = av_q2d(rate);
    // 59.997 is within 0.01 of 60 and gives 1/60; 30000/1001 (29.97) is 0.03 away from 30 and
    // stays exact as 1001/30000.
    if (std::abs(fps - std::lround(fps)) < 0.01)
        return AVRational{1, int(std::lround(fps))};
    return av_inv_q(rate);
}

// x264/x265 settings the encoder left in the source that shape its parameter sets (and
// its look, with the rate factor): given back to ours, the re-encoded pictures fit the
// source's parameter sets. The recorder's presets stand for the rest.
std::string matchingParams(const std::map<std::string, std::string>& options, bool hevc)
{
    // Each list holds the names as the source's own message spells them; a name missing from that
    // message is skipped, which leaves the preset's value in force.
    static const char* const kX264[] = {"crf", "keyint", "keyint_min", "bframes", "b_pyramid", "b_adapt", "ref",
                                        "weightp", "weightb", "8x8dct", "cabac", "open_gop", "scenecut",
                                        "rc_lookahead", "mbtree", "qcomp", "qpmin", "qpmax", "bluray_compat"};
    static const char* const kX265[] = {"crf", "keyint", "min-keyint", "bframes", "b-pyramid", "ref", "open-gop",
                                        "rc-lookahead", "wpp", "sao", "amp", "rect", "weightp", "weightb",
                                        "strong-intra-smoothing", "sign-hide", "tskip", "ctu", "min-cu-size",
                                        "max-tu-size", "tu-intra-depth", "tu-inter-depth", "temporal-mvp",
                                        "constrained-intra", "cu-lossless", "rdoq-level", "psy-rd", "aq-mode"};
    // For HEVC the string is never empty, so openEncoder can pass it on without a test; for H.264
    // an empty string means the source told nothing.
    std::string params = hevc ? "log-level=error" : "";
    auto add = [&](const std::string& key, const std::string& value) {
        // The result is one string of key=value pairs parted by colons: a value with such a
        // character in it would be read as further options.
        if (value.empty() || value.find_first_of(":=,") != std::string::npos)
            return;   // not a plain value: the preset's stands
        if (!params.empty())
            params += ':';
        params += key + '=' + value;
    };
    if (hevc) {
        for (const char* key : kX265)
            if (auto it = options.find(key); it != options.end())
                add(key, it->second);
    } else {
        for (const char* key : kX264)
            if (auto it = options.find(key); it != options.end())
                add(key, it->second);
        // The message packs two settings into one value, which add() would refuse for its colon.
        // "1:1.00" becomes aq-mode=1 and aq-strength=1.00; a plain "0" gives aq-mode=0 alone.
        if (auto it = options.find("aq"); it != options.end()) {   // "mode:strength"
            const size_t colon = it->second.find(':');
            add("aq-mode", it->second.substr(0, colon));
            if (colon != std::string::npos)
                add("aq-strength", it->second.substr(colon + 1));
        }
    }
    return params;
}

} // namespace

// ---- The work of one export -----------------------------------------------------------------

// Everything one attempt writes and reads. An attempt either completes, fails, or (the
// smart cut only) finds it cannot join the pieces: then the whole range is re-encoded.
class ExportJob
{
public:
    // ReencodeAll is no error: it asks the caller for a new job with copying off. A job run
    // without copying does not return it.
    enum class Result { Done, Failed, ReencodeAll };

    ExportJob(VideoExport& owner, const std::string& source, const std::string& temporary, int type, double begin,
              double end)
        : m_owner(owner), m_source(source), m_temporary(temporary), m_type(type), m_begin(begin), m_end(end)
    {
    }
    // The scaler is the one raw pointer that the job owns; freeing a null one does nothing.
    ~ExportJob() { sws_freeContext(m_sws); }

    // Runs once per object: the sample count, the last decoding time and the progress all carry on
    // from where they stand.
    Result run(bool allowCopy);

private:
    bool openSource();
    bool openOutput(const AVCodecContext* videoEncoder);
    AVCodecContextPtr openEncoder(int32_t codecId, bool forJoin);
    bool openSound();
    bool writeSoundUntil(double seconds, bool flush);

    // Encodes the frames the reader gives from `from` (seconds) while keep(pts) holds.
    // Packets go straight into the file, or into `held` when given.
    bool encodeFrames(AVCodecContext* encoder, double from, const std::function<bool(int64_t)>& keep,
                      std::vector<AVPacketPtr>* held, double weight);
    bool encodeGif();
    bool writeVideo(AVPacket* packet);
    // Returns true when the interval was copied in full. On false, *result is set to ReencodeAll
    // if the pieces do not fit, and is left as the caller had it after a write error or a cancel.
    bool copyPackets(int64_t fromPts, int64_t untilPts, bool toEnd, Result* result);
    bool finish();
    void advance(double weight);

    VideoExport& m_owner;
    std::string m_source, m_temporary;
    int m_type;
    // In seconds on the source's clock; the end is exclusive for the GIF, and for the other types
    // the plan's last picture decides.
    double m_begin, m_end;

    AVInputContextPtr m_input;   // packets for the index and the copy
    const AVStream* m_srcVideo = nullptr;
    AVRational m_srcTb{1, 1};
    std::map<std::string, std::string> m_encoderOptions;
    VideoReader m_reader;   // decoded pictures
    SwsContext* m_sws = nullptr;
    // The picture that scaling writes into. It is allocated once, in the first encoder's size and
    // format, and serves the tail's encoder too, because openEncoder derives both from the same
    // source.
    AVFramePtr m_converted;

    OutputPtr m_out;
    AVStream* m_vst = nullptr;
    bool m_joined = false;    // copied pictures and re-encoded ones share the source's description
    // Bytes in the length field before each NAL unit, read from the source's description in run().
    // Joining needs it above 0, except for ProRes.
    int m_lengthSize = 4;
    // The same instant as m_originSeconds in the other unit: pictures are shifted by ticks, sound
    // is placed by seconds, and both must start from one point to stay in step.
    int64_t m_originTicks = 0;   // source ticks of the output's 0
    double m_originSeconds = 0;
    int64_t m_frameTicks = 1;
    // INT64_MIN means that no picture is written yet. Copying and the tail compare against it to
    // keep decoding times rising across the seams.
    int64_t m_lastSourceDts = INT64_MIN;   // of the last picture written, in source ticks

    // Sound, re-encoded: cut exactly where the pictures are.
    AudioReader m_audio;
    bool m_withSound = false;
    AVCodecContextPtr m_aenc;
    AVStream* m_ast = nullptr;
    AVFramePtr m_aframe;
    std::vector<float> m_interleaved;
    // Counted per channel. The total stays 0 until run() sets it after openOutput(); m_samplesDone
    // is also the timestamp of the next block.
    int64_t m_totalSamples = 0;
    int64_t m_samplesDone = 0;

    // A scratch packet shared by the first scan, the picture encoder and the sound encoder.
    // Writing a picture can overwrite it with sound, so it must never be the packet given to
    // writeVideo().
    AVPacketPtr m_packet{av_packet_alloc()};
    // In units of one encoded picture; a copied one counts 0.05.
    double m_workDone = 0;
    double m_workTotal = 1;
};

// Stops at 0.99 because 1.0 means that the target is in place: start() sets it after the rename,
// and bytesWritten() trusts the target's size only from then on.
void ExportJob::advance(double weight)
{
    m_workDone += weight;
    m_owner.setProgress(std::min(0.99, m_workDone / m_workTotal));
    pauseForTest();
}

bool ExportJob::openSource()
{
    if (!m_reader.open(m_source)) {
        EngineLog::write(2, "player", "export: no picture in %s", m_source.c_str());
        return false;
    }
    m_input = openLocalInput(m_source.c_str(), nullptr, "export");
    if (!m_input || avformat_find_stream_info(m_input.get(), nullptr) < 0)
        return false;
    const int index = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return false;
    m_srcVideo = m_input->streams[index];
    m_srcTb = m_srcVideo->time_base;
    const AVRational perFrame = encoderTimeBase(m_srcVideo);
    // One frame's length in source ticks: at 30 frames a second and a time base of 1/15360 it is
    // 512. At least 1, so that times worked out from it still differ when the time base is coarse.
    m_frameTicks = std::max<int64_t>(1, av_rescale_q(1, perFrame, m_srcTb));
    // The encoder's message sits in the description (x265) or in the first picture (x264).
    const AVCodecParameters* par = m_srcVideo->codecpar;
    m_encoderOptions = NalUnits::encoderOptions(par->extradata, size_t(par->extradata_size));
    // Looks no further than the first video packet, skipping other streams on the way. This moves
    // m_input's read position, which is why copyPackets() seeks before it reads.
    while (m_encoderOptions.empty() && av_read_frame(m_input.get(), m_packet.get()) >= 0) {
        const bool ours = m_packet->stream_index == m_srcVideo->index;
        if (ours)
            m_encoderOptions = NalUnits::encoderOptions(m_packet->data, size_t(m_packet->size));
        av_packet_unref(m_packet.get());
        if (ours)
            break;
    }
    return true;
}

// Makes an encoder shaped like the source, or returns null. run() calls it for the whole range,
// for the head (whose parameter sets it compares first) and for the tail; the same input must give
// the same settings, or the tail would not fit the description that the head was checked against.
AVCodecContextPtr ExportJob::openEncoder(int32_t codecId, bool forJoin)
{
    const AVCodecParameters* par = m_srcVideo->codecpar;
    const char* name = CodecTable::videoEncoderName(codecId);
    const AVCodec* codec = name ? avcodec_find_encoder_by_name(name) : nullptr;
    if (!codec)
        return nullptr;
    AVCodecContextPtr enc(avcodec_alloc_context3(codec));
    // Pictures of the source's own format where the encoder takes it: no conversion, and
    // the parameter sets can match.
    AVPixelFormat format = AVPixelFormat(par->format);
    bool takesFormat = false;
    // The list ends with AV_PIX_FMT_NONE. A codec without a list counts as not taking the format,
    // and the fallback below is used.
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
        takesFormat = takesFormat || *f == format;
    if (!takesFormat)
        format = codecId == kVideoCodecProRes4444 ? AV_PIX_FMT_YUV444P10LE
                 : codecId == kVideoCodecProRes422 ? AV_PIX_FMT_YUV422P10LE
                                                   : AV_PIX_FMT_YUV420P;
    const bool subsampled = format != AV_PIX_FMT_YUV444P10LE;
    // Halved chroma needs even sides, so an odd one loses its last row or column: 1281 becomes
    // 1280. encodeFrames() then sees a size that differs and scales the picture.
    enc->width = subsampled ? m_reader.width() & ~1 : m_reader.width();
    enc->height = subsampled ? m_reader.height() & ~1 : m_reader.height();
    enc->pix_fmt = format;
    enc->time_base = encoderTimeBase(m_srcVideo);
    enc->framerate = av_inv_q(enc->time_base);
    // The source's shape and colour tags as they are (the parameter sets carry them).
    enc->sample_aspect_ratio = par->sample_aspect_ratio;
    enc->color_range = par->color_range;
    enc->colorspace = par->color_space;
    enc->color_primaries = par->color_primaries;
    enc->color_trc = par->color_trc;
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;   // MP4 and MOV keep parameter sets in the description
    // Around a copy at most two key-frame intervals are encoded: a few threads finish
    // them about as soon, and each thread holds frames of its own (hundreds of MB at
    // 1080p with one for every core). The whole range gets them all.
    enc->thread_count = forJoin ? kJoinEncoderThreads : 0;
    // Settings found in the source mean something only to the same codec: an HEVC source exported
    // as H.264 keeps the plain preset.
    const bool sameCodec = codecIdOf(par) == codecId;
    AVOptionsDict options;
    switch (codecId) {
    case kVideoCodecH264:
        // The recorder's preset; its rate factor (23 at its default quality) unless the
        // source says which one made it, so a cut looks like the rest of the recording.
        options.set("preset", "veryfast");
        options.set("crf", "23");
        if (const std::string params = matchingParams(m_encoderOptions, false); sameCodec && !params.empty())
            options.set("x264-params", params.c_str());
        break;
    case kVideoCodecHEVC:
        options.set("preset", "ultrafast");
        options.set("crf", "26");
        // Needs no test for the same codec, since run() asks for HEVC only when the source is
        // HEVC.
        options.set("x265-params", matchingParams(m_encoderOptions, true).c_str());
        enc->codec_tag = MKTAG('h', 'v', 'c', '1');   // plays in QuickTime-style players too
        break;
    case kVideoCodecProRes422:
    case kVideoCodecProRes4444:
        // Keeps the source's profile, for example 3 for a 422 source; an unknown, negative one
        // becomes 2 for 422 or 4 for 4444.
        options.set("profile", std::to_string(sameCodec && par->profile >= 0 ? par->profile
                                              : codecId == kVideoCodecProRes4444 ? 4 : 2).c_str());
        break;
    default:
        return nullptr;
    }
    if (avcodec_open2(enc.get(), codec, options.out()) < 0) {
        // Logged lower for a join, because a probe that fails to open merely makes run() encode
        // the whole range.
        EngineLog::write(forJoin ? 1 : 2, "player", "export: cannot open the %s encoder", name);
        return nullptr;
    }
    return enc;
}

// A null encoder means that pieces are joined and the source's description is used. Both streams
// have to exist before startOutputFile(), as a stream cannot be added once the header is written.
bool ExportJob::openOutput(const AVCodecContext* videoEncoder)
{
    m_out.reset(openOutputFile(CodecTable::muxerName(OutputVideoFileType(m_type)), m_temporary));
    if (!m_out)
        return false;
    m_vst = avformat_new_stream(m_out.get(), nullptr);
    if (!m_vst)
        return false;
    if (videoEncoder) {
        avcodec_parameters_from_context(m_vst->codecpar, videoEncoder);
    } else {
        // The source's description: its parameter sets serve the copied pictures and the
        // re-encoded ones alike.
        avcodec_parameters_copy(m_vst->codecpar, m_srcVideo->codecpar);
        // The source's tag is kept only where this container's own table gives it the same codec;
        // otherwise 0 lets the muxer pick one. A tag foreign to the container could make it refuse
        // the stream.
        const unsigned tag = m_srcVideo->codecpar->codec_tag;
        m_vst->codecpar->codec_tag = 0;
        if (tag && m_out->oformat->codec_tag
            && av_codec_get_id(m_out->oformat->codec_tag, tag) == m_vst->codecpar->codec_id)
            m_vst->codecpar->codec_tag = tag;
    }
    // Just a wish: the muxer may choose another time base when the header is written, so
    // writeVideo() rescales to whatever the stream has by then.
    m_vst->time_base = m_srcTb;
    if (m_type != OutputVideo_GIF && !openSound())
        return false;
    return startOutputFile(m_out.get(), m_temporary);
}

// A source without sound is no failure: m_withSound stays false and the sound steps do nothing.
// False is returned only when there is sound that cannot be encoded.
bool ExportJob::openSound()
{
    m_withSound = m_audio.open(m_source);
    if (!m_withSound)
        return true;
    // PCM stays PCM where the container keeps it (MOV); everything else becomes AAC.
    AVCodecID codecId = AV_CODEC_ID_AAC;
    const int audioIndex = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_type == OutputVideo_MOV && audioIndex >= 0) {
        const AVCodecID src = m_input->streams[audioIndex]->codecpar->codec_id;
        if (src == AV_CODEC_ID_PCM_S16LE || src == AV_CODEC_ID_PCM_S24LE)
            codecId = src;
    }
    const AVCodec* codec = avcodec_find_encoder(codecId);
    if (!codec)
        return false;
    m_aenc.reset(avcodec_alloc_context3(codec));
    m_aenc->sample_rate = AudioReader::kRate;
    // The encoder's first listed format; fillSamples() turns the reader's interleaved floats into
    // it.
    m_aenc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&m_aenc->ch_layout, &stereo);
    if (codecId == AV_CODEC_ID_AAC)
        m_aenc->bit_rate = 192000;
    m_aenc->time_base = AVRational{1, AudioReader::kRate};
    if (m_out->oformat->flags & AVFMT_GLOBALHEADER)
        m_aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_aenc.get(), codec, nullptr) < 0)
        return false;
    m_ast = avformat_new_stream(m_out.get(), nullptr);
    avcodec_parameters_from_context(m_ast->codecpar, m_aenc.get());
    m_ast->time_base = m_aenc->time_base;
    m_aframe.reset(av_frame_alloc());
    m_aframe->format = m_aenc->sample_fmt;
    av_channel_layout_copy(&m_aframe->ch_layout, &m_aenc->ch_layout);
    m_aframe->sample_rate = AudioReader::kRate;
    // PCM encoders report a frame size of 0 and take any length, so 1024 stands in.
    // writeSoundUntil() works out the same block size and relies on these buffers holding it.
    m_aframe->nb_samples = m_aenc->frame_size > 0 ? m_aenc->frame_size : 1024;
    if (av_frame_get_buffer(m_aframe.get(), 0) < 0)
        return false;
    m_interleaved.resize(size_t(m_aframe->nb_samples) * AudioReader::kChannels);
    return true;
}

// Sound from the output's 0 up to `seconds`, a block at a time; silence where the
// source's sound ends early.
bool ExportJob::writeSoundUntil(double seconds, bool flush)
{
    if (!m_withSound)
        return true;
    const int blockSize = m_aenc->frame_size > 0 ? m_aenc->frame_size : 1024;
    const int64_t limit = std::min<int64_t>(m_totalSamples, llround(seconds * AudioReader::kRate));
    while (m_samplesDone < limit) {
        // Cut by the total and not by the limit: encoders with a fixed frame size accept a short
        // block only as the last one.
        const int want = int(std::min<int64_t>(blockSize, m_totalSamples - m_samplesDone));
        // Cleared first, so that whatever the reader leaves unfilled is silence and not the block
        // before.
        std::fill(m_interleaved.begin(), m_interleaved.end(), 0.0f);
        m_audio.read(m_interleaved.data(), want);
        // The encoder may still hold the last block's buffer; this gives the frame a new one then,
        // so the samples waiting there are not overwritten.
        if (av_frame_make_writable(m_aframe.get()) < 0)
            return false;
        m_aframe->nb_samples = want;
        if (!fillSamples(m_aframe.get(), m_interleaved.data(), want))
            return false;
        m_aframe->pts = m_samplesDone;
        if (avcodec_send_frame(m_aenc.get(), m_aframe.get()) < 0
            || !drainEncoder(m_out.get(), m_aenc.get(), m_ast, m_packet.get()))
            return false;
        // Back to full length, since av_frame_make_writable() sizes a new buffer by this count.
        m_aframe->nb_samples = blockSize;
        m_samplesDone += want;
    }
    // A null frame makes the encoder hand out what it holds back. It takes no more sound
    // afterwards, so only finish() asks for this.
    if (flush) {
        avcodec_send_frame(m_aenc.get(), nullptr);
        return drainEncoder(m_out.get(), m_aenc.get(), m_ast, m_packet.get());
    }
    return true;
}

// A picture in source ticks into the file: times from the output's 0, each decoding time
// after the one before.
bool ExportJob::writeVideo(AVPacket* packet)
{
    // Kept before the shift, because later pieces are compared in source ticks.
    m_lastSourceDts = packet->dts;
    packet->pts -= m_originTicks;
    packet->dts -= m_originTicks;
    // Sound goes first, up to this picture's time, so that the muxer need not hold back many
    // pictures while it waits for the other stream.
    if (!writeSoundUntil(streamSeconds(packet->pts, m_srcTb), false))
        return false;
    av_packet_rescale_ts(packet, m_srcTb, m_vst->time_base);
    packet->stream_index = m_vst->index;
    // The byte position belonged to the source file and means nothing in this one.
    packet->pos = -1;
    return av_interleaved_write_frame(m_out.get(), packet) >= 0;
}

// Pictures come in display order, so the first one that keep() turns down ends the run. The
// encoder is flushed at the end and cannot be used again, hence one encoder each for head and
// tail. True with nothing written when the range holds no picture.
bool ExportJob::encodeFrames(AVCodecContext* encoder, double from, const std::function<bool(int64_t)>& keep,
                             std::vector<AVPacketPtr>* held, double weight)
{
    if (!m_reader.seek(from))
        return false;
    if (!m_converted) {
        m_converted.reset(av_frame_alloc());
        m_converted->format = encoder->pix_fmt;
        m_converted->width = encoder->width;
        m_converted->height = encoder->height;
        if (av_frame_get_buffer(m_converted.get(), 0) < 0)
            return false;
    }
    // The encoder counts frames; its times map back to the source's pictures, so gaps and
    // uneven spacing in the source survive.
    std::vector<int64_t> times;
    // Encoders that reorder pictures give decoding times below 0. With a first picture at 9000 and
    // 512 ticks a frame, index -1 becomes 8488, while index 1 is the real time of the second
    // picture.
    auto sourceTime = [&](int64_t index) {
        if (index >= 0 && index < int64_t(times.size()))
            return times[size_t(index)];
        return times.front() + index * m_frameTicks;   // decoding before the first picture
    };
    auto take = [&]() {
        for (;;) {
            const int rc = avcodec_receive_packet(encoder, m_packet.get());
            // EAGAIN asks for more pictures and EOF follows a flush; either way all that was ready
            // has been taken.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            AVPacketPtr packet(av_packet_alloc());
            // Joined pictures take the form of the copied ones, with length fields of the source's
            // size, because a single description tells players how to read both.
            if (m_joined) {
                const std::string data = NalUnits::toLengthPrefixed(m_srcVideo->codecpar->codec_id, m_packet->data,
                                                                    size_t(m_packet->size), m_lengthSize);
                if (av_new_packet(packet.get(), int(data.size())) < 0)
                    return false;
                std::copy(data.begin(), data.end(), packet->data);
                // Brings over the times and the key-frame flag, which the new buffer does not
                // have; the times are still frame numbers here and are mapped below.
                av_packet_copy_props(packet.get(), m_packet.get());
            } else {
                av_packet_move_ref(packet.get(), m_packet.get());
            }
            // Emptied before the packet is written, since writeVideo() may fill it with sound.
            av_packet_unref(m_packet.get());
            packet->pts = sourceTime(packet->pts);
            packet->dts = sourceTime(packet->dts);
            packet->duration = m_frameTicks;
            if (held)
                held->push_back(std::move(packet));
            else if (!writeVideo(packet.get()))
                return false;
        }
    };
    for (;;) {
        if (m_owner.cancelled())
            return false;
        double t = 0;
        AVFrame* frame = m_reader.nextFrame(&t);
        if (!frame || !keep(frame->best_effort_timestamp))
            break;
        AVFrame* input = frame;
        if (frame->format != encoder->pix_fmt || frame->width != encoder->width || frame->height != encoder->height) {
            m_sws = sws_getCachedContext(m_sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                         encoder->width, encoder->height, encoder->pix_fmt,
                                         SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                         nullptr);
            // The encoder can still refer to the picture converted before, as it looks ahead;
            // drawing over it would change pictures not yet encoded.
            if (!m_sws || av_frame_make_writable(m_converted.get()) < 0)
                return false;
            sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, m_converted->data,
                      m_converted->linesize);
            input = m_converted.get();
        }
        input->pts = int64_t(times.size());
        input->pict_type = AV_PICTURE_TYPE_NONE;   // the decoder's types would force the encoder's
        // Recorded before sending, as take() may at once receive a packet that refers to this
        // number.
        times.push_back(frame->best_effort_timestamp);
        if (avcodec_send_frame(encoder, input) < 0 || !take())
            return false;
        advance(weight);
    }
    if (times.empty())
        return true;
    // Pictures held back for reordering and look-ahead come out only after this; without it the
    // last ones would be missing.
    avcodec_send_frame(encoder, nullptr);
    return take();
}

// Copies from the key frame at fromPts up to, not including, the key frame at untilPts, or to the
// end of the file with toEnd. Both ends must match a key frame's time exactly.
bool ExportJob::copyPackets(int64_t fromPts, int64_t untilPts, bool toEnd, Result* result)
{
    AVPacketPtr owned(av_packet_alloc());   // m_packet carries the sound written in between
    AVPacket* packet = owned.get();
    // Lands on a key frame at or before the start; the packets before the wanted one are read and
    // dropped below.
    if (av_seek_frame(m_input.get(), m_srcVideo->index, fromPts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    bool copying = false;
    while (av_read_frame(m_input.get(), packet) >= 0) {
        if (m_owner.cancelled()) {
            av_packet_unref(packet);
            return false;
        }
        if (packet->stream_index != m_srcVideo->index) {
            av_packet_unref(packet);
            continue;
        }
        const bool key = packet->flags & AV_PKT_FLAG_KEY;
        if (!copying && key && packet->pts == fromPts)
            copying = true;
        if (copying && !toEnd && key && packet->pts == untilPts) {
            av_packet_unref(packet);
            return true;
        }
        if (!copying) {
            av_packet_unref(packet);
            continue;
        }
        // Between the two key frames, a picture shown outside the interval belongs to a neighbour,
        // and a decoding time that does not rise breaks the stream. After a last time of 8999, a
        // packet at 8999 is refused and one at 9000 passes.
        if (packet->pts < fromPts || (!toEnd && packet->pts >= untilPts)
            || (m_lastSourceDts != INT64_MIN && packet->dts <= m_lastSourceDts)) {
            av_packet_unref(packet);
            *result = Result::ReencodeAll;   // the pieces would not join: never write a broken stream
            return false;
        }
        const bool ok = writeVideo(packet);
        av_packet_unref(packet);
        if (!ok)
            return false;
        advance(0.05);
    }
    // The packets ran out. That is the expected end only with toEnd, and only if the first key
    // frame was found.
    if (!copying || !toEnd)
        *result = Result::ReencodeAll;
    return copying && toEnd;
}

// Goes through the recorder's VideoEncoder and has no sound, no copying and no cut plan. Each
// picture is scaled to 32-bit pixels, converted by the encoder and written with its own time.
bool ExportJob::encodeGif()
{
    VideoEncoder encoder;
    VideoEncoder::Settings settings;
    settings.codecId = kVideoCodecGIF;
    settings.width = settings.srcWidth = m_reader.width();
    settings.height = settings.srcHeight = m_reader.height();
    // The encoder takes a whole rate, so 29.97 becomes 30; at least 1.
    settings.fps = std::max(1, int(std::lround(av_q2d(av_inv_q(encoderTimeBase(m_srcVideo))))));
    if (!encoder.open(settings) || !openOutput(encoder.context()))
        return false;
    const AVRational gifTb = encoder.context()->time_base;
    std::vector<uint8_t> bgrx(size_t(settings.width) * settings.height * 4);
    const int stride = settings.width * 4;
    if (!m_reader.seek(m_begin))
        return false;
    auto sink = [&](AVPacket* packet) {
        av_packet_rescale_ts(packet, gifTb, m_vst->time_base);
        packet->stream_index = m_vst->index;
        return av_interleaved_write_frame(m_out.get(), packet) >= 0;
    };
    bool first = true;
    for (;;) {
        if (m_owner.cancelled())
            return false;
        double t = 0;
        AVFrame* frame = m_reader.nextFrame(&t);
        // The first picture is taken whatever its time, so a range shorter than a frame still
        // gives an image. The small tolerance keeps out a picture right at the end whose time was
        // rounded a hair below it.
        if (!frame || (!first && t >= m_end - 1e-6))
            break;
        // A picture from before the range starts the GIF at 0; a later one keeps its delay: with a
        // begin of 2 s and a picture at 2.5 s it appears after 0.5 s.
        if (first)
            m_originSeconds = std::min(t, m_begin);
        first = false;
        m_sws = sws_getCachedContext(m_sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                     settings.width, settings.height, AV_PIX_FMT_BGR0, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
        if (!m_sws)
            return false;
        uint8_t* dst[4] = {bgrx.data(), nullptr, nullptr, nullptr};
        const int dstStride[4] = {stride, 0, 0, 0};
        sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        AVFramePtr picture(encoder.convert(bgrx.data(), stride));
        if (!picture)
            return false;
        // From real time and not from a count, so gaps in the source remain: 0.5 s is 15 at a time
        // base of 1/30.
        picture->pts = llround((t - m_originSeconds) / av_q2d(gifTb));
        if (!encoder.encode(picture.get(), sink))
            return false;
        advance(1.0);
    }
    // The null picture flushes the encoder. A range that gave no picture at all is a failure.
    return !first && encoder.encode(nullptr, sink);
}

// The rest of the sound has to be out before the file is closed. A cancel that arrives meanwhile
// still turns the result into a failure, so nothing is renamed.
bool ExportJob::finish()
{
    if (!writeSoundUntil(m_end - m_originSeconds, true))
        return false;
    return finishOutputFile(m_out.get()) && !m_owner.cancelled();
}

// Decides between joining and encoding everything before the output is opened, since the choice
// fixes the file's description.
ExportJob::Result ExportJob::run(bool allowCopy)
{
    if (m_end - m_begin <= 0 || !openSource())
        return Result::Failed;

    if (m_type == OutputVideo_GIF) {
        // The expected number of pictures: 3 s at 30 a second is 90.
        m_workTotal = std::max(1.0, (m_end - m_begin) * av_q2d(av_inv_q(encoderTimeBase(m_srcVideo))));
        if (!encodeGif() || !finish())
            return Result::Failed;
        return Result::Done;
    }

    // Which pictures the range holds, and which whole key-frame intervals among them can
    // be copied as they are.
    const AVCodecParameters* par = m_srcVideo->codecpar;
    m_lengthSize = NalUnits::lengthSizeOf(par->codec_id, par->extradata, size_t(par->extradata_size));
    const CutPlan plan = CutPlan::make(m_input.get(), m_srcVideo->index, m_reader, m_begin, m_end, m_lengthSize);
    if (!plan.valid)
        return Result::Failed;
    m_originSeconds = std::min(plan.firstSeconds, m_begin);
    // Ticks and seconds may start from different points, so the origin is counted back from the
    // first picture. With that picture at 2.5 s and tick 2600, a begin of 2 s and a time base of
    // 1/1000, the origin is 2600 - 500 = 2100.
    m_originTicks = plan.firstPts - llround((plan.firstSeconds - m_originSeconds) / av_q2d(m_srcTb));

    const int32_t sourceCodec = codecIdOf(m_srcVideo->codecpar);
    // The codec stays only if the container takes it and there is an encoder for it; otherwise the
    // export is H.264 and nothing can be copied.
    const bool keepCodec = containerTakes(m_type, sourceCodec) && CodecTable::videoEncoderName(sourceCodec);
    const int32_t codecId = keepCodec ? sourceCodec : kVideoCodecH264;
    bool join = allowCopy && keepCodec && plan.copyFrames > 0 && !plan.openGop && plan.cleanStart
                && (par->codec_id == AV_CODEC_ID_PRORES || m_lengthSize > 0);
    if (!join)
        EngineLog::write(1, "player", "export: encoding the whole range (%s)",
                         !keepCodec            ? "the container takes another codec"
                         : plan.copyFrames == 0 ? "no whole key-frame interval in it"
                         : plan.openGop        ? "open key-frame intervals"
                         : !allowCopy          ? "copied pictures did not join"
                                               : "the copy would not start at a clean key frame");

    // The pictures around the copied intervals are encoded to fit the source's parameter
    // sets exactly; when the encoder cannot make the same ones, the whole range is encoded.
    AVCodecContextPtr probe;
    if (join && (plan.headFrames > 0 || plan.tailFrames > 0)) {
        probe = openEncoder(codecId, true);
        // The file has one description for all its pictures, so any difference here would make the
        // encoded ones undecodable. Head and tail use the same settings, so one probe answers for
        // both.
        join = probe && NalUnits::parameterSets(par->codec_id, par->extradata, size_t(par->extradata_size))
                            == NalUnits::parameterSets(par->codec_id, probe->extradata, size_t(probe->extradata_size));
        if (!join)
            EngineLog::write(1, "player", "export: the source's parameter sets cannot be matched; encoding the range");
    }
    AVCodecContextPtr encoder;
    if (!join) {
        encoder = openEncoder(codecId, false);
        if (!encoder)
            return Result::Failed;
    }
    m_joined = join;
    if (join)
        EngineLog::write(1, "player", "export: %d pictures copied, %d and %d encoded around them", plan.copyFrames,
                         plan.headFrames, plan.tailFrames);
    // Encoding a picture costs about twenty times copying one.
    m_workTotal = join ? plan.headFrames + plan.tailFrames + 0.05 * plan.copyFrames
                       : std::max(1, plan.headFrames + plan.copyFrames + plan.tailFrames);
    // The encoder is null when joining, which selects the source's description.
    if (!openOutput(encoder.get()))
        return Result::Failed;
    // Comes after openOutput(), which finds out whether there is sound. It starts at the origin,
    // which may lie a little before m_begin, so that it matches the first picture.
    if (m_withSound) {
        m_audio.seek(m_originSeconds);
        m_totalSamples = llround((m_end - m_originSeconds) * AudioReader::kRate);
    }

    const int64_t lastPts = plan.lastPts;
    if (!join) {
        if (!encodeFrames(encoder.get(), m_begin, [lastPts](int64_t pts) { return pts <= lastPts; }, nullptr, 1.0))
            return Result::Failed;
        return finish() ? Result::Done : Result::Failed;
    }

    // Stays Failed unless copyPackets() finds that the pieces do not join.
    Result result = Result::Failed;
    // Head: encoded whole, then written with decoding times before the first copied one.
    if (plan.headFrames > 0) {
        std::vector<AVPacketPtr> head;
        // Takes over the probe, so that it is freed with this block and its frames do not stay in
        // memory during the copy.
        AVCodecContextPtr headEncoder = std::move(probe);
        const int64_t copyFrom = plan.copyFromPts;
        if (!encodeFrames(headEncoder.get(), m_begin, [copyFrom](int64_t pts) { return pts < copyFrom; }, &head, 1.0))
            return Result::Failed;
        // Goes backwards, lowering a time only where needed. With the first copied one at 1000,
        // head times of 900, 980 and 1005 become 900, 980 and 999. Lowering is harmless, since a
        // picture may be decoded earlier than it is shown.
        int64_t limit = plan.copyFirstDts;
        for (auto it = head.rbegin(); it != head.rend(); ++it) {
            (*it)->dts = std::min((*it)->dts, limit - 1);
            limit = (*it)->dts;
        }
        for (AVPacketPtr& packet : head)
            if (!writeVideo(packet.get()))
                return Result::Failed;
    }
    // Reading to the end of the file is right only if no tail follows; otherwise the copy stops at
    // the key frame where the tail begins.
    if (!copyPackets(plan.copyFromPts, plan.copyUntilPts, plan.tailFrames == 0 && plan.copyToEnd, &result))
        return result;
    // Tail: a fresh encoder from the key frame after the copied intervals.
    if (plan.tailFrames > 0) {
        EngineLog::write(1, "player", "export: copy done");
        AVCodecContextPtr tailEncoder = openEncoder(codecId, true);
        std::vector<AVPacketPtr> tail;
        if (!tailEncoder
            || !encodeFrames(tailEncoder.get(), m_reader.secondsOf(plan.copyUntilPts),
                             [lastPts](int64_t pts) { return pts <= lastPts; }, &tail, 1.0))
            return Result::Failed;
        // The opposite of the head: times are raised past the last copied one. After 2000, tail
        // times of 1990 and 1995 become 2001 and 2002.
        int64_t floor = m_lastSourceDts;
        for (AVPacketPtr& packet : tail) {
            packet->dts = std::max(packet->dts, floor + 1);
            // A picture cannot be decoded after it is shown, so there is no room for this tail and
            // the range is encoded whole.
            if (packet->dts > packet->pts)
                return Result::ReencodeAll;
            floor = packet->dts;
        }
        for (AVPacketPtr& packet : tail)
            if (!writeVideo(packet.get()))
                return Result::Failed;
    }
    return finish() ? Result::Done : Result::Failed;
}

// ---- VideoExport ----------------------------------------------------------------------------

void VideoExport::setFrameDelayForTest(int microseconds)
{
    s_frameDelayUs.store(microseconds);
}

bool VideoExport::supports(int containerType)
{
    return CodecTable::muxerName(OutputVideoFileType(containerType)) != nullptr;
}

VideoExport::VideoExport(std::string source, std::string target, int containerType, double begin, double end,
                         std::function<void(bool)> done)
    : m_source(std::move(source)), m_target(std::move(target)), m_type(containerType), m_begin(begin), m_end(end),
      m_done(std::move(done))
{
    m_temporary = partialPathFor(m_target);
}

// The worker uses this object's members, so it has to be finished before they go.
VideoExport::~VideoExport()
{
    cancel();
}

void VideoExport::start()
{
    m_thread = startOutputWork([this] { return run(); }, m_temporary, m_cancel, [this](bool ok) {
        // Progress reaches 1.0 before m_done runs, so a callback that asks for the size or the
        // progress sees the finished state.
        if (ok)
            setProgress(1.0);
        EngineLog::write(ok ? 1 : 2, "player", "export of %s %s", m_target.c_str(), ok ? "complete" : "failed");
        if (m_done)
            m_done(ok);
    });
}

// Blocks until the worker has noticed the flag, which it checks at each picture or packet. A
// second call finds no thread to join and returns. The worker itself must not call it, as it would
// wait for its own end.
void VideoExport::cancel()
{
    m_cancel.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

// The growing temporary file counts while it exists. After the rename it is the target, but only
// at full progress: before that, a file of that name may be an older one the export is going to
// replace. In between the answer is 0.
int64_t VideoExport::bytesWritten() const
{
    const QFileInfo part(QString::fromStdString(m_temporary));
    if (part.exists())
        return part.size();
    const QFileInfo done(QString::fromStdString(m_target));
    return done.exists() && m_progress.load() >= 1.0 ? done.size() : 0;
}

void VideoExport::setProgress(double value)
{
    raiseTo(m_progress, value);
}

// Returns the reason in words, or null when the export may go ahead. The check for finite values
// comes first, as comparisons with NaN are false and would let it through.
const char* VideoExport::refusal(const std::string& source, const std::string& target, double begin, double end)
{
    if (!std::isfinite(begin) || !std::isfinite(end) || begin < 0 || end <= begin)
        return "the kept range is not a range of the recording";
    // Written to a temporary name and renamed over the target, the export would replace
    // the recording it reads.
    if (isSameFile(source, target))
        return "the target is the recording itself";
    return nullptr;
}

bool VideoExport::run()
{
    if (const char* why = refusal(m_source, m_target, m_begin, m_end)) {
        EngineLog::write(2, "player", "export of %s refused: %s", m_target.c_str(), why);
        return false;
    }
    ExportJob::Result result;
    {
        // The block ends the first job, and with it its hold on the temporary file, before a
        // second job opens the same path.
        ExportJob job(*this, m_source, m_temporary, m_type, m_begin, m_end);
        result = job.run(true);
    }
    if (result == ExportJob::Result::ReencodeAll && !m_cancel.load()) {
        EngineLog::write(1, "player", "export: the copied pictures do not join; encoding the whole range");
        std::remove(m_temporary.c_str());
        // With copying off, the job ends as Done or Failed, so one more attempt is enough.
        ExportJob job(*this, m_source, m_temporary, m_type, m_begin, m_end);
        result = job.run(false);
    }
    if (result != ExportJob::Result::Done || m_cancel.load())
        return false;
    // The target's name changes hands only here, once the file is complete; a failed or cancelled
    // export leaves an existing target as it was.
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        EngineLog::write(2, "player", "export: cannot rename to %s", m_target.c_str());
        return false;
    }
    return true;
}

} // namespace capengine
