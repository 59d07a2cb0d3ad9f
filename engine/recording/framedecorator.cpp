#include "engine/recording/framedecorator.h"

#include <algorithm>

namespace capengine {

namespace {

constexpr int kHighlightRadius = 24;   // pixels round the pointer
constexpr int kClickRadius = 16;
constexpr int kClickRing = 4;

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

void FrameDecorator::decorate(uint8_t* frame, int width, int height, int stride, int originX,
                              int originY, ScreenGrabber& grabber, int64_t frameIndex)
{
    if (needsPointer()) {
        int px = 0, py = 0;
        bool down = false;
        if (grabber.pointer(px, py, &down)) {
            const int cx = px - originX, cy = py - originY;
            if (m_settings.indicator)
                fillCircle(frame, width, height, stride, cx, cy, kHighlightRadius, m_settings.normalColor, 0);
            if (down && m_settings.clickEffect == 1)
                fillCircle(frame, width, height, stride, cx, cy, kClickRadius, m_settings.highlightColor, kClickRing);
            else if (down && m_settings.clickEffect == 2 && (frameIndex / 3) % 2 == 0)
                fillCircle(frame, width, height, stride, cx, cy, kClickRadius, m_settings.highlightColor, 0);
        }
        if (m_settings.cursor) {
            const CursorImage& c = grabber.cursor();
            if (c.valid()) {
                const int left = c.x - originX, top = c.y - originY;
                for (int y = std::max(0, top); y < std::min(height, top + c.height); ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(frame + size_t(y) * stride);
                    const uint32_t* src = c.pixels.data() + size_t(y - top) * c.width;
                    for (int x = std::max(0, left); x < std::min(width, left + c.width); ++x) {
                        const uint32_t s = src[x - left];
                        if (s >> 24)
                            row[x] = over(row[x], s);
                    }
                }
            }
        }
    }
    if (m_settings.watermark)
        WatermarkStore::blend(*m_settings.watermark, frame, width, height, stride);
}

} // namespace capengine
