// Application activation and the full-screen observer on a real X server with
// a window manager: a window of ours that another client's window covers comes
// back to the front and takes the focus; one of our own windows keeps the
// focus; full-screen changes of the active window reach fullScreenChanged, and
// nothing reaches a released object.
#include "capture/windowlaval.h"
#include "xcbatom.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Another X client, with one plain window of its own.
class ForeignClient {
public:
    ForeignClient()
    {
        c = xcb_connect(nullptr, nullptr);
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    }
    ~ForeignClient()
    {
        if (window)
            xcb_destroy_window(c, window);
        xcb_flush(c);
        xcb_disconnect(c);
    }

    xcb_atom_t atom(const char* name) { return internAtom(c, name); }

    void createWindow(QRect r)
    {
        window = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(r.x()), int16_t(r.y()),
                          uint16_t(r.width()), uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const char title[] = "foreign";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        xcb_map_window(c, window);
        xcb_flush(c);
    }

    // A pager's request: the window manager obeys it without focus-stealing rules.
    void clientMessage(xcb_window_t target, const char* type, uint32_t d0, uint32_t d1, uint32_t d2)
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = target;
        ev.type = atom(type);
        ev.data.data32[0] = d0;
        ev.data.data32[1] = d1;
        ev.data.data32[2] = d2;
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(c);
    }
    void activate() { clientMessage(window, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME, 0); }
    void setFullScreen(bool on)
    {
        clientMessage(window, "_NET_WM_STATE", on ? 1 : 0, atom("_NET_WM_STATE_FULLSCREEN"), 0);
    }

    QList<xcb_window_t> windowList(const char* property)
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom(property), XCB_ATOM_WINDOW, 0, 1024), nullptr);
        QList<xcb_window_t> list;
        if (r && r->format == 32) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
                list << ids[i];
        }
        std::free(r);
        return list;
    }
    xcb_window_t active() { return windowList("_NET_ACTIVE_WINDOW").value(0); }
    // True when a is stacked above b (bottom-to-top list of the window manager).
    bool above(xcb_window_t a, xcb_window_t b)
    {
        const QList<xcb_window_t> stack = windowList("_NET_CLIENT_LIST_STACKING");
        return stack.contains(a) && stack.contains(b) && stack.indexOf(a) > stack.indexOf(b);
    }

    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t window = 0;
};

xcb_window_t idOf(QWidget& w)
{
    return xcb_window_t(w.winId());
}

void showAt(QWidget& w, QRect r, const char* title)
{
    w.setWindowTitle(title);
    w.setGeometry(r);
    w.show();
}

} // namespace

class TestWindowLaval : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "needs a real X server");
    }
    void cleanup()
    {
        windowLaval::release();
    }

    void activationRaisesACoveredWindow()
    {
        QWidget ours;
        showAt(ours, QRect(100, 100, 320, 240), "ours");
        QVERIFY(QTest::qWaitForWindowActive(&ours));

        ForeignClient other;
        other.createWindow(QRect(100, 100, 320, 240));
        other.activate();
        QTRY_COMPARE(other.active(), other.window);
        QTRY_VERIFY(other.above(other.window, idOf(ours)));
        QTRY_VERIFY(QApplication::activeWindow() == nullptr);

        windowLaval::instance()->onActiveAPP();
        QTRY_COMPARE(other.active(), idOf(ours));
        QTRY_VERIFY(other.above(idOf(ours), other.window));
        QTRY_VERIFY(QApplication::activeWindow() == &ours);
    }

    // From the main window's own activation, or while a dialog of ours has
    // the focus: nothing moves.
    void ourActiveWindowKeepsTheFocus()
    {
        QWidget main;
        showAt(main, QRect(100, 100, 320, 240), "main");
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QWidget second;
        showAt(second, QRect(120, 120, 320, 240), "second");
        QVERIFY(QTest::qWaitForWindowActive(&second));

        ForeignClient probe;
        QTRY_VERIFY(probe.above(idOf(second), idOf(main)));
        windowLaval::instance()->onActiveAPP();
        QTest::qWait(300);
        QCOMPARE(QApplication::activeWindow(), &second);
        QCOMPARE(probe.active(), idOf(second));
        QVERIFY(probe.above(idOf(second), idOf(main)));
    }

    // Another client's active window going full screen and back, and the
    // focus moving to a full-screen window of ours.
    void fullScreenChangesAreReported()
    {
        QWidget ours;
        showAt(ours, QRect(100, 100, 320, 240), "ours");
        QVERIFY(QTest::qWaitForWindowActive(&ours));

        windowLaval::instance()->startObservingSpaceChanges();
        QSignalSpy spy(windowLaval::instance(), &windowLaval::fullScreenChanged);

        ForeignClient other;
        other.createWindow(QRect(200, 200, 320, 240));
        other.activate();
        QTRY_COMPARE(other.active(), other.window);
        QTRY_VERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().value(0).toBool(), false);

        spy.clear();
        other.setFullScreen(true);
        QTRY_VERIFY(!spy.isEmpty() && spy.last().value(0).toBool());

        spy.clear();
        other.setFullScreen(false);
        QTRY_VERIFY(!spy.isEmpty() && !spy.last().value(0).toBool());

        spy.clear();
        QWidget full;
        full.setWindowTitle("full");
        full.showFullScreen();
        QVERIFY(QTest::qWaitForWindowActive(&full));
        QTRY_VERIFY(!spy.isEmpty() && spy.last().value(0).toBool());
    }

    // The observer outlives nothing it points at: after release(), a change of
    // the active window must not reach the deleted object.
    void releasedObjectHearsNothing()
    {
        QWidget ours;
        showAt(ours, QRect(100, 100, 320, 240), "ours");
        QVERIFY(QTest::qWaitForWindowActive(&ours));
        windowLaval::instance()->startObservingSpaceChanges();
        windowLaval::release();

        ForeignClient other;
        other.createWindow(QRect(150, 150, 200, 150));
        other.activate();
        QTRY_COMPARE(other.active(), other.window);
        QTest::qWait(200);   // the property changes are delivered and filtered
        windowLaval::instance()->onActiveAPP();
        QTRY_VERIFY(QApplication::activeWindow() == &ours);
    }

    // Without a callback the observer answers and logs, and reports to nobody.
    void observerWithoutCallback()
    {
        FullScreenObserver observer;
        QVERIFY(!observer.pCallback());
        observer.startObservingFullScreenChanges();
        QVERIFY(!observer.isFullScreen());
        observer.workspaceFullScreenAppDidChange();
    }
};

QTEST_MAIN(TestWindowLaval)
#include "tst_windowlaval.moc"
