// The recording region: shows the engine's movable region box and its full-screen area
// selection, keeps the box's rectangle, stores it as the last region and relays the box's
// and the selection's events through the signal hub. Also RECT2QRect, which turns an
// engine rectangle into a region the rest of the application uses.
// A process-wide singleton of the GUI thread.
#pragma once

#include "engine/capengine.h"

#include <QRect>

class ScreenCropCallback;
class ScreenCaptureCallback;

// An engine rectangle in display coordinates of the current display (right and bottom
// exclusive) as a region of that display: values truncated toward zero, at least 64 x 64,
// no larger than the display and moved (never cut) to lie inside it. The result is
// display-local too; add the display's origin for screen coordinates.
QRect RECT2QRect(CRect r);

class ScreenRegion
{
public:
    static ScreenRegion* instance();
    // Releases the box and the selection, deletes both callbacks and the region.
    static void release();

    // Shows the box at q (display coordinates) or moves the shown box there, and stores
    // the region as the last one. Nothing without the screen-recording permission.
    void showRegionBox(QRect q);
    // Shows the box at its current rectangle when it is not shown.
    void showRegionBox();
    // Removes the box and any running selection from the screen.
    void hideRegionBox();
    // Starts a new full-screen area selection, replacing a running one.
    void startSelect();

    QRect resultRegion();
    bool hasScreenRegion() const;
    void notifySelResult(bool result);

    // True when screen recording is allowed; otherwise runs the permission guide once
    // and, when still refused, switches video recording off.
    bool checkScreenRecordPermission();

private:
    ScreenRegion();
    ~ScreenRegion();
    ScreenRegion(const ScreenRegion&) = delete;
    ScreenRegion& operator=(const ScreenRegion&) = delete;

    void runPermissionGuide(int result);

    ScreenCropCallback* m_pCropCallback;
    ScreenCaptureCallback* m_pCaptureCallback;
    bool m_bGuideOpen = false;

    static ScreenRegion* s_pInstance;
};
