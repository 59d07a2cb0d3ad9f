/*
 * Follows the dragging of the region box and announces the rectangle once, when the drag ends.
 * Drag steps and setRect write the same m_rect, which showBox and moveBox hand to the engine, so a
 * caller sets the rectangle before calling either.
 */
#include "capture/screencropcallback.h"

#include "capture/screenregion.h"
#include "core/signalstransfer.h"
#include "logging/ovlog.h"

namespace {
const char* const kModule = "ScreenRegion";
// The smallest region the recorder accepts on either side.
constexpr double kMinSide = 64;
}

ScreenCropCallback::~ScreenCropCallback()
{
    releaseBox();
}

void ScreenCropCallback::OnBeginDrag()
{
    emit SignalsTransfer::instance()->toHideMainWindow();
}

void ScreenCropCallback::OnScreenRectChanged(CRect r)
{
    Log(kModule, 1, "OnScreenRectChanged");
    m_rect = r;
}

void ScreenCropCallback::OnEndDrag()
{
    Log(kModule, 1, "OnEndDrag");
    // A side that is too short grows from its left or top edge: left 100 and right 130 become 100
    // and 164. The stored rectangle changes too, so rect() agrees with the one announced.
    if (m_rect.right - m_rect.left < kMinSide)
        m_rect.right = m_rect.left + kMinSide;
    if (m_rect.bottom - m_rect.top < kMinSide)
        m_rect.bottom = m_rect.top + kMinSide;
    emit SignalsTransfer::instance()->endSelectRegion(RECT2QRect(m_rect));
}

bool ScreenCropCallback::showBox(bool keepRatio)
{
    if (m_box)
        return true;
    m_box = scShowScreenCropBox(this, m_rect, keepRatio, int(m_rect.right - m_rect.left),
                                int(m_rect.bottom - m_rect.top));
    if (!m_box)
        Log(kModule, 2, "the engine did not show the region box (%f,%f)-(%f,%f)", m_rect.left, m_rect.top,
            m_rect.right, m_rect.bottom);
    return bool(m_box);
}

void ScreenCropCallback::moveBox()
{
    if (m_box)
        m_box->SetRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
}

void ScreenCropCallback::releaseBox()
{
    m_box.reset();
}
