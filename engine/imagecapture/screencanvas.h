// The drawing canvas handed to the application (CScreenCanvasObject) by an image capture
// and by a screen recorder: tool changes go to its view, finished drawings become history
// steps, and every change of the history is posted as OnScreenCanvasEvent (and a placed
// callout as OnNumberChanged) through its owner's callback gate. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/callbackgate.h"
#include "engine/imagecapture/canvashistory.h"
#include "engine/imagecapture/canvasview.h"

#include <QPointer>

#include <memory>

namespace capengine {


class ScreenCanvas final : public CScreenCanvasObject
{
public:
    // gate: the owner's, so the owner's Release ends the canvas's callbacks too.
    ScreenCanvas(CanvasView* view, std::shared_ptr<CallbackGate> gate, CScreenCanvasEvent* events);
    ~ScreenCanvas() override;

    void Start(int shape, ColorRef first, ColorRef second, const char* fontFamily,
               double size) override;
    void Stop() override;
    void Redo() override;
    void Undo() override;
    void Clear() override;
    void SetNumber(int n) override;

    void setEvents(CScreenCanvasEvent* events) { m_events = events; }
    void setBlur(int strength) { m_blur = strength; }
    const CanvasHistory& history() const { return m_history; }
    CanvasView* view() const { return m_view; }
    // The owner ends: the view stops taking the mouse; no callback follows.
    void detach();

private:
    void onFinished(std::unique_ptr<CanvasShape> shape);
    void historyChanged();

    QPointer<CanvasView> m_view;
    std::shared_ptr<CallbackGate> m_gate;
    CScreenCanvasEvent* m_events;
    CanvasHistory m_history;
    int m_nextNumber = 1;   // the number the next callout shows
    int m_blur = 10;
    CanvasStyle m_style;
};

} // namespace capengine
