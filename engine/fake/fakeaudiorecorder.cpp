/*
 * Keeps the two sound-source flags it was opened with and answers the size query from the script,
 * falling back on 0.
 */
#include "engine/fake/fakeaudiorecorder.h"

FakeAudioRecorder::FakeAudioRecorder(FakeEngine* engine, CRecoderCallback* cb, bool systemSound,
                                     bool microphone)
    : FakeRecorderObject<CAudioRecoderObject>(engine, "CAudioRecoderObject", cb),
      m_systemSound(systemSound),
      m_microphone(microphone)
{
}

int64_t FakeAudioRecorder::GetRecordedSize()
{
    return answer<qint64>("GetRecordedSize", {}, 0);
}
