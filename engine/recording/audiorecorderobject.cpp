#include "engine/recording/audiorecorderobject.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/audiorecordstate.h"

#include <chrono>

namespace capengine {

namespace {

constexpr const char* kTrackSuffix = "mka";
constexpr const char* kTrackMuxer = "matroska";
constexpr int kAacCodecId = 1;
constexpr int kTrackQuality = 3;

} // namespace

AudioRecorderObject::AudioRecorderObject() : EngineObject("CAudioRecoderObject") {}

AudioRecorderObject::~AudioRecorderObject()
{
    makeInert();
}

bool AudioRecorderObject::prepare(CRecoderCallback* cb, bool systemSound, bool microphone)
{
    m_callback = cb;
    m_recording = AudioRecordState::begin(systemSound, microphone, QString::fromLatin1(kTrackSuffix));
    if (!m_recording)
        return false;
    for (int t = 0; t < AudioRecording::kTrackCount; ++t) {
        if (!m_recording->hasTrack(t))
            continue;
        Part& part = m_parts[t];
        part.file = std::make_unique<OutputFile>();
        if (!part.file->createWithMuxer(kTrackMuxer, m_recording->trackPath(t).toStdString()))
            return false;
        part.track = std::make_unique<AudioTrack>(&m_clock);
        if (!part.track->open(kAacCodecId, kTrackQuality, part.file->needsGlobalHeader()))
            return false;
        part.stream = part.file->addStream(part.track->context());
        if (part.stream < 0)
            return false;
        if (t == AudioRecording::SystemSound) {
            part.source = std::make_unique<AudioSource>(AudioSource::SystemSound, &m_clock, nullptr);
        } else {
            part.source = AudioSource::microphone(&m_clock, &m_micLostEarly,
                                                  [this] { reportError(SRError_MicrophoneInterrupted); });
        }
        part.track->addSource(part.source.get());
        // Connected now so the first sound after Start is not lost (see ScreenRecorderObject).
        part.source->start();
    }
    return true;
}

void AudioRecorderObject::Start()
{
    if (isInert() || m_started)
        return;
    m_started = true;
    for (Part& part : m_parts) {
        if (part.file && !part.file->open()) {
            reportError(SRError_FileWriting, true);
            return;
        }
    }
    m_clock.start();
    for (Part& part : m_parts) {
        if (!part.track)
            continue;
        OutputFile* file = part.file.get();
        const int stream = part.stream;
        part.track->start([this, file, stream](AVPacket* packet, AVRational timeBase) {
            if (file->writePacket(stream, packet, timeBase))
                return true;
            reportError(SRError_FileWriting);
            return false;
        });
    }
    if (m_micLostEarly.load())
        reportError(SRError_MicrophoneInterrupted, true);
    EngineLog::write(1, "recording", "audio recording started in %s", qUtf8Printable(m_recording->folder()));
}

void AudioRecorderObject::Pause()
{
    if (!isInert() && m_started)
        m_clock.pause();
}

void AudioRecorderObject::Resume()
{
    if (!isInert() && m_started)
        m_clock.resume();
}

int64_t AudioRecorderObject::GetRecordedSize()
{
    // Encoded sound handed to the files; the writers buffer a little before it is on disk.
    int64_t bytes = 0;
    for (Part& part : m_parts) {
        if (part.track)
            bytes += part.track->encodedBytes();
    }
    return bytes;
}

void AudioRecorderObject::reportError(SRErrorCode code, bool posted)
{
    std::atomic<bool>& reported = code == SRError_MicrophoneInterrupted ? m_micReported : m_writeReported;
    if (reported.exchange(true))
        return;
    if (code != SRError_MicrophoneInterrupted) {
        // The recording ends here; what was written is finished at Release.
        for (Part& part : m_parts) {
            if (part.track)
                part.track->halt();
        }
    }
    EngineLog::write(2, "recording", "audio recording error %d", int(code));
    CRecoderCallback* cb = m_callback;
    if (posted)
        gate()->post([cb, code] { cb->OnError(code); });
    else
        gate()->call([cb, code] { cb->OnError(code); });
}

void AudioRecorderObject::shutdown()
{
    // A stalled sound server must not hold Release: the tracks' wait for their sources'
    // last sound and the sources' own stop share one second from the start of the stop
    // (one after the other, two stalled sources and the tracks' wait took 2.4 s, and a
    // microphone's reported delay lengthened the tracks' wait).
    const auto stopping = std::chrono::steady_clock::now();
    const auto sourcesDeadline = stopping + std::chrono::milliseconds(AudioSource::kStopWaitMs);
    // Every track ends at the stop, before the first is waited for: the others would go on
    // mixing (and encoding) the sound of that wait.
    const int64_t stopUs = m_clock.nowUs();
    EngineLog::write(1, "recording", "audio recording stopped at %lld ms", (long long)(stopUs / 1000));
    for (Part& part : m_parts) {
        if (part.track)
            part.track->endAt(stopUs);
    }
    // The tracks wait for their late sources side by side: one after the other, the second
    // began its wait only when the first had given up on its source.
    for (Part& part : m_parts) {
        if (part.track)
            part.track->beginFinish(sourcesDeadline);
    }
    for (Part& part : m_parts) {
        if (part.track)
            part.track->finish(sourcesDeadline);
    }
    const auto mixed = std::chrono::steady_clock::now();
    // The files are complete before the sources are waited for: a stalled source's reader
    // never touches them, and its wait then covers their finishing.
    const bool recorded = m_recording && m_started;
    if (recorded) {
        for (int t = 0; t < AudioRecording::kTrackCount; ++t) {
            Part& part = m_parts[t];
            if (!part.file)
                continue;
            part.file->finish();
            m_recording->setTrackDuration(t, part.track->encodedSeconds());
        }
        m_recording->finish();
    }
    const auto written = std::chrono::steady_clock::now();
    for (Part& part : m_parts) {
        if (part.source)
            part.source->stop(sourcesDeadline);
    }
    const auto ms = [](auto from, auto to) {
        return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    };
    // Where a slow Release spends its time.
    EngineLog::write(1, "recording", "audio recording stopping: tracks %lld ms, files %lld ms, sources %lld ms",
                     ms(stopping, mixed), ms(mixed, written), ms(written, std::chrono::steady_clock::now()));
    if (recorded)
        EngineLog::write(1, "recording", "audio recording finished: %.2f s", m_recording->duration());
    else if (m_recording)
        AudioRecordState::drop();   // nothing was recorded: no sound to keep
}

} // namespace capengine
