/*
 * Small stateless helpers over an xcb connection that the caller passes in, usually the one from
 * connection(). Reading an atom, a property or a window's attributes waits for the server's reply,
 * while sendToRoot only queues its message until the connection is next flushed.
 */
#include "platform/x11util.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstring>

namespace X11Util {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 lets the server create a name it does not know yet. Nothing is cached, so each call
    // costs a round trip.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

QList<uint32_t> values(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    QList<uint32_t> out;
    xcb_generic_error_t* error = nullptr;
    // The length counts 32-bit units: at most 4096 values are read, and a longer property is cut
    // there.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), &error));
    std::free(error);
    // A missing property is answered with format 0.
    if (!reply || reply->format != 32)
        return out;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes give 3 values.
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < n; ++i)
        out << data[i];
    return out;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5])
{
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    std::memcpy(ev.data.data32, data, sizeof data);
    // The mask addresses clients that selected these events on the root, which the window manager
    // does.
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

void watchProperties(xcb_connection_t* c, xcb_window_t window, bool on)
{
    const Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attrs)
        return;   // the window is gone
    // Setting the mask replaces this client's whole selection on the window, so the change starts
    // from the current one: 0x8000 becomes 0x408000 when switched on.
    uint32_t mask = attrs->your_event_mask;
    mask = on ? (mask | XCB_EVENT_MASK_PROPERTY_CHANGE) : (mask & ~uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE));
    // Checked, so that a window destroyed in between only drops its error here.
    std::free(xcb_request_check(c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask)));
}

const xcb_property_notify_event_t* propertyNotify(const QByteArray& eventType, void* message)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return nullptr;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return nullptr;
    // Points into the message itself, so it is valid no longer than the event.
    return reinterpret_cast<const xcb_property_notify_event_t*>(event);
}

QList<quint32> ownWindows()
{
    QList<quint32> own;
    // Calling winId() on a window without a handle would create its native window.
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle())
            own << quint32(w->winId());
    return own;
}

} // namespace X11Util
