// The watermark picture of the recordings created from now on: loaded and scaled once
// when it is set, then shared read-only with every recorder's capture thread.
// set()/clear() on the GUI thread; current() from any thread.
#pragma once

#include <QImage>
#include <QRect>

#include <memory>

namespace capengine {

struct Watermark
{
    QImage image;   // premultiplied ARGB32, already at the rectangle's size
    QRect rect;     // in pixels of the frame it is blended into
    QImage source;  // the picture as read, for placing it on frames of other sizes
};

class WatermarkStore
{
public:
    // Loads the picture and scales it to the rectangle; false (and no watermark) when it
    // cannot be read or the rectangle is empty.
    static bool set(const char* path, int left, int top, int width, int height);
    static void clear();
    static std::shared_ptr<const Watermark> current();

    // The rectangle given to set() is in pixels of a reference frame: the recorded
    // rectangle's size in units, scaled down to fit 3840 × 2160 (aspect kept) when its
    // area is larger. This places the mark on a captured frame of another size (device
    // pixels on a scaled display, or a region larger than the reference) at the same
    // place and relative size; the mark itself when the sizes match.
    static QSize referenceFrame(QSize units);
    static std::shared_ptr<const Watermark> mappedTo(const std::shared_ptr<const Watermark>& mark,
                                                    QSize reference, QSize frame);

    // Blends the watermark over a BGRX frame of the given size (pixels at stride bytes a row).
    static void blend(const Watermark& mark, uint8_t* frame, int width, int height, int stride);
};

} // namespace capengine
