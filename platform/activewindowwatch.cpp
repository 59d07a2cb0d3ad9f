/*
 * Listens for changes of the root window's active-window property and emits otherClientActivated
 * when the new value is a window not among the application's own. The constructor looks up the
 * atom and the root window, then installs the filter; without an X connection both stay 0 and
 * nothing is watched.
 */
#include "platform/activewindowwatch.h"

#include "platform/x11util.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

ActiveWindowWatch::ActiveWindowWatch(QObject* parent) : QObject(parent)
{
    xcb_connection_t* c = X11Util::connection();
    if (!c)
        return;
    m_atomActive = X11Util::atom(c, "_NET_ACTIVE_WINDOW");
    m_root = X11Util::rootOf(c);
    if (m_atomActive == XCB_ATOM_NONE || m_root == XCB_WINDOW_NONE)
        return;
    // Qt asks for the root window's property changes itself; asking again keeps them
    // coming whatever Qt does.
    X11Util::watchProperties(c, m_root, true);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ActiveWindowWatch::~ActiveWindowWatch()
{
    // The atom stays unset without an X connection, and the application object may already be
    // gone.
    if (m_atomActive != XCB_ATOM_NONE && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ActiveWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    const xcb_property_notify_event_t* notify = X11Util::propertyNotify(eventType, message);
    if (!notify || notify->window != m_root || notify->atom != m_atomActive)
        return false;
    xcb_connection_t* c = X11Util::connection();
    // The event tells only that the property changed, so its value is read here. An empty list
    // gives XCB_WINDOW_NONE, which is not reported.
    const QList<uint32_t> active = X11Util::values(c, m_root, m_atomActive, XCB_ATOM_WINDOW);
    const uint32_t window = active.value(0, XCB_WINDOW_NONE);
    if (window != XCB_WINDOW_NONE && !X11Util::ownWindows().contains(window))
        emit otherClientActivated();
    return false;   // Qt still handles every event itself
}
