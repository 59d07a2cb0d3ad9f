// A hotkey typed into the preferences dialog on a real X server, while another
// application's window has the keyboard (the dialog never takes the focus):
// a click into the field and Ctrl+Super+S make the new value, the other window
// gets none of those keys and no hotkey fires meanwhile; afterwards the new
// combination fires the hotkey and the old one does not.
#include "core/signalstransfer.h"
#include "framework/ovtesthooks.h"
#include "platform/hotkeybackend.h"
#include "platform/hotkeystore.h"
#include "preferences/framemasshotcut.h"
#include "preferences/masshortcut.h"
#include "preferences/nsviewwidget.h"
#include "preferences/optiondialog.h"

#include "../support/childtestmain.h"
#include "../support/xtestinput.h"

#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kChildFlag[] = "--key-listener";
constexpr uint kCtrlCmd = MASShortcut::kControlKeyMask | MASShortcut::kCommandKeyMask;

// The other application: one window that prints "key" for every key press it
// gets, until its input ends.
int runKeyListener(int, char**)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 600, 400, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(c, w);
    xcb_flush(c);
    std::printf("%u\n", w);
    std::fflush(stdout);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        if ((e->response_type & 0x7f) == XCB_KEY_PRESS) {
            std::printf("key\n");
            std::fflush(stdout);
        }
        std::free(e);
    }
    return 0;
}

} // namespace

class HotkeyRecordingX11Test : public QObject
{
    Q_OBJECT

private slots:
    void typedIntoNonActivatingDialog_becomesTheHotkey();
};

void HotkeyRecordingX11Test::typedIntoNonActivatingDialog_becomesTheHotkey()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    OvTest::setStrict(true);
    OvTest::watchAllModals(true);
    // Start/stop is Ctrl+Super+T for now, so S is free.
    HotkeyStore::instance()->write(QStringLiteral("keysStop"), HotkeyRecord{17, int(kCtrlCmd)});

    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
    QVERIFY(other.waitForStarted());
    QVERIFY(other.waitForReadyRead(20000));
    const uint32_t otherWindow = other.readLine().trimmed().toUInt();
    QVERIFY(otherWindow);

    XTestInput input;
    const int ctrl = input.keycodeOf(0xffe3), super = input.keycodeOf(0xffeb);
    const int keyS = input.keycodeOf('s'), keyT = input.keycodeOf('t');
    QVERIFY(ctrl && super && keyS && keyT);
    // The other window gets the keyboard by a click, as a user would give it.
    QTRY_VERIFY_WITH_TIMEOUT((input.click(QPoint(750, 500)), input.inputFocus() == otherWindow), 10000);

    OptionDialog dlg;
    dlg.showSettingPage(SP_Hotkeys);
    dlg.init();
    dlg.resize(900, 700);
    dlg.move(0, 0);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCoreApplication::processEvents();
    NsViewWidget* view = dlg.form()->frmMASShortcut->form()->viewStop;
    QCOMPARE(view->title(), QStringLiteral("Ctrl+Super+T"));
    QTRY_VERIFY(view->isVisible() && !view->visibleRegion().isEmpty());

    QSignalSpy fired(SignalsTransfer::instance(), &SignalsTransfer::hotKeyPressed);
    QTRY_VERIFY_WITH_TIMEOUT((input.click(view->mapToGlobal(QPoint(30, view->height() / 2))), view->isRecording()),
                             5000);
    QCOMPARE(input.inputFocus(), otherWindow); // the dialog did not take the focus
    input.chord({ctrl, super, keyS});
    QTRY_VERIFY(!view->isRecording());
    QCOMPARE(view->title(), QStringLiteral("Ctrl+Super+S"));
    QCOMPARE(HotkeyStore::instance()->read(QStringLiteral("keysStop"))->keyCode, 1);
    QTest::qWait(200);
    QCOMPARE(fired.count(), 0);
    QCOMPARE(other.readAll(), QByteArray()); // not one key reached the other window
    QCOMPARE(input.inputFocus(), otherWindow); // and it still has the keyboard

    // The keyboard is back where it was: the new combination is the hotkey.
    input.chord({ctrl, super, keyS});
    QTRY_COMPARE(fired.count(), 1);
    QCOMPARE(fired.at(0).at(0).toInt(), 1);
    input.chord({ctrl, super, keyT});
    QTest::qWait(300);
    QCOMPARE(fired.count(), 1);
    // A plain key typed now reaches the other window.
    input.key(keyT);
    QTRY_VERIFY(other.canReadLine() || other.waitForReadyRead(100));
    QCOMPARE(other.readLine().trimmed(), QByteArray("key"));

    dlg.reject();
    other.kill();
    other.waitForFinished();
    QVERIFY(OvTest::execLog().isEmpty());
}

OV_TEST_MAIN_WITH_CHILD(HotkeyRecordingX11Test, kChildFlag, 2, runKeyListener)
#include "tst_hotkeyrecording_x11.moc"
