// One interactive area selection (CreateImageCapture): shortly after it is made, and once
// window hides made just before have reached the X server, it freezes the current display
// in its overlay; the user's selection and resizes become posted callbacks; the canvas
// draws over the selection; Save and Copy give the selected picture with its drawings in
// the display's device pixels. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/engineobject.h"

#include <QImage>
#include <QRect>

#include <memory>

namespace capengine {

class CanvasView;
class ScreenCanvas;
class SelectionOverlay;

class ImageCaptureObject final : public EngineObject<CImageCaptureObject>
{
public:
    explicit ImageCaptureObject(CImageCaptureCallback* cb);
    ~ImageCaptureObject() override;

    int Save(int imageType, const char* path) override;
    int Copy() override;
    void SetBlur(int strength) override;
    void SetSelection(double left, double top, double right, double bottom) override;
    CScreenCanvasObject* GetCanvas(CScreenCanvasEvent* ev) override;

    // Tests: the overlay (null once released) and the picture Save would write.
    SelectionOverlay* overlay() const { return m_overlay.get(); }
    QImage picture() const;

    // Time given to other clients to repaint what hidden windows uncovered.
    static constexpr int kSettleMs = 150;

protected:
    void shutdown() override;

private:
    void freeze();
    void onOverlayEvent(int event, const QRect& selection);
    CRect toDisplay(const QRect& r) const;

    CImageCaptureCallback* m_cb;
    QRect m_display;
    std::unique_ptr<SelectionOverlay> m_overlay;
    CanvasView* m_view = nullptr;   // child of the overlay
    std::unique_ptr<ScreenCanvas> m_canvas;
    int m_blur = 10;
};

} // namespace capengine
