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
    QRect rect;     // in pixels of the recorded frame
};

class WatermarkStore
{
public:
    // Loads the picture and scales it to the rectangle; false (and no watermark) when it
    // cannot be read or the rectangle is empty.
    static bool set(const char* path, int left, int top, int width, int height);
    static void clear();
    static std::shared_ptr<const Watermark> current();

    // Blends the watermark over a BGRX frame of the given size (pixels at stride bytes a row).
    static void blend(const Watermark& mark, uint8_t* frame, int width, int height, int stride);
};

} // namespace capengine
