// Fake audio player from CreateAudioPlayer: records its operations.
#pragma once

#include "engine/fake/fakeobject.h"

// Passes the player's calls to the shared fake object and keeps the callback and view it was
// created with, so a test can inspect both and fire callbacks itself.
class FakeAudioPlayer final : public FakeEngineObject<CAudioPlayerObject>
{
public:
    FakeAudioPlayer(FakeEngine* engine, CAVPlayerCallback* cb, QWidget* view);

    int BeginTrimming() override;                 // scripted; 0 otherwise
    int SetTrimBegin(double seconds) override;    // scripted; 0 otherwise
    int SetTrimEnd(double seconds) override;      // scripted; 0 otherwise
    void Pause() override;
    void Resume() override;
    void Seek(double seconds) override;
    void SetVolume(int track, float volume) override;

    CAVPlayerCallback* callback() const { return m_callback; }
    QWidget* view() const { return m_view; }

    // fn picks the callback method and its arguments; it is moved on to fireTo(), with Posted
    // delivery as the default.
    void fire(std::function<void(CAVPlayerCallback*)> fn, FakeDelivery how = FakeDelivery::Posted)
    {
        fireTo(m_callback, std::move(fn), how);
    }

private:
    CAVPlayerCallback* m_callback;
    QWidget* m_view;
};
