/*
 * Copies the pixels under the box once, pixelated, and paints that patch back at the box's corner.
 */
#include "engine/imagecapture/shapes/shapes.h"

#include <QPainter>

namespace capengine {

template <>
void BlurBoxShape::takeUnderlay(const QImage& composite, qreal scale)
{
    m_scale = scale;
    const QRectF box = dragRect();
    // Not clipped to the image: copy() pads what lies outside, so the patch still starts at the
    // box's corner.
    const QRect pixels(QPointF(box.topLeft() * scale).toPoint(), QPointF(box.bottomRight() * scale).toPoint());
    m_patch = pixelate(composite.copy(pixels), m_style.blur);
}

template <>
void BlurBoxShape::paint(QPainter& painter) const
{
    if (!m_patch.isNull())
        painter.drawImage(QRectF(dragRect().topLeft(), QSizeF(m_patch.size()) / m_scale), m_patch);
}

} // namespace capengine
