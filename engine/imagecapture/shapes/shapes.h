// The canvas's shapes, one per tool code; each is defined in its own source file and made
// only through CanvasShape::create. GUI thread.
#pragma once

#include "engine/imagecapture/canvasshape.h"

#include <QPolygonF>
#include <vector>

namespace capengine {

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

// A shape that differs from its base only in how it paints: Kind names it, Base is
// how it follows the mouse (two corners, or a stroke). Its source file defines paint.
template <class Kind, class Base = CanvasShape>
class PaintedShape final : public Base
{
public:
    using Base::Base;
    void paint(QPainter& painter) const override;
};

// A shape that pixelates what lies under it, taken once when it is finished.
template <class Kind, class Base = CanvasShape>
class UnderlayShape final : public Base
{
public:
    using Base::Base;
    void paint(QPainter& painter) const override;
    bool needsUnderlay() const override { return true; }
    void takeUnderlay(const QImage& composite, qreal scale) override;

private:
    QImage m_patch;     // device pixels of the area
    QRect m_pixels;     // where the patch lies, device pixels of the canvas
    qreal m_scale = 1;
};

struct RectangleKind;
struct EllipseKind;
struct ArrowKind;
struct BrushKind;
struct LineKind;
struct EraserKind;
struct EraserBoxKind;
struct BlurKind;
struct BlurBoxKind;

using RectangleShape = PaintedShape<RectangleKind>;
using EllipseShape = PaintedShape<EllipseKind>;
using ArrowShape = PaintedShape<ArrowKind>;
using LineShape = PaintedShape<LineKind>;
using EraserBoxShape = PaintedShape<EraserBoxKind>;
using BrushShape = PaintedShape<BrushKind, StrokeShape>;
using EraserShape = PaintedShape<EraserKind, StrokeShape>;
using BlurShape = UnderlayShape<BlurKind, StrokeShape>;
using BlurBoxShape = UnderlayShape<BlurBoxKind>;

template <> void RectangleShape::paint(QPainter& painter) const;
template <> void EllipseShape::paint(QPainter& painter) const;
template <> void ArrowShape::paint(QPainter& painter) const;
template <> void LineShape::paint(QPainter& painter) const;
template <> void EraserBoxShape::paint(QPainter& painter) const;
template <> void BrushShape::paint(QPainter& painter) const;
template <> void EraserShape::paint(QPainter& painter) const;
template <> void BlurShape::paint(QPainter& painter) const;
template <> void BlurShape::takeUnderlay(const QImage& composite, qreal scale);
template <> void BlurBoxShape::paint(QPainter& painter) const;
template <> void BlurBoxShape::takeUnderlay(const QImage& composite, qreal scale);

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

} // namespace capengine
