// Other applications' windows minimised while recording and brought back after,
// on a real X server with a window manager: a helper process (this program
// started again as a child) owns four windows, one minimised already and one
// chosen for a window recording; the test's own window must stay.
#include "core/osserviceutils.h"
#include "core/recordparameter.h"
#include "framework/ovsettings.h"
#include "platform/otherwindows.h"

#include "../support/childtestmain.h"
#include "../support/xcbatom.h"

#include <QProcess>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr char kChildFlag[] = "--window-owner";

bool hasState(xcb_connection_t* c, xcb_window_t w, const char* state)
{
    const xcb_atom_t wanted = internAtom(c, state);
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, internAtom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), &error);
    std::free(error);
    bool found = false;
    if (reply) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            found = found || atoms[i] == wanted;
        std::free(reply);
    }
    return found;
}

// The helper: four normal windows with this process's id, the third
// minimised. Prints their ids, then destroys the windows named on its input
// and ends at the end of its input.
int runWindowOwner(int, char**)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t pid = uint32_t(::getpid());
    xcb_window_t windows[4];
    for (int i = 0; i < 4; ++i) {
        windows[i] = xcb_generate_id(c);
        const uint32_t mask[] = {screen->white_pixel};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, windows[i], screen->root, 40 + 60 * i, 40 + 40 * i, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, mask);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, windows[i], internAtom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &pid);
        const uint32_t normal = internAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, windows[i], internAtom(c, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &normal);
        xcb_map_window(c, windows[i]);
    }
    xcb_flush(c);
    // Minimised once the window manager manages it.
    for (int tries = 0; tries < 200 && !hasState(c, windows[2], "_NET_WM_STATE_HIDDEN"); ++tries) {
        xcb_client_message_event_t ev;
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = windows[2];
        ev.type = internAtom(c, "WM_CHANGE_STATE");
        ev.data.data32[0] = 3;
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(c);
        usleep(50 * 1000);
    }
    std::printf("%u %u %u %u\n", windows[0], windows[1], windows[2], windows[3]);
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        xcb_destroy_window(c, xcb_window_t(std::strtoul(line, nullptr, 10)));
        xcb_flush(c);
        std::printf("closed\n");
        std::fflush(stdout);
    }
    xcb_disconnect(c);
    return 0;
}

// The helper started; the ids of its four windows, or nothing.
QStringList startOwner(QProcess& owner)
{
    owner.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
    if (!owner.waitForStarted() || !owner.waitForReadyRead(20000))
        return {};
    return QString::fromLatin1(owner.readLine()).trimmed().split(QLatin1Char(' '));
}

// True once the helper has destroyed the window.
bool closeInOwner(QProcess& owner, xcb_window_t window)
{
    owner.write(QByteArray::number(window) + '\n');
    return owner.waitForReadyRead(10000) && owner.readLine().trimmed() == QByteArray("closed");
}

} // namespace

class OtherWindowsX11Test : public QObject
{
    Q_OBJECT

private slots:
    void hideThenRestore_exactlyTheOthersVisibleWindows();
    void leftMinimizedByAKilledRun_comeBackAtTheNextStart();
};

void OtherWindowsX11Test::hideThenRestore_exactlyTheOthersVisibleWindows()
{
    QWidget own;
    own.setWindowTitle(QStringLiteral("recorder"));
    own.resize(200, 100);
    own.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own));

    QProcess owner;
    const QStringList ids = startOwner(owner);
    QCOMPARE(ids.size(), 4);
    const xcb_window_t a = ids[0].toUInt(), b = ids[1].toUInt(), hidden = ids[2].toUInt(), chosen = ids[3].toUInt();

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(c));
    const auto hiddenNow = [c](xcb_window_t w) { return hasState(c, w, "_NET_WM_STATE_HIDDEN"); };
    QVERIFY(hiddenNow(hidden));
    QTRY_VERIFY(!hiddenNow(a) && !hiddenNow(b) && !hiddenNow(chosen));

    // A window recording of the fourth window: it stays.
    RecordParameter::instance()->setWindowRecord(true);
    RecordParameter::instance()->setWindowList({int(chosen)});
    OSServiceUtils::setHideDesktopIcon(false);
    QCOMPARE(OtherWindows::minimized(), (QList<quint32>{a, b}));
    QTRY_VERIFY(hiddenNow(a) && hiddenNow(b));
    QVERIFY(!hiddenNow(chosen));
    QVERIFY(!hiddenNow(xcb_window_t(own.winId())));
    QVERIFY(own.isVisible());
    // A second hide adds nothing, not even the window shown meanwhile.
    RecordParameter::instance()->setWindowRecord(false);
    OSServiceUtils::setHideDesktopIcon(false);
    QCOMPARE(OtherWindows::minimized(), (QList<quint32>{a, b}));

    // One of them closes before the restore.
    QVERIFY(closeInOwner(owner, b));
    OSServiceUtils::setHideDesktopIcon(true);
    QTRY_VERIFY(!hiddenNow(a));
    QVERIFY(hiddenNow(hidden)); // minimised before: left so
    QVERIFY(!hiddenNow(chosen));
    QVERIFY(OtherWindows::minimized().isEmpty());
    // A restore without a hide does nothing.
    OSServiceUtils::setHideDesktopIcon(true);
    QTest::qWait(200);
    QVERIFY(hiddenNow(hidden));

    xcb_disconnect(c);
    owner.closeWriteChannel();
    QVERIFY(owner.waitForFinished(10000));
    QCOMPARE(owner.exitCode(), 0);
}

// A run killed while it held windows minimised cannot bring them back: the set it kept in
// the settings is brought back (what still exists and is still minimised) at the next
// start, and forgotten.
void OtherWindowsX11Test::leftMinimizedByAKilledRun_comeBackAtTheNextStart()
{
    QProcess owner;
    const QStringList ids = startOwner(owner);
    QCOMPARE(ids.size(), 4);
    const xcb_window_t a = ids[0].toUInt(), b = ids[1].toUInt(), hidden = ids[2].toUInt(), c4 = ids[3].toUInt();
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(c));
    const auto hiddenNow = [c](xcb_window_t w) { return hasState(c, w, "_NET_WM_STATE_HIDDEN"); };
    QTRY_VERIFY(hiddenNow(hidden) && !hiddenNow(a) && !hiddenNow(b) && !hiddenNow(c4));
    const QString key = QStringLiteral("MinimizedWindows");

    RecordParameter::instance()->setWindowRecord(false);
    OSServiceUtils::setHideDesktopIcon(false);
    QTRY_VERIFY(hiddenNow(a) && hiddenNow(b) && hiddenNow(c4));
    QCOMPARE(OvSettings::instance()->applicationParam(key, QString()).toString(),
             QStringLiteral("%1,%2,%3").arg(a).arg(b).arg(c4));

    // One closes meanwhile; the next start (here: the same process, whose own set plays no
    // part) brings back the rest, and leaves alone what was minimised before.
    QVERIFY(closeInOwner(owner, b));
    OSServiceUtils::restoreWindowsLeftMinimized();
    QTRY_VERIFY(!hiddenNow(a) && !hiddenNow(c4));
    QVERIFY(hiddenNow(hidden));
    QCOMPARE(OvSettings::instance()->applicationParam(key, QString()).toString(), QString());
    // Forgotten: a second start brings back nothing, even what is minimised again.
    OtherWindows::restore(); // this run's own set let go
    OtherWindows::minimize({});
    QTRY_VERIFY(hiddenNow(a));
    OtherWindows::minimize({}); // held: adds nothing
    OSServiceUtils::restoreWindowsLeftMinimized();
    QTest::qWait(300);
    QVERIFY(hiddenNow(a));
    OtherWindows::restore();
    QTRY_VERIFY(!hiddenNow(a));

    xcb_disconnect(c);
    owner.closeWriteChannel();
    QVERIFY(owner.waitForFinished(10000));
    QCOMPARE(owner.exitCode(), 0);
}

OV_TEST_MAIN_WITH_CHILD(OtherWindowsX11Test, kChildFlag, 2, runWindowOwner)
#include "tst_otherwindows_x11.moc"
