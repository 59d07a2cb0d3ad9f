// Ends an overlay window the engine shows (region box, countdown picture, selection)
// from its object's shutdown. GUI thread.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace capengine {

// The window is gone from the screen when this returns: destroyed, and the X server has
// been told so. Once the application object is gone it took the window with it, and a
// widget cannot be deleted any more: the pointer is only let go.
template <class Window>
void closeOverlayNow(std::unique_ptr<Window>& window)
{
    if (!QCoreApplication::instance()) {
        (void)window.release();
        return;
    }
    window.reset();
    QGuiApplication::sync();
}

} // namespace capengine
