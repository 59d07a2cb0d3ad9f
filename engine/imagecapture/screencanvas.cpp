/*
 * Connects the application's drawing calls to a canvas view and keeps the history of finished
 * shapes. Start() hands the view a tool style; a shape finished there returns through
 * onFinished(), enters the history, and historyChanged() sends the new drawings to the view and
 * posts the undo and redo state. The view can go first, so it is tested before use.
 */
#include "engine/imagecapture/screencanvas.h"

#include "engine/core/enginelog.h"
#include "engine/core/qtcolors.h"
#include "engine/imagecapture/canvasview.h"

#include <algorithm>

namespace capengine {

namespace {
constexpr int kLastShape = 12;
}

ScreenCanvas::ScreenCanvas(CanvasView* view, std::shared_ptr<CallbackGate> gate, CScreenCanvasEvent* events)
    : m_view(view), m_gate(std::move(gate)), m_events(events)
{
    m_view->setFinishedHandler([this](std::unique_ptr<CanvasShape> shape) { onFinished(std::move(shape)); });
}

ScreenCanvas::~ScreenCanvas()
{
    // Harmless after the owner's own detach(), since m_view is null by then.
    detach();
}

void ScreenCanvas::detach()
{
    if (m_view) {
        // The handler captures this canvas and must not outlive it in the view.
        m_view->setFinishedHandler({});
        m_view->setTool(CanvasStyle{});
    }
    m_view = nullptr;
}

void ScreenCanvas::Start(int shape, ColorRef first, ColorRef second, const char* fontFamily, double size)
{
    if (!m_view || !m_gate->isOpen())
        return;
    if (shape < 1 || shape > kLastShape) {
        EngineLog::write(2, "canvas", "Start: unknown shape %d ignored", shape);
        return;
    }
    m_style.shape = shape;
    m_style.first = fromColorRef(first);
    m_style.second = fromColorRef(second);
    m_style.fontFamily = fontFamily && *fontFamily ? QString::fromUtf8(fontFamily) : QStringLiteral("Sans");
    m_style.size = std::clamp(size, 1.0, 400.0);
    // Blur and number are copied into the style here, so a later setBlur() takes effect at the
    // next Start().
    m_style.blur = m_blur;
    m_style.number = m_nextNumber;
    m_view->setTool(m_style);
}

void ScreenCanvas::Stop()
{
    if (m_view)
        m_view->setTool(CanvasStyle{});
    // Shape 0 keeps a later SetNumber() from giving the stopped tool back to the view.
    m_style.shape = 0;
}

void ScreenCanvas::Undo()
{
    if (m_view)
        m_view->finishText();
    if (m_history.undo())
        historyChanged();
}

void ScreenCanvas::Redo()
{
    if (m_history.redo())
        historyChanged();
}

void ScreenCanvas::Clear()
{
    if (m_view)
        m_view->finishText();
    if (m_history.clear())
        historyChanged();
}

void ScreenCanvas::SetNumber(int n)
{
    // n counts as already used: SetNumber(4) makes the next callout show 5.
    m_nextNumber = n + 1;
    if (m_style.shape == 7 && m_view) {
        m_style.number = m_nextNumber;
        m_view->setTool(m_style);
    }
}

void ScreenCanvas::onFinished(std::unique_ptr<CanvasShape> shape)
{
    // Read before the move below empties the pointer.
    const bool callout = shape->style().shape == 7;
    m_history.add(CanvasShapePtr(std::move(shape)));
    historyChanged();
    if (callout) {
        ++m_nextNumber;
        // The view holds its own style, so it needs the new number too: after callout 3 is placed,
        // it gets 4 and 4 is posted.
        m_style.number = m_nextNumber;
        if (m_view)
            m_view->setTool(m_style);
        CScreenCanvasEvent* events = m_events;
        const int next = m_nextNumber;
        if (events)
            m_gate->post([events, next] { events->OnNumberChanged(next); });
    }
}

void ScreenCanvas::historyChanged()
{
    if (m_view)
        m_view->setDrawings(m_history.drawings());
    CScreenCanvasEvent* events = m_events;
    // Taken now, so the posted call reports this change even if another follows before it runs.
    const bool canUndo = m_history.canUndo();
    const bool canRedo = m_history.canRedo();
    if (events)
        m_gate->post([events, canUndo, canRedo] { events->OnScreenCanvasEvent(canUndo, canRedo); });
}

} // namespace capengine
