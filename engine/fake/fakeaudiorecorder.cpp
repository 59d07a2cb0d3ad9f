#include "engine/fake/fakeaudiorecorder.h"

FakeAudioRecorder::FakeAudioRecorder(FakeEngine* engine, CRecoderCallback* cb, bool systemSound,
                                     bool microphone)
    : FakeEngineObject<CAudioRecoderObject>(engine, "CAudioRecoderObject"),
      m_callback(cb),
      m_systemSound(systemSound),
      m_microphone(microphone)
{
}

void FakeAudioRecorder::Start()
{
    op("Start");
    m_started = true;
}

void FakeAudioRecorder::Pause()
{
    op("Pause");
    if (m_started)
        m_paused = true;
}

void FakeAudioRecorder::Resume()
{
    op("Resume");
    m_paused = false;
}

int64_t FakeAudioRecorder::GetRecordedSize()
{
    return answer<qint64>("GetRecordedSize", {}, 0);
}
