// Receives the region box's drag events and keeps the box's current rectangle; owns the
// box itself. Part of ScreenRegion. GUI thread only: the engine posts these callbacks to
// the GUI thread's event loop.
#pragma once

#include "engine/capengine.h"

class ScreenCropCallback : public CScreenCropCallback
{
public:
    ScreenCropCallback() = default;
    // Releases the box first, so no callback can reach a deleted object.
    ~ScreenCropCallback() override;

    void OnBeginDrag() override;
    void OnScreenRectChanged(CRect r) override;
    void OnEndDrag() override;

    bool isShown() const { return bool(m_box); }
    // Display coordinates, right and bottom exclusive.
    CRect rect() const { return m_rect; }
    void setRect(CRect r) { m_rect = r; }

    // Creates the box at the current rectangle; false (box not shown) when the engine
    // refuses it. A shown box is left as it is.
    bool showBox(bool keepRatio);
    // Moves the shown box to the current rectangle; nothing when no box is shown.
    void moveBox();
    void releaseBox();

private:
    CBasePtr<CScreenCropBoxObject> m_box;
    CRect m_rect{0, 0, 0, 0};
};
