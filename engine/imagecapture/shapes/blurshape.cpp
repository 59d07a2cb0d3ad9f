/*
 * Pixelates the rectangle around a stroke once and paints it back clipped to the stroke's own
 * outline.
 */
#include "engine/imagecapture/shapes/shapes.h"

#include <QPainter>

namespace capengine {

template <>
void BlurShape::takeUnderlay(const QImage& composite, qreal scale)
{
    m_scale = scale;
    const QRectF area = strokeArea().boundingRect();
    // Clipping to the image can move the corner, so paint places the patch by m_pixels and not by
    // the stroke.
    m_pixels = QRect(QPointF(area.topLeft() * scale).toPoint(), QPointF(area.bottomRight() * scale).toPoint())
                   .intersected(composite.rect());
    m_patch = pixelate(composite.copy(m_pixels), m_style.blur);
}

template <>
void BlurShape::paint(QPainter& painter) const
{
    if (m_patch.isNull())
        return;
    painter.save();
    painter.setClipPath(strokeArea());
    painter.drawImage(QRectF(QPointF(m_pixels.topLeft()) / m_scale, QSizeF(m_patch.size()) / m_scale), m_patch);
    painter.restore();
}

} // namespace capengine
