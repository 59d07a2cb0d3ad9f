// An audio-only recording (CAudioRecoderObject) into the engine's current audio recording:
// system sound and microphone as two tracks, each its own AAC file in Matroska (which a
// crash leaves readable), timed by one recording clock so the tracks line up.
// Each source and each track runs on its own thread (see AudioSource, AudioTrack); the
// public operations are called on the GUI thread, OnError comes from a source's thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/engineobject.h"
#include "engine/mediainfo/audiorecording.h"
#include "engine/recording/audiosource.h"
#include "engine/recording/audiotrack.h"
#include "engine/recording/mediaclock.h"
#include "engine/recording/outputfile.h"

#include <atomic>
#include <memory>

namespace capengine {

class AudioRecorderObject final : public EngineObject<CAudioRecoderObject>
{
public:
    AudioRecorderObject();
    ~AudioRecorderObject() override;

    // Makes the new current audio recording and connects the sources; nothing is
    // written before Start.
    bool prepare(CRecoderCallback* cb, bool systemSound, bool microphone);

    void Start() override;
    void Pause() override;
    void Resume() override;
    int64_t GetRecordedSize() override;

protected:
    void shutdown() override;

private:
    struct Part
    {
        std::unique_ptr<AudioSource> source;
        std::unique_ptr<AudioTrack> track;
        std::unique_ptr<OutputFile> file;
        int stream = -1;
    };
    // posted: from inside a call of the application (Start), so it waits for the event loop.
    void reportError(SRErrorCode code, bool posted = false);

    CRecoderCallback* m_callback = nullptr;
    MediaClock m_clock;
    std::shared_ptr<AudioRecording> m_recording;
    Part m_parts[AudioRecording::kTrackCount];
    bool m_started = false;
    std::atomic<bool> m_micReported{false};
    std::atomic<bool> m_writeReported{false};
    std::atomic<bool> m_micLostEarly{false};
};

} // namespace capengine
