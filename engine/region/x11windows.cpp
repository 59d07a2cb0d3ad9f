/*
 * Answers questions about windows by sending X requests and waiting for each reply, with the root
 * window and the atoms looked up once in the constructor. Property reads that yield numbers or
 * atoms go through cardinals(), while titles and classes are read as bytes. A window can vanish
 * between two requests, so a null reply is an ordinary outcome and turns into an empty, false or
 * zero result. Answers about the same window from separate calls may therefore disagree.
 */
#include "engine/region/x11windows.h"

#include <QByteArray>
#include <QList>

#include <cstring>

namespace capengine {

namespace {

// The order must match AtomIndex in the header, since the constructor stores the atom of entry i
// in m_atoms[i]. A new name goes at the same position in both, before AtomCount.
const char* const kAtomNames[] = {
    "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING",
    "_NET_WM_PID", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG", "_XROOTPMAP_ID",
};

// The EWMH value of _NET_WM_DESKTOP for a window that appears on all desktops.
constexpr uint32_t kAllDesktops = 0xFFFFFFFFu;
// Long enough for any title or class a user would read; longer values are cut.
constexpr uint32_t kMaxTextWords = 1024;

} // namespace

// On any early return m_root stays XCB_WINDOW_NONE, which is what isValid() tests. The connection
// is only borrowed: it must outlive this object and is not closed here.
X11Windows::X11Windows(xcb_connection_t* connection, int screenNumber) : m_c(connection)
{
    if (!m_c || xcb_connection_has_error(m_c))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    // The iterator has run out when screenNumber is past the last screen, and its data must not be
    // read then.
    if (!it.rem)
        return;
    m_root = it.data->root;

    // All atoms in one round trip.
    xcb_intern_atom_cookie_t cookies[AtomCount];
    for (int i = 0; i < AtomCount; ++i)
        cookies[i] = xcb_intern_atom(m_c, 0, uint16_t(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (int i = 0; i < AtomCount; ++i) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_c, cookies[i], nullptr));
        // A failed request leaves XCB_ATOM_NONE, which cardinals() treats as a property that is
        // not set.
        m_atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
}

// Reads a property of 32-bit items, at most maxItems of them. An unset property, another type, a
// vanished window and a failed request all give an empty vector, so callers cannot tell them apart
// and choose their own default.
std::vector<uint32_t> X11Windows::cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                            uint32_t maxItems) const
{
    std::vector<uint32_t> values;
    if (!isValid() || w == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
        return values;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, w, property, type, 0, maxItems), nullptr));
    // When the type differs from the one asked for, the server reports the actual type and sends
    // no value, so the data is used only after both checks.
    if (!reply || reply->format != 32 || reply->type != type)
        return values;
    // With format 32 the value length is in bytes: 12 bytes are 3 items.
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    values.assign(data, data + n);
    return values;
}

std::vector<xcb_window_t> X11Windows::clientsStacking() const
{
    // 65536 windows is far beyond any desktop; the cap bounds a hostile property.
    std::vector<uint32_t> list =
        cardinals(m_root, m_atoms[NetClientListStacking], XCB_ATOM_WINDOW, 65536);
    // An empty stacking list also leads here, not only an unset one. _NET_CLIENT_LIST is ordered
    // by when windows were first mapped, so the result is then no longer a true stacking order.
    if (list.empty())
        list = cardinals(m_root, m_atoms[NetClientList], XCB_ATOM_WINDOW, 65536);
    return list;
}

std::vector<xcb_window_t> X11Windows::rootChildren() const
{
    std::vector<xcb_window_t> children;
    if (!isValid())
        return children;
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr));
    if (!tree)
        return children;
    const xcb_window_t* data = xcb_query_tree_children(tree.get());
    children.assign(data, data + xcb_query_tree_children_length(tree.get()));
    return children;
}

// Asking for the geometry works for unmapped windows too, so this tells existence, not visibility.
// The root and XCB_WINDOW_NONE count as not existing.
bool X11Windows::exists(xcb_window_t w) const
{
    if (!isValid() || w == XCB_WINDOW_NONE || w == m_root)
        return false;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr));
    return bool(geometry);
}

bool X11Windows::isViewable(xcb_window_t w) const
{
    if (!isValid() || w == XCB_WINDOW_NONE)
        return false;
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_c, xcb_get_window_attributes(m_c, w), nullptr));
    // Viewable means the window and all its ancestors are mapped.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool X11Windows::isHidden(xcb_window_t w) const
{
    // _NET_WM_STATE is a list of atoms, so each entry is compared. The test for XCB_ATOM_NONE
    // keeps a zero entry from matching when the hidden atom could not be looked up.
    for (uint32_t state : cardinals(w, m_atoms[NetWmState], XCB_ATOM_ATOM, 64))
        if (state == m_atoms[NetWmStateHidden] && state != XCB_ATOM_NONE)
            return true;
    return false;
}

bool X11Windows::isShown(xcb_window_t w) const
{
    return w != m_root && isViewable(w) && !isHidden(w);
}

bool X11Windows::isOnCurrentDesktop(xcb_window_t w) const
{
    const std::vector<uint32_t> current =
        cardinals(m_root, m_atoms[NetCurrentDesktop], XCB_ATOM_CARDINAL, 1);
    const std::vector<uint32_t> desktop = cardinals(w, m_atoms[NetWmDesktop], XCB_ATOM_CARDINAL, 1);
    if (current.empty() || desktop.empty())
        return true;   // no virtual desktops, or a window the manager placed on none
    return desktop[0] == kAllDesktops || desktop[0] == current[0];
}

bool X11Windows::isNormalType(xcb_window_t w) const
{
    const std::vector<uint32_t> types = cardinals(w, m_atoms[NetWmWindowType], XCB_ATOM_ATOM, 32);
    if (types.empty())
        return true;   // EWMH: a managed window without a type is a normal window
    // The first type the client lists is the one it prefers.
    return types[0] == m_atoms[NetWmWindowTypeNormal] || types[0] == m_atoms[NetWmWindowTypeDialog];
}

// A _NET_WM_NAME of the right type is returned even when it is empty; WM_NAME is tried only when
// that property is missing or has another type. Lengths are requested in 32-bit units, so 1024
// words cut a text at 4096 bytes.
QString X11Windows::title(xcb_window_t w) const
{
    if (!isValid() || w == XCB_WINDOW_NONE)
        return QString();
    if (m_atoms[NetWmName] != XCB_ATOM_NONE) {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, m_atoms[NetWmName], m_atoms[Utf8String], 0, kMaxTextWords),
            nullptr));
        if (reply && reply->format == 8 && reply->type == m_atoms[Utf8String])
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
    }
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxTextWords),
        nullptr));
    if (!reply || reply->format != 8)
        return QString();
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    // STRING is Latin-1; anything else (UTF8_STRING, COMPOUND_TEXT of ASCII) read as UTF-8.
    if (reply->type == XCB_ATOM_STRING)
        return QString::fromLatin1(text, length);
    return QString::fromUtf8(text, length);
}

QString X11Windows::owner(xcb_window_t w) const
{
    if (!isValid() || w == XCB_WINDOW_NONE)
        return QString();
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kMaxTextWords),
        nullptr));
    if (!reply || reply->format != 8)
        return QString();
    // Two NUL-terminated strings: instance name, then class name.
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    // The bytes "term\0Term\0" split into "term", "Term" and an empty part, so index 1 is the
    // class. When the class is missing or empty, the instance name at index 0 is returned instead.
    const QList<QByteArray> parts = value.split('\0');
    if (parts.size() >= 2 && !parts[1].isEmpty())
        return QString::fromLatin1(parts[1]);
    return parts.isEmpty() ? QString() : QString::fromLatin1(parts[0]);
}

uint32_t X11Windows::pid(xcb_window_t w) const
{
    const std::vector<uint32_t> value = cardinals(w, m_atoms[NetWmPid], XCB_ATOM_CARDINAL, 1);
    return value.empty() ? 0 : value[0];
}

// Leaves rect untouched when it returns false.
bool X11Windows::clientRect(xcb_window_t w, QRect* rect) const
{
    if (!isValid() || w == XCB_WINDOW_NONE || w == m_root)
        return false;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr));
    if (!geometry)
        return false;
    // The geometry's own x and y are relative to the parent, which may be a window manager's
    // frame, so the window's corner (0, 0) is translated to the root instead.
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr));
    if (!origin)
        return false;
    *rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    return true;
}

// Climbs from w one parent at a time until the parent is the root. For a client inside a frame,
// the first step moves to the frame and the second returns it. A window that disappears during the
// climb gives XCB_WINDOW_NONE, as does reaching the depth limit.
xcb_window_t X11Windows::topLevelOf(xcb_window_t w) const
{
    if (!isValid() || w == XCB_WINDOW_NONE || w == m_root)
        return XCB_WINDOW_NONE;
    // Window managers nest clients a few levels deep at most; the cap ends a broken tree.
    for (int depth = 0; depth < 32; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        // Only a root window has no parent, so the second test ends the climb on a root other than
        // m_root.
        if (tree->parent == m_root || tree->parent == XCB_WINDOW_NONE)
            return w;
        w = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

xcb_pixmap_t X11Windows::rootBackground() const
{
    const std::vector<uint32_t> value = cardinals(m_root, m_atoms[XRootPixmapId], XCB_ATOM_PIXMAP, 1);
    // This is just the id stored in the property; reading it does not check that the pixmap still
    // exists.
    return value.empty() ? xcb_pixmap_t(XCB_PIXMAP_NONE) : value[0];
}

// Gives where the top-left corner of w, inside its border, lies in the ancestor's coordinates. The
// offset is written only on success.
bool X11Windows::offsetIn(xcb_window_t w, xcb_window_t ancestor, QPoint* offset) const
{
    if (!isValid())
        return false;
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        m_c, xcb_translate_coordinates(m_c, w, ancestor, 0, 0), nullptr));
    if (!origin)
        return false;
    *offset = QPoint(origin->dst_x, origin->dst_y);
    return true;
}

} // namespace capengine
