// Draws what a recording adds over the captured pixels: the highlight round the pointer,
// the click mark, the pointer itself and the watermark, in that order, straight into the
// capture segment before conversion. Capture thread only.
#pragma once

#include "engine/capengine.h"
#include "engine/recording/screengrabber.h"
#include "engine/watermark/watermarkstore.h"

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

    // frame: BGRX pixels of the region whose top-left is at (originX, originY) on screen.
    void decorate(uint8_t* frame, int width, int height, int stride, int originX, int originY,
                  ScreenGrabber& grabber, int64_t frameIndex);

private:
    void fillCircle(uint8_t* frame, int width, int height, int stride, int cx, int cy, int radius,
                    ColorRef color, int ringWidth);

    Settings m_settings;
};

} // namespace capengine
