// The xcb calls the X11 code of the program shares: Qt's own connection to the X server,
// atoms, the root window, a window's 32-bit property values, client messages to the
// window manager and the windows this process shows. GUI thread (Qt's connection and
// windows).
#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace X11Util {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// An xcb reply, released with free().
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Qt's connection; null when the application does not run on X11 (offscreen, Wayland).
xcb_connection_t* connection();
// XCB_ATOM_NONE when the server gives no answer.
xcb_atom_t atom(xcb_connection_t* c, const char* name);
// The first screen's root window; XCB_WINDOW_NONE without one.
xcb_window_t rootOf(xcb_connection_t* c);
// The 32-bit values of a window's property; empty when it is missing, of another format,
// or the window has gone (that error is taken here and never reaches Qt).
QList<uint32_t> values(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type);
// A client message about `window` sent to the root window, as EWMH and ICCCM ask for
// requests to the window manager (state changes, iconify).
void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5]);
// Adds or removes this client's interest in a window's property changes, keeping the
// other events it already asked for there (a window gone meanwhile is passed over).
void watchProperties(xcb_connection_t* c, xcb_window_t window, bool on);
// The property change a native event of Qt's xcb platform is; null for any other event.
const xcb_property_notify_event_t* propertyNotify(const QByteArray& eventType, void* message);
// The native windows this process shows, whatever their _NET_WM_PID says.
QList<quint32> ownWindows();

} // namespace X11Util
