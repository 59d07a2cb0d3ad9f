/*
 * Collects the points of a drag and turns them into an open path for a pen, or into the outline of
 * the area that pen covers. The brush strokes the open path.
 */
#include "engine/imagecapture/shapes/shapes.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace capengine {

void StrokeShape::press(QPointF p)
{
    CanvasShape::press(p);
    // A press starts the stroke afresh, dropping earlier points.
    m_points = {p};
}

void StrokeShape::drag(QPointF p)
{
    CanvasShape::drag(p);
    m_points << p;
}

QPainterPath StrokeShape::path() const
{
    QPainterPath path;
    if (m_points.isEmpty())
        return path;
    path.moveTo(m_points.first());
    for (int i = 1; i < m_points.size(); ++i)
        path.lineTo(m_points.at(i));
    if (m_points.size() == 1)
        path.lineTo(m_points.first() + QPointF(0.01, 0));   // a dot for a click
    return path;
}

QPainterPath StrokeShape::strokeArea() const
{
    QPainterPathStroker stroker;
    stroker.setWidth(m_style.size);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Where the stroke crosses itself the overlapping parts are merged, leaving one outline
    // without crossing edges.
    return stroker.createStroke(path()).simplified();
}

template <>
void BrushShape::paint(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_style.first, m_style.size, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path());
}

} // namespace capengine
