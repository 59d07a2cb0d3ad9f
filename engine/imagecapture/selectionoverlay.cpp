#include "engine/imagecapture/selectionoverlay.h"

#include "engine/core/qtcolors.h"
#include "engine/imagecapture/canvasview.h"
#include "engine/imagecapture/imagecapturegroup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace capengine {

namespace {


const int kHandleEdges[] = {1 | 2, 2, 4 | 2, 4, 4 | 8, 8, 1 | 8, 1};

// Pixels of the zoom tip: a square of magnified pixels round the pointer.
constexpr int kZoomSourcePixels = 25;
constexpr int kZoomFactor = 5;
constexpr int kMinSide = 2;

// A widget the user types into (line edits, spin boxes, text edits), or one inside it.
bool takesText(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->testAttribute(Qt::WA_InputMethodEnabled) && w->isEnabled())
            return true;
    return false;
}

// The rectangle between a press and the pointer, right and bottom exclusive: a drag from
// (100, 100) to (300, 250) selects 200 x 150.
QRect spanned(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
}

} // namespace

SelectionOverlay::SelectionOverlay(const QRect& display)
    // Not managed: the overlay alone decides its stacking, and it goes below every window
    // the application shows after it (see eventFilter), such as the screenshot bar.
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      m_display(display)
{
    setObjectName(QStringLiteral("ImageCaptureOverlay"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setGeometry(display);
    qApp->installEventFilter(this);
}

bool SelectionOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Only windows shown while the overlay is up; windows already on screen stay below.
    if (event->type() == QEvent::Show && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Compare the window type, not a mask: Qt::ToolTip shares its bits with every
        // window type, so a mask test skipped dialogs such as the screenshot bar.
        if (widget && widget != this && widget->isWindow() && widget->windowType() != Qt::ToolTip) {
            const QPointer<QWidget> shown(widget);
            // Again once the window manager has framed it.
            for (int delay : {0, 100, 300})
                QTimer::singleShot(delay, this, [this, shown] {
                    if (!shown || !shown->isVisible())
                        return;
                    // The window manager may have mapped it below the active window
                    // (openbox does so with windows that take no focus): bring it up
                    // first, else the overlay would follow it down under that window.
                    shown->raise();
                    stackBelow(shown->winId());
                });
        }
    }
    // The overlay holds the keyboard so that Escape and the text tool work wherever the
    // focus is; a field of a bar over it (a callout's number, a colour value) would get no
    // key. A press on such a field lends the keyboard to it; any other press takes it back.
    if (event->type() == QEvent::MouseButtonPress && isVisible() && isFrozen() && !m_ended) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() != this && takesText(widget))
            lendKeyboard(widget);
        else if (widget && m_keysLent)
            takeKeyboardBack();
    }
    return QWidget::eventFilter(watched, event);
}

void SelectionOverlay::lendKeyboard(QWidget* field)
{
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    m_keysLent = true;
    // An unmanaged window is given the focus by no window manager: it asks for it itself.
    field->window()->activateWindow();
}

void SelectionOverlay::takeKeyboardBack()
{
    m_keysLent = false;
    activateWindow();
    grabKeyboard();
}

void SelectionOverlay::stackBelow(WId other)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    // The window's own frame (the child of the root that holds it) is the sibling.
    xcb_window_t frame = xcb_window_t(other);
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr);
        if (!tree)
            return;
        const xcb_window_t parent = tree->parent, root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_NONE)
            break;
        frame = parent;
    }
    const uint32_t values[] = {frame, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, xcb_window_t(winId()), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(c);
}

SelectionOverlay::~SelectionOverlay()
{
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
}

void SelectionOverlay::freeze(const QImage& picture)
{
    m_picture = picture;
    m_scale = m_display.width() > 0 ? qreal(picture.width()) / m_display.width() : 1.0;
    if (m_scale <= 0)
        m_scale = 1;
    // The zoom tip starts beside the pointer, not at the display's corner until it moves.
    const QPoint at = QCursor::pos() - m_display.topLeft();
    m_cursor = QPoint(std::clamp(at.x(), 0, std::max(0, m_display.width() - 1)),
                      std::clamp(at.y(), 0, std::max(0, m_display.height() - 1)));
    show();
    activateWindow();
    grabKeyboard();
    update();
}

void SelectionOverlay::setSelection(const QRect& selection)
{
    m_selection = clamped(selection);
    m_complete = true;
    m_dragging = false;
    if (m_follower)
        m_follower->setGeometry(m_selection);
    update();
}

QRect SelectionOverlay::clamped(QRect r) const
{
    const QRect bounds(QPoint(0, 0), m_display.size());
    r = r.normalized().intersected(bounds);
    return r;
}

QImage SelectionOverlay::selectedPicture() const
{
    if (!m_complete || m_picture.isNull())
        return QImage();
    const QRect pixels(qRound(m_selection.x() * m_scale), qRound(m_selection.y() * m_scale),
                       qRound(m_selection.width() * m_scale), qRound(m_selection.height() * m_scale));
    return m_picture.copy(pixels.intersected(m_picture.rect()));
}

void SelectionOverlay::setFollower(CanvasView* follower)
{
    m_follower = follower;
    if (m_follower && m_complete)
        m_follower->setGeometry(m_selection);
}

void SelectionOverlay::endInteraction()
{
    m_ended = true;
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    hide();
}

QRect SelectionOverlay::handleRect(int edges) const
{
    const QRect s = m_selection;
    const int x = (edges & 1) ? s.left() : (edges & 4) ? s.left() + s.width() : s.left() + s.width() / 2;
    const int y = (edges & 2) ? s.top() : (edges & 8) ? s.top() + s.height() : s.top() + s.height() / 2;
    return QRect(x - kHandleSize / 2, y - kHandleSize / 2, kHandleSize, kHandleSize);
}

int SelectionOverlay::hitTest(const QPoint& p) const
{
    if (!m_complete)
        return -1;
    for (int edges : kHandleEdges)
        if (handleRect(edges).adjusted(-2, -2, 2, 2).contains(p))
            return edges;
    return m_selection.contains(p) ? 0 : -1;
}

QString SelectionOverlay::zoomTipText() const
{
    const QRect r = m_dragging && m_dragEdges < 0 ? spanned(m_pressAt, m_cursor) : m_selection;
    const QPoint at = m_dragging ? r.topLeft() : m_cursor;
    return ImageCaptureGroup::formatZoomTip(ImageCaptureGroup::zoomTipsFormat(), r.width(), r.height(),
                                            at.x(), at.y());
}

void SelectionOverlay::report(Event event)
{
    if (m_listener)
        m_listener(event, m_selection);
}

void SelectionOverlay::close()
{
    endInteraction();
    report(Event::Close);
}

void SelectionOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        return;
    }
    QImage shown = m_picture;
    shown.setDevicePixelRatio(m_scale);
    painter.drawImage(QPointF(0, 0), shown);

    const QRect band = m_dragging && m_dragEdges < 0 ? spanned(m_pressAt, m_cursor) : m_selection;
    const bool hasBand = m_complete || (m_dragging && m_dragEdges < 0);
    // Everything outside the selection is dimmed.
    QRegion dim(rect());
    if (hasBand)
        dim -= band;
    painter.setClipRegion(dim);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    painter.setClipping(false);

    if (hasBand) {
        const LineColors lines = m_complete && !(m_dragging && m_dragEdges < 0)
                                     ? ImageCaptureGroup::imageBoxLines()
                                     : ImageCaptureGroup::selectionLines();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(secondOf(lines), 1));
        painter.drawRect(band.adjusted(-2, -2, 1, 1));
        painter.setPen(QPen(firstOf(lines), 1));
        painter.drawRect(band.adjusted(-1, -1, 0, 0));
    }
    if (m_complete && !(m_dragging && m_dragEdges < 0)) {
        const AnchorColors anchors = ImageCaptureGroup::imageCropAnchors();
        const LineColors lines = ImageCaptureGroup::imageCropLines();
        painter.setPen(QPen(secondOf(anchors), 1));
        painter.setBrush(firstOf(anchors));
        for (int edges : kHandleEdges)
            painter.drawRect(handleRect(edges));
        Q_UNUSED(lines)
    }
    if (!m_complete || (m_dragging && m_dragEdges < 0))
        paintZoomTip(painter);
}

void SelectionOverlay::paintZoomTip(QPainter& painter)
{
    const int side = kZoomSourcePixels * kZoomFactor;
    const QString text = zoomTipText();
    const QFontMetrics metrics(font());
    const QRect textArea = metrics.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::TextWordWrap, text);
    const int width = std::max(side, textArea.width() + 8);
    const int height = side + textArea.height() + 8;
    QPoint at = m_cursor + QPoint(20, 20);
    if (at.x() + width > this->width())
        at.rx() = m_cursor.x() - 20 - width;
    if (at.y() + height > this->height())
        at.ry() = m_cursor.y() - 20 - height;
    const QRect tip(at, QSize(width, height));
    painter.fillRect(tip, QColor(0, 0, 0, 200));

    // Magnified device pixels round the pointer.
    const QPoint centre(qRound(m_cursor.x() * m_scale), qRound(m_cursor.y() * m_scale));
    const QRect source(centre.x() - kZoomSourcePixels / 2, centre.y() - kZoomSourcePixels / 2,
                       kZoomSourcePixels, kZoomSourcePixels);
    const QImage pixels = m_picture.copy(source).scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QRect zoom(tip.topLeft(), QSize(side, side));
    painter.drawImage(zoom, pixels);
    painter.setPen(QPen(firstOf(ImageCaptureGroup::selectionLines()), 1));
    painter.drawLine(zoom.center().x(), zoom.top(), zoom.center().x(), zoom.bottom());
    painter.drawLine(zoom.left(), zoom.center().y(), zoom.right(), zoom.center().y());
    painter.setPen(Qt::white);
    painter.drawText(QRect(tip.left() + 4, zoom.bottom() + 4, width - 8, textArea.height() + 2),
                     Qt::AlignLeft | Qt::TextWordWrap, text);
}

void SelectionOverlay::mousePressEvent(QMouseEvent* event)
{
    if (m_ended || m_picture.isNull())
        return;
    if (event->button() == Qt::RightButton) {
        close();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    m_cursor = p;
    if (!m_complete) {
        m_dragging = true;
        m_dragEdges = -1;
        m_pressAt = p;
        update();
        return;
    }
    const int hit = hitTest(p);
    if (hit < 0)
        return;
    m_dragging = true;
    m_dragEdges = hit;
    m_pressAt = p;
    m_pressSelection = m_selection;
    report(Event::BeginResize);
}

void SelectionOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (m_ended)
        return;
    const QPoint p = event->position().toPoint();
    m_cursor = QPoint(std::clamp(p.x(), 0, width() - 1), std::clamp(p.y(), 0, height() - 1));
    if (m_dragging && m_dragEdges >= 0) {
        const QPoint d = m_cursor - m_pressAt;
        QRect r = m_pressSelection;
        if (m_dragEdges == 0) {
            r.translate(d);
            r.moveLeft(std::clamp(r.left(), 0, width() - r.width()));
            r.moveTop(std::clamp(r.top(), 0, height() - r.height()));
        } else {
            if (m_dragEdges & 1) r.setLeft(std::min(r.left() + d.x(), r.right() - kMinSide));
            if (m_dragEdges & 2) r.setTop(std::min(r.top() + d.y(), r.bottom() - kMinSide));
            if (m_dragEdges & 4) r.setRight(std::max(r.right() + d.x(), r.left() + kMinSide));
            if (m_dragEdges & 8) r.setBottom(std::max(r.bottom() + d.y(), r.top() + kMinSide));
            r = clamped(r);
        }
        if (r != m_selection) {
            m_selection = r;
            if (m_follower)
                m_follower->setGeometry(m_selection);
            report(Event::SizeChanged);
        }
    } else if (m_complete) {
        static const Qt::CursorShape shapes[16] = {
            Qt::SizeAllCursor, Qt::SizeHorCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,
            Qt::SizeHorCursor, Qt::ArrowCursor, Qt::SizeBDiagCursor, Qt::ArrowCursor,
            Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::ArrowCursor, Qt::ArrowCursor,
            Qt::SizeFDiagCursor, Qt::ArrowCursor, Qt::ArrowCursor, Qt::ArrowCursor};
        const int hit = hitTest(m_cursor);
        setCursor(hit < 0 ? Qt::ArrowCursor : shapes[hit]);
    }
    update();
}

void SelectionOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_ended || !m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    if (m_dragEdges >= 0) {
        report(Event::EndResize);
        update();
        return;
    }
    const QRect r = clamped(spanned(m_pressAt, m_cursor));
    if (r.width() < kMinSide || r.height() < kMinSide) {
        update();   // a click, not a selection: the user may drag again
        return;
    }
    m_selection = r;
    m_complete = true;
    if (m_follower)
        m_follower->setGeometry(m_selection);
    setCursor(Qt::ArrowCursor);
    update();
    report(Event::Completed);
}

void SelectionOverlay::keyPressEvent(QKeyEvent* event)
{
    // The overlay holds the keyboard; typing on the canvas is passed on to it. A key the
    // canvas does not take (a modifier) comes back here through its parent: it is not
    // passed on again, which would never end.
    if (m_follower && m_follower->isTyping() && !m_passingKey) {
        m_passingKey = true;
        QCoreApplication::sendEvent(m_follower, event);
        m_passingKey = false;
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && !m_ended) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace capengine
