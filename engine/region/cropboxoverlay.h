// The region box on screen: a frameless window above the others that shows only a frame
// and eight handles round the region (the window is shaped to them, so the inside passes
// the mouse through and no compositor is needed). Dragging the frame moves the box,
// dragging a handle resizes it, with the ratio kept when asked. GUI thread.
#pragma once

#include "engine/capengine.h"

#include <QRect>
#include <QWidget>

#include <functional>

namespace capengine {

class CropBoxOverlay : public QWidget
{
public:
    enum class Event { BeginDrag, RectChanged, EndDrag };
    // Told of every user change, in the order it happens; never for setBoxRect.
    using Listener = std::function<void(Event, const QRect& boxOnScreen)>;

    static constexpr int kFrameWidth = 3;   // line (2 px) plus its contrast line (1 px)
    static constexpr int kHandleSize = 9;   // odd, so a handle centres on the frame
    // The window reaches this far beyond the box, so the handles fit.
    static constexpr int kMargin = kHandleSize / 2 + 2;
    // Smallest box the user can drag: the handles of opposite sides must not overlap.
    static constexpr int kMinSide = 2 * kHandleSize;

    // box: the region in screen coordinates; display: the display it is kept on.
    CropBoxOverlay(const QRect& box, const QRect& display, bool keepRatio, int ratioWidth,
                   int ratioHeight, LineColors lines, AnchorColors anchors);
    ~CropBoxOverlay() override;

    void setListener(Listener listener) { m_listener = std::move(listener); }
    void setBoxRect(const QRect& box);
    QRect boxRect() const { return m_box; }

    // Where the handles are, in the overlay's own coordinates (tests aim at them).
    // Edges: 1 left, 2 top, 4 right, 8 bottom; 0 is the frame (move).
    QPoint handleCenter(int edges) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    void applyGeometry();
    QRegion shape() const;
    QRect handleRect(int edges) const;   // overlay coordinates
    int hitTest(const QPoint& local) const;   // edges, 0 for the frame, -1 for nothing
    QRect dragged(const QPoint& delta) const;

    QRect m_box;
    QRect m_display;
    bool m_keepRatio;
    int m_ratioWidth;
    int m_ratioHeight;
    LineColors m_lines;
    AnchorColors m_anchors;
    Listener m_listener;
    uint32_t m_registeredId = 0;

    bool m_dragging = false;
    int m_dragEdges = 0;
    QPoint m_pressGlobal;
    QRect m_pressBox;
};

} // namespace capengine
