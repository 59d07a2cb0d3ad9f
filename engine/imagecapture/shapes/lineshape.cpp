/*
 * Draws a straight line whose round caps reach half the pen's width beyond both end points.
 */
#include "engine/imagecapture/shapes/shapes.h"

#include <QPainter>

namespace capengine {

template <>
void LineShape::paint(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_style.first, m_style.size, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(m_start, m_end);
}

} // namespace capengine
