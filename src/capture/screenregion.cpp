/*
 * Shows, moves and removes the engine's region box and fits engine rectangles to the current
 * display. A box that is not yet on screen must first pass the permission check, which may run a
 * modal guide and switch video recording off. The crop callback keeps the rectangle that
 * resultRegion and hasScreenRegion read, while the capture callback runs the full-screen
 * selection.
 */
#include "capture/screenregion.h"

#include "capture/devicemanager.h"
#include "capture/dlgsetpermissions.h"
#include "capture/screencapturecallback.h"
#include "capture/screencropcallback.h"
#include "core/osserviceutils.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QtGlobal>

namespace {
const char* const kModule = "ScreenRegion";
// The smallest region the recorder accepts on either side.
constexpr int kMinSide = 64;
// Far below a pixel, far above the rounding error of a difference of screen coordinates.
constexpr double kEdgeNoise = 1e-6;
}

QRect RECT2QRect(CRect r)
{
    Log("-----source Rect", 1, "(%f,%f)-(%f,%f)", r.left, r.top, r.right, r.bottom);

    const int x = int(r.left);
    const int y = int(r.top);
    // The engine's edges may carry fractions: 2050.2 - 1850.2 is 199.99999999999977 in
    // binary, which must still truncate to 200.
    int width = int(r.right - r.left + kEdgeNoise);
    int height = int(r.bottom - r.top + kEdgeNoise);
    // The minimum comes before the display limit below, so on a display with a side under 64 the
    // display's size wins.
    if (width < kMinSide)
        width = kMinSide;
    if (height < kMinSide)
        height = kMinSide;

    // The current display in its own coordinates, (0, 0, W - 1, H - 1) inclusive. With no
    // display known there is nothing to keep the region inside.
    const QRect display = DeviceManager::instance()->getSelectedDisplayRect();
    int left = x;
    int top = y;
    if (display.isValid()) {
        width = qMin(width, display.width());
        height = qMin(height, display.height());
    }
    // QRect corners are inclusive, hence the - 1: left 100 with width 200 ends at 299.
    int right = left + width - 1;
    int bottom = top + height - 1;
    if (display.isValid()) {
        if (display.left() > left) {
            right += display.left() - left;
            left = display.left();
        }
        if (display.top() > top) {
            bottom += display.top() - top;
            top = display.top();
        }
        // On a display 1920 wide, left 1800 with width 200 ends at 1999, which is 80 past 1919, so
        // the region moves to 1720-1919. The width was limited to the display's, so this move
        // cannot push the left edge out again.
        if (right > display.right()) {
            left -= right - display.right();
            right = display.right();
        }
        if (bottom > display.bottom()) {
            top -= bottom - display.bottom();
            bottom = display.bottom();
        }
    }

    Log("-----revise rect", 1, "(%d,%d)-(%d,%d)(%dx%d)", left, top, right, bottom, width, height);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

ScreenRegion* ScreenRegion::s_pInstance = nullptr;

ScreenRegion* ScreenRegion::instance()
{
    if (!s_pInstance)
        s_pInstance = new ScreenRegion;
    return s_pInstance;
}

void ScreenRegion::release()
{
    if (!s_pInstance)
        return;
    delete s_pInstance;
    // Cleared so that a later instance() builds a new object instead of returning the deleted one.
    s_pInstance = nullptr;
}

ScreenRegion::ScreenRegion()
    : m_pCropCallback(new ScreenCropCallback), m_pCaptureCallback(new ScreenCaptureCallback(this))
{
}

ScreenRegion::~ScreenRegion()
{
    // The engine objects go before the callbacks they call.
    m_pCropCallback->releaseBox();
    m_pCaptureCallback->releaseSelection();
    delete m_pCropCallback;
    delete m_pCaptureCallback;
}

void ScreenRegion::showRegionBox(QRect q)
{
    // A box already on screen is moved without checking the permission again.
    if (!m_pCropCallback->isShown() && !checkScreenRecordPermission())
        return;
    m_pCaptureCallback->releaseSelection();

    // Even sizes: the encoders' 4:2:0 chroma needs them.
    const int width = q.right() - q.left() + 1;
    const int height = q.bottom() - q.top() + 1;
    CRect r;
    r.left = q.x();
    r.top = q.y();
    // Integer division drops an odd last pixel: a width of 641 becomes 640, with the left edge
    // unchanged.
    r.right = r.left + (width / 2) * 2;
    r.bottom = r.top + (height / 2) * 2;
    // Must precede moveBox and showBox, which are not passed a rectangle themselves.
    m_pCropCallback->setRect(r);
    Log("showRegionBox", 1, "(%f,%f)-(%f,%f)", r.left, r.top, r.right, r.bottom);

    // The stored copy is fitted to the display; the callback is given r itself, and resultRegion
    // does the fitting when it reads the rectangle back.
    OvSettings::instance()->setApplicationParam(QStringLiteral("VideoLast/VideoRect"), RECT2QRect(r));

    if (m_pCropCallback->isShown())
        m_pCropCallback->moveBox();
    else
        m_pCropCallback->showBox(RecordParameter::instance()->iskeepRatio());
}

void ScreenRegion::showRegionBox()
{
    if (m_pCropCallback->isShown() || !checkScreenRecordPermission())
        return;
    m_pCropCallback->showBox(RecordParameter::instance()->iskeepRatio());
}

void ScreenRegion::hideRegionBox()
{
    m_pCropCallback->releaseBox();
    m_pCaptureCallback->releaseSelection();
}

void ScreenRegion::startSelect()
{
    m_pCaptureCallback->startSelection();
}

QRect ScreenRegion::resultRegion()
{
    Log(kModule, 1, "resultRegion");
    return RECT2QRect(m_pCropCallback->rect());
}

bool ScreenRegion::hasScreenRegion() const
{
    // Four zero edges mean that no region is set. A region at the display's origin still counts,
    // because its right and bottom are not zero.
    const CRect r = m_pCropCallback->rect();
    return r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0;
}

void ScreenRegion::notifySelResult(bool result)
{
    Q_UNUSED(result);
}

bool ScreenRegion::checkScreenRecordPermission()
{
    DeviceManager* devices = DeviceManager::instance();
    const int result = devices->isPermissionScreenCapture();
    if (result != Permission_Granted) {
        // The guide's exec() runs its own event loop, so this method can be entered again while
        // the guide is open. The nested call just returns false: no second guide opens, and video
        // recording stays as it is until the first call finishes.
        if (m_bGuideOpen)
            return false;
        m_bGuideOpen = true;
        emit SignalsTransfer::instance()->toHideMainWindow();
        runPermissionGuide(result);
        emit SignalsTransfer::instance()->toShowWindowAndRegion();
        m_bGuideOpen = false;
    }

    // Queried afresh, because the user may have granted the permission while the guide was open;
    // result still holds the earlier answer.
    if (devices->isPermissionScreenCapture() == Permission_Granted)
        return true;
    Log(kModule, 2, "screen recording is not permitted; video recording switched off");
    emit SignalsTransfer::instance()->toSetVideoEnable(false);
    RecordParameter::instance()->setVideoEnable(false);
    return false;
}

void ScreenRegion::runPermissionGuide(int result)
{
    DlgSetPermissions guide(nullptr);
    guide.setshowGuide(Privacy_ScreenCapture, result == Permission_NotAsked);
    guide.show();
    // Blocks until the guide is closed, so the caller's second permission check and its signal to
    // show the window again come after the user is done.
    guide.exec();
}
