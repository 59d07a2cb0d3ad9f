/*
 * Passes the canvas's next number straight to the palette; m_dialog is unowned and unchecked, so
 * it must outlive this object.
 */
#include "snapshot/canvasevent.h"

#include "snapshot/dlgsnapshot.h"
#include "snapshot/ffcolor.h"

CanvasEvent::CanvasEvent(DlgSnapshot* dialog) : m_dialog(dialog) {}

CanvasEvent::~CanvasEvent() = default;

void CanvasEvent::OnScreenCanvasEvent(bool, bool) {}

void CanvasEvent::OnNumberChanged(int next)
{
    m_dialog->palette()->setNumberNumber(next);
}
