// Fake screen recorder from scVideoRecord: records its operations and keeps the
// arguments it was made with. Its canvas exists from Start (CreateCanvas).
#pragma once

#include "engine/fake/fakecanvas.h"
#include "engine/fake/fakeobject.h"

#include <memory>

class FakeScreenRecorder final : public FakeEngineObject<CScreenRecoderObject>
{
public:
    FakeScreenRecorder(FakeEngine* engine, CRecoderCallback* cb, const QString& path);
    ~FakeScreenRecorder() override;

    void Start() override;
    void Pause() override;
    void Resume() override;
    int64_t GetFrameCount() override;                        // scripted; 0 otherwise
    CScreenCanvasObject* CreateCanvas(CScreenCanvasEvent* ev) override;
    int Snapshot(const char* path, int imageType) override;  // scripted; 0 otherwise

    CRecoderCallback* callback() const { return m_callback; }
    QString path() const { return m_path; }
    bool isStarted() const { return m_started; }
    bool isPaused() const { return m_paused; }
    FakeCanvas* canvas() const { return m_canvas.get(); }

    void fire(std::function<void(CRecoderCallback*)> fn, FakeDelivery how = FakeDelivery::Posted)
    {
        fireTo(m_callback, std::move(fn), how);
    }

private:
    CRecoderCallback* m_callback;
    QString m_path;
    bool m_started = false;
    bool m_paused = false;
    std::unique_ptr<FakeCanvas> m_canvas;
};
