// Fake screen recorder from scVideoRecord: records its operations and keeps the
// arguments it was made with. Its canvas exists from Start (CreateCanvas). Like the
// engine, a started recorder leaves its file at the path when Release returns (an empty
// one: nothing here reads it), unless the test made it a recording of no picture.
#pragma once

#include "engine/fake/fakecanvas.h"
#include "engine/fake/fakerecorderobject.h"

#include <memory>

class FakeScreenRecorder final : public FakeRecorderObject<CScreenRecoderObject>
{
public:
    FakeScreenRecorder(FakeEngine* engine, CRecoderCallback* cb, const QString& path);
    ~FakeScreenRecorder() override;

    int64_t GetFrameCount() override;                        // scripted; 0 otherwise
    CScreenCanvasObject* CreateCanvas(CScreenCanvasEvent* ev) override;
    int Snapshot(const char* path, int imageType) override;  // scripted; 0 otherwise
    void Release() override;

    // The engine leaves no file when not one picture could be read.
    void leaveNoFile() { m_leavesFile = false; }

    QString path() const { return m_path; }
    FakeCanvas* canvas() const { return m_canvas.get(); }

private:
    QString m_path;
    std::unique_ptr<FakeCanvas> m_canvas;
    bool m_leavesFile = true;
};
