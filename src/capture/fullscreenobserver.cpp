/*
 * Turns X11 property notifications into full-screen reports. Starting the observation selects
 * property events on the root window and on the window active at that moment; nativeEventFilter
 * then picks out the notifications that matter, moves the watch when another window becomes active
 * and has the state read afresh for the callback. The atoms are cached in the object, and
 * activeWindow resolves them itself, so isFullScreen also works before the observation has
 * started.
 */
#include "capture/fullscreenobserver.h"

#include "logging/ovlog.h"
#include "platform/x11util.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

const char* const kModule = "FullScreenObserver";

bool isOwnWindow(xcb_window_t window)
{
    return X11Util::ownWindows().contains(window);
}

} // namespace

FullScreenObserver::FullScreenObserver() = default;

FullScreenObserver::~FullScreenObserver()
{
    // The application object may already be gone when the observer is destroyed, so it is checked
    // before the filter is removed.
    if (m_observing && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_connection_t* c = X11Util::connection();
    if (c && m_watchedWindow != XCB_WINDOW_NONE && !isOwnWindow(m_watchedWindow))
        X11Util::watchProperties(c, m_watchedWindow, false);
}

bool FullScreenObserver::resolveAtoms()
{
    xcb_connection_t* c = X11Util::connection();
    if (!c)
        return false;
    // m_atomActive stands for the whole set: while it is none, the next call looks up all four
    // atoms again.
    if (m_atomActive == XCB_ATOM_NONE) {
        m_atomActive = X11Util::atom(c, "_NET_ACTIVE_WINDOW");
        m_atomDesktop = X11Util::atom(c, "_NET_CURRENT_DESKTOP");
        m_atomState = X11Util::atom(c, "_NET_WM_STATE");
        m_atomFullScreen = X11Util::atom(c, "_NET_WM_STATE_FULLSCREEN");
    }
    // The desktop atom is not required: without it no notification matches it, and changes of the
    // active window still get through.
    return m_atomActive != XCB_ATOM_NONE && m_atomState != XCB_ATOM_NONE;
}

void FullScreenObserver::startObservingFullScreenChanges()
{
    if (m_observing)
        return;
    xcb_connection_t* c = X11Util::connection();
    if (!c || !resolveAtoms()) {
        Log(kModule, 1, "no X11 display: full-screen changes are not observed");
        return;
    }
    // Set only after the display and the atoms are found, so a failed start can be tried again.
    m_observing = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
    X11Util::watchProperties(c, X11Util::rootOf(c), true);
    // The window that is already active causes no root notification, so its watch is set here. The
    // callback is not called for this first state.
    followActiveWindow(activeWindow());
    // xcb buffers requests, so the watch requests are sent now instead of waiting for a later
    // flush.
    xcb_flush(c);
}

uint32_t FullScreenObserver::activeWindow()
{
    xcb_connection_t* c = X11Util::connection();
    if (!c || !resolveAtoms())
        return XCB_WINDOW_NONE;
    const QList<uint32_t> active = X11Util::values(c, X11Util::rootOf(c), m_atomActive, XCB_ATOM_WINDOW);
    return active.isEmpty() ? uint32_t(XCB_WINDOW_NONE) : active.first();
}

// Follows the state of the active window, so that a window that goes full
// screen without losing the focus is noticed too. The application's own
// windows already report their property changes to it and are left alone.
void FullScreenObserver::followActiveWindow(uint32_t window)
{
    if (window == m_watchedWindow)
        return;
    xcb_connection_t* c = X11Util::connection();
    if (!c)
        return;
    // The old watch ends before m_watchedWindow is overwritten, as its id is kept nowhere else.
    // Going from a foreign window to an own one ends the first watch and only remembers the second
    // id.
    if (m_watchedWindow != XCB_WINDOW_NONE && !isOwnWindow(m_watchedWindow))
        X11Util::watchProperties(c, m_watchedWindow, false);
    m_watchedWindow = window;
    if (window != XCB_WINDOW_NONE && !isOwnWindow(window))
        X11Util::watchProperties(c, window, true);
}

bool FullScreenObserver::isFullScreen()
{
    Log(kModule, 1, "check isFullScreen");
    const xcb_window_t window = activeWindow();
    if (window == XCB_WINDOW_NONE)
        return false;
    xcb_connection_t* c = X11Util::connection();
    // A window other than none means that activeWindow had a connection and resolved atoms, so
    // both can be used here unchecked.
    return X11Util::values(c, window, m_atomState, XCB_ATOM_ATOM).contains(m_atomFullScreen);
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
    const xcb_property_notify_event_t* notify = X11Util::propertyNotify(eventType, message);
    xcb_connection_t* c = X11Util::connection();
    if (!notify || !c)
        return false;
    if (notify->window == X11Util::rootOf(c)) {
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
