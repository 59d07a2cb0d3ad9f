/*
 * Starts an engine area selection with this object as its callback and turns the outcome, a close
 * or a finished rectangle, into signals of the hub.
 */
#include "capture/screencapturecallback.h"

#include "capture/screenregion.h"
#include "core/signalstransfer.h"
#include "logging/ovlog.h"

ScreenCaptureCallback::~ScreenCaptureCallback()
{
    releaseSelection();
}

void ScreenCaptureCallback::OnClose()
{
    emit SignalsTransfer::instance()->toShowWindowAndRegion();
}

bool ScreenCaptureCallback::OnScreenSelCompleted(CRect r)
{
    Log("OnScreenSelCompleted", 1, "(%f,%f)-(%f,%f)", r.left, r.top, r.right, r.bottom);
    emit SignalsTransfer::instance()->endSelectRegion(RECT2QRect(r));
    return false;
}

void ScreenCaptureCallback::startSelection()
{
    // A refused start leaves the pointer empty, so isSelecting then answers false.
    m_selection = CreateImageCapture(this);
    if (!m_selection)
        Log("ScreenRegion", 2, "the engine did not start an area selection");
}

void ScreenCaptureCallback::releaseSelection()
{
    m_selection.reset();
}
