#include "platform/otherwindows.h"

#include "logging/ovlog.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

const char* const kModule = "OtherWindows";
constexpr uint32_t kAllDesktops = 0xFFFFFFFFu;
constexpr uint32_t kIconicState = 3;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Whether a set is held: a hide with nothing to minimise still counts, so a
// second hide before the restore adds nothing.
bool g_hidden = false;
QList<quint32> g_minimized;

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The 32-bit values of a property; empty when it is missing (or the window is gone).
QList<uint32_t> values(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    QList<uint32_t> out;
    xcb_generic_error_t* error = nullptr; // a window gone meanwhile: no reply, and no error event for Qt
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), &error));
    std::free(error);
    if (!reply || reply->format != 32)
        return out;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < n; ++i)
        out << data[i];
    return out;
}

bool exists(xcb_connection_t* c, xcb_window_t w)
{
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &error));
    std::free(error);
    return reply != nullptr;
}

bool isHidden(xcb_connection_t* c, xcb_window_t w)
{
    return values(c, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM).contains(atom(c, "_NET_WM_STATE_HIDDEN"));
}

// The windows this process shows, whatever their _NET_WM_PID says.
QList<quint32> ownWindows()
{
    QList<quint32> own;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle())
            own << quint32(w->winId());
    return own;
}

bool shouldMinimize(xcb_connection_t* c, xcb_window_t w, uint32_t desktop, const QList<quint32>& keep)
{
    if (keep.contains(w))
        return false;
    const QList<uint32_t> onDesktop = values(c, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    if (!onDesktop.isEmpty() && onDesktop.first() != desktop && onDesktop.first() != kAllDesktops)
        return false;
    const QList<uint32_t> types = values(c, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    if (!types.isEmpty() && types.first() != atom(c, "_NET_WM_WINDOW_TYPE_NORMAL"))
        return false;
    if (isHidden(c, w))
        return false;
    const QList<uint32_t> pid = values(c, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
    return pid.isEmpty() || pid.first() != uint32_t(::getpid());
}

// The ICCCM request to iconify a client's window.
void iconify(xcb_connection_t* c, xcb_window_t root, xcb_window_t w)
{
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = atom(c, "WM_CHANGE_STATE");
    ev.data.data32[0] = kIconicState;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

} // namespace

namespace OtherWindows {

void minimize(const QList<quint32>& keep)
{
    xcb_connection_t* c = connection();
    if (!c) {
        Log(kModule, 1, "minimize: no X11 display, other applications stay as they are");
        return;
    }
    if (g_hidden) {
        Log(kModule, 1, "minimize: %d windows are minimised already", int(g_minimized.size()));
        return;
    }
    const xcb_window_t root = rootOf(c);
    QList<uint32_t> clients = values(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (clients.isEmpty())
        clients = values(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    const QList<uint32_t> current = values(c, root, atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const uint32_t desktop = current.isEmpty() ? 0 : current.first();
    const QList<quint32> own = ownWindows();
    g_hidden = true;
    for (uint32_t w : clients) {
        if (own.contains(w) || !shouldMinimize(c, w, desktop, keep))
            continue;
        iconify(c, root, w);
        g_minimized << w;
    }
    xcb_flush(c);
    Log(kModule, 1, "minimize: %d windows of other applications", int(g_minimized.size()));
}

void restore()
{
    const QList<quint32> held = g_minimized;
    g_minimized.clear();
    g_hidden = false;
    xcb_connection_t* c = connection();
    if (!c) {
        Log(kModule, 1, "restore: no X11 display");
        return;
    }
    int restored = 0;
    for (quint32 w : held) { // bottom first, so each comes back above the one before
        if (!exists(c, w) || !isHidden(c, w))
            continue;
        xcb_map_window(c, w); // ICCCM: mapping an iconic window makes it normal again
        ++restored;
    }
    xcb_flush(c);
    Log(kModule, 1, "restore: %d of %d windows", restored, int(held.size()));
}

QList<quint32> minimized()
{
    return g_minimized;
}

} // namespace OtherWindows
