// The frame shown on screen just outside a recorded region, in the record colours while
// recording and the pause colours while paused. Four thin strips, each its own top-level
// window, so the frame never covers (and never appears in) the recorded pixels. In a
// movable recording the strips take the mouse and the user drags the region by them.
// GUI thread only.
#pragma once

#include "engine/capengine.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class QWidget;

namespace capengine {

class RecordingBoundary : public QObject
{
public:
    static constexpr int kThickness = 3;   // 1 px contrast line outside, 2 px frame line

    struct DragHandlers
    {
        std::function<void()> began;
        std::function<void(const QRect&)> moved;   // the region, screen coordinates
        std::function<void(const QRect&)> ended;
    };

    // region: screen coordinates. With handlers the strips can be dragged; without, the
    // mouse passes through them.
    RecordingBoundary(const QRect& region, LineColors recordColors, LineColors pauseColors,
                      DragHandlers handlers);
    ~RecordingBoundary() override;

    void setPaused(bool paused);
    void setRegion(const QRect& region);
    QRect region() const { return m_region; }
    // Polls where the region is now (regions that follow the pointer) every 50 ms.
    void follow(std::function<QRect()> where);

    // Drag handling, from the strips.
    void pressAt(const QPoint& global);
    void moveTo(const QPoint& global);
    void releaseAt(const QPoint& global);

private:
    void place();

    QRect m_region;
    LineColors m_record;
    LineColors m_pause;
    bool m_paused = false;
    DragHandlers m_handlers;
    std::array<std::unique_ptr<QWidget>, 4> m_strips;
    QTimer m_followTimer;
    std::function<QRect()> m_where;
    bool m_dragging = false;
    QPoint m_dragStart;
    QRect m_regionAtDrag;
};

} // namespace capengine
