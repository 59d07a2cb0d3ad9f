/*
 * Three objects do the work here: a video player, an audio player and an audio conversion. The
 * players give a PlaybackDecoder to a PlayerView and send their results through the object's gate.
 * The video player keeps its own trim range and passes it to a VideoExport, while the audio player
 * stores trim and volumes in the shared AudioRecording, where a conversion started later picks
 * them up. The conversion runs on its own thread and writes to a temporary path that is renamed at
 * the end. Each shutdown() ends the running work before releasing what that work uses.
 */
#include "engine/player/playerobjects.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/audiorecording.h"
#include "engine/mediainfo/mediaprobe.h"
#include "engine/player/encodeutil.h"
#include "engine/player/mediareader.h"
#include "engine/player/playerview.h"
#include "engine/player/videoexport.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace capengine {

namespace {

// Pictures are decoded at most at this size for showing; the export reads the file itself.
const QSize kPictureLimit(1920, 1080);

// The constructors use this before the caller holds the new object, so the status goes to the gate
// instead of calling cb on the spot.
void postStatus(LiveObject* object, CAVPlayerCallback* cb, AVPlayerItemStatus status)
{
    object->gate()->post([cb, status] { cb->OnStatueChanged(status); });
}

// The result has one entry per track, empty where nothing was recorded, so that an index is still
// the track number. A null recording gives an empty list.
std::vector<std::string> trackPaths(const std::shared_ptr<AudioRecording>& recording)
{
    std::vector<std::string> paths;
    if (!recording)
        return paths;
    for (int track = 0; track < AudioRecording::kTrackCount; ++track)
        paths.push_back(recording->hasTrack(track) ? recording->trackPath(track).toStdString() : std::string());
    return paths;
}

// Peaks of the mixed tracks in `buckets` equal parts of the recording, 0..1.
std::vector<float> waveformOf(const std::shared_ptr<AudioRecording>& recording, int buckets)
{
    std::vector<float> peaks(size_t(buckets), 0.0f);
    const double duration = recording ? recording->duration() : 0;
    if (duration <= 0)
        return peaks;
    // Frames per bucket, kept as a fraction so that rounding does not add up: 80 seconds in 800
    // buckets gives a tenth of kRate.
    const double perBucket = duration * AudioReader::kRate / buckets;
    std::vector<float> block(4096 * AudioReader::kChannels);
    for (const std::string& path : trackPaths(recording)) {
        AudioReader reader;
        if (path.empty() || !reader.open(path))
            continue;
        // Counting restarts for each file, because the tracks lie over each other from time zero
        // rather than following one another.
        int64_t index = 0;
        for (int got; (got = reader.read(block.data(), 4096)) > 0;) {
            for (int i = 0; i < got; ++i, ++index) {
                // Frames beyond the stated duration are counted in the last bucket instead of
                // running past the vector.
                const size_t b = std::min(size_t(buckets - 1), size_t(double(index) / perBucket));
                const float v = std::max(std::fabs(block[size_t(i) * 2]), std::fabs(block[size_t(i) * 2 + 1]));
                // The bucket keeps the highest single sample of any track, not the sum: 0.4 in one
                // track and 0.5 in another give 0.5. Track volumes play no part.
                peaks[b] = std::min(1.0f, std::max(peaks[b], v));
            }
        }
    }
    return peaks;
}

} // namespace

// ---- Video player ---------------------------------------------------------------------------

VideoPlayerObject::VideoPlayerObject(CAVPlayerCallback* cb, const std::string& path, QWidget* view)
    : EngineObject<CAVPlayerObject>("CAVPlayerObject"), m_callback(cb), m_path(path)
{
    const MediaProbe::Media media = MediaProbe::probe(path.c_str());
    m_duration = media.duration;
    m_trimEnd = m_duration;
    auto decoder = std::make_unique<PlaybackDecoder>();
    // The same file is opened for pictures and for sound. With no volume function the decoder
    // mixes at 1.0.
    const bool opened = decoder->open(path, {path}, nullptr, kPictureLimit);
    // The probe and the decoder must both find video, and the duration must be above zero, or
    // trimming and export stay refused. The view is built either way.
    m_ready = opened && media.readable && media.hasVideo && decoder->hasVideo() && m_duration > 0;
    m_view = new PlayerView(view, std::move(decoder));
    EngineLog::write(m_ready ? 1 : 2, "player", "video player on %s: %s", path.c_str(),
                     m_ready ? "ready" : "cannot be played");
    postStatus(this, cb, m_ready ? AVPlayerItem_ReadyToPlay : AVPlayerItem_CannotPlay);
}

void VideoPlayerObject::shutdown()
{
    m_export.reset();   // cancels and removes a partial output
    if (m_view) {
        m_view->shutdown();
        delete m_view.data();
    }
}

// Returns 0 when the trimming view opened and 1 when it was refused, including when one is already
// open. The new range is stored only when the user confirms it, before OnTrimOK is posted;
// cancelling leaves the old range in force for Export().
int VideoPlayerObject::BeginTrimming()
{
    if (isInert() || !m_ready || !m_view || m_view->isTrimming())
        return 1;
    CAVPlayerCallback* cb = m_callback;
    const bool opened = m_view->beginTrimming(
        m_duration, m_trimBegin, m_trimEnd,
        [this, cb](double begin, double end) {
            m_trimBegin = begin;
            m_trimEnd = end;
            gate()->post([cb, begin, end] { cb->OnTrimOK(begin, end); });
        },
        [this, cb] { gate()->post([cb] { cb->OnTrimCancel(); }); });
    return opened ? 0 : 1;
}

int VideoPlayerObject::SetTrimBegin(double seconds)
{
    // The finite test is needed because comparisons with NaN are false and would let it through.
    // The begin must stay below the current end, so order matters when moving the range later:
    // from 2..5 to 6..8, the end has to be set first, as a begin of 6 is refused while the end is
    // 5.
    if (isInert() || !std::isfinite(seconds) || seconds < 0 || seconds > m_duration || seconds >= m_trimEnd)
        return 1;
    m_trimBegin = seconds;
    return 0;
}

int VideoPlayerObject::SetTrimEnd(double seconds)
{
    // The mirror case: going from 6..8 back to 2..5, the begin has to be set first, because an end
    // of 5 is not above 6.
    if (isInert() || !std::isfinite(seconds) || seconds < 0 || seconds > m_duration || seconds <= m_trimBegin)
        return 1;
    m_trimEnd = seconds;
    return 0;
}

void VideoPlayerObject::Pause()
{
    if (m_view && !isInert())
        m_view->pause();
}

void VideoPlayerObject::Resume()
{
    if (m_view && !isInert())
        m_view->play();
}

void VideoPlayerObject::SetControlsStyle(contralsStyle style)
{
    if (m_view && !isInert())
        m_view->setControlsStyle(int(style));
}

int VideoPlayerObject::Export(const char* path, OutputVideoFileType type, CAVPlayerExportCallback* cb)
{
    if (isInert() || !path || !*path || !cb || !m_ready || !VideoExport::supports(int(type))) {
        EngineLog::write(2, "player", "Export refused (%s)", !m_ready ? "not playable" : "bad arguments or type");
        return 1;
    }
    // refusal() gives a reason as text, or null when the export may go ahead.
    if (const char* why = VideoExport::refusal(m_path, path, m_trimBegin, m_trimEnd)) {
        EngineLog::write(2, "player", "Export refused (%s)", why);
        return 1;
    }
    // The assignment below builds the new export before it destroys the old one, so an unfinished
    // one is dropped here to keep the two from existing side by side.
    if (m_export && m_export->progress() < 1.0 && m_lastProgress >= 0)
        m_export.reset();   // a new export replaces a running one
    // ExportProgress() only ever raises this value, so a new export has to start it from zero.
    m_lastProgress = 0;
    auto gateRef = gate();
    // The completion captures the gate and cb but not this, so it does not touch the player's
    // members.
    m_export = std::make_unique<VideoExport>(m_path, path, int(type), m_trimBegin, m_trimEnd,
                                             [gateRef, cb](bool ok) { gateRef->post([cb, ok] { cb->OnExportCompleted(ok); }); });
    m_export->start();
    return 0;
}

double VideoPlayerObject::ExportProgress()
{
    // The reported value never falls during one export, and after CancelExport() it stays at the
    // highest value seen by an earlier call.
    if (m_export)
        m_lastProgress = std::max(m_lastProgress, m_export->progress());
    return m_lastProgress;
}

int64_t VideoPlayerObject::ExportFileSize()
{
    return m_export ? m_export->bytesWritten() : 0;
}

void VideoPlayerObject::CancelExport()
{
    m_export.reset();
}

// ---- Audio player ---------------------------------------------------------------------------

AudioPlayerObject::AudioPlayerObject(CAVPlayerCallback* cb, std::shared_ptr<AudioRecording> recording,
                                     QWidget* view)
    : EngineObject<CAudioPlayerObject>("CAudioPlayerObject"), m_callback(cb), m_recording(std::move(recording))
{
    // A new player starts from the untrimmed recording. The trim lives in the shared recording, so
    // this also discards a range set through an earlier player of it.
    if (m_recording)
        m_recording->resetTrim();
    std::vector<std::string> paths;
    for (const std::string& p : trackPaths(m_recording))
        if (!p.empty())
            paths.push_back(p);
    auto decoder = std::make_unique<PlaybackDecoder>();
    std::shared_ptr<AudioRecording> rec = m_recording;
    // The inputs are the recorded tracks in track order; map each to its track's volume.
    std::vector<int> trackOfInput;
    for (int track = 0; rec && track < AudioRecording::kTrackCount; ++track)
        if (rec->hasTrack(track))
            trackOfInput.push_back(track);
    // The empty video path leaves the decoder with sound only. The volume function holds its own
    // reference to the recording and is asked for every block, so a change by SetVolume() is heard
    // once the sound already mixed has been taken.
    const bool opened = !paths.empty()
                        && decoder->open(std::string(), paths,
                                         [rec, trackOfInput](int i) {
                                             return i < int(trackOfInput.size()) ? rec->volume(trackOfInput[size_t(i)]) : 1.0f;
                                         },
                                         QSize());
    m_ready = opened && m_recording && m_recording->duration() > 0;
    m_view = new PlayerView(view, std::move(decoder));
    if (m_ready)
        m_view->setWaveform(waveformOf(m_recording, 800));
    EngineLog::write(m_ready ? 1 : 2, "player", "audio player: %s",
                     m_ready ? "ready" : "no current audio recording to play");
    postStatus(this, cb, m_ready ? AVPlayerItem_ReadyToPlay : AVPlayerItem_CannotPlay);
}

// The view goes first because its decoder and trim callbacks also refer to the recording; the
// reset at the end gives up only this object's share.
void AudioPlayerObject::shutdown()
{
    if (m_view) {
        m_view->shutdown();
        delete m_view.data();
    }
    m_recording.reset();
}

int AudioPlayerObject::BeginTrimming()
{
    if (isInert() || !m_ready || !m_view || m_view->isTrimming())
        return 1;
    CAVPlayerCallback* cb = m_callback;
    std::shared_ptr<AudioRecording> rec = m_recording;
    // rec needs no null test, since m_ready is set only when there is a recording with a duration
    // above zero.
    const bool opened = m_view->beginTrimming(
        rec->duration(), rec->trimBegin(), rec->trimEnd(),
        [this, cb, rec](double begin, double end) {
            rec->setTrim(begin, end);
            gate()->post([cb, begin, end] { cb->OnTrimOK(begin, end); });
        },
        [this, cb] { gate()->post([cb] { cb->OnTrimCancel(); }); });
    return opened ? 0 : 1;
}

int AudioPlayerObject::SetTrimBegin(double seconds)
{
    if (isInert() || !m_recording)
        return 1;
    // The other end of the range is passed back unchanged and setTrim() decides whether the pair
    // is acceptable; its answer becomes 0 or 1.
    return m_recording->setTrim(seconds, m_recording->trimEnd()) ? 0 : 1;
}

int AudioPlayerObject::SetTrimEnd(double seconds)
{
    if (isInert() || !m_recording)
        return 1;
    return m_recording->setTrim(m_recording->trimBegin(), seconds) ? 0 : 1;
}

void AudioPlayerObject::Pause()
{
    if (m_view && !isInert())
        m_view->pause();
}

void AudioPlayerObject::Resume()
{
    if (m_view && !isInert())
        m_view->play();
}

void AudioPlayerObject::Seek(double seconds)
{
    if (m_view && !isInert())
        m_view->seek(seconds);
}

void AudioPlayerObject::SetVolume(int track, float volume)
{
    // The volume is kept in the recording, so it reaches both the playing decoder and conversions
    // started afterwards.
    if (m_recording && !isInert())
        m_recording->setVolume(track, volume);
}

// ---- Audio conversion -----------------------------------------------------------------------

namespace {
// FFmpeg names of the container writer and the encoder for one output type.
struct AudioTarget
{
    const char* muxer;
    const char* encoder;
};
AudioTarget targetFor(OutputAudioFileType type)
{
    switch (type) {
    case OutputAudio_M4A: return {"ipod", "aac"};
    case OutputAudio_CAF: return {"caf", "alac"};   // this FFmpeg's CAF muxer refuses AAC
    case OutputAudio_MP3: return {"mp3", "libmp3lame"};
    case OutputAudio_OGG: return {"ogg", "libvorbis"};
    case OutputAudio_OPUS: return {"opus", "libopus"};
    case OutputAudio_FLAC: return {"flac", "flac"};
    case OutputAudio_WMA: return {"asf", "wmav2"};
    }
    // A type outside the list gives null names, which run() checks before it opens anything.
    return {nullptr, nullptr};
}
} // namespace

// Quality 0 stands for the default 3, and other values are held within 1..6. MP3 at quality 0 thus
// reads index 2 and gives 128000, while Opus at quality 9 is treated as 6 and gives 192000. The
// lossless types return 0, which tells run() to leave the encoder's bit rate alone.
int AudioConvertObject::bitRateFor(OutputAudioFileType type, int quality)
{
    const int q = std::clamp(quality == 0 ? 3 : quality, 1, 6) - 1;
    static const int common[6] = {64, 96, 128, 160, 192, 256};
    static const int opus[6] = {32, 48, 64, 96, 128, 192};
    switch (type) {
    case OutputAudio_OPUS: return opus[q] * 1000;
    case OutputAudio_FLAC:
    case OutputAudio_CAF: return 0;
    default: return common[q] * 1000;
    }
}

AudioConvertObject::AudioConvertObject(CAudioConvertCallback* cb, std::shared_ptr<AudioRecording> recording,
                                       std::string outPath, OutputAudioFileType type, int quality)
    : EngineObject<CAudioConvertObject>("CAudioConvertObject"), m_callback(cb), m_recording(std::move(recording)),
      m_outPath(std::move(outPath)), m_type(type), m_quality(quality)
{
    // The worker may begin before startOutputWork() returns, so the members run() reads must be
    // set by now.
    m_temporary = partialPathFor(m_outPath);
    auto gateRef = gate();
    m_thread = startOutputWork([this] { return run(); }, m_temporary, m_cancel, [this, gateRef](bool ok) {
        // The loop in run() stops at 99, and 100 is shown only once the whole job, rename
        // included, has succeeded.
        if (ok)
            setProgress(100.0);
        EngineLog::write(ok ? 1 : 2, "player", "conversion to %s %s", m_outPath.c_str(), ok ? "complete" : "failed");
        CAudioConvertCallback* cb = m_callback;
        gateRef->post([cb, ok] { cb->OnComplete(ok ? 0 : 1); });
    });
}

// The order matters: run() reads m_recording without a lock, so it may be released only after the
// join. The cancel flag, tested before every block, keeps that wait short during encoding.
void AudioConvertObject::shutdown()
{
    m_cancel.store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_recording.reset();
}

void AudioConvertObject::setProgress(double value)
{
    raiseTo(m_progress, value);
}

// Mixes the trimmed part of the recorded tracks to stereo, encodes it into the temporary file and
// renames that to the requested path. Returns false on a failure or a cancel.
bool AudioConvertObject::run()
{
    const AudioTarget target = targetFor(m_type);
    const double begin = m_recording->trimBegin();
    const double end = m_recording->trimEnd();
    if (!target.muxer || end <= begin)
        return false;
    std::vector<std::unique_ptr<AudioReader>> readers;
    std::vector<float> volumes;
    for (int track = 0; track < AudioRecording::kTrackCount; ++track) {
        if (!m_recording->hasTrack(track))
            continue;
        auto reader = std::make_unique<AudioReader>();
        if (!reader->open(m_recording->trackPath(track).toStdString()))
            continue;
        // Every reader is placed at the trim begin, so the first frame read from each belongs to
        // the same moment.
        reader->seek(begin);
        readers.push_back(std::move(reader));
        // Volumes are copied once here, so a later SetVolume() does not change a conversion under
        // way.
        volumes.push_back(m_recording->volume(track));
    }
    // A track that cannot be opened is left out of the mix; the conversion fails only when none is
    // left.
    if (readers.empty())
        return false;

    const AVCodec* codec = avcodec_find_encoder_by_name(target.encoder);
    OutputPtr out(openOutputFile(target.muxer, m_temporary));
    if (!codec || !out)
        return false;
    AVCodecContextPtr enc(avcodec_alloc_context3(codec));
    enc->sample_rate = AudioReader::kRate;
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&enc->ch_layout, &stereo);
    enc->time_base = AVRational{1, AudioReader::kRate};
    const int bitRate = bitRateFor(m_type, m_quality);
    if (bitRate > 0)
        enc->bit_rate = bitRate;
    // FLAC has no bit rate to choose, so quality picks the compression effort instead: 0 counts as
    // 3 and gives level 4, and 6 gives level 8.
    if (m_type == OutputAudio_FLAC) {
        static const int levels[6] = {0, 2, 4, 5, 6, 8};
        enc->compression_level = levels[std::clamp(m_quality == 0 ? 3 : m_quality, 1, 6) - 1];
    }
    // Some containers keep the codec headers in the file header rather than in the packets. The
    // encoder must know this before it is opened, and the stream parameters are copied after
    // opening so that they include those headers.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc.get(), codec, nullptr) < 0) {
        EngineLog::write(2, "player", "conversion: cannot open %s", target.encoder);
        return false;
    }
    AVStream* st = avformat_new_stream(out.get(), nullptr);
    avcodec_parameters_from_context(st->codecpar, enc.get());
    st->time_base = enc->time_base;
    if (!startOutputFile(out.get(), m_temporary))
        return false;

    SwrContext* swr = nullptr;
    // Input and output share one sample rate, so only the sample format and layout change. No
    // frames are held back by resampling, and nothing has to be flushed from the converter at the
    // end.
    swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &stereo, AV_SAMPLE_FMT_FLT,
                        AudioReader::kRate, 0, nullptr);
    std::unique_ptr<SwrContext, void (*)(SwrContext*)> swrOwner(swr, [](SwrContext* s) { swr_free(&s); });
    if (!swr || swr_init(swr) < 0)
        return false;

    // frame_size is known only once the encoder is open; 0 means it accepts blocks of any size,
    // and 4096 is used then.
    const int frameSize = enc->frame_size > 0 ? enc->frame_size : 4096;
    AVFramePtr frame(av_frame_alloc());
    frame->format = enc->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    frame->sample_rate = enc->sample_rate;
    frame->nb_samples = frameSize;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    AVPacketPtr packet(av_packet_alloc());
    auto drain = [&] { return drainEncoder(out.get(), enc.get(), st, packet.get()); };

    const int64_t total = llround((end - begin) * AudioReader::kRate);
    int64_t done = 0;
    std::vector<float> mix(size_t(frameSize) * 2), block(mix.size());
    while (done < total) {
        if (m_cancel.load())
            return false;
        // Only the last block may be shorter, as encoders with a fixed frame size expect: a total
        // of 2500 with frames of 1024 gives 1024, 1024 and 452.
        const int want = int(std::min<int64_t>(frameSize, total - done));
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (size_t i = 0; i < readers.size(); ++i) {
            // A track may end before the trim does. Clearing the block first makes the unread rest
            // silence; otherwise samples of the previous track or block would be mixed in again.
            std::fill(block.begin(), block.end(), 0.0f);
            readers[i]->read(block.data(), want);
            for (size_t k = 0; k < size_t(want) * 2; ++k)
                mix[k] += block[k] * volumes[i];
        }
        for (float& v : mix)
            v = std::clamp(v, -1.0f, 1.0f);
        // The encoder may still hold a reference to the samples sent last time, so the frame gets
        // a buffer of its own before it is overwritten.
        if (av_frame_make_writable(frame.get()) < 0)
            return false;
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(mix.data())};
        const int converted = swr_convert(swr, frame->data, frameSize, in, want);
        if (converted < 0)
            return false;
        frame->nb_samples = converted;
        // The time base is one sample, so the number of frames already done is the timestamp,
        // counted from the trim begin.
        frame->pts = done;
        if (converted > 0 && (avcodec_send_frame(enc.get(), frame.get()) < 0 || !drain()))
            return false;
        // A replacement buffer made by av_frame_make_writable is sized from nb_samples, so the
        // full size is put back here.
        frame->nb_samples = frameSize;
        done += want;
        setProgress(std::min(99.0, 100.0 * double(done) / double(total)));
    }
    // A null frame tells the encoder that the input is over; draining then collects the packets it
    // was still holding, before the file is finished.
    avcodec_send_frame(enc.get(), nullptr);
    if (!drain() || !finishOutputFile(out.get()))
        return false;
    // A cancel that came during the last block or the flush still prevents the rename.
    if (m_cancel.load())
        return false;
    // The requested name is given only to a finished file, so a failed or cancelled run leaves no
    // partial output under it.
    return std::rename(m_temporary.c_str(), m_outPath.c_str()) == 0;
}

} // namespace capengine
