/*
 * Blends circles, the cursor image and the watermark into 32-bit pixels in place. For each frame
 * readPointer() gathers the pointer state, area() turns it into the box that may change, and
 * decorate() draws inside that box as if it were a small frame of its own. area() and decorate()
 * need the same Pointer, since whatever falls outside the box is clipped away.
 */
#include "engine/recording/framedecorator.h"

#include <algorithm>

namespace capengine {

namespace {

constexpr int kHighlightRadius = 24;   // pixels round the pointer
constexpr int kClickRadius = 16;
constexpr int kClickRing = 4;

// Red and blue share one multiplication, their products staying 16 bits apart. The source must be
// premultiplied: each of its channels is then at most alpha and the scaled destination at most 255
// - alpha, so no sum carries into the next channel. 0x80808000 over white gives red 255, green
// 255, blue 127.
inline uint32_t over(uint32_t dst, uint32_t premultiplied)
{
    const uint32_t a = premultiplied >> 24;
    const uint32_t inv = 255 - a;
    const uint32_t rb = ((dst & 0x00FF00FFu) * inv + 0x00800080u) >> 8 & 0x00FF00FFu;
    const uint32_t g = ((dst & 0x0000FF00u) * inv + 0x00008000u) >> 8 & 0x0000FF00u;
    return 0xFF000000u | ((premultiplied & 0x00FFFFFFu) + (rb | g));
}

inline uint32_t premultiply(ColorRef c)
{
    const uint32_t a = c >> 24;
    const uint32_t r = ((c >> 16) & 255) * a / 255;
    const uint32_t g = ((c >> 8) & 255) * a / 255;
    const uint32_t b = (c & 255) * a / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

} // namespace

void FrameDecorator::fillCircle(uint8_t* frame, int width, int height, int stride, int cx, int cy,
                                int radius, ColorRef color, int ringWidth)
{
    const uint32_t pm = premultiply(color);
    if ((pm >> 24) == 0)
        return;
    // -1 means a full disc. Radius 16 with a ring of 4 gives inner 12, so squared distances from
    // 144 to 256 are painted.
    const int inner = ringWidth > 0 ? std::max(0, radius - ringWidth) : -1;
    for (int y = std::max(0, cy - radius); y <= std::min(height - 1, cy + radius); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(frame + size_t(y) * stride);
        for (int x = std::max(0, cx - radius); x <= std::min(width - 1, cx + radius); ++x) {
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 > radius * radius || (inner >= 0 && d2 < inner * inner))
                continue;
            row[x] = over(row[x], pm);
        }
    }
}

FrameDecorator::Pointer FrameDecorator::readPointer(ScreenGrabber& grabber, const Pointer* known) const
{
    Pointer p;
    if (!needsPointer())
        return p;
    if (known && known->valid) {
        p = *known;
        // The image of an earlier Pointer may not outlive the grabber's next read, so it is not
        // carried over.
        p.cursor = nullptr;
    } else {
        p.valid = grabber.pointer(p.x, p.y, &p.down);
    }
    if (m_settings.cursor && p.valid) {
        const CursorImage& c = grabber.cursor(p.x, p.y);
        if (c.valid())
            p.cursor = &c;
    }
    return p;
}

QRect FrameDecorator::area(const Pointer& pointer, int width, int height, int originX, int originY) const
{
    QRect box;
    if (pointer.valid) {
        const QPoint at(pointer.x - originX, pointer.y - originY);
        int radius = 0;
        if (m_settings.indicator)
            radius = kHighlightRadius;
        // The blink's hidden frames get this box too, as the frame index is not known here.
        if (pointer.down && m_settings.clickEffect != 0)
            radius = std::max(radius, kClickRadius);
        if (radius > 0)
            box |= QRect(at.x() - radius, at.y() - radius, 2 * radius + 1, 2 * radius + 1);
    }
    if (pointer.cursor)
        box |= QRect(pointer.cursor->x - originX, pointer.cursor->y - originY, pointer.cursor->width,
                     pointer.cursor->height);
    if (m_settings.watermark)
        box |= m_settings.watermark->rect;
    box &= QRect(0, 0, width, height);
    if (box.isEmpty())
        return {};
    // Whole 2 × 2 blocks of the 4:2:0 picture.
    const int left = box.left() & ~1, top = box.top() & ~1;
    // right() is the last column inside, so adding 2 before rounding down gives the even edge past
    // it: columns 5 to 8 become 4 up to, not including, 10.
    const int right = std::min((box.right() + 2) & ~1, width), bottom = std::min((box.bottom() + 2) & ~1, height);
    return QRect(left, top, right - left, bottom - top);
}

void FrameDecorator::decorate(uint8_t* pixels, const QRect& box, int stride, int originX, int originY,
                              const Pointer& pointer, int64_t frameIndex)
{
    // Drawn in the box's own coordinates: the region's origin moves by the box's place.
    const int width = box.width(), height = box.height();
    originX += box.x();
    originY += box.y();
    if (pointer.valid) {
        const int cx = pointer.x - originX, cy = pointer.y - originY;
        if (m_settings.indicator)
            fillCircle(pixels, width, height, stride, cx, cy, kHighlightRadius, m_settings.normalColor, 0);
        // Effect 2 divides the frame index by 3: its disc shows on frames 0 to 2 and is left out
        // on 3 to 5.
        if (pointer.down && m_settings.clickEffect == 1)
            fillCircle(pixels, width, height, stride, cx, cy, kClickRadius, m_settings.highlightColor, kClickRing);
        else if (pointer.down && m_settings.clickEffect == 2 && (frameIndex / 3) % 2 == 0)
            fillCircle(pixels, width, height, stride, cx, cy, kClickRadius, m_settings.highlightColor, 0);
    }
    if (pointer.cursor) {
        const CursorImage& c = *pointer.cursor;
        const int left = c.x - originX, top = c.y - originY;
        for (int y = std::max(0, top); y < std::min(height, top + c.height); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * stride);
            const uint32_t* src = c.pixels.data() + size_t(y - top) * c.width;
            for (int x = std::max(0, left); x < std::min(width, left + c.width); ++x) {
                const uint32_t s = src[x - left];
                // Clear pixels are skipped because over() with alpha 0 still scales by 255 / 256
                // and would turn 255 into 254.
                if (s >> 24)
                    row[x] = over(row[x], s);
            }
        }
    }
    if (m_settings.watermark) {
        Watermark shifted = *m_settings.watermark;   // the picture is shared, not copied
        // The watermark's rectangle is in frame coordinates, so it moves by the box's corner
        // alone, not by the screen origin.
        shifted.rect.translate(-box.topLeft());
        WatermarkStore::blend(shifted, pixels, width, height, stride);
    }
}

} // namespace capengine
