// Draws what a recording adds over the captured pixels: the highlight round the pointer,
// the click mark, the pointer itself and the watermark, in that order, into BGRX pixels
// before conversion: the whole region, or only the box they cover on a copy, so the
// clean picture of the region can be kept. Capture thread only.
#pragma once

#include "engine/capengine.h"
#include "engine/recording/screengrabber.h"
#include "engine/watermark/watermarkstore.h"

#include <QRect>

#include <cstdint>
#include <memory>

namespace capengine {

class FrameDecorator
{
public:
    struct Settings
    {
        bool cursor = false;
        bool indicator = false;
        int clickEffect = 0;              // 0 none, 1 click mark, 2 blink
        ColorRef highlightColor = 0x80FFFF00;  // click effect
        ColorRef normalColor = 0x40FFFF00;     // area round the pointer
        std::shared_ptr<const Watermark> watermark;
    };

    explicit FrameDecorator(const Settings& settings) : m_settings(settings) {}

    bool needsPointer() const
    {
        return m_settings.cursor || m_settings.indicator || m_settings.clickEffect != 0;
    }

    // Where the pointer is and what it looks like for one frame, read once.
    struct Pointer
    {
        bool valid = false;
        int x = 0, y = 0;   // screen coordinates
        bool down = false;
        const CursorImage* cursor = nullptr;   // owned by the grabber, valid until its next read
    };
    // Nothing is read when no pointer effect is on. known: where the pointer is and its
    // button, when already read for this frame (valid); then only its image is asked for.
    Pointer readPointer(ScreenGrabber& grabber, const Pointer* known = nullptr) const;

    // The box of a width × height frame, in its coordinates, that decorate() may draw on for
    // this pointer; empty when it draws nothing. Edges are even (whole 2 × 2 blocks).
    QRect area(const Pointer& pointer, int width, int height, int originX, int originY) const;

    // pixels: the BGRX pixels of `box` (frame coordinates, stride bytes a row) of the frame
    // of the region whose top-left is at (originX, originY) on screen.
    void decorate(uint8_t* pixels, const QRect& box, int stride, int originX, int originY,
                  const Pointer& pointer, int64_t frameIndex);

private:
    void fillCircle(uint8_t* frame, int width, int height, int stride, int cx, int cy, int radius,
                    ColorRef color, int ringWidth);

    Settings m_settings;
};

} // namespace capengine
