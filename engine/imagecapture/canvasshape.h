// One drawing on a canvas (a rectangle, a brush stroke, a callout, ...), made by the
// user's press, drags and release, and painted in the canvas's own units. Shapes are
// immutable once finished, so a finished one may be shared by the undo history and by
// renderers. The factory makes the shape of a tool code. GUI thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;

namespace capengine {

// What CScreenCanvasObject::Start set: the tool and its parameters.
struct CanvasStyle
{
    int shape = 0;
    QColor first;           // pen colour; the callout's fill
    QColor second;          // the callout's number colour
    QString fontFamily;
    double size = 1;        // points for text, pen width in units otherwise
    int blur = 10;          // pixel block of the blur tools, 1..20
    int number = 0;         // the callout's number (callouts only)
};

class CanvasShape
{
public:
    explicit CanvasShape(const CanvasStyle& style) : m_style(style) {}
    virtual ~CanvasShape() = default;

    // The shape of a tool code; null for 0 and unknown codes.
    static std::unique_ptr<CanvasShape> create(const CanvasStyle& style);

    virtual void press(QPointF p) { m_start = m_end = p; }
    virtual void drag(QPointF p) { m_end = p; }
    // A shape with nothing to show is dropped instead of becoming a history step.
    virtual bool isEmpty() const;
    // Painted onto the drawings' layer, in units (the painter maps them to pixels).
    virtual void paint(QPainter& painter) const = 0;
    // Blur shapes take what lies under them when they are finished: composite holds the
    // picture with the drawings so far, in device pixels of the canvas.
    virtual bool needsUnderlay() const { return false; }
    virtual void takeUnderlay(const QImage& composite, qreal scale) { Q_UNUSED(composite) Q_UNUSED(scale) }
    // Text takes typing after its press; it is finished by the next press or a tool change.
    virtual bool takesTyping() const { return false; }
    virtual void type(const QString& text) { Q_UNUSED(text) }
    virtual void backspace() {}

    const CanvasStyle& style() const { return m_style; }
    QRectF dragRect() const { return QRectF(m_start, m_end).normalized(); }

protected:
    CanvasStyle m_style;
    QPointF m_start;
    QPointF m_end;
};

using CanvasShapePtr = std::shared_ptr<const CanvasShape>;

// The pixel blocks of a blur: the area scaled down by the block size and back up.
QImage pixelate(const QImage& image, int block);

} // namespace capengine
