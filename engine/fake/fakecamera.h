// Fake camera from OpenCamera: records its operations and keeps a recording state
// (Record starts it, StopRecord accepts a stop only while recording).
#pragma once

#include "engine/fake/fakeobject.h"

class FakeCamera final : public FakeEngineObject<CCameraObject>
{
public:
    FakeCamera(FakeEngine* engine, CCameraCallback* cb, QWidget* preview, const QString& uid,
               bool recorderWindow);

    void GetVideoSize(int& width, int& height) override;   // scripted QSize; 0, 0 otherwise
    int Capture(const char* path) override;                 // scripted; 0 otherwise
    void SetMicrophone(const char* uid) override;
    int Record(const char* path) override;                  // scripted; 0 otherwise
    int StopRecord() override;                              // 0 while recording, else 1
    void Pause() override;
    void Resume() override;
    double Duration() override;                             // scripted; 0 otherwise
    int64_t FileSize() override;                            // scripted; 0 otherwise

    CCameraCallback* callback() const { return m_callback; }
    QWidget* preview() const { return m_preview; }
    QString uid() const { return m_uid; }
    bool recorderWindow() const { return m_recorderWindow; }
    QString microphone() const { return m_microphone; }
    bool isRecording() const { return m_recording; }
    bool isPaused() const { return m_paused; }

    void fire(std::function<void(CCameraCallback*)> fn, FakeDelivery how = FakeDelivery::Posted)
    {
        fireTo(m_callback, std::move(fn), how);
    }

private:
    CCameraCallback* m_callback;
    QWidget* m_preview;
    QString m_uid;
    bool m_recorderWindow;
    QString m_microphone;
    bool m_recording = false;
    bool m_paused = false;
};
