#include "engine/imagecapture/shapes/shapes.h"

#include <QFont>
#include <QPainter>

namespace capengine {

void TextShape::paint(QPainter& painter) const
{
    QFont font(m_style.fontFamily);
    font.setPointSizeF(qMax(1.0, m_style.size));
    painter.setFont(font);
    painter.setPen(m_style.first);
    // The click point is the top-left corner of the first line.
    painter.drawText(QRectF(m_start, QSizeF(100000, 100000)), Qt::AlignLeft | Qt::AlignTop, m_text);
}

} // namespace capengine
