/*
 * Keeps the current watermark behind a mutex and does the pixel work of placing and blending it. A
 * mark is built in full before it is published and is const from then on, so a holder of the
 * shared pointer can read it without the lock. Setting or clearing only swaps the stored pointer;
 * a mark already handed out lives until its last holder lets go.
 */
#include "engine/watermark/watermarkstore.h"

#include "engine/core/enginelog.h"

#include <QString>

#include <algorithm>
#include <mutex>

namespace capengine {

namespace {

std::mutex s_mutex;
std::shared_ptr<const Watermark> s_current;

} // namespace

bool WatermarkStore::set(const char* path, int left, int top, int width, int height)
{
    // A failed call also removes the watermark set before it, here and when the picture cannot be
    // read.
    if (!path || !*path || width <= 0 || height <= 0) {
        clear();
        return false;
    }
    QImage image(QString::fromUtf8(path));
    if (image.isNull()) {
        EngineLog::write(2, "watermark", "cannot read the watermark \"%s\"", path);
        clear();
        return false;
    }
    auto mark = std::make_shared<Watermark>();
    mark->image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    mark->rect = QRect(left, top, width, height);
    mark->source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The lock is taken only after loading and scaling, so current() never waits for that slow
    // work.
    std::lock_guard<std::mutex> lock(s_mutex);
    s_current = std::move(mark);
    return true;
}

void WatermarkStore::clear()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_current.reset();
}

std::shared_ptr<const Watermark> WatermarkStore::current()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_current;
}

// The limit is on area, not on each side: 4000 × 1000 stays as it is, while 7680 × 2160 has
// factors 0.5 and 1, takes the smaller and becomes 3840 × 1080. The 64-bit products keep large
// sizes from overflowing.
QSize WatermarkStore::referenceFrame(QSize units)
{
    constexpr qint64 kMaxWidth = 3840, kMaxHeight = 2160;
    const qint64 w = units.width(), h = units.height();
    if (w <= 0 || h <= 0 || w * h <= kMaxWidth * kMaxHeight)
        return units;
    // The same integer steps as the application's watermark store.
    if (double(kMaxWidth) / w < double(kMaxHeight) / h)
        return QSize(int(kMaxWidth), int(h * kMaxWidth / w));
    return QSize(int(w * kMaxHeight / h), int(kMaxHeight));
}

std::shared_ptr<const Watermark> WatermarkStore::mappedTo(const std::shared_ptr<const Watermark>& mark,
                                                         QSize reference, QSize frame)
{
    if (!mark || reference.isEmpty() || frame.isEmpty() || reference == frame)
        return mark;
    // From a 1920 × 1080 reference to a 3840 × 2160 frame both factors are 2, so a mark at (100,
    // 50) of 200 × 80 lands at (200, 100) with 400 × 160.
    const double fx = double(frame.width()) / reference.width();
    const double fy = double(frame.height()) / reference.height();
    const QRectF r(mark->rect.x() * fx, mark->rect.y() * fy, mark->rect.width() * fx, mark->rect.height() * fy);
    // At least one pixel a side, because scaling to an empty size would give a null image.
    const QRect placed(qRound(r.x()), qRound(r.y()), std::max(1, qRound(r.width())), std::max(1, qRound(r.height())));
    auto mapped = std::make_shared<Watermark>();
    mapped->rect = placed;
    mapped->source = mark->source;
    // Scales from the picture as read, since enlarging the already scaled image would lose detail.
    mapped->image = mark->source.scaled(placed.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return mapped;
}

void WatermarkStore::blend(const Watermark& mark, uint8_t* frame, int width, int height, int stride)
{
    const QRect area = mark.rect.intersected(QRect(0, 0, width, height));
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Skips the part of the mark cut off by the frame: with rect.left() at -10, area.left() is
        // 0 and reading starts at column 10.
        const auto* src = reinterpret_cast<const uint32_t*>(mark.image.constScanLine(y - mark.rect.top())) +
                          (area.left() - mark.rect.left());
        auto* dst = reinterpret_cast<uint32_t*>(frame + size_t(y) * stride) + area.left();
        for (int x = 0; x < area.width(); ++x) {
            const uint32_t s = src[x];
            const uint32_t a = s >> 24;
            if (a == 0)
                continue;
            if (a == 255) {
                dst[x] = s;
                continue;
            }
            // Premultiplied "source over": d = s + d × (1 − a), per channel.
            const uint32_t d = dst[x];
            const uint32_t inv = 255 - a;
            // Red and blue share one multiplication, as each product fits in its own 16 bits; the
            // shift by 8 approximates dividing by 255. With a = 128 and d = 200 a channel keeps
            // (200 × 127 + 128) >> 8 = 99. A premultiplied channel is at most a and the kept part
            // at most 255 − a, so the sum below cannot carry into the next channel.
            const uint32_t rb = ((d & 0x00FF00FFu) * inv + 0x00800080u) >> 8 & 0x00FF00FFu;
            const uint32_t g = ((d & 0x0000FF00u) * inv + 0x00008000u) >> 8 & 0x0000FF00u;
            dst[x] = 0xFF000000u | ((s & 0x00FFFFFFu) + (rb | g));
        }
    }
}

} // namespace capengine
