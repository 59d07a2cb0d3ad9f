#include "platform/windowstate.h"

#include "platform/x11util.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <utility>

namespace {

constexpr uint32_t kStateRemove = 0;
constexpr uint32_t kStateAdd = 1;
constexpr uint32_t kSourceApplication = 1;
constexpr uint32_t kAllDesktops = 0xFFFFFFFFu;

using X11Util::atom;
using X11Util::connection;
using X11Util::sendToRoot;

// Sends what this process has drawn or asked for so far to the X server now: work that
// keeps the GUI thread busy next would otherwise hold it in the connection's buffer.
void flushDrawing()
{
    if (xcb_connection_t* c = connection())
        xcb_flush(c);
}

bool isPopup(const QWidget* w)
{
    return w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip;
}

// Sends the recorded state of a mapped window to the window manager. The
// above state is sent both ways once it has been asked for, so a window taken
// off the top layer leaves it; a window never asked about keeps its own layer
// (a WindowStaysOnTopHint given before the first show, for instance).
void applyNow(QWidget* w)
{
    xcb_connection_t* c = connection();
    if (!c || isPopup(w) || !w->isVisible() || !w->windowHandle())
        return;
    // The platform window's own id: new window flags make a new native window, and the
    // widget's winId() may still name the one they destroyed.
    const xcb_window_t win = static_cast<xcb_window_t>(w->windowHandle()->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    if (w->property("ovSticky").toBool()) {
        sendToRoot(c, win, state, {kStateAdd, atom(c, "_NET_WM_STATE_STICKY"), 0, kSourceApplication, 0});
        sendToRoot(c, win, atom(c, "_NET_WM_DESKTOP"), {kAllDesktops, kSourceApplication, 0, 0, 0});
    }
    const QVariant above = w->property("ovAbove");
    if (above.isValid())
        sendToRoot(c, win, state, {above.toBool() ? kStateAdd : kStateRemove, atom(c, "_NET_WM_STATE_ABOVE"), 0,
                                   kSourceApplication, 0});
    xcb_flush(c);
}

// Keeps the window's X input hint (WM_HINTS input) false or true. The flag is
// changed on the native window in place and mirrored into the widget's flags
// without re-creating it, so a later re-creation keeps it too. Qt rewrites
// _NET_WM_STATE from the flags when they change on a mapped window, so the
// recorded state is sent again behind that.
void setAcceptsFocus(QWidget* w, bool accepts)
{
    const bool noFocus = !accepts;
    if (w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) != noFocus)
        w->overrideWindowFlags(w->windowFlags() ^ Qt::WindowDoesNotAcceptFocus);
    if (QWindow* handle = w->windowHandle()) {
        if (handle->flags().testFlag(Qt::WindowDoesNotAcceptFocus) != noFocus) {
            handle->setFlag(Qt::WindowDoesNotAcceptFocus, noFocus);
            applyNow(w);
        }
    }
}

// A widget the user types into: text fields, spin boxes, key-sequence fields.
bool takesText(const QWidget* w)
{
    for (; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_InputMethodEnabled) && (w->focusPolicy() & Qt::ClickFocus) && w->isEnabled())
            return true;
    }
    return false;
}

bool onButton(const QWidget* w)
{
    for (; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const QAbstractButton*>(w))
            return true;
    }
    return false;
}

// Whether a press on `target` of a window kept off the keyboard lets it take the focus:
// a text field always does; a window that answers keys itself also takes it for a press
// anywhere outside its buttons, while its buttons leave the keyboard where it was.
bool pressTakesFocus(const QWidget* window, const QWidget* target)
{
    return takesText(target) || (window->property("ovKeysOnPress").toBool() && !onButton(target));
}

// A window kept off the keyboard: what floats over a running recording.
bool keptOffKeyboard(const QWidget* w)
{
    return w->property("ovNoFocus").toBool();
}

// The window that holds the keyboard, as the X server has it (Qt's own idea may differ:
// it takes a modal window for the active one as soon as it shows).
xcb_window_t inputFocus()
{
    xcb_connection_t* c = connection();
    if (!c)
        return XCB_WINDOW_NONE;
    const X11Util::Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
}

// Whether one of this application's windows other than `w` holds the keyboard now.
bool oursHoldKeyboard(const QWidget* w)
{
    const xcb_window_t focus = inputFocus();
    const QWindow* own = w->windowHandle();
    return focus != XCB_WINDOW_NONE && !(own && focus == own->winId()) && X11Util::ownWindows().contains(focus);
}

// The user's last press went to a window kept off the keyboard (the control bar's Stop,
// say) and no window has shown since: the next one to show is the user's doing and
// takes the keyboard, as if the bar had held it. A global hotkey tells that the user
// works elsewhere again.
bool& pressedKeptOff()
{
    static bool pressed = false;
    return pressed;
}

// Decides, as the window shows, whether it takes the keyboard: only when one of our
// windows holds it (the user opened this one from there); otherwise the application
// the user works in keeps it. Qt reads the attribute's window property when it maps
// the window (a user time of 0 asks the window manager not to focus it).
void chooseActivation(QWidget* w)
{
    const bool take = oursHoldKeyboard(w) || std::exchange(pressedKeptOff(), false);
    w->setAttribute(Qt::WA_ShowWithoutActivating, !take);
    if (QWindow* handle = w->windowHandle())
        handle->setProperty("_q_showWithoutActivating", !take);
    if (!take) {
        // Qt asks the window manager to activate a modal window as it maps it, whatever
        // the attribute says. Refusing the input just for that moment leaves the keyboard
        // where it is; once on the screen the window takes it at a press again.
        if (w->isModal() || w->windowModality() != Qt::NonModal) {
            setAcceptsFocus(w, false);
            w->setProperty("ovInputAfterMap", true);
        }
        return;
    }
    // Window managers may still refuse a new window the focus: it asks for it once
    // mapped (Qt holds the request until then).
    QPointer<QWidget> guard = w;
    QTimer::singleShot(0, w, [guard] {
        if (guard && guard->isVisible())
            guard->activateWindow();
    });
}

// Watches a floating window: re-applies its state after every show (Qt writes
// _NET_WM_STATE itself when it maps the window, so the change is queued behind
// that) and decides then whether it takes the keyboard. A press anywhere in it
// gives it the keyboard; a window kept off the keyboard takes it only while the
// user types into one of its text fields (or, for one that answers keys itself,
// after a press outside its buttons), until it loses it again.
class ShowWatcher : public QObject {
    Q_OBJECT
public:
    explicit ShowWatcher(QWidget* window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Show) {
                watchNative();
                if (!keptOffKeyboard(m_window))
                    chooseActivation(m_window);
                QPointer<QWidget> w = m_window;
                QTimer::singleShot(0, this, [w] {
                    if (w)
                        applyNow(w);
                });
            } else if (event->type() == QEvent::WindowDeactivate && keptOffKeyboard(m_window)) {
                setAcceptsFocus(m_window, false);
            }
        } else if (event->type() == QEvent::Expose && m_native->isExposed()
                   && m_window->property("ovInputAfterMap").toBool()) {
            // Mapped: the activation Qt asked for went out before this, the input may
            // come back (queued behind the window's first paint).
            m_window->setProperty("ovInputAfterMap", false);
            QPointer<QWidget> w = m_window;
            QTimer::singleShot(0, this, [w] {
                if (w && !keptOffKeyboard(w))
                    setAcceptsFocus(w, true);
            });
        } else if (event->type() == QEvent::MouseButtonPress) {
            // Presses reach the native window before any child widget.
            if (!keptOffKeyboard(m_window)) {
                if (m_native && inputFocus() != m_native->winId())
                    m_window->activateWindow();
                return false;
            }
            pressedKeptOff() = true;
            const auto* press = static_cast<QMouseEvent*>(event);
            if (pressTakesFocus(m_window, m_window->childAt(press->position().toPoint()))) {
                setAcceptsFocus(m_window, true);
                m_window->activateWindow();
            }
        }
        return false;
    }

    // The native window appears on the first show; its presses are watched
    // from then on.
    void watchNative()
    {
        if (QWindow* handle = m_window->windowHandle(); handle && handle != m_native) {
            if (m_native)
                m_native->removeEventFilter(this);
            m_native = handle;
            handle->installEventFilter(this);
        }
    }

private:
    QWidget* m_window;
    QPointer<QWindow> m_native;
};

ShowWatcher* watchShows(QWidget* w)
{
    auto* watcher = w->findChild<ShowWatcher*>(QString(), Qt::FindDirectChildrenOnly);
    if (!watcher) {
        watcher = new ShowWatcher(w);
        w->installEventFilter(watcher);
    }
    watcher->watchNative();
    return watcher;
}

// Waits for a window to come on the screen; see whenOnScreen. Owned by the caller's
// context, so it goes, uncalled, with it.
class OnScreenWait : public QObject {
    Q_OBJECT
public:
    OnScreenWait(QWidget* w, int timeoutMs, QObject* context, std::function<void()> then)
        : QObject(context), m_widget(w), m_native(w->windowHandle()), m_then(std::move(then))
    {
        w->installEventFilter(this);
        m_native->installEventFilter(this);
        // A widget's deletion tells while its object still stands: the call comes after.
        connect(w, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &OnScreenWait::finish); });
        QTimer::singleShot(timeoutMs, this, &OnScreenWait::finish);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Hide) {
            // Also hidden by its own deletion: by the call that comes after, it has gone.
            QTimer::singleShot(0, this, &OnScreenWait::finish);
        } else if (watched == m_native && event->type() == QEvent::Expose && m_native->isExposed()) {
            // The window paints while this event is handled: the call comes after it.
            QTimer::singleShot(0, this, &OnScreenWait::finish);
        }
        return false;
    }

private:
    void finish()
    {
        if (!m_then)
            return;
        if (m_widget)
            m_widget->removeEventFilter(this);
        if (m_native)
            m_native->removeEventFilter(this);
        flushDrawing();
        std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        deleteLater();
        then();
    }

    QPointer<QWidget> m_widget;
    QPointer<QWindow> m_native;
    std::function<void()> m_then;
};

} // namespace

namespace WindowState {

void whenOnScreen(QWidget* w, int timeoutMs, QObject* context, std::function<void()> then)
{
    if (!w || !w->isVisible() || !w->windowHandle() || w->windowHandle()->isExposed()) {
        flushDrawing();
        then();
        return;
    }
    new OnScreenWait(w, timeoutMs, context, std::move(then));
}

bool isX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void makeFloating(QWidget* w, bool above)
{
    if (!w)
        return;
    w = w->window();
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->setProperty("ovNoActivate", true);
    w->setProperty("ovSticky", true);
    if (above)
        w->setProperty("ovAbove", true);
    if (isPopup(w) || !isX11())
        return;
    setAcceptsFocus(w, !keptOffKeyboard(w));
    watchShows(w);
    // Made floating while it shows (from its show event): the choice is made now.
    if (w->isVisible() && !keptOffKeyboard(w) && !(w->windowHandle() && w->windowHandle()->isExposed()))
        chooseActivation(w);
    applyNow(w);
}

void keepOffKeyboard(QWidget* w)
{
    if (!w)
        return;
    w = w->window();
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->setProperty("ovNoActivate", true);
    w->setProperty("ovNoFocus", true);
    if (isPopup(w) || !isX11())
        return;
    setAcceptsFocus(w, false);
    watchShows(w);
}

void noteInputElsewhere()
{
    pressedKeptOff() = false;
}

void setAbove(QWidget* w, bool above)
{
    if (!w)
        return;
    w = w->window();
    w->setProperty("ovAbove", above);
    if (isPopup(w) || !isX11())
        return;
    watchShows(w);
    applyNow(w);
}

void setKeysOnPress(QWidget* w, bool on)
{
    if (!w)
        return;
    w = w->window();
    w->setProperty("ovKeysOnPress", on);
    if (on && !isPopup(w) && isX11())
        watchShows(w);
}

bool isAbove(const QWidget* w)
{
    return w && w->window()->property("ovAbove").toBool();
}

void setActivating(QWidget* w, bool active)
{
    if (!w)
        return;
    w = w->window();
    w->setAttribute(Qt::WA_ShowWithoutActivating, !active);
    w->setProperty("ovNoActivate", !active);
    if (!isPopup(w) && isX11()) {
        // A window kept off the keyboard gives it back once it loses the focus.
        setAcceptsFocus(w, active || !keptOffKeyboard(w));
        watchShows(w);
    }
    if (active) {
        w->raise();
        w->activateWindow();
    }
}

} // namespace WindowState

#include "windowstate.moc"
