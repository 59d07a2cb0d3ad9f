/*
 * Connects a crop box overlay on the screen to the caller's callback object. The constructor
 * builds the overlay from display coordinates and installs a listener, which converts each
 * reported box back and posts the matching callback. Both conversions must refer to the same
 * display, so SetRect() and toDisplay() use the geometry stored in m_display at construction.
 */
#include "engine/region/cropbox.h"

#include "engine/core/enginelog.h"
#include "engine/core/overlayclose.h"
#include "engine/region/cropboxoverlay.h"
#include "engine/region/currentdisplay.h"
#include "engine/region/regiongroup.h"

namespace capengine {

CropBox::CropBox(CScreenCropCallback* cb, CRect r, bool keepRatio, int ratioWidth,
                 int ratioHeight)
    : EngineObject<CScreenCropBoxObject>("CScreenCropBoxObject"),
      m_cb(cb),
      m_display(CurrentDisplay::geometry())
{
    m_overlay.reset(new CropBoxOverlay(CurrentDisplay::toScreen(r.left, r.top, r.right, r.bottom),
                                       m_display, keepRatio, ratioWidth, ratioHeight,
                                       RegionGroup::screenCropBoxLines(),
                                       RegionGroup::screenCropBoxAnchors()));
    // Callbacks never run inside the user's event handling or an engine call: each is
    // posted, in order, and dropped once the box is released.
    const std::shared_ptr<CallbackGate> callbacks = gate();
    // The posted functions capture the callback pointer and a finished rectangle by value, so they
    // need nothing from this object when they run later.
    m_overlay->setListener([this, callbacks](CropBoxOverlay::Event event, const QRect& box) {
        CScreenCropCallback* cb = m_cb;
        switch (event) {
        case CropBoxOverlay::Event::BeginDrag:
            callbacks->post([cb] { cb->OnBeginDrag(); });
            break;
        case CropBoxOverlay::Event::RectChanged: {
            const CRect r = toDisplay(box);
            callbacks->post([cb, r] { cb->OnScreenRectChanged(r); });
            break;
        }
        case CropBoxOverlay::Event::EndDrag:
            callbacks->post([cb] { cb->OnEndDrag(); });
            break;
        }
    });
    m_overlay->show();
    m_overlay->raise();
}

void CropBox::SetRect(double left, double top, double right, double bottom)
{
    if (isInert() || !m_overlay)
        return;
    // Written as a negated test so that NaN is refused too, since every comparison with NaN is
    // false.
    if (!(right - left >= 1 && bottom - top >= 1)) {
        EngineLog::write(2, "region", "SetRect: (%f,%f)-(%f,%f) is under 1 x 1, ignored", left,
                         top, right, bottom);
        return;
    }
    // Position and size are truncated separately: left 10.6 and right 20.5 give x 10 and width 9.
    // The overlay does not call its listener for this change, so the caller gets no
    // OnScreenRectChanged.
    const QRect origin = m_display;
    m_overlay->setBoxRect(QRect(origin.x() + int(left), origin.y() + int(top), int(right - left),
                                int(bottom - top)));
}

// The right and bottom edges are exclusive, unlike QRect's own: a box at x 50 with width 100 ends
// at 150.
CRect CropBox::toDisplay(const QRect& screen) const
{
    const double left = screen.x() - m_display.x();
    const double top = screen.y() - m_display.y();
    return CRect{left, top, left + screen.width(), top + screen.height()};
}

void CropBox::shutdown()
{
    closeOverlayNow(m_overlay);
}

} // namespace capengine
