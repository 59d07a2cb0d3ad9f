/*
 * Asks the window manager to iconify other programs' windows and later maps them again. minimize()
 * reads the client list from the root window, filters it through shouldMinimize() and keeps the
 * chosen ids in g_minimized; restore() without arguments takes that set and hands it to the
 * overload that does the mapping. The file-level set and its flag have no lock and belong to one
 * thread.
 */
#include "platform/otherwindows.h"

#include "logging/ovlog.h"
#include "platform/x11util.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <unistd.h>

namespace {

const char* const kModule = "OtherWindows";
constexpr uint32_t kAllDesktops = 0xFFFFFFFFu;
constexpr uint32_t kIconicState = 3;

using X11Util::atom;
using X11Util::connection;
using X11Util::Reply;
using X11Util::rootOf;
using X11Util::values;

// Whether a set is held: a hide with nothing to minimise still counts, so a
// second hide before the restore adds nothing.
bool g_hidden = false;
QList<quint32> g_minimized;

bool exists(xcb_connection_t* c, xcb_window_t w)
{
    xcb_generic_error_t* error = nullptr;
    // For a window that is gone the server sends an error and no reply; on success the error stays
    // null, which free() accepts.
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &error));
    std::free(error);
    return reply != nullptr;
}

bool isHidden(xcb_connection_t* c, xcb_window_t w)
{
    return values(c, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM).contains(atom(c, "_NET_WM_STATE_HIDDEN"));
}

bool shouldMinimize(xcb_connection_t* c, xcb_window_t w, uint32_t desktop, const QList<quint32>& keep)
{
    if (keep.contains(w))
        return false;
    // A window that names no desktop counts as being on the current one. With desktop 0 current, a
    // window on 2 is skipped and one on 0xFFFFFFFF (all desktops) goes on to the next test.
    const QList<uint32_t> onDesktop = values(c, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    if (!onDesktop.isEmpty() && onDesktop.first() != desktop && onDesktop.first() != kAllDesktops)
        return false;
    // EWMH lists the types in order of preference, so only the first counts; a window without any
    // passes as normal.
    const QList<uint32_t> types = values(c, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    if (!types.isEmpty() && types.first() != atom(c, "_NET_WM_WINDOW_TYPE_NORMAL"))
        return false;
    // Windows the user had minimised before stay out of the set, or restore() would bring them up.
    if (isHidden(c, w))
        return false;
    const QList<uint32_t> pid = values(c, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
    return pid.isEmpty() || pid.first() != uint32_t(::getpid());
}

// The ICCCM request to iconify a client's window.
void iconify(xcb_connection_t* c, xcb_window_t w)
{
    X11Util::sendToRoot(c, w, atom(c, "WM_CHANGE_STATE"), {kIconicState, 0, 0, 0, 0});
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
    // EWMH orders the stacking list bottom to top, and g_minimized inherits that order for
    // restore(). The fallback list is ordered by first mapping instead, oldest first.
    QList<uint32_t> clients = values(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (clients.isEmpty())
        clients = values(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    const QList<uint32_t> current = values(c, root, atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const uint32_t desktop = current.isEmpty() ? 0 : current.first();
    const QList<quint32> own = X11Util::ownWindows();
    g_hidden = true;
    for (uint32_t w : clients) {
        if (own.contains(w) || !shouldMinimize(c, w, desktop, keep))
            continue;
        iconify(c, w);
        g_minimized << w;
    }
    xcb_flush(c);
    Log(kModule, 1, "minimize: %d windows of other applications", int(g_minimized.size()));
}

void restore()
{
    // The set is copied and forgotten before the mapping, so it is gone even without a display,
    // and the next minimize() starts a new one.
    const QList<quint32> held = g_minimized;
    g_minimized.clear();
    g_hidden = false;
    restore(held);
}

void restore(const QList<quint32>& windows)
{
    xcb_connection_t* c = connection();
    if (!c) {
        Log(kModule, 1, "restore: no X11 display");
        return;
    }
    int restored = 0;
    for (quint32 w : windows) { // bottom first, so each comes back above the one before
        // Of three held windows, one closed and one already brought back by the user are skipped,
        // and the log says 1 of 3.
        if (!exists(c, w) || !isHidden(c, w))
            continue;
        xcb_map_window(c, w); // ICCCM: mapping an iconic window makes it normal again
        ++restored;
    }
    xcb_flush(c);
    Log(kModule, 1, "restore: %d of %d windows", restored, int(windows.size()));
}

QList<quint32> minimized()
{
    return g_minimized;
}

} // namespace OtherWindows
