// Fake audio recorder from scAudioRecord: records its operations.
#pragma once

#include "engine/fake/fakeobject.h"

class FakeAudioRecorder final : public FakeEngineObject<CAudioRecoderObject>
{
public:
    FakeAudioRecorder(FakeEngine* engine, CRecoderCallback* cb, bool systemSound, bool microphone);

    void Start() override;
    void Pause() override;
    void Resume() override;
    int64_t GetRecordedSize() override;   // scripted; 0 otherwise

    CRecoderCallback* callback() const { return m_callback; }
    bool systemSound() const { return m_systemSound; }
    bool microphone() const { return m_microphone; }
    bool isStarted() const { return m_started; }
    bool isPaused() const { return m_paused; }

    void fire(std::function<void(CRecoderCallback*)> fn, FakeDelivery how = FakeDelivery::Posted)
    {
        fireTo(m_callback, std::move(fn), how);
    }

private:
    CRecoderCallback* m_callback;
    bool m_systemSound;
    bool m_microphone;
    bool m_started = false;
    bool m_paused = false;
};
