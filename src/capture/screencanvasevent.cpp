/*
 * Writes the undo and redo state straight into the recorder's fields, where isCanUndo and
 * isCanRedo read it, and passes number changes on without keeping them.
 */
#include "capture/screencanvasevent.h"

#include "capture/screenrecorder.h"
#include "core/signalstransfer.h"

ScreenCanvasEvent::ScreenCanvasEvent(ScreenRecorder* recorder)
    : m_pRecorder(recorder)
{
}

ScreenCanvasEvent::~ScreenCanvasEvent() = default;

void ScreenCanvasEvent::OnScreenCanvasEvent(bool canUndo, bool canRedo)
{
    m_pRecorder->m_bCanUndo = canUndo;
    m_pRecorder->m_bCanRedo = canRedo;
}

void ScreenCanvasEvent::OnNumberChanged(int next)
{
    emit SignalsTransfer::instance()->canvasNumChange(next);
}
