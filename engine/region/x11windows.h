// Reads the top-level windows of the X server through EWMH: the stacking list of the
// window manager, titles, owners, process ids, map and minimised state, client areas.
// Holds no state of its own beyond interned atoms, so any thread may use an instance
// with the connection it was made for (xcb connections are thread-safe).
#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

namespace capengine {

struct XcbFree
{
    void operator()(void* p) const { std::free(p); }
};
// An xcb reply, freed on every path.
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

class X11Windows
{
public:
    X11Windows(xcb_connection_t* connection, int screenNumber);

    bool isValid() const { return m_root != XCB_WINDOW_NONE; }
    xcb_connection_t* connection() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    // The managed client windows, bottom-most first (_NET_CLIENT_LIST_STACKING, else
    // _NET_CLIENT_LIST). Empty without an EWMH window manager.
    std::vector<xcb_window_t> clientsStacking() const;
    // Every child of the root in stacking order, bottom-most first: window manager
    // frames, unmanaged and override-redirect windows.
    std::vector<xcb_window_t> rootChildren() const;

    bool exists(xcb_window_t w) const;
    // Mapped, every ancestor mapped, and not minimised (_NET_WM_STATE_HIDDEN).
    bool isShown(xcb_window_t w) const;
    bool isViewable(xcb_window_t w) const;   // map state only
    bool isHidden(xcb_window_t w) const;     // _NET_WM_STATE_HIDDEN
    bool isOnCurrentDesktop(xcb_window_t w) const;
    // A normal application window (or dialog): no desktop, dock, menu, tooltip,
    // notification or splash window.
    bool isNormalType(xcb_window_t w) const;

    QString title(xcb_window_t w) const;     // _NET_WM_NAME, else WM_NAME
    QString owner(xcb_window_t w) const;     // the class part of WM_CLASS
    uint32_t pid(xcb_window_t w) const;      // _NET_WM_PID, 0 when unset

    // The window's own area without decorations, in root (screen) coordinates; false for
    // a window that does not exist.
    bool clientRect(xcb_window_t w, QRect* rect) const;
    // The child of the root that contains w (the window manager's frame), w itself for
    // a root child, XCB_WINDOW_NONE when w does not exist.
    xcb_window_t topLevelOf(xcb_window_t w) const;
    // The desktop picture a wallpaper setter left on the root (_XROOTPMAP_ID), or
    // XCB_PIXMAP_NONE.
    xcb_pixmap_t rootBackground() const;
    // Position of w relative to the window 'ancestor'.
    bool offsetIn(xcb_window_t w, xcb_window_t ancestor, QPoint* offset) const;

private:
    std::vector<uint32_t> cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                    uint32_t maxItems) const;

    xcb_connection_t* m_c;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    enum AtomIndex {
        NetClientListStacking, NetClientList, NetWmName, Utf8String, NetWmPid, NetWmState,
        NetWmStateHidden, NetWmDesktop, NetCurrentDesktop, NetWmWindowType,
        NetWmWindowTypeNormal, NetWmWindowTypeDialog, XRootPixmapId, AtomCount
    };
    xcb_atom_t m_atoms[AtomCount] = {};
};

} // namespace capengine
