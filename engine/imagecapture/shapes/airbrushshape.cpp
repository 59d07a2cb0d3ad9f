/*
 * Sprays twelve small square dots around each point of a stroke as it is pressed and dragged, and
 * keeps them, so painting only replays the stored list.
 */
#include "engine/imagecapture/shapes/shapes.h"

#include <QPainter>

#include <cmath>

namespace capengine {

namespace {

// A small generator of its own, so a spray is the same on every repaint and platform.
quint32 nextRandom(quint32& state)
{
    state = state * 1664525u + 1013904223u;
    // The low bits of a generator like this repeat soonest, so they are dropped.
    return state >> 8;
}

constexpr int kDotsPerSpray = 12;

} // namespace

void AirBrushShape::press(QPointF p)
{
    StrokeShape::press(p);
    spray(p);
}

void AirBrushShape::drag(QPointF p)
{
    StrokeShape::drag(p);
    spray(p);
}

void AirBrushShape::spray(QPointF centre)
{
    const qreal radius = m_style.size;
    for (int i = 0; i < kDotsPerSpray; ++i) {
        const qreal angle = (nextRandom(m_seed) % 3600) * M_PI / 1800.0;
        // The square root spreads the dots evenly over the disc: a draw of 250 lands at half the
        // radius, within which lies a quarter of the area.
        const qreal distance = radius * std::sqrt((nextRandom(m_seed) % 1000) / 1000.0);
        m_dots.emplace_back(centre.x() + distance * std::cos(angle), centre.y() + distance * std::sin(angle));
    }
}

void AirBrushShape::paint(QPainter& painter) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.first);
    for (const QPointF& dot : m_dots)
        painter.drawRect(QRectF(dot, QSizeF(1, 1)));
}

} // namespace capengine
