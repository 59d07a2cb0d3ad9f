#include "engine/region/currentdisplay.h"

#include "engine/core/realengine.h"

#include <QGuiApplication>
#include <QScreen>

namespace capengine {

QRect CurrentDisplay::geometry()
{
    RealEngine* engine = RealEngine::instance();
    const int width = engine->GetSelectedDisplayWidth();
    const int height = engine->GetSelectedDisplayHeight();
    if (width > 0 && height > 0) {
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
    return QRect(origin.x() + x, origin.y() + y, int(right - left), int(bottom - top));
}

namespace {

// A screen's top-left corner is the same in units and in device pixels; the rest of
// it is scaled by its device pixel ratio.
QRect scaled(const QRect& r, const QPoint& origin, qreal factor)
{
    const QPointF topLeft = QPointF(origin) + QPointF(r.topLeft() - origin) * factor;
    return QRect(qRound(topLeft.x()), qRound(topLeft.y()), qRound(r.width() * factor),
                 qRound(r.height() * factor));
}

} // namespace

QRect CurrentDisplay::toUnits(const QRect& native)
{
    const QScreen* chosen = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect units = screen->geometry();
        const QRect nativeArea(units.topLeft(), units.size() * screen->devicePixelRatio());
        if (nativeArea.contains(native.center())) {
            chosen = screen;
            break;
        }
    }
    if (!chosen || chosen->devicePixelRatio() == 1.0)
        return native;
    return scaled(native, chosen->geometry().topLeft(), 1.0 / chosen->devicePixelRatio());
}

QRect CurrentDisplay::toNative(const QRect& units)
{
    const QScreen* chosen = QGuiApplication::screenAt(units.center());
    if (!chosen)
        chosen = QGuiApplication::primaryScreen();
    if (!chosen || chosen->devicePixelRatio() == 1.0)
        return units;
    return scaled(units, chosen->geometry().topLeft(), chosen->devicePixelRatio());
}

} // namespace capengine
