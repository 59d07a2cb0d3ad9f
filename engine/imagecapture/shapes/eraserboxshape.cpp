#include "engine/imagecapture/shapes/shapes.h"

#include <QPainter>

namespace capengine {

// Clears the drawings' layer inside the box; the picture below is never touched.
template <>
void EraserBoxShape::paint(QPainter& painter) const
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(dragRect(), Qt::black);
    painter.restore();
}

} // namespace capengine
