// The full-screen window of an image capture: the frozen picture of the display, the
// rubber band and zoom tip while the user drags a selection, then the selection with its
// frame and handles, movable and resizable. It reports what the user does through its
// listener; the capture object turns that into posted callbacks. It never raises itself
// after it is first shown, so windows shown later stay above it. GUI thread.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

namespace capengine {

class CanvasView;

class SelectionOverlay : public QWidget
{
public:
    enum class Event { Completed, BeginResize, SizeChanged, EndResize, Close };
    using Listener = std::function<void(Event, const QRect& selection)>;

    static constexpr int kHandleSize = 7;

    // display: screen coordinates (units) of the display the overlay covers.
    explicit SelectionOverlay(const QRect& display);
    ~SelectionOverlay() override;

    void setListener(Listener listener) { m_listener = std::move(listener); }
    // The display's picture in device pixels; the overlay shows it from now on.
    void freeze(const QImage& picture);
    bool isFrozen() const { return !m_picture.isNull(); }
    const QImage& picture() const { return m_picture; }
    qreal scale() const { return m_scale; }

    // Overlay-local units (= display coordinates); empty before a selection is complete.
    QRect selection() const { return m_complete ? m_selection : QRect(); }
    bool isComplete() const { return m_complete; }
    void setSelection(const QRect& selection);
    // The selection's pixels of the frozen picture.
    QImage selectedPicture() const;
    // The widget over the selection that follows it when it moves (the canvas).
    void setFollower(CanvasView* follower);
    // Ends the interaction without a close event (the selection was not kept).
    void endInteraction();

    // Handle under an overlay-local point: edges 1 left, 2 top, 4 right, 8 bottom; 0 inside
    // (move); -1 elsewhere.
    int hitTest(const QPoint& p) const;
    QRect handleRect(int edges) const;
    QString zoomTipText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A window of this process shown after the overlay goes above it; a press on a text
    // field of such a window lends it the keyboard, any other press takes it back.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stackBelow(WId other);
    void lendKeyboard(QWidget* field);
    void takeKeyboardBack();
    void report(Event event);
    void close();
    void paintZoomTip(QPainter& painter);
    QRect clamped(QRect r) const;

    QRect m_display;
    QImage m_picture;
    qreal m_scale = 1;
    Listener m_listener;
    CanvasView* m_follower = nullptr;
    bool m_passingKey = false;   // a key event is being passed on to the canvas
    bool m_keysLent = false;     // a text field of another window has the keyboard

    bool m_complete = false;
    bool m_dragging = false;
    int m_dragEdges = -1;     // -1 new selection, 0 move, else the handle's edges
    QPoint m_pressAt;
    QRect m_pressSelection;
    QRect m_selection;
    QPoint m_cursor;
    bool m_ended = false;
};

} // namespace capengine
