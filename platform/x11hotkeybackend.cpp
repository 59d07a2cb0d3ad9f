/*
 * Turns key grabs on the X root window into calls of one handler. A grab resolves its keysym to a
 * keycode, claims it on the server and is kept by id in m_grabs; key events then pass through the
 * native event filter to handleEvent, which looks for a matching active entry. m_keysDown
 * separates a first press from its repeats. Suspending gives the keys back to the server but keeps
 * the table, so that resuming can claim them again.
 */
#include "platform/x11hotkeybackend.h"

#include "logging/ovlog.h"
#include "platform/windowstate.h"
#include "platform/x11util.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Caps Lock is Lock; Num Lock is Mod2 on every common keymap. A grab is made
// for each combination of the two, so the hotkey works whatever their state.
constexpr quint16 kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

constexpr quint8 kBadAccess = 10;

} // namespace

X11HotkeyBackend::X11HotkeyBackend()
    : m_filter(this)
{
    // Null without a QGuiApplication or off the xcb platform; the members then stay null, and
    // installHandler, grab and isTaken return false.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11) {
        m_connection = x11->connection();
        m_display = x11->display();
    }
    if (m_connection)
        m_root = X11Util::rootOf(m_connection);
    if (m_display) {
        // Without it a held key sends release/press pairs, which cannot be
        // told from real presses; with it only presses repeat.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(m_display, True, &supported);
        if (!supported)
            Log("HotKey", 1, "detectable autorepeat is not supported by the X server");
    }
    if (!m_connection || !m_display || !m_root)
        Log("HotKey", 2, "no X connection: global hotkeys cannot be registered");
}

X11HotkeyBackend::~X11HotkeyBackend()
{
    // The connection is Qt's and can outlive this object, so the server would otherwise keep the
    // grabs.
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it)
        if (it->active)
            ungrabKeycode(it->keycode, it->modifiers);
    if (m_connection)
        xcb_flush(m_connection);
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(&m_filter);
}

bool X11HotkeyBackend::installHandler(Handler handler)
{
    if (!m_connection || !QCoreApplication::instance())
        return false;
    m_handler = std::move(handler);
    if (!m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(&m_filter);
        m_filterInstalled = true;
    }
    return true;
}

void X11HotkeyBackend::removeHandler()
{
    m_handler = nullptr;
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(&m_filter);
    m_filterInstalled = false;
    // Releases are no longer seen from here on; a key left in the set would make its next press
    // look like autorepeat.
    m_keysDown.clear();
}

bool X11HotkeyBackend::hasHandler() const
{
    return m_filterInstalled;
}

quint8 X11HotkeyBackend::keycodeOf(quint32 keysym) const
{
    // Zero serves as "no such key", since X keycodes start at 8.
    return m_display ? static_cast<quint8>(XKeysymToKeycode(m_display, keysym)) : 0;
}

// All four lock variants or none: a variant held by another client makes the
// whole combination refused, and the variants already taken are given back.
bool X11HotkeyBackend::grabKeycode(quint8 keycode, quint32 modifiers)
{
    xcb_void_cookie_t cookies[4];
    // All four requests go out before the first answer is awaited. With Control (4) as modifiers
    // they ask for 4, 6, 20 and 22.
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_grab_key_checked(m_connection, 0, m_root,
                                          static_cast<quint16>(modifiers | kLockVariants[i]), keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    bool refused = false;
    quint8 errorCode = 0;
    // No early exit: the error of a checked request is held until it is collected.
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            refused = true;
            errorCode = error->error_code;
            std::free(error);
        }
    }
    if (refused) {
        // Ungrabbing a variant this client does not hold has no effect, so there is no need to
        // track which ones succeeded.
        ungrabKeycode(keycode, modifiers);
        xcb_flush(m_connection);
        if (errorCode != kBadAccess)
            Log("HotKey", 2, "grabbing keycode %d with modifiers 0x%x failed with X error %d", keycode,
                modifiers, errorCode);
    }
    return !refused;
}

// Only queues the requests; the callers flush, once for a whole batch.
void X11HotkeyBackend::ungrabKeycode(quint8 keycode, quint32 modifiers)
{
    for (quint16 variant : kLockVariants)
        xcb_ungrab_key(m_connection, keycode, m_root, static_cast<quint16>(modifiers | variant));
}

bool X11HotkeyBackend::grab(quint32 id, quint32 keysym, quint32 modifiers)
{
    if (!m_connection || !m_root || m_grabs.contains(id))
        return false;
    // handleEvent masks the event state the same way, so stored and received modifiers compare
    // directly.
    modifiers &= kModifierMask;
    const quint8 keycode = keycodeOf(keysym);
    if (!keycode) {
        Log("HotKey", 1, "keysym 0x%x has no key on this keyboard", keysym);
        return false;
    }
    // Compared by keycode, because two keysyms can sit on one key: "a" and "A" would collide here.
    for (const Grab& g : std::as_const(m_grabs)) {
        if (g.keycode == keycode && g.modifiers == modifiers)
            return false; // one combination, one hotkey
    }
    Grab g;
    g.keysym = keysym;
    g.keycode = keycode;
    g.modifiers = modifiers;
    // While suspended the combination is only probed, and its entry stays inactive until
    // setSuspended(false) claims it.
    if (!m_suspended) {
        if (!grabKeycode(keycode, modifiers))
            return false;
        g.active = true;
    } else if (isTaken(keysym, modifiers)) {
        return false;
    }
    m_grabs.insert(id, g);
    return true;
}

void X11HotkeyBackend::ungrab(quint32 id)
{
    auto it = m_grabs.find(id);
    if (it == m_grabs.end())
        return;
    if (it->active) {
        ungrabKeycode(it->keycode, it->modifiers);
        xcb_flush(m_connection);
    }
    m_keysDown.remove(it->keycode);
    m_grabs.erase(it);
}

// Probes by grabbing and releasing at once; any X error counts as taken, not just another client's
// hold.
bool X11HotkeyBackend::isTaken(quint32 keysym, quint32 modifiers)
{
    if (!m_connection || !m_root)
        return false;
    modifiers &= kModifierMask;
    const quint8 keycode = keycodeOf(keysym);
    if (!keycode)
        return false;
    // Must come before the probe, whose ungrab would release our own live grab.
    for (const Grab& g : std::as_const(m_grabs)) {
        if (g.keycode == keycode && g.modifiers == modifiers)
            return false; // our own
    }
    if (!grabKeycode(keycode, modifiers))
        return true;
    ungrabKeycode(keycode, modifiers);
    xcb_flush(m_connection);
    return false;
}

void X11HotkeyBackend::setSuspended(bool suspended)
{
    if (suspended == m_suspended || !m_connection)
        return;
    m_suspended = suspended;
    for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
        if (suspended && it->active) {
            ungrabKeycode(it->keycode, it->modifiers);
            it->active = false;
        } else if (!suspended) {
            // An entry that fails here stays in the table, skipped by handleEvent, and is tried
            // again after the next suspension.
            it->active = grabKeycode(it->keycode, it->modifiers);
            if (!it->active)
                Log("HotKey", 1, "keysym 0x%x with modifiers 0x%x was taken while hotkeys were suspended",
                    it->keysym, it->modifiers);
        }
    }
    // handleEvent ignores releases while suspended, so keys let go in that time would still count
    // as held.
    m_keysDown.clear();
    xcb_flush(m_connection);
}

bool X11HotkeyBackend::isSuspended() const
{
    return m_suspended;
}

bool X11HotkeyBackend::Filter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    return m_owner->handleEvent(message);
}

bool X11HotkeyBackend::handleEvent(void* message)
{
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks an event made by SendEvent; the type is in the lower seven.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events share one layout.
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Grabbed keys are reported on the root window; keys typed into the application's own windows
    // name those and go on to Qt.
    if (key->event != m_root || m_suspended)
        return false;
    const quint8 keycode = key->detail;
    // Matched by keycode alone, as the modifiers may be let go first; consumed only if the press
    // was.
    if (type == XCB_KEY_RELEASE)
        return m_keysDown.remove(keycode);

    const quint32 modifiers = key->state & kModifierMask;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (!it->active || it->keycode != keycode || it->modifiers != modifiers)
            continue;
        if (m_keysDown.contains(keycode))
            return true; // autorepeat of a held hotkey
        // Recorded before the handler runs, so repeats arriving in an event loop it starts are
        // already swallowed.
        m_keysDown.insert(keycode);
        WindowState::noteInputElsewhere();
        if (m_handler) {
            // The handler may ungrab or remove everything: call a copy.
            const Handler handler = m_handler;
            // The handler may have changed m_grabs, so the iterator is not used after this call.
            handler(it.key());
        }
        return true;
    }
    return false;
}
