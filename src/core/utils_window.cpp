// The window side of Utils: floating, non-activating windows and the
// appearance query.
#include "core/utils.h"

#include "platform/windowstate.h"

#include <QGuiApplication>
#include <QPalette>

void Utils::setTopWindowLevel(QWidget* w, bool top)
{
    WindowState::makeFloating(w, top);
}

bool Utils::applicationIsInDarkMode()
{
    // Qt 6.4 has no colour-scheme query; a dark window background is the
    // desktop theme's own answer.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}
