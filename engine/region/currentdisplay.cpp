/*
 * Places rectangles on the current display and converts them between device pixels and Qt units.
 * The static methods keep no state: each call looks up the engine's display or Qt's screens
 * afresh, so a changed layout is picked up by the next call. A conversion first picks one screen
 * for the whole rectangle by its centre, then scales about that screen's top-left corner and
 * rounds.
 */
#include "engine/region/currentdisplay.h"

#include "engine/core/realengine.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace capengine {

QRect CurrentDisplay::geometry()
{
    RealEngine* engine = RealEngine::instance();
    const int width = engine->GetSelectedDisplayWidth();
    const int height = engine->GetSelectedDisplayHeight();
    if (width > 0 && height > 0) {
        // Only the corner of the converted empty rectangle is used; the size comes from the
        // engine's width and height.
        const CRect origin = engine->ConvertCurrentDisplayRectToScreen(CRect{0, 0, 0, 0});
        return QRect(int(origin.left), int(origin.top), width, height);
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRect CurrentDisplay::toScreen(double left, double top, double right, double bottom)
{
    const QPoint origin = geometry().topLeft();
    const int x = int(left);
    const int y = int(top);
    // The size is truncated from the difference, not from the edges: left 10.6 and right 20.4 give
    // x 10 and width 9.
    return QRect(origin.x() + x, origin.y() + y, int(right - left), int(bottom - top));
}

namespace {

// A screen's top-left corner is the same in units and in device pixels; the rest of
// it is scaled by its device pixel ratio.
QRectF scaled(const QRectF& r, const QPoint& origin, qreal factor)
{
    // With origin x 1920 and factor 1/1.5, x 2220 lies 300 pixels in and becomes 1920 + 200 =
    // 2120.
    return QRectF(QPointF(origin) + (r.topLeft() - QPointF(origin)) * factor, r.size() * factor);
}

QRect nearest(const QRectF& r)
{
    return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}

// Edges within a thousandth of a pixel count as whole: 1.5 × 2/3 is not quite 1.
QRect outward(const QRectF& r)
{
    constexpr double kSlack = 1e-3;
    const int left = int(std::floor(r.left() + kSlack));
    const int top = int(std::floor(r.top() + kSlack));
    const int right = int(std::ceil(r.right() - kSlack));
    const int bottom = int(std::ceil(r.bottom() - kSlack));
    return QRect(left, top, right - left, bottom - top);
}

const QScreen* screenOfNative(const QRect& native)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect units = screen->geometry();
        // The corner stays in units and only the size is scaled, which matches the rule scaled()
        // relies on.
        const QRect nativeArea(units.topLeft(), units.size() * screen->devicePixelRatio());
        if (nativeArea.contains(native.center()))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect CurrentDisplay::toUnits(const QRect& native)
{
    const QScreen* chosen = screenOfNative(native);
    if (!chosen || chosen->devicePixelRatio() == 1.0)
        return native;
    // Position and size are rounded separately: at scale 1.5 and origin 0, x 10 and width 10
    // become 7 and 7.
    return nearest(scaled(QRectF(native), chosen->geometry().topLeft(), 1.0 / chosen->devicePixelRatio()));
}

QRect CurrentDisplay::toUnitsAround(const QRect& native)
{
    const QScreen* chosen = screenOfNative(native);
    if (!chosen || chosen->devicePixelRatio() == 1.0)
        return native;
    // The same 10 to 20 span at scale 1.5 runs from 6.67 to 13.33 and grows to 6 to 14.
    return outward(scaled(QRectF(native), chosen->geometry().topLeft(), 1.0 / chosen->devicePixelRatio()));
}

QRect CurrentDisplay::toNative(const QRectF& units)
{
    const QScreen* chosen = QGuiApplication::screenAt(units.center().toPoint());
    if (!chosen)
        chosen = QGuiApplication::primaryScreen();
    // Even at scale 1.0 the input may be fractional, so it is still rounded outward.
    if (!chosen || chosen->devicePixelRatio() == 1.0)
        return outward(units);
    return outward(scaled(units, chosen->geometry().topLeft(), chosen->devicePixelRatio()));
}

} // namespace capengine
