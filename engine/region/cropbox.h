// The region box object handed out by scShowScreenCropBox: it owns the overlay and turns
// the user's drags into CScreenCropCallback calls, posted to the event loop in the order
// they happen (display coordinates). GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/engineobject.h"

#include <QRect>

#include <memory>

namespace capengine {

class CropBoxOverlay;

class CropBox final : public EngineObject<CScreenCropBoxObject>
{
public:
    // r in display coordinates of the current display.
    CropBox(CScreenCropCallback* cb, CRect r, bool keepRatio, int ratioWidth, int ratioHeight);

    void SetRect(double left, double top, double right, double bottom) override;

    // Tests and the recorder: the overlay window (null once released).
    CropBoxOverlay* overlay() const { return m_overlay.get(); }

protected:
    void shutdown() override;

private:
    CRect toDisplay(const QRect& screen) const;

    CScreenCropCallback* m_cb;
    QRect m_display;   // the display the box was shown on, screen coordinates
    std::unique_ptr<CropBoxOverlay> m_overlay;
};

} // namespace capengine
