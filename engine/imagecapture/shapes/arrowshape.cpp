/*
 * Draws a shaft from start to end and a filled triangular head at the end.
 */
#include "engine/imagecapture/shapes/shapes.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>

namespace capengine {

template <>
void ArrowShape::paint(QPainter& painter) const
{
    const QLineF line(m_start, m_end);
    // The head grows with the pen but never outgrows the arrow.
    const qreal head = std::min(line.length(), 10 + 3 * m_style.size);
    // Runs backwards from the tip; turned 25 degrees either way, its far end gives the head's rear
    // corners.
    QLineF back(m_end, m_start);
    back.setLength(head);
    QLineF left = back, right = back;
    left.setAngle(back.angle() + 25);
    right.setAngle(back.angle() - 25);
    QLineF shaft(m_start, m_end);
    // Ends inside the head, so the round cap never shows past the tip: length 100 and size 4 give
    // head 22, shaft 82.4.
    shaft.setLength(std::max<qreal>(0, line.length() - head * 0.8));

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_style.first, m_style.size, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(shaft);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.first);
    painter.drawPolygon(QPolygonF{m_end, left.p2(), right.p2()});
}

} // namespace capengine
