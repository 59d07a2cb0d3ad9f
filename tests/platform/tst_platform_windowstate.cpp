// Window layer and desktop state as the X server and the window manager see
// them (_NET_WM_STATE, _NET_WM_DESKTOP read back from the server), under Xvfb
// with openbox: floating and sticky windows, leaving the top layer on a live
// window without re-creating it, the state surviving hide and show, a file
// panel's parent getting back the layer it had, and who holds the keyboard: a
// window opened from one of ours takes it, one shown while another application
// has it leaves it there until a press in it, and what floats over a recording
// never takes it.
#include "core/utils.h"
#include "platform/activewindowwatch.h"
#include "platform/windowstate.h"
#include "otherxclient.h"
#include "xcbatom.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t* conn()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char* name)
{
    return internAtom(conn(), name);
}

QList<uint32_t> cardinals(QWidget* w, const char* property, xcb_atom_t type)
{
    QList<uint32_t> values;
    // The platform window's id: after new window flags the widget's winId() may still
    // name the native window they replaced.
    const xcb_window_t window = xcb_window_t(w->windowHandle()->winId());
    auto cookie = xcb_get_property(conn(), 0, window, atom(property), type, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(conn(), cookie, nullptr);
    if (reply) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        const int n = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < n; ++i)
            values.append(data[i]);
        std::free(reply);
    }
    return values;
}

bool hasState(QWidget* w, const char* state)
{
    return cardinals(w, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(atom(state));
}

uint32_t desktopOf(QWidget* w)
{
    return cardinals(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL).value(0, 0);
}

bool wmSupports(const char* name)
{
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn())).data->root;
    auto cookie = xcb_get_property(conn(), 0, root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(conn(), cookie, nullptr);
    bool found = false;
    if (reply) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int n = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < n && !found; ++i)
            found = data[i] == atom(name);
        std::free(reply);
    }
    return found;
}

// On every desktop: _NET_WM_DESKTOP 0xFFFFFFFF, and the sticky state where the
// window manager knows it (openbox keeps "sticky" as the desktop number only).
bool onEveryDesktop(QWidget* w)
{
    if (desktopOf(w) != 0xFFFFFFFFu)
        return false;
    return !wmSupports("_NET_WM_STATE_STICKY") || hasState(w, "_NET_WM_STATE_STICKY");
}

// Sizes the window, gives it the floating level or not, shows it; true once exposed.
bool showAtLevel(QWidget& w, QSize size, bool top)
{
    w.resize(size);
    Utils::setTopWindowLevel(&w, top);
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}

xcb_window_t activeWindow()
{
    return activeWindowOf(conn());
}

xcb_window_t inputFocus()
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr);
    const xcb_window_t window = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return window;
}

// A real click through the X server (XTest) at the centre of the widget.
void clickWithXTest(QWidget* target)
{
    const QPoint at = target->mapToGlobal(target->rect().center()) * target->devicePixelRatioF();
    xcb_test_fake_input(conn(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_WINDOW_NONE, int16_t(at.x()),
                        int16_t(at.y()), 0);
    xcb_test_fake_input(conn(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(conn(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(conn());
}

// Escape, pressed and released through the X server (XTest), to whoever has the keyboard.
void pressEscapeWithXTest()
{
    constexpr uint8_t kEscape = 9;   // the keycode of Escape in the server's default keymap
    xcb_test_fake_input(conn(), XCB_KEY_PRESS, kEscape, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(conn(), XCB_KEY_RELEASE, kEscape, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(conn());
}

bool inputHintAccepts(QWidget* w)
{
    return inputHintAccepts(conn(), xcb_window_t(w->windowHandle()->winId()));
}

} // namespace

class TstPlatformWindowState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    // No case inherits the last press of another on a window kept off the keyboard.
    void init() { WindowState::noteInputElsewhere(); }
    void cleanup() { Utils::setFileDialogHook(nullptr); }

    // whenOnScreen calls once the window manager has mapped the window (viewable on the X
    // server by then) and it has painted, not before, and well before its timeout; a
    // widget hidden first ends the wait too; a context gone first takes the call with it.
    void whenOnScreen_callsOnceTheWindowIsOnTheScreen()
    {
        QWidget shown;
        shown.resize(200, 100);
        shown.show();
        int calls = 0;
        bool viewableAtCall = false;
        QElapsedTimer waited;
        waited.start();
        WindowState::whenOnScreen(&shown, 10000, &shown, [&] {
            ++calls;
            viewableAtCall = isViewable(conn(), xcb_window_t(shown.winId()));
        });
        QCOMPARE(calls, 0);   // the window manager maps it later
        QTRY_COMPARE(calls, 1);
        QVERIFY(viewableAtCall);
        QVERIFY(waited.elapsed() < 5000);
        QTest::qWait(50);
        QCOMPARE(calls, 1);
        // Shown already: at once.
        WindowState::whenOnScreen(&shown, 10000, &shown, [&] { ++calls; });
        QCOMPARE(calls, 2);

        QWidget hidden;
        hidden.resize(200, 100);
        hidden.show();
        int hiddenCalls = 0;
        waited.restart();
        WindowState::whenOnScreen(&hidden, 10000, &hidden, [&] { ++hiddenCalls; });
        hidden.hide();
        QTRY_COMPARE(hiddenCalls, 1);
        QVERIFY(waited.elapsed() < 5000);

        QWidget orphan;
        orphan.resize(200, 100);
        orphan.show();
        int orphanCalls = 0;
        auto* context = new QObject;
        WindowState::whenOnScreen(&orphan, 10000, context, [&] { ++orphanCalls; });
        delete context;
        QTRY_VERIFY(orphan.windowHandle()->isExposed());
        QTest::qWait(50);
        QCOMPARE(orphanCalls, 0);
    }

    // Every floating window is on every desktop; only "top" ones are above others.
    void floating_onEveryDesktop_data()
    {
        QTest::addColumn<bool>("top");
        QTest::newRow("top: above") << true;
        QTest::newRow("not top: normal layer") << false;
    }
    void floating_onEveryDesktop()
    {
        QFETCH(bool, top);
        QWidget w;
        QVERIFY(showAtLevel(w, QSize(200, 100), top));
        QTRY_VERIFY(onEveryDesktop(&w));
        if (top)
            QTRY_VERIFY(hasState(&w, "_NET_WM_STATE_ABOVE"));
        else
            QVERIFY(!hasState(&w, "_NET_WM_STATE_ABOVE"));
    }

    // The live window changes layer in place: same native window, still shown.
    void changeLevel_onLiveWindow()
    {
        QWidget w;
        QVERIFY(showAtLevel(w, QSize(200, 100), true));
        QTRY_VERIFY(hasState(&w, "_NET_WM_STATE_ABOVE"));
        const WId id = w.winId();

        Utils::changeWindowLevel(&w, false);
        QTRY_VERIFY(!hasState(&w, "_NET_WM_STATE_ABOVE"));
        QVERIFY(onEveryDesktop(&w));
        Utils::changeWindowLevel(&w, true);
        QTRY_VERIFY(hasState(&w, "_NET_WM_STATE_ABOVE"));
        QCOMPARE(w.winId(), id);
        QVERIFY(w.isVisible());

        Utils::changeActivateWindow(&w, true);
        Utils::changeActivateWindow(&w, false);
        QCOMPARE(w.winId(), id);
        QVERIFY(w.isVisible());
    }

    // Showing a floating window takes the keyboard only from a window of ours; while
    // another application holds it, that one keeps it (and gets no key) until the
    // user presses in ours: then ours holds it, on a button too, and takes Escape.
    // A modal dialog (Qt asks the window manager to activate those when mapping
    // them) over a window of ours that does not hold the keyboard is no exception.
    void floating_takesKeyboardOnlyFromOurs_data()
    {
        QTest::addColumn<bool>("fromOurs");
        QTest::addColumn<bool>("modal");
        QTest::newRow("opened from our window") << true << false;
        QTest::newRow("opened from our window, modal") << true << true;
        QTest::newRow("opened while another application types") << false << false;
        QTest::newRow("opened while another application types, modal") << false << true;
    }
    void floating_takesKeyboardOnlyFromOurs()
    {
        QFETCH(bool, fromOurs);
        QFETCH(bool, modal);
        OtherClient other;
        QVERIFY(other.isOnScreen());
        QWidget ours;
        ours.resize(200, 100);
        Utils::setTopWindowLevel(&ours, false);
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        if (fromOurs) {
            clickWithXTest(&ours);
            QTRY_COMPARE(QGuiApplication::focusWindow(), ours.windowHandle());
        } else {
            QVERIFY(other.activate());
        }

        QDialog floating(modal ? &ours : nullptr);
        auto* layout = new QVBoxLayout(&floating);
        auto* button = new QPushButton(QStringLiteral("Pause"), &floating);
        button->setAutoDefault(false);
        layout->addWidget(button);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        floating.move(400, 300);
        floating.setModal(modal);
        QVERIFY(showAtLevel(floating, QSize(200, 100), false));
        QVERIFY(floating.property("ovNoActivate").toBool());
        QVERIFY(!floating.property("ovNoFocus").toBool());
        QTRY_VERIFY(inputHintAccepts(&floating)); // a modal one refuses it only while mapped

        const xcb_window_t own = xcb_window_t(floating.windowHandle()->winId());
        if (fromOurs) {
            QTRY_COMPARE(QGuiApplication::focusWindow(), floating.windowHandle());
            QTRY_COMPARE(inputFocus(), own);
            QTRY_COMPARE(activeWindow(), own);
        } else {
            QTest::qWait(300);
            QCOMPARE(activeWindow(), other.window());
            QCOMPARE(inputFocus(), other.window());
            // One press, on a button, gives ours the keyboard, and the button its click.
            clickWithXTest(button);
            QTRY_COMPARE(clicks, 1);
            QTRY_COMPARE(inputFocus(), own);
            QTRY_COMPARE(QGuiApplication::focusWindow(), floating.windowHandle());
        }
        pressEscapeWithXTest();
        QTRY_VERIFY(floating.isHidden());
        QCOMPARE(floating.result(), int(QDialog::Rejected));
    }

    // setActivating(true) brings any floating window forward with the keyboard; false
    // makes it show without taking it again.
    void setActivating_takesTheKeyboardAtOnce()
    {
        OtherClient other;
        QVERIFY(other.activate());
        QWidget floating;
        floating.move(300, 300);
        QVERIFY(showAtLevel(floating, QSize(200, 100), true));
        QTRY_VERIFY(hasState(&floating, "_NET_WM_STATE_ABOVE"));
        QTest::qWait(200);
        QCOMPARE(inputFocus(), other.window());

        Utils::changeActivateWindow(&floating, true);
        QTRY_COMPARE(QGuiApplication::focusWindow(), floating.windowHandle());
        QVERIFY(!floating.property("ovNoActivate").toBool());
        Utils::changeActivateWindow(&floating, false);
        QVERIFY(floating.property("ovNoActivate").toBool());
        QVERIFY(inputHintAccepts(&floating));
    }

    // Withdrawing a window drops its state; the next show brings it back,
    // also for a window that already has children when it is made floating.
    void state_survivesHideAndShow_data()
    {
        QTest::addColumn<bool>("withChildren");
        QTest::newRow("empty window") << false;
        QTest::newRow("window with children") << true;
    }
    void state_survivesHideAndShow()
    {
        QFETCH(bool, withChildren);
        QWidget w;
        if (withChildren) {
            auto* layout = new QVBoxLayout(&w);
            layout->addWidget(new QPushButton(QStringLiteral("Stop"), &w));
        }
        QVERIFY(showAtLevel(w, QSize(200, 100), true));
        QTRY_VERIFY(hasState(&w, "_NET_WM_STATE_ABOVE"));
        w.hide();
        QTest::qWait(100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(hasState(&w, "_NET_WM_STATE_ABOVE"));
        QTRY_VERIFY(onEveryDesktop(&w));
    }

    // Clicking a button of a window kept off the keyboard (the control bar) leaves
    // the keyboard with the other application, at either level, and the click still
    // presses the button; showing it from a window of ours leaves ours the keyboard.
    void floating_clickKeepsOtherAppFocused_data()
    {
        QTest::addColumn<bool>("top");
        QTest::newRow("top") << true;
        QTest::newRow("normal layer") << false;
    }
    void floating_clickKeepsOtherAppFocused()
    {
        QFETCH(bool, top);
        OtherClient other;
        QVERIFY(other.activate());

        QWidget floating;
        auto* layout = new QVBoxLayout(&floating);
        auto* button = new QPushButton(QStringLiteral("Stop"), &floating);
        layout->addWidget(button);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        floating.move(400, 300);
        WindowState::keepOffKeyboard(&floating);
        QVERIFY(showAtLevel(floating, QSize(200, 100), top));
        QVERIFY(floating.property("ovNoFocus").toBool());
        QVERIFY(!inputHintAccepts(&floating));

        for (int i = 1; i <= 2; ++i) {
            clickWithXTest(button);
            QTRY_COMPARE(clicks, i);
            QTest::qWait(200);
            QCOMPARE(activeWindow(), other.window());
            QCOMPARE(inputFocus(), other.window());
        }
        QVERIFY(!floating.isActiveWindow());

        QWidget ours;
        ours.resize(200, 100);
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        clickWithXTest(&ours);
        QTRY_COMPARE(QGuiApplication::focusWindow(), ours.windowHandle());
        floating.hide();
        floating.show();
        QVERIFY(QTest::qWaitForWindowExposed(&floating));
        QTest::qWait(200);
        QCOMPARE(QGuiApplication::focusWindow(), ours.windowHandle());
        QCOMPARE(inputFocus(), xcb_window_t(ours.windowHandle()->winId()));
    }

    // A press on a button of a window kept off the keyboard is the user at work in ours:
    // the window it opens takes the keyboard as it shows, unless a global hotkey came in
    // between (the user was back in the other application).
    void keptOff_pressOpensAWindowThatTakesTheKeyboard_data()
    {
        QTest::addColumn<bool>("hotkeyBetween");
        QTest::newRow("opened by the press") << false;
        QTest::newRow("a hotkey in between") << true;
    }
    void keptOff_pressOpensAWindowThatTakesTheKeyboard()
    {
        QFETCH(bool, hotkeyBetween);
        OtherClient other;
        QVERIFY(other.activate());
        QWidget bar;
        auto* layout = new QVBoxLayout(&bar);
        auto* stop = new QPushButton(QStringLiteral("Stop"), &bar);
        layout->addWidget(stop);
        bar.move(400, 300);
        WindowState::keepOffKeyboard(&bar);
        QVERIFY(showAtLevel(bar, QSize(200, 100), true));
        QWidget preview;
        preview.move(100, 100);
        connect(stop, &QPushButton::clicked, &preview, [&] {
            if (hotkeyBetween)
                WindowState::noteInputElsewhere();
            QVERIFY(showAtLevel(preview, QSize(200, 100), false));
        });
        clickWithXTest(stop);
        QTRY_VERIFY(preview.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        if (hotkeyBetween) {
            QTest::qWait(300);
            QCOMPARE(inputFocus(), other.window());
        } else {
            QTRY_COMPARE(inputFocus(), xcb_window_t(preview.windowHandle()->winId()));
        }
        QVERIFY(!bar.isActiveWindow());
    }

    // A click into a text field of a window kept off the keyboard lets the user type; once
    // the focus goes back, a click on a button takes it no more.
    void floating_textFieldTakesFocusOnClick()
    {
        OtherClient other;
        QVERIFY(other.activate());

        QWidget floating;
        auto* layout = new QVBoxLayout(&floating);
        auto* field = new QLineEdit(&floating);
        auto* button = new QPushButton(QStringLiteral("OK"), &floating);
        layout->addWidget(field);
        layout->addWidget(button);
        floating.move(400, 300);
        WindowState::keepOffKeyboard(&floating);
        QVERIFY(showAtLevel(floating, QSize(240, 120), true));

        clickWithXTest(field);
        QTRY_COMPARE(QGuiApplication::focusWindow(), floating.windowHandle());
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("abc"));
        QCOMPARE(field->text(), QStringLiteral("abc"));

        QVERIFY(other.activate());
        QTRY_VERIFY(!floating.isActiveWindow());
        QTRY_VERIFY(hasState(&floating, "_NET_WM_STATE_ABOVE"));
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        clickWithXTest(button);
        QTRY_COMPARE(clicks, 1);
        QTest::qWait(200);
        QCOMPARE(activeWindow(), other.window());
        QCOMPARE(inputFocus(), other.window());
    }

    // A window that answers keys itself (the control bar's Escape) takes the keyboard
    // for a press outside its buttons; its buttons still leave it with the other
    // application.
    void floating_keysOnPress_bodyTakesFocusButtonsDoNot()
    {
        OtherClient other;
        QVERIFY(other.activate());

        QWidget floating;
        auto* layout = new QHBoxLayout(&floating);
        auto* button = new QPushButton(QStringLiteral("Pause"), &floating);
        auto* label = new QLabel(QStringLiteral("00:00:05"), &floating);
        layout->addWidget(button);
        layout->addWidget(label);
        floating.move(400, 300);
        QVERIFY(showAtLevel(floating, QSize(240, 60), true));
        WindowState::keepOffKeyboard(&floating);
        WindowState::setKeysOnPress(&floating, true);

        int clicks = 0;
        connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        clickWithXTest(button);
        QTRY_COMPARE(clicks, 1);
        QTest::qWait(200);
        QCOMPARE(inputFocus(), other.window());

        clickWithXTest(label);
        QTRY_COMPARE(QGuiApplication::focusWindow(), floating.windowHandle());

        // Once the focus has gone back, the window is a non-focus window again.
        QVERIFY(other.activate());
        QTRY_VERIFY(!floating.isActiveWindow());
        clickWithXTest(button);
        QTRY_COMPARE(clicks, 2);
        QTest::qWait(200);
        QCOMPARE(inputFocus(), other.window());

        // Without the switch a press on the body takes nothing.
        WindowState::setKeysOnPress(&floating, false);
        clickWithXTest(label);
        QTest::qWait(300);
        QCOMPARE(inputFocus(), other.window());
    }

    // New window flags on a hidden floating window make a new native window; made
    // floating again, the new one shows on every desktop, without taking the keyboard
    // from the other application, above others exactly when its flags say so, and with
    // the input hint it had: true, or false when it is kept off the keyboard.
    void newFlags_floatingAgainOnTheNewWindow_data()
    {
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("keptOff");
        QTest::newRow("to the top layer") << true << false;
        QTest::newRow("to the normal layer") << false << false;
        QTest::newRow("to the top layer, kept off the keyboard") << true << true;
    }
    void newFlags_floatingAgainOnTheNewWindow()
    {
        QFETCH(bool, onTop);
        QFETCH(bool, keptOff);
        OtherClient other;
        QVERIFY(other.activate());
        QWidget w;
        w.setWindowFlags(Qt::WindowCloseButtonHint | (onTop ? Qt::WindowFlags() : Qt::WindowStaysOnTopHint));
        w.move(300, 300);
        if (keptOff)
            WindowState::keepOffKeyboard(&w);
        QVERIFY(showAtLevel(w, QSize(200, 100), false));
        QTRY_VERIFY(onEveryDesktop(&w));

        w.hide();
        w.setWindowFlags(Qt::WindowCloseButtonHint | (onTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
        Utils::setTopWindowLevel(&w, false);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(hasState(&w, "_NET_WM_STATE_ABOVE"), onTop);
        QTRY_VERIFY(onEveryDesktop(&w));
        QCOMPARE(inputHintAccepts(&w), !keptOff);
        QTest::qWait(200);
        QCOMPARE(inputFocus(), other.window());
    }

    // The watch tells when another client's window becomes the active one, and keeps
    // quiet when one of ours does.
    void activeWindowWatch_tellsOfOtherClientsOnly()
    {
        QWidget ours;
        ours.resize(200, 100);
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        OtherClient other;
        QVERIFY(other.isOnScreen());
        ActiveWindowWatch watch;
        QSignalSpy told(&watch, &ActiveWindowWatch::otherClientActivated);

        clickWithXTest(&ours);
        QTRY_COMPARE(activeWindow(), xcb_window_t(ours.windowHandle()->winId()));
        QTest::qWait(200);
        QCOMPARE(told.count(), 0);
        QVERIFY(other.activate());
        QTRY_VERIFY(told.count() >= 1);
        const int afterOther = told.count();
        clickWithXTest(&ours);
        QTRY_COMPARE(activeWindow(), xcb_window_t(ours.windowHandle()->winId()));
        QTest::qWait(200);
        QCOMPARE(told.count(), afterOther);
    }

    void panel_parentGetsItsLayerBack_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::newRow("floating parent") << true;
        QTest::newRow("normal parent") << false;
    }
    void panel_parentGetsItsLayerBack()
    {
        QFETCH(bool, floating);
        QWidget parent;
        QVERIFY(showAtLevel(parent, QSize(300, 200), floating));
        QTRY_VERIFY(onEveryDesktop(&parent));
        QTRY_COMPARE(hasState(&parent, "_NET_WM_STATE_ABOVE"), floating);

        bool aboveDuring = true;
        Utils::setFileDialogHook([&](QFileDialog*, QStringList& chosen) {
            // Give the window manager time to act on the request (a busy machine delays it).
            QDeadlineTimer deadline(10000);
            while (hasState(&parent, "_NET_WM_STATE_ABOVE") && !deadline.hasExpired())
                QTest::qWait(20);
            aboveDuring = hasState(&parent, "_NET_WM_STATE_ABOVE");
            chosen = QStringList{QStringLiteral("/tmp")};
            return true;
        });
        QString dir;
        Utils::showNativeFileDialogGetDir(dir, QStringLiteral("Select Output Folder"), &parent);
        QCOMPARE(dir, QStringLiteral("/tmp"));
        QVERIFY2(!aboveDuring, "the parent stayed above the panel");
        if (floating) {
            QTRY_VERIFY(hasState(&parent, "_NET_WM_STATE_ABOVE"));
        } else {
            QTest::qWait(300);
            QVERIFY2(!hasState(&parent, "_NET_WM_STATE_ABOVE"), "a normal parent must not start floating");
        }
    }
};

QTEST_MAIN(TstPlatformWindowState)
#include "tst_platform_windowstate.moc"
