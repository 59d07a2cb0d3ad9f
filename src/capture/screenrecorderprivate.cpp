/*
 * Relays the engine recorder's events to the rest of the application as hub signals. A finished
 * drag is converted from screen to display coordinates, fitted by RECT2QRect, stored in
 * RecordParameter and then announced in screen coordinates again.
 */
#include "capture/screenrecorderprivate.h"

#include "capture/screenregion.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/utils.h"
#include "logging/ovlog.h"

namespace {
const char* const kModule = "ScreenRecorder";
}

ScreenRecorderPrivate::~ScreenRecorderPrivate()
{
    releaseRecorders();
}

void ScreenRecorderPrivate::releaseRecorders()
{
    // The canvas dies with the video recorder, so its pointer is cleared first and never dangles.
    m_pCanvas = nullptr;
    m_videoRecorder.reset();
    m_audioRecorder.reset();
}

void ScreenRecorderPrivate::OnError(SRErrorCode code)
{
    // SRError_None is stored too, so it replaces an earlier code, but only real errors are logged
    // and signalled. The code is stored before the signal goes out, so a receiver already finds
    // it.
    m_nErrorCode.store(int(code));
    if (code == SRError_None)
        return;
    Log(kModule, 2, "record faild ! error code is %d", int(code));
    emit SignalsTransfer::instance()->recordErrorOccur(int(code));
}

void ScreenRecorderPrivate::OnRecordingRegionBeginDrag()
{
    emit SignalsTransfer::instance()->RRBeginDrag();
}

void ScreenRecorderPrivate::OnRecordingRegionEndDrag(CRect screenRect)
{
    const CRect display = ConvertCurrentScreenRectToDisplay(screenRect);
    Log(kModule, 1, "screen rect: (%d,%d) %d*%d | display rect: (%d,%d) %d*%d", int(screenRect.left),
        int(screenRect.top), int(screenRect.right - screenRect.left), int(screenRect.bottom - screenRect.top),
        int(display.left), int(display.top), int(display.right - display.left), int(display.bottom - display.top));

    RecordParameter* rp = RecordParameter::instance();
    const QRect region = RECT2QRect(display);
    rp->setVideoRect(region);
    Log(kModule, 1, "OnRecordingRegionEndDrag");

    // The control bar is placed in screen coordinates: the region moves by the display's
    // origin, so the bar lands right on a display that is not at the desktop's origin.
    emit SignalsTransfer::instance()->RREndDrag(Utils::DisplayRectToScreen(rp->getUseDisplayIndex(), region));
}
