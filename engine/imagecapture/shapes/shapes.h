// The canvas's shapes, one per tool code; each is defined in its own source file and made
// only through CanvasShape::create. GUI thread.
#pragma once

#include "engine/imagecapture/canvasshape.h"

#include <QPolygonF>
#include <vector>

namespace capengine {

class RectangleShape final : public CanvasShape
{
public:
    using CanvasShape::CanvasShape;
    void paint(QPainter& painter) const override;
};

class EllipseShape final : public CanvasShape
{
public:
    using CanvasShape::CanvasShape;
    void paint(QPainter& painter) const override;
};

class ArrowShape final : public CanvasShape
{
public:
    using CanvasShape::CanvasShape;
    void paint(QPainter& painter) const override;
};

// A free-hand stroke: the brush and the base of the eraser and blur brushes.
class StrokeShape : public CanvasShape
{
public:
    using CanvasShape::CanvasShape;
    void press(QPointF p) override;
    void drag(QPointF p) override;
    bool isEmpty() const override { return m_points.isEmpty(); }

protected:
    QPainterPath path() const;
    QPainterPath strokeArea() const;   // the area the pen covers
    QPolygonF m_points;
};

class BrushShape final : public StrokeShape
{
public:
    using StrokeShape::StrokeShape;
    void paint(QPainter& painter) const override;
};

class LineShape final : public CanvasShape
{
public:
    using CanvasShape::CanvasShape;
    void paint(QPainter& painter) const override;
};

class AirBrushShape final : public StrokeShape
{
public:
    using StrokeShape::StrokeShape;
    void press(QPointF p) override;
    void drag(QPointF p) override;
    void paint(QPainter& painter) const override;

private:
    void spray(QPointF centre);
    std::vector<QPointF> m_dots;   // kept, so every repaint shows the same spray
    quint32 m_seed = 1;
};

class CalloutShape final : public CanvasShape
{
public:
    using CanvasShape::CanvasShape;
    bool isEmpty() const override { return false; }
    void drag(QPointF) override {}
    void paint(QPainter& painter) const override;
};

class TextShape final : public CanvasShape
{
public:
    using CanvasShape::CanvasShape;
    void drag(QPointF) override {}
    bool isEmpty() const override { return m_text.isEmpty(); }
    void paint(QPainter& painter) const override;
    bool takesTyping() const override { return true; }
    void type(const QString& text) override { m_text += text; }
    void backspace() override { m_text.chop(1); }

private:
    QString m_text;
};

class EraserShape final : public StrokeShape
{
public:
    using StrokeShape::StrokeShape;
    void paint(QPainter& painter) const override;
};

class EraserBoxShape final : public CanvasShape
{
public:
    using CanvasShape::CanvasShape;
    void paint(QPainter& painter) const override;
};

// Pixel blocks of what lies under the area, taken when the shape is finished.
class BlurShape final : public StrokeShape
{
public:
    using StrokeShape::StrokeShape;
    void paint(QPainter& painter) const override;
    bool needsUnderlay() const override { return true; }
    void takeUnderlay(const QImage& composite, qreal scale) override;

private:
    QImage m_patch;     // device pixels round the stroke
    QRect m_pixels;     // where the patch lies, device pixels of the canvas
    qreal m_scale = 1;
};

class BlurBoxShape final : public CanvasShape
{
public:
    using CanvasShape::CanvasShape;
    void paint(QPainter& painter) const override;
    bool needsUnderlay() const override { return true; }
    void takeUnderlay(const QImage& composite, qreal scale) override;

private:
    QImage m_patch;     // device pixels of the box
    qreal m_scale = 1;
};

} // namespace capengine
