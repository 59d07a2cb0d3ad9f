// A hotkey typed into the preferences dialog on a real X server, opened while
// another application's window has the keyboard: the dialog leaves it there as it
// shows; a click into the field gives the dialog the keyboard, and Ctrl+Super+S
// make the new value, the other window gets none of those keys and no hotkey fires
// meanwhile; afterwards the new combination fires the hotkey and the old one does
// not. A user who goes elsewhere while the field records (a click into the other
// application, or anywhere else in the dialog) ends recording: the other
// application gets what is typed there, and the stored hotkey stays.
#include "core/signalstransfer.h"
#include "framework/ovtesthooks.h"
#include "platform/hotkeybackend.h"
#include "platform/hotkeystore.h"
#include "preferences/framemasshotcut.h"
#include "preferences/masshortcut.h"
#include "preferences/nsviewwidget.h"
#include "preferences/optiondialog.h"

#include "../support/childtestmain.h"
#include "../support/keylistener.h"
#include "../support/xtestinput.h"

#include <QtTest>

namespace {

constexpr uint kCtrlCmd = MASShortcut::kControlKeyMask | MASShortcut::kCommandKeyMask;

// The preferences dialog on its hotkeys, shown at the top left.
void showOnHotkeys(OptionDialog& dlg)
{
    dlg.showSettingPage(SP_Hotkeys);
    dlg.init();
    dlg.resize(900, 700);
    dlg.move(0, 0);
    dlg.show();
}

} // namespace

class HotkeyRecordingX11Test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typedIntoTheDialog_becomesTheHotkey();
    void goingElsewhere_endsRecording_data();
    void goingElsewhere_endsRecording();
};

void HotkeyRecordingX11Test::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    OvTest::setStrict(true);
    OvTest::watchAllModals(true);
}

void HotkeyRecordingX11Test::typedIntoTheDialog_becomesTheHotkey()
{
    // Start/stop is Ctrl+Super+T for now, so S is free.
    HotkeyStore::instance()->write(QStringLiteral("keysStop"), HotkeyRecord{17, int(kCtrlCmd)});

    KeyListener other;
    QVERIFY(other.start());

    XTestInput input;
    const int ctrl = input.keycodeOf(0xffe3), super = input.keycodeOf(0xffeb);
    const int keyS = input.keycodeOf('s'), keyT = input.keycodeOf('t');
    QVERIFY(ctrl && super && keyS && keyT);
    // The other window gets the keyboard by a click, as a user would give it.
    QTRY_VERIFY_WITH_TIMEOUT((input.click(other.inside()), input.inputFocus() == other.window()), 10000);

    OptionDialog dlg;
    showOnHotkeys(dlg);
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCoreApplication::processEvents();
    NsViewWidget* view = dlg.form()->frmMASShortcut->form()->viewStop;
    QCOMPARE(view->title(), QStringLiteral("Ctrl+Super+T"));
    QTRY_VERIFY(view->isVisible() && !view->visibleRegion().isEmpty());
    QTest::qWait(200);
    QCOMPARE(input.inputFocus(), other.window()); // showing took nothing from the other window

    QSignalSpy fired(SignalsTransfer::instance(), &SignalsTransfer::hotKeyPressed);
    QTRY_VERIFY_WITH_TIMEOUT((input.click(view->mapToGlobal(QPoint(30, view->height() / 2))), view->isRecording()),
                             5000);
    const uint32_t dialogWindow = uint32_t(dlg.windowHandle()->winId());
    QTRY_COMPARE(input.inputFocus(), dialogWindow); // the click gave the dialog the keyboard
    input.chord({ctrl, super, keyS});
    QTRY_VERIFY(!view->isRecording());
    QCOMPARE(view->title(), QStringLiteral("Ctrl+Super+S"));
    QCOMPARE(HotkeyStore::instance()->read(QStringLiteral("keysStop"))->keyCode, 1);
    QTest::qWait(200);
    QCOMPARE(fired.count(), 0);
    QCOMPARE(other.keys(), 0); // not one key reached the other window

    // The new combination is the hotkey, wherever the keyboard is.
    input.chord({ctrl, super, keyS});
    QTRY_COMPARE(fired.count(), 1);
    QCOMPARE(fired.at(0).at(0).toInt(), 1);
    input.chord({ctrl, super, keyT});
    QTest::qWait(300);
    QCOMPARE(fired.count(), 1);

    dlg.reject();
    QVERIFY(OvTest::execLog().isEmpty());
}

void HotkeyRecordingX11Test::goingElsewhere_endsRecording_data()
{
    QTest::addColumn<bool>("intoOtherApplication");
    QTest::newRow("a click into another application") << true;
    QTest::newRow("a click elsewhere in the dialog") << false;
}

void HotkeyRecordingX11Test::goingElsewhere_endsRecording()
{
    QFETCH(bool, intoOtherApplication);
    // Copy is no hotkey of ours: typed while the field still recorded, it would become one.
    HotkeyStore::instance()->write(QStringLiteral("keysStop"), HotkeyRecord{17, int(kCtrlCmd)});

    KeyListener other;
    QVERIFY(other.start());
    XTestInput input;
    const int ctrl = input.keycodeOf(0xffe3), keyC = input.keycodeOf('c');
    QVERIFY(ctrl && keyC);
    QTRY_VERIFY_WITH_TIMEOUT((input.click(other.inside()), input.inputFocus() == other.window()), 10000);

    OptionDialog dlg;
    showOnHotkeys(dlg);
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    NsViewWidget* view = dlg.form()->frmMASShortcut->form()->viewStop;
    QTRY_VERIFY(view->isVisible() && !view->visibleRegion().isEmpty());
    QSignalSpy fired(SignalsTransfer::instance(), &SignalsTransfer::hotKeyPressed);

    QTRY_VERIFY_WITH_TIMEOUT((input.click(view->mapToGlobal(QPoint(30, view->height() / 2))), view->isRecording()),
                             5000);
    QTRY_COMPARE(input.inputFocus(), uint32_t(dlg.windowHandle()->winId()));
    if (intoOtherApplication) {
        input.click(other.inside());
        QTRY_VERIFY(!view->isRecording());
        QTRY_COMPARE(input.inputFocus(), other.window());
        input.chord({ctrl, keyC});
        QCOMPARE(other.keys(), 2); // the other application got Ctrl and C
    } else {
        // The title of the dialog's hotkey group, away from every field.
        const QPoint away = view->mapToGlobal(QPoint(view->width() / 2, -view->height()));
        input.click(away);
        QTRY_VERIFY(!view->isRecording());
        input.chord({ctrl, keyC});
        QCOMPARE(other.keys(), 0);
    }
    QTest::qWait(200);
    QCOMPARE(view->title(), QStringLiteral("Ctrl+Super+T"));
    const std::optional<HotkeyRecord> stored = HotkeyStore::instance()->read(QStringLiteral("keysStop"));
    QVERIFY(stored);
    QCOMPARE(stored->keyCode, 17);
    QCOMPARE(stored->modifierFlags, int(kCtrlCmd));
    QCOMPARE(fired.count(), 0);

    dlg.reject();
    QVERIFY(OvTest::execLog().isEmpty());
}

OV_TEST_MAIN_WITH_CHILD(HotkeyRecordingX11Test, kKeyListenerFlag, 2, runKeyListener)
#include "tst_hotkeyrecording_x11.moc"
