/*
 * Paints a filled disc centred on the start point, with a bold number in the second colour.
 */
#include "engine/imagecapture/shapes/shapes.h"

#include <QFont>
#include <QPainter>

namespace capengine {

void CalloutShape::paint(QPainter& painter) const
{
    // The size is the radius; the number fills most of the disc.
    const qreal radius = m_style.size;
    const QRectF disc(m_start.x() - radius, m_start.y() - radius, 2 * radius, 2 * radius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.first);
    painter.drawEllipse(disc);
    QFont font(m_style.fontFamily);
    font.setBold(true);
    const QString text = QString::number(m_style.number);
    // Three or more characters get a smaller font to stay inside the disc: at radius 20, 99 is
    // drawn 22 pixels high and 100 only 16.
    font.setPixelSize(qMax(6, int(radius * (text.size() > 2 ? 0.8 : 1.1))));
    painter.setFont(font);
    painter.setPen(m_style.second);
    painter.drawText(disc, Qt::AlignCenter, text);
}

} // namespace capengine
