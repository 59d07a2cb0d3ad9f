// Base of the fake screen and audio recorders: Start, Pause and Resume are recorded and
// kept as the state a test reads back, and fired callbacks go to the recorder's own
// callback. Threads as FakeObject.
#pragma once

#include "engine/fake/fakeobject.h"

template <class Interface>
class FakeRecorderObject : public FakeEngineObject<Interface>
{
public:
    FakeRecorderObject(FakeEngine* engine, const char* kind, CRecoderCallback* cb)
        : FakeEngineObject<Interface>(engine, kind), m_callback(cb)
    {
    }

    void Start() override
    {
        this->op("Start");
        m_started = true;
    }
    void Pause() override
    {
        this->op("Pause");
        if (m_started)
            m_paused = true;
    }
    void Resume() override
    {
        this->op("Resume");
        m_paused = false;
    }

    CRecoderCallback* callback() const { return m_callback; }
    bool isStarted() const { return m_started; }
    bool isPaused() const { return m_paused; }

    void fire(std::function<void(CRecoderCallback*)> fn, FakeDelivery how = FakeDelivery::Posted)
    {
        this->fireTo(m_callback, std::move(fn), how);
    }

private:
    CRecoderCallback* m_callback;
    bool m_started = false;
    bool m_paused = false;
};
