// An X atom by name, interned on the given connection (XCB_ATOM_NONE when the server
// does not answer), whether a window is viewable, where a point of it is on the screen,
// the desktop's active window and whether a window's WM_HINTS let it take the keyboard.
// For tests that set or read window properties and state themselves.
#pragma once

#include <QPoint>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Whether the window is viewable: mapped, with all its ancestors.
inline bool isViewable(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// A point of a window in root coordinates, as the X server has the window now (the
// window manager may have put it elsewhere than asked, and Qt may learn of it later).
inline QPoint onScreen(xcb_connection_t* c, xcb_window_t window, QPoint local)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, int16_t(local.x()), int16_t(local.y())), nullptr);
    const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : local;
    std::free(reply);
    return at;
}

// The window manager's _NET_ACTIVE_WINDOW (XCB_WINDOW_NONE when none is named).
inline xcb_window_t activeWindowOf(xcb_connection_t* c)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto cookie = xcb_get_property(c, 0, root, internAtom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    if (reply && xcb_get_property_value_length(reply) == 4)
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

// False only when the window's WM_HINTS give an input hint of false.
inline bool inputHintAccepts(xcb_connection_t* c, xcb_window_t window)
{
    auto cookie = xcb_get_property(c, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    bool accepts = true;
    if (reply && xcb_get_property_value_length(reply) >= 8) {
        const auto* hints = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        accepts = !(hints[0] & 1) || hints[1] != 0;
    }
    std::free(reply);
    return accepts;
}
