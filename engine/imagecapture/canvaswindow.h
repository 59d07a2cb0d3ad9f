// The canvas over a screen recording: a window of its own above the recorded region that
// shows only the drawings (it is shaped to them, so no compositing manager is needed and
// nothing else of it reaches the screen or the recording). While a tool is active it
// holds the pointer whenever the pointer is over the region, so drawing works without
// covering the region with an input window; otherwise the mouse passes through. GUI thread.
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace capengine {

class CanvasView;

class CanvasWindow : public QWidget
{
public:
    // region: the recorded region, screen coordinates in units.
    explicit CanvasWindow(const QRect& region);
    ~CanvasWindow() override;

    CanvasView* view() const { return m_view; }
    void setRegion(const QRect& region);
    QRect region() const { return m_region; }
    // Keeps the window over a region that moves (regions that follow the pointer).
    void follow(std::function<QRect()> where);

    // The window is one unit larger to the top-left than the region; that unit carries the
    // one pixel the shape always keeps (an empty shape would mean "no shape" to the
    // toolkit), outside what is recorded.
    static constexpr int kKeepOut = 1;

private:
    void reshape();
    void pollPointer();

    QRect m_region;
    CanvasView* m_view;
    QTimer m_pointerTimer;
    QTimer m_followTimer;
    std::function<QRect()> m_where;
    bool m_holding = false;
};

} // namespace capengine
