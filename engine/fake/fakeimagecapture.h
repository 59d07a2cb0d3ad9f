// Fake area selection from CreateImageCapture. The selection counts as complete after
// SetSelection or completeSelection(); only then does GetCanvas give the canvas.
#pragma once

#include "engine/fake/fakecanvas.h"
#include "engine/fake/fakeobject.h"

#include <memory>

class FakeImageCapture final : public FakeEngineObject<CImageCaptureObject>
{
public:
    FakeImageCapture(FakeEngine* engine, CImageCaptureCallback* cb);
    ~FakeImageCapture() override;

    int Save(int imageType, const char* path) override;   // scripted; 0 otherwise
    int Copy() override;                                   // scripted; 0 otherwise
    void SetBlur(int strength) override;
    void SetSelection(double left, double top, double right, double bottom) override;
    CScreenCanvasObject* GetCanvas(CScreenCanvasEvent* ev) override;

    CImageCaptureCallback* callback() const { return m_callback; }
    bool isSelectionComplete() const { return m_complete; }
    CRect selection() const { return m_selection; }
    int blur() const { return m_blur; }
    FakeCanvas* canvas() const { return m_canvas.get(); }

    // Marks the selection as made by the user (no callback is fired by this).
    void completeSelection(CRect selection);

    void fire(std::function<void(CImageCaptureCallback*)> fn, FakeDelivery how = FakeDelivery::Posted)
    {
        fireTo(m_callback, std::move(fn), how);
    }

private:
    CImageCaptureCallback* m_callback;
    bool m_complete = false;
    CRect m_selection{0, 0, 0, 0};
    int m_blur = 10;
    std::unique_ptr<FakeCanvas> m_canvas;
};
