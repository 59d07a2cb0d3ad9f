/*
 * Draws a frame with eight handles around a screen rectangle and lets the user move or resize it
 * with the mouse. m_box holds the rectangle in screen coordinates, and after each change
 * applyGeometry() must fit the window and its mask to it. A press stores the starting state,
 * dragged() computes every later box from that state, and the listener hears of the start, the
 * changes and the end. Painting, hit testing and the mask all take the handle positions from
 * handleRect(), so they agree.
 */
#include "engine/region/cropboxoverlay.h"

#include "engine/core/qtcolors.h"
#include "engine/region/overlayregistry.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace capengine {

namespace {


// Each entry is a set of edge bits: 1 left, 2 top, 4 right, 8 bottom. The list runs clockwise from
// the top left corner, and corners combine two bits, such as 4 | 8 for the bottom right.
const int kHandleEdges[] = {1 | 2, 2, 4 | 2, 4, 4 | 8, 8, 1 | 8, 1};

} // namespace

CropBoxOverlay::CropBoxOverlay(const QRect& box, const QRect& display, bool keepRatio,
                               int ratioWidth, int ratioHeight, LineColors lines,
                               AnchorColors anchors)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint),
      m_box(box),
      m_display(display),
      m_keepRatio(keepRatio && ratioWidth > 0 && ratioHeight > 0),
      m_ratioWidth(ratioWidth),
      m_ratioHeight(ratioHeight),
      m_lines(lines),
      m_anchors(anchors)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt sends move events only while a button is held, and the cursor could not
    // change over the handles.
    setMouseTracking(true);
    // Listed before it is ever mapped, so no recording and no window list sees it.
    m_registeredId = uint32_t(winId());
    OverlayRegistry::add(m_registeredId);
    applyGeometry();
}

CropBoxOverlay::~CropBoxOverlay()
{
    OverlayRegistry::remove(m_registeredId);
}

void CropBoxOverlay::setBoxRect(const QRect& box)
{
    m_box = box;
    applyGeometry();
}

// The window is larger than the box by kMargin on each side to make room for the frame and
// handles. The mask depends on the box size, so it has to be set again along with the geometry.
void CropBoxOverlay::applyGeometry()
{
    setGeometry(m_box.adjusted(-kMargin, -kMargin, kMargin, kMargin));
    setMask(shape());
    update();
}

QRect CropBoxOverlay::handleRect(int edges) const
{
    // The box inside the overlay runs from kMargin to kMargin + size; handles centre on
    // the frame line just outside it.
    const QRect inner(kMargin, kMargin, m_box.width(), m_box.height());
    const QRect frame = inner.adjusted(-kFrameWidth, -kFrameWidth, kFrameWidth, kFrameWidth);
    const int left = frame.left() + kFrameWidth / 2;
    // Computed from the width because QRect::right() is one less than left plus width. If kMargin
    // were 12 and kFrameWidth 4, a box 100 wide would have its vertical lines centred at 10 and
    // 114.
    const int right = inner.left() + inner.width() + kFrameWidth / 2;
    const int top = frame.top() + kFrameWidth / 2;
    const int bottom = inner.top() + inner.height() + kFrameWidth / 2;
    const int x = (edges & Left) ? left : (edges & Right) ? right : (left + right) / 2;
    const int y = (edges & Top) ? top : (edges & Bottom) ? bottom : (top + bottom) / 2;
    return QRect(x - kHandleSize / 2, y - kHandleSize / 2, kHandleSize, kHandleSize);
}

QPoint CropBoxOverlay::handleCenter(int edges) const
{
    if (edges == 0)   // the middle of the top frame line, away from any handle
        return QPoint(kMargin + m_box.width() / 4, kMargin - kFrameWidth / 2 - 1);
    return handleRect(edges).center();
}

// The handles are added after the inside is cut out, so the parts of them that reach into the box
// remain visible and clickable. The rest of the inside is not part of the window, and clicks there
// reach whatever lies below.
QRegion CropBoxOverlay::shape() const
{
    const QRect inner(kMargin, kMargin, m_box.width(), m_box.height());
    QRegion region(inner.adjusted(-kFrameWidth, -kFrameWidth, kFrameWidth, kFrameWidth));
    region -= QRegion(inner);
    for (int edges : kHandleEdges)
        region += handleRect(edges);
    return region;
}

// Returns the edge bits of a handle, 0 for the frame line, which moves the whole box, or -1 for a
// miss. Handles are tested first because shape() contains them as well; where they overlap on a
// small box, the earlier entry in kHandleEdges wins.
int CropBoxOverlay::hitTest(const QPoint& local) const
{
    for (int edges : kHandleEdges)
        if (handleRect(edges).contains(local))
            return edges;
    return shape().contains(local) ? 0 : -1;
}

void CropBoxOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect inner(kMargin, kMargin, m_box.width(), m_box.height());
    // Contrast line outermost, then the line itself next to the region.
    painter.fillRect(inner.adjusted(-kFrameWidth, -kFrameWidth, kFrameWidth, kFrameWidth),
                     secondOf(m_lines));
    painter.fillRect(inner.adjusted(-2, -2, 2, 2), firstOf(m_lines));
    for (int edges : kHandleEdges) {
        const QRect handle = handleRect(edges);
        painter.fillRect(handle, secondOf(m_anchors));                  // border
        painter.fillRect(handle.adjusted(1, 1, -1, -1), firstOf(m_anchors));   // fill
    }
}

void CropBoxOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int hit = hitTest(event->position().toPoint());
    if (hit < 0)
        return;
    m_dragging = true;
    m_dragEdges = hit;
    // Global coordinates are needed because the window itself moves under the pointer during a
    // drag, which would shift local ones.
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressBox = m_box;
    if (m_listener)
        m_listener(Event::BeginDrag, m_box);
}

void CropBoxOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        const int hit = hitTest(event->position().toPoint());
        // Indexed by the edge bits from hitTest(): 0 is the move cursor and 3, the top left
        // corner, a diagonal one. Combinations no handle uses hold the arrow.
        static const Qt::CursorShape shapes[16] = {
            Qt::SizeAllCursor, Qt::SizeHorCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,
            Qt::SizeHorCursor, Qt::SizeHorCursor, Qt::SizeBDiagCursor, Qt::ArrowCursor,
            Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::ArrowCursor,
            Qt::SizeFDiagCursor, Qt::ArrowCursor, Qt::ArrowCursor, Qt::ArrowCursor};
        setCursor(hit < 0 ? Qt::ArrowCursor : shapes[hit]);
        return;
    }
    const QRect next = dragged(event->globalPosition().toPoint() - m_pressGlobal);
    // A pointer that moves on while the box is stopped at the display's edge gives the same box
    // again, and no event is sent.
    if (next == m_box)
        return;
    m_box = next;
    applyGeometry();
    if (m_listener)
        m_listener(Event::RectChanged, m_box);
}

void CropBoxOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    // The button may come up at a point no move event reported, so the box is computed once more.
    const QRect next = dragged(event->globalPosition().toPoint() - m_pressGlobal);
    if (next != m_box) {
        m_box = next;
        applyGeometry();
    }
    // The final rectangle always comes before the end of the drag.
    if (m_listener) {
        m_listener(Event::RectChanged, m_box);
        m_listener(Event::EndDrag, m_box);
    }
}

// Works from the box and pointer position at the press, not from the previous step, so rounding
// and limits do not add up over a drag and the box returns when the pointer does.
QRect CropBoxOverlay::dragged(const QPoint& delta) const
{
    QRect box = m_pressBox;
    if (m_dragEdges == 0) {
        box.translate(delta);
        // Kept on its display, whole.
        if (box.right() > m_display.right())
            box.moveRight(m_display.right());
        // Right and bottom are corrected before left and top, so a box larger than the display
        // ends up with its top left corner visible. On a display 1920 wide, a box of 300 moved to
        // x 1700 is put back to 1620.
        if (box.bottom() > m_display.bottom())
            box.moveBottom(m_display.bottom());
        if (box.left() < m_display.left())
            box.moveLeft(m_display.left());
        if (box.top() < m_display.top())
            box.moveTop(m_display.top());
        return box;
    }

    // Edges as exclusive coordinates, clamped to the display and the smallest size.
    int left = box.left(), top = box.top();
    int right = box.left() + box.width(), bottom = box.top() + box.height();
    const int dLeft = m_display.left(), dTop = m_display.top();
    const int dRight = m_display.left() + m_display.width();
    const int dBottom = m_display.top() + m_display.height();
    // A dragged edge stops at the display's border on one side and kMinSide short of the opposite
    // edge on the other, so the box cannot turn inside out.
    if (m_dragEdges & Left)
        left = qBound(dLeft, left + delta.x(), right - kMinSide);
    if (m_dragEdges & Right)
        right = qBound(left + kMinSide, right + delta.x(), dRight);
    if (m_dragEdges & Top)
        top = qBound(dTop, top + delta.y(), bottom - kMinSide);
    if (m_dragEdges & Bottom)
        bottom = qBound(top + kMinSide, bottom + delta.y(), dBottom);

    if (m_keepRatio) {
        const double ratio = double(m_ratioWidth) / m_ratioHeight;
        const bool horizontal = m_dragEdges & (Left | Right);
        const bool vertical = m_dragEdges & (Top | Bottom);
        int width = right - left;
        int height = bottom - top;
        // A corner follows whichever side the pointer pulled further; an edge handle
        // drives its own side.
        if (horizontal && vertical)
            width = std::max(width, int(std::lround(height * ratio)));
        if (horizontal)
            height = int(std::lround(width / ratio));
        else
            width = int(std::lround(height * ratio));
        // Room left on the display from the fixed corner; shrink both sides to fit.
        const int roomWidth = (m_dragEdges & Left) ? right - dLeft : dRight - left;
        const int roomHeight = (m_dragEdges & Top) ? bottom - dTop : dBottom - top;
        // With only 480 of room, a width of 533 becomes 480 and the height 270. The height check
        // comes second and can only make the width smaller, so the first limit still holds.
        if (width > roomWidth) {
            width = roomWidth;
            height = int(std::lround(width / ratio));
        }
        if (height > roomHeight) {
            height = roomHeight;
            width = int(std::lround(height * ratio));
        }
        // The edge opposite the dragged one stays put. With a plain edge handle, the side that
        // follows grows to the right or downwards, unless the top or left edge is the one dragged.
        if (m_dragEdges & Left)
            left = right - width;
        else
            right = left + width;
        if (m_dragEdges & Top)
            top = bottom - height;
        else
            bottom = top + height;
    }
    return QRect(left, top, right - left, bottom - top);
}

} // namespace capengine
