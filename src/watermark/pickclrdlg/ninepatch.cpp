#include "watermark/pickclrdlg/ninepatch.h"

#include <QPainter>

QPixmap NinePatch(QPixmap* source, int borderX, int borderY, int width, int height)
{
    QPixmap result(qMax(width, 1), qMax(height, 1));
    result.fill(Qt::transparent);
    if (!source || source->isNull() || width <= 0 || height <= 0)
        return result;
    const int sw = source->width();
    const int sh = source->height();
    const int midW = sw - 2 * borderX;   // the source's edges and centre
    const int midH = sh - 2 * borderY;
    const int outW = width - 2 * borderX; // the same parts in the result
    const int outH = height - 2 * borderY;
    if (borderX < 0 || borderY < 0 || midW < 0 || midH < 0)
        return result;

    QPainter painter(&result);
    const auto part = [&](int x, int y, int w, int h, int sx, int sy, int sw2, int sh2) {
        if (w <= 0 || h <= 0 || sw2 <= 0 || sh2 <= 0)
            return;
        // Scaled apart from the painter so no smoothing reaches across a seam.
        const QPixmap piece = source->copy(sx, sy, sw2, sh2);
        if (piece.width() == w && piece.height() == h)
            painter.drawPixmap(x, y, piece);
        else
            painter.drawPixmap(x, y, piece.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    };
    // Corners, unscaled.
    part(0, 0, borderX, borderY, 0, 0, borderX, borderY);
    part(width - borderX, 0, borderX, borderY, sw - borderX, 0, borderX, borderY);
    part(0, height - borderY, borderX, borderY, 0, sh - borderY, borderX, borderY);
    part(width - borderX, height - borderY, borderX, borderY, sw - borderX, sh - borderY, borderX, borderY);
    // Top and bottom edges stretched across, left and right edges down.
    part(borderX, 0, outW, borderY, borderX, 0, midW, borderY);
    part(borderX, height - borderY, outW, borderY, borderX, sh - borderY, midW, borderY);
    part(0, borderY, borderX, outH, 0, borderY, borderX, midH);
    part(width - borderX, borderY, borderX, outH, sw - borderX, borderY, borderX, midH);
    // The centre both ways.
    part(borderX, borderY, outW, outH, borderX, borderY, midW, midH);
    return result;
}
