/*
 * Passes the engine's selection callbacks on to the dialog, converting rectangles from display to
 * screen coordinates on the way. It also keeps the capture object and the canvas obtained from it.
 * The canvas pointer is valid only along with its capture object, so the two are dropped together.
 */
#include "snapshot/snapshot.h"

#include "logging/ovlog.h"
#include "snapshot/canvasevent.h"
#include "snapshot/dlgsnapshot.h"

namespace {

const char* const kModule = "DlgSnapshot";

// Screen rectangle of a display-coordinate selection with inclusive right and bottom.
QRect inclusiveScreenRect(CRect r)
{
    const CRect s = ConvertCurrentDisplayRectToScreen(r);
    // QRect built from two corners includes both of them. Edges 100 and 300 become left 100 and
    // right 299, which keeps the width at 200.
    return QRect(QPoint(int(s.left), int(s.top)), QPoint(int(s.right) - 1, int(s.bottom) - 1));
}

} // namespace

Snapshot::Snapshot(DlgSnapshot* dialog) : m_dialog(dialog), m_canvasEvent(new CanvasEvent(dialog)) {}

Snapshot::~Snapshot()
{
    // Goes first because GetCanvas() was handed m_canvasEvent, which is deleted next.
    releaseCapture();
    delete m_canvasEvent;
}

void Snapshot::setCapture(CBasePtr<CImageCaptureObject> capture)
{
    // The old canvas came from the old capture object; clearing it makes canvas() fetch one from
    // the new object.
    m_canvas = nullptr;
    m_capture = std::move(capture);
}

CScreenCanvasObject* Snapshot::canvas()
{
    // A null result is not remembered as final, so the next call asks again.
    if (!m_canvas && m_capture)
        m_canvas = m_capture->GetCanvas(m_canvasEvent);
    return m_canvas;
}

void Snapshot::releaseCapture()
{
    m_canvas = nullptr;
    m_capture.reset();
}

void Snapshot::OnClose()
{
    m_dialog->onEngineClose();
}

bool Snapshot::OnScreenSelCompleted(CRect r)
{
    const QRect rect = inclusiveScreenRect(r);
    Log(kModule, 1, "finised rect left:%d, top:%d, right:%d, buttom:%d", rect.left(), rect.top(),
        rect.right(), rect.bottom());
    m_dialog->onSelectionCompleted(rect);
    return true;
}

void Snapshot::OnBeginResize()
{
    m_dialog->onBeginResize();
}

void Snapshot::OnSizeChanged(CRect r)
{
    // Right and bottom made inclusive here too, so the bar lines up as after a selection.
    const QRect rect = inclusiveScreenRect(r);
    Log(kModule, 1, "changed rect letg:%d, top:%d, right:%d, buttom:%d", rect.left(), rect.top(),
        rect.right(), rect.bottom());
    m_dialog->placeBar(rect);
}

void Snapshot::OnEndResize()
{
    m_dialog->onEndResize();
}
