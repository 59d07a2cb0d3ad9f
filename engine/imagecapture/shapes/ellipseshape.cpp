/*
 * Outlines the ellipse that fits the dragged rectangle, unfilled; half the pen's width falls
 * outside that rectangle.
 */
#include "engine/imagecapture/shapes/shapes.h"

#include <QPainter>

namespace capengine {

template <>
void EllipseShape::paint(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_style.first, m_style.size));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(dragRect());
}

} // namespace capengine
