// Global hotkeys on an X server: passive key grabs on the root window, one per
// lock-key variant, and a native event filter that turns a grabbed press into
// the handler's call. Autorepeat is suppressed: a held key fires once.
// Main thread only (Qt's xcb connection and its event filter live there).
#pragma once

#include "platform/hotkeybackend.h"

#include <QAbstractNativeEventFilter>
#include <QMap>
#include <QSet>

struct _XDisplay;
struct xcb_connection_t;

class X11HotkeyBackend : public HotkeyBackend
{
public:
    X11HotkeyBackend();
    ~X11HotkeyBackend() override;

    bool installHandler(Handler handler) override;
    void removeHandler() override;
    bool hasHandler() const override;
    bool grab(quint32 id, quint32 keysym, quint32 modifiers) override;
    void ungrab(quint32 id) override;
    bool isTaken(quint32 keysym, quint32 modifiers) override;
    void setSuspended(bool suspended) override;
    bool isSuspended() const override;

private:
    struct Grab
    {
        quint32 keysym = 0;
        quint8 keycode = 0;
        quint32 modifiers = 0;
        bool active = false; // false while suspended or when a re-grab failed
    };

    class Filter : public QAbstractNativeEventFilter
    {
    public:
        explicit Filter(X11HotkeyBackend* owner) : m_owner(owner) {}
        bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    private:
        X11HotkeyBackend* m_owner;
    };

    bool handleEvent(void* event);
    quint8 keycodeOf(quint32 keysym) const;
    bool grabKeycode(quint8 keycode, quint32 modifiers);
    void ungrabKeycode(quint8 keycode, quint32 modifiers);

    xcb_connection_t* m_connection = nullptr;
    _XDisplay* m_display = nullptr;
    quint32 m_root = 0;
    Filter m_filter;
    bool m_filterInstalled = false;
    Handler m_handler;
    QMap<quint32, Grab> m_grabs; // by id
    QSet<quint8> m_keysDown;     // grabbed keys pressed and not yet released
    bool m_suspended = false;
};
