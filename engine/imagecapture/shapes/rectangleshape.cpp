/*
 * Outlines the dragged rectangle, unfilled, with mitred joins for sharp corners; half the pen's
 * width falls outside.
 */
#include "engine/imagecapture/shapes/shapes.h"

#include <QPainter>

namespace capengine {

template <>
void RectangleShape::paint(QPainter& painter) const
{
    painter.setPen(QPen(m_style.first, m_style.size, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(dragRect());
}

} // namespace capengine
