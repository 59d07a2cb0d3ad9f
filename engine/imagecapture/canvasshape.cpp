/*
 * Maps tool codes to shape classes and holds what shapes share: the test for an empty drag and the
 * pixel blocks.
 */
#include "engine/imagecapture/canvasshape.h"

#include "engine/imagecapture/shapes/shapes.h"

#include <QLineF>

#include <algorithm>

namespace capengine {

std::unique_ptr<CanvasShape> CanvasShape::create(const CanvasStyle& style)
{
    // Tool codes are append-only: a code once given keeps its shape.
    switch (style.shape) {
    case 1: return std::make_unique<RectangleShape>(style);
    case 2: return std::make_unique<EllipseShape>(style);
    case 3: return std::make_unique<ArrowShape>(style);
    case 4: return std::make_unique<BrushShape>(style);
    case 5: return std::make_unique<LineShape>(style);
    case 6: return std::make_unique<AirBrushShape>(style);
    case 7: return std::make_unique<CalloutShape>(style);
    case 8: return std::make_unique<TextShape>(style);
    case 9: return std::make_unique<EraserShape>(style);
    case 10: return std::make_unique<EraserBoxShape>(style);
    case 11: return std::make_unique<BlurShape>(style);
    case 12: return std::make_unique<BlurBoxShape>(style);
    default: return nullptr;
    }
}

// The distance is in canvas units, not pixels, and only the two end points count.
bool CanvasShape::isEmpty() const
{
    // A click without a drag draws nothing.
    return QLineF(m_start, m_end).length() < 2.0;
}

QImage pixelate(const QImage& image, int block)
{
    block = std::clamp(block, 1, 20);
    if (image.isNull() || block == 1)
        return image;
    // Rounded up so that the blocks reach the far edges: a width of 25 with block 10 gives 3
    // blocks, which grow back to 30 and are cut to 25.
    const QSize small((image.width() + block - 1) / block, (image.height() + block - 1) / block);
    // Smooth scaling mixes neighbouring pixels into one; the fast scaling back up repeats that
    // pixel as a hard-edged block.
    const QImage reduced = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return reduced.scaled(small * block, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .copy(0, 0, image.width(), image.height());
}

} // namespace capengine
