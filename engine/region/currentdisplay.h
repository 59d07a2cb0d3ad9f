// Where the current display (the one UseDisplay chose) lies on the desktop, for the
// overlays that are placed on it, and the conversion between the X server's device
// pixels and the interface's units (Qt's device-independent pixels). GUI thread.
#pragma once

#include <QRect>

namespace capengine {

class CurrentDisplay
{
public:
    // Screen coordinates of the current display; the primary screen while the device
    // part knows no display; an empty rectangle without any screen.
    static QRect geometry();
    // Display coordinates (right and bottom exclusive) to a screen QRect, truncated.
    static QRect toScreen(double left, double top, double right, double bottom);

    // Device pixels (what X reports) to units and back, by the scale of the screen the
    // rectangle lies on. On a screen of scale 1.0 both are the identity. toUnits rounds
    // each edge to the nearest unit; toNative and toUnitsAround round outward, so the
    // result covers every pixel of the rectangle (what is recorded, or what a frame
    // drawn round it must leave free).
    static QRect toUnits(const QRect& native);
    static QRect toUnitsAround(const QRect& native);
    static QRect toNative(const QRectF& units);
};

} // namespace capengine
