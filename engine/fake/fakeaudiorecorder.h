// Fake audio recorder from scAudioRecord: records its operations.
#pragma once

#include "engine/fake/fakerecorderobject.h"

class FakeAudioRecorder final : public FakeRecorderObject<CAudioRecoderObject>
{
public:
    FakeAudioRecorder(FakeEngine* engine, CRecoderCallback* cb, bool systemSound, bool microphone);

    int64_t GetRecordedSize() override;   // scripted; 0 otherwise

    bool systemSound() const { return m_systemSound; }
    bool microphone() const { return m_microphone; }

private:
    bool m_systemSound;
    bool m_microphone;
};
