#include "engine/imagecapture/shapes/shapes.h"

#include <QPainter>

namespace capengine {

// Clears the drawings' layer under the stroke; the picture below is never touched.
template <>
void EraserShape::paint(QPainter& painter) const
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::black, m_style.size, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path());
    painter.restore();
}

} // namespace capengine
