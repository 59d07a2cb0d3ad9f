#include "capture/fullscreenobserver.h"

#include "logging/ovlog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

const char* const kModule = "FullScreenObserver";

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Adds or removes this client's interest in a window's property changes,
// keeping any other events this client already asked for on it.
void watchProperties(xcb_connection_t* c, xcb_window_t window, bool on)
{
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!attrs)
        return;   // the window is gone
    uint32_t mask = attrs->your_event_mask;
    std::free(attrs);
    mask = on ? (mask | XCB_EVENT_MASK_PROPERTY_CHANGE) : (mask & ~uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE));
    // Checked, so that a window destroyed in between only drops its error here.
    std::free(xcb_request_check(c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask)));
}

bool isOwnWindow(xcb_window_t window)
{
    for (QWindow* w : QGuiApplication::allWindows()) {
        if (w->handle() && xcb_window_t(w->winId()) == window)
            return true;
    }
    return false;
}

} // namespace

FullScreenObserver::FullScreenObserver() = default;

FullScreenObserver::~FullScreenObserver()
{
    if (m_observing && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_connection_t* c = x11Connection();
    if (c && m_watchedWindow != XCB_WINDOW_NONE && !isOwnWindow(m_watchedWindow))
        watchProperties(c, m_watchedWindow, false);
}

bool FullScreenObserver::resolveAtoms()
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return false;
    if (m_atomActive == XCB_ATOM_NONE) {
        m_atomActive = internAtom(c, "_NET_ACTIVE_WINDOW");
        m_atomDesktop = internAtom(c, "_NET_CURRENT_DESKTOP");
        m_atomState = internAtom(c, "_NET_WM_STATE");
        m_atomFullScreen = internAtom(c, "_NET_WM_STATE_FULLSCREEN");
    }
    return m_atomActive != XCB_ATOM_NONE && m_atomState != XCB_ATOM_NONE;
}

void FullScreenObserver::startObservingFullScreenChanges()
{
    if (m_observing)
        return;
    xcb_connection_t* c = x11Connection();
    if (!c || !resolveAtoms()) {
        Log(kModule, 1, "no X11 display: full-screen changes are not observed");
        return;
    }
    m_observing = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
    watchProperties(c, rootWindow(c), true);
    followActiveWindow(activeWindow());
    xcb_flush(c);
}

uint32_t FullScreenObserver::activeWindow()
{
    xcb_connection_t* c = x11Connection();
    if (!c || !resolveAtoms())
        return XCB_WINDOW_NONE;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow(c), m_atomActive, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

// Follows the state of the active window, so that a window that goes full
// screen without losing the focus is noticed too. The application's own
// windows already report their property changes to it and are left alone.
void FullScreenObserver::followActiveWindow(uint32_t window)
{
    if (window == m_watchedWindow)
        return;
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    if (m_watchedWindow != XCB_WINDOW_NONE && !isOwnWindow(m_watchedWindow))
        watchProperties(c, m_watchedWindow, false);
    m_watchedWindow = window;
    if (window != XCB_WINDOW_NONE && !isOwnWindow(window))
        watchProperties(c, window, true);
}

bool FullScreenObserver::isFullScreen()
{
    Log(kModule, 1, "check isFullScreen");
    const xcb_window_t window = activeWindow();
    if (window == XCB_WINDOW_NONE)
        return false;
    xcb_connection_t* c = x11Connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, m_atomState, XCB_ATOM_ATOM, 0, 64), nullptr);
    bool fullScreen = false;
    if (reply && reply->format == 32) {
        const int count = xcb_get_property_value_length(reply) / 4;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < count && !fullScreen; ++i)
            fullScreen = atoms[i] == m_atomFullScreen;
    }
    std::free(reply);
    return fullScreen;
}

void FullScreenObserver::workspaceFullScreenAppDidChange()
{
    const bool fullScreen = isFullScreen();
    Log(kModule, 1, fullScreen ? "in FullScreen" : "out FullScreen");
    if (m_pCallback) {
        Log(kModule, 1, "_pCallback onFullScreenChanged");
        m_pCallback->onFullScreenChanged(fullScreen);
    }
}

bool FullScreenObserver::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    xcb_connection_t* c = x11Connection();
    if (!c)
        return false;
    if (notify->window == rootWindow(c)) {
        if (notify->atom == m_atomActive) {
            followActiveWindow(activeWindow());
            workspaceFullScreenAppDidChange();
        } else if (notify->atom == m_atomDesktop) {
            workspaceFullScreenAppDidChange();
        }
    } else if (notify->window == m_watchedWindow && notify->atom == m_atomState) {
        workspaceFullScreenAppDidChange();
    }
    return false;   // Qt still handles every event itself
}
