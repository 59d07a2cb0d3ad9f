// The screenshot dialog's side of the engine's area selection: holds the image-capture
// object and its canvas, and turns the selection's callbacks into the dialog's bar
// placement or the custom region's picture. GUI thread (the engine posts it there).
#pragma once

#include "engine/capengine.h"

class CanvasEvent;
class DlgSnapshot;

class Snapshot : public CImageCaptureCallback
{
public:
    explicit Snapshot(DlgSnapshot* dialog);
    // Releases the capture object, then deletes the canvas callback.
    ~Snapshot() override;

    void OnClose() override;
    bool OnScreenSelCompleted(CRect r) override;
    void OnBeginResize() override;
    void OnSizeChanged(CRect r) override;
    void OnEndResize() override;

    // Replaces the capture object (the new one is stored before the old is released).
    void setCapture(CBasePtr<CImageCaptureObject> capture);
    CImageCaptureObject* capture() const { return m_capture.get(); }
    // The canvas over the selection, fetched on first use; null before a selection.
    CScreenCanvasObject* canvas();
    // The canvas only if it was fetched already.
    CScreenCanvasObject* existingCanvas() const { return m_canvas; }
    // Releases the capture object and forgets its canvas.
    void releaseCapture();
    void forgetCanvas() { m_canvas = nullptr; }

private:
    CBasePtr<CImageCaptureObject> m_capture;
    CScreenCanvasObject* m_canvas = nullptr;
    DlgSnapshot* m_dialog;
    CanvasEvent* m_canvasEvent;
};
