/*
 * Turns mouse, key and input method events into one shape at a time, m_current, and paints it over
 * the finished drawings. A press creates the shape, drags or typing change it, and finish() hands
 * it to the finished handler. The view does not add it to m_drawings itself: the new list has to
 * come back through setDrawings().
 */
#include "engine/imagecapture/canvasview.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace capengine {

CanvasView::CanvasView(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The mouse passes through until setTool() gets a shape other than 0.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
}

CanvasView::~CanvasView() = default;

void CanvasView::setTool(const CanvasStyle& style)
{
    // Comes before the new style is stored: paintEvent() draws the text cursor from m_style, which
    // has to match the text being typed.
    finishText();
    m_style = style;
    const bool drawing = style.shape != 0;
    setAttribute(Qt::WA_TransparentForMouseEvents, !drawing);
    setCursor(style.shape == 8 ? Qt::IBeamCursor : Qt::CrossCursor);
    if (!drawing)
        unsetCursor();
}

void CanvasView::setDrawings(const CanvasHistory::Drawings& drawings)
{
    m_drawings = drawings;
    notifyChanged();
}

void CanvasView::notifyChanged()
{
    update();
    if (m_changed)
        m_changed();
}

QImage CanvasView::renderLayer(const CanvasHistory::Drawings& drawings, const CanvasShape* extra,
                               QSize units, qreal scale)
{
    // 200 x 100 units at scale 1.5 give a layer of 300 x 150 pixels; the painter is scaled alike,
    // so shapes paint in units.
    QImage layer((QSizeF(units) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.scale(scale, scale);
    for (const CanvasShapePtr& shape : drawings) {
        // Saved and restored around each shape, so that a pen or transform it sets does not reach
        // the next one.
        painter.save();
        shape->paint(painter);
        painter.restore();
    }
    if (extra) {
        painter.save();
        extra->paint(painter);
        painter.restore();
    }
    return layer;
}

QImage CanvasView::renderLayer(qreal scale) const
{
    return renderLayer(m_drawings, m_current.get(), size(), scale);
}

void CanvasView::paintEvent(QPaintEvent*)
{
    // Laid over what is under it: inside an image capture that is the selection's picture,
    // which copying the layer's transparent pixels would wipe out (black on screen). A
    // translucent window of its own starts each paint cleared anyway.
    QPainter painter(this);
    const qreal scale = devicePixelRatioF();
    QImage layer = renderLayer(scale);
    // Tells the painter that the layer is in device pixels. Without it, 300 pixels at ratio 1.5
    // would cover 300 units instead of 200.
    layer.setDevicePixelRatio(scale);
    painter.drawImage(QPointF(0, 0), layer);
    if (m_current && m_current->needsUnderlay()) {
        // Where the blur will go, while it is being made.
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1, Qt::DashLine));
        painter.setBrush(QColor(128, 128, 128, 90));
        if (m_current->style().shape == 12)
            painter.drawRect(m_current->dragRect());
    }
    if (m_current && m_current->takesTyping()) {
        // The text cursor after the typed text.
        const QRectF at = m_current->dragRect();
        QFont font(m_style.fontFamily);
        // QFont does not accept a point size of zero or below.
        font.setPointSizeF(qMax(1.0, m_style.size));
        const QFontMetricsF metrics(font);
        painter.setPen(QPen(m_style.first, 1, Qt::DashLine));
        painter.drawRect(QRectF(at.topLeft(), QSizeF(qMax<qreal>(20, metrics.averageCharWidth() * 2), metrics.height())));
    }
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    if (!isDrawing() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press while text is being typed ends that text and then starts the next shape.
    finishText();
    m_current = CanvasShape::create(m_style);
    // isDrawing() holds for any code but 0, so an unknown one gets this far and has no shape.
    if (!m_current)
        return;
    m_current->press(event->position());
    m_dragging = true;
    if (m_current->takesTyping()) {
        // Text stays open after the button is released: with m_dragging off, the move and release
        // handlers leave it alone.
        m_dragging = false;
        setFocus(Qt::MouseFocusReason);
        activateWindow();
    } else if (m_style.shape == 7) {
        m_dragging = false;
        finish();   // a callout is placed by the click itself
    }
    notifyChanged();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_current)
        return;
    m_current->drag(event->position());
    notifyChanged();
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_current || event->button() != Qt::LeftButton)
        return;
    // The release can lie beyond the last move event, so its position is taken as the end point.
    m_current->drag(event->position());
    m_dragging = false;
    finish();
}

void CanvasView::keyPressEvent(QKeyEvent* event)
{
    if (!m_current || !m_current->takesTyping()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        m_current->backspace();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_current->type(QStringLiteral("\n"));
        break;
    case Qt::Key_Escape:
        // Escape keeps the text typed so far, unless the shape counts as empty; finish() sees to
        // the repaint.
        finishText();
        return;
    default:
        // Keys without text, such as the arrows, and control characters go to the base class.
        if (event->text().isEmpty() || !event->text().at(0).isPrint()) {
            QWidget::keyPressEvent(event);
            return;
        }
        m_current->type(event->text());
    }
    notifyChanged();
}

void CanvasView::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text is taken; a composition still in progress is not shown.
    if (m_current && m_current->takesTyping() && !event->commitString().isEmpty()) {
        m_current->type(event->commitString());
        notifyChanged();
    }
    event->accept();
}

void CanvasView::finishText()
{
    if (m_current && m_current->takesTyping())
        finish();
}

void CanvasView::finish()
{
    // Moved out first, so m_current is already null when the handlers run. A handler that calls
    // setTool() cannot finish the shape twice, and a layer rendered for the underlay does not
    // contain it.
    std::unique_ptr<CanvasShape> shape = std::move(m_current);
    if (!shape || shape->isEmpty()) {
        // The dropped shape may have been on screen, so its traces have to be repainted away.
        notifyChanged();
        return;
    }
    // The last chance to change the shape: the history holds its drawings as const.
    if (shape->needsUnderlay() && m_underlay)
        shape->takeUnderlay(m_underlay(), devicePixelRatioF());
    if (m_finished)
        m_finished(std::move(shape));
    update();
}

} // namespace capengine
