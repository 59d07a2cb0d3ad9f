// The hotkey value: which combinations may be used, the texts shown for them,
// what is grabbed on X11, the stored form (a cleared hotkey, the Caps Lock
// bit), and the two conflict checks (another client's grab, a menu shortcut).
#include "platform/fakehotkeybackend.h"
#include "platform/hotkeystore.h"
#include "platform/systemsettings.h"
#include "preferences/masshortcut.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QtTest>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// The masks are uint on purpose: the data tables below declare uint columns, and QTest checks the
// type of each streamed value, so a combined mask such as kCtrl | kCmd has to stay uint.
constexpr uint kCmd = MASShortcut::kCommandKeyMask;
constexpr uint kCtrl = MASShortcut::kControlKeyMask;
constexpr uint kOpt = MASShortcut::kAlternateKeyMask;
constexpr uint kShift = MASShortcut::kShiftKeyMask;

} // namespace

// There is no init or cleanup between cases, so the fake backend installed at the start and the
// hotkey store are shared by all of them. A case that marks a grab as held elsewhere has to
// release it again, or later conflict checks would see it.
class MASShortcutTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void isValid_data();
    void isValid();
    void controlCommandR_textsAndGrab();
    void keyCodeString_data();
    void keyCodeString();
    void keyEquivalent_data();
    void keyEquivalent();
    void shouldBypass_data();
    void shouldBypass();
    void storedForm_data();
    void storedForm();
    void store_roundTripThroughFile();
    void shortcutWithEvent_readsKeysymAndQtModifiers();
    void taken_byAnotherClient();
    void taken_byMenuShortcut_caseImpliesShift();

private:
    // Not owned: the pointer refers to the backend handed to HotkeyBackend::setInstance and is
    // usable as long as that instance stays installed.
    FakeHotkeyBackend* m_backend = nullptr;
};

void MASShortcutTest::initTestCase()
{
    auto backend = std::make_unique<FakeHotkeyBackend>();
    // Taken before the move, because the unique_ptr is null once it has been passed on.
    m_backend = backend.get();
    HotkeyBackend::setInstance(std::move(backend));
}

// The rows draw the line between keys that would disturb typing and those that would not. Control
// or Command is enough for a letter, Shift or Option is not, and function keys need no modifier.
// Key code 0 is the letter A, so zero is a real key here and must not be read as "no key".
void MASShortcutTest::isValid_data()
{
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ctrl+cmd+R") << 15u << (kCtrl | kCmd) << true;
    QTest::newRow("cmd+S") << 1u << kCmd << true;
    QTest::newRow("ctrl+A") << 0u << kCtrl << true;
    QTest::newRow("shift+A") << 0u << kShift << false;
    QTest::newRow("opt+A") << 0u << kOpt << false;
    QTest::newRow("opt+shift+A") << 0u << (kOpt | kShift) << false;
    // Option counts only together with certain keys: key 49 (Space) passes, while the letter A
    // with the same flags fails two rows above.
    QTest::newRow("opt+space") << 49u << kOpt << true;
    QTest::newRow("opt+shift+esc") << 53u << (kOpt | kShift) << true;
    QTest::newRow("A alone") << 0u << 0u << false;
    QTest::newRow("F5 alone") << 96u << 0u << true;
    QTest::newRow("F17 alone") << 64u << 0u << true;
    QTest::newRow("F20 with shift") << 90u << kShift << true;
    // Once the Caps Lock bit is masked away this is the same input as "A alone", hence invalid.
    QTest::newRow("caps lock bit only") << 0u << 0x10000u << false;
}

void MASShortcutTest::isValid()
{
    QFETCH(uint, keyCode);
    QFETCH(uint, flags);
    QFETCH(bool, valid);
    // The flags go in raw, so each row also passes through the masking done by the constructor.
    QCOMPARE(MASShortcut(keyCode, flags).isValid(), valid);
}

void MASShortcutTest::controlCommandR_textsAndGrab()
{
    const MASShortcut s(15, kCtrl | kCmd | 0x10000 /* Caps Lock: masked away */);
    QCOMPARE(s.modifierFlags(), kCtrl | kCmd);
    QCOMPARE(s.description(), QString::fromUtf8("\u2303\u2318R"));
    // One bit for each modifier: 0x1000 for Control and 0x0100 for Command, added up to 0x1100.
    QCOMPARE(s.carbonFlags(), 0x1100u);
    QCOMPARE(s.carbonKeyCode(), 15u);
    // The keysym is the lower-case one although the description shows a capital R. The conflict
    // test further down marks the same XKB_KEY_r as held, so both have to agree on the case.
    QCOMPARE(s.keysym(), quint32(XKB_KEY_r));
    // Command is Control, Control is Super.
    QCOMPARE(s.x11Modifiers(), quint32(HotkeyBackend::kControl | HotkeyBackend::kMod4));
    QCOMPARE(MASShortcut(0, kOpt | kShift).x11Modifiers(), quint32(HotkeyBackend::kMod1 | HotkeyBackend::kShift));
    // The flags are OR-ed into one number, so the order in which the caller names them is lost.
    // The text therefore has its own fixed order: Control, Option, Shift, Command.
    QCOMPARE(MASShortcut(0, kCtrl | kOpt | kShift | kCmd).modifierFlagsString(),
             QString::fromUtf8("\u2303\u2325\u21E7\u2318"));
    // A missing key turns into 0 here, which is also the key code of A. Whoever needs to know
    // whether there is a key has to compare keyCode() with kNotFound instead.
    QCOMPARE(MASShortcut(MASShortcut::kNotFound, 0).carbonKeyCode(), 0u);
    // The table read backwards gives the key codes the view records.
    QCOMPARE(MASShortcut::keyCodeForKeysym(XKB_KEY_k), 40u);
    QCOMPARE(MASShortcut::keyCodeForKeysym(XKB_KEY_F1), 122u);
    // A keysym without an entry gives kNotFound and not 0, since 0 would turn an unknown key into
    // A.
    QCOMPARE(MASShortcut::keyCodeForKeysym(XKB_KEY_Num_Lock), MASShortcut::kNotFound);
}

// Covers the different kinds of key text: a glyph for keys such as Return or the arrows, a word
// for Space, F-names, and the character itself for letters, digits and punctuation. Keys without a
// text give an empty string.
void MASShortcutTest::keyCodeString_data()
{
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<QString>("text");
    QTest::newRow("return") << 36u << QString::fromUtf8("\u21A9");
    QTest::newRow("space") << 49u << QStringLiteral("Space");
    QTest::newRow("escape") << 53u << QString::fromUtf8("\u238B");
    QTest::newRow("keypad minus") << 78u << QString::fromUtf8("\u2013");
    QTest::newRow("keypad 7") << 89u << QStringLiteral("7");
    // The codes have gaps: keypad 7 is 89 and keypad 8 is 91, while 90 is F20 in isValid_data. A
    // range computed from the first digit would therefore be wrong.
    QTest::newRow("keypad 8") << 91u << QStringLiteral("8");
    QTest::newRow("F5") << 96u << QStringLiteral("F5");
    QTest::newRow("F16") << 106u << QStringLiteral("F16");
    QTest::newRow("left") << 123u << QString::fromUtf8("\u2190");
    QTest::newRow("letter through layout") << 40u << QStringLiteral("K");
    QTest::newRow("punctuation") << 27u << QStringLiteral("-");
    QTest::newRow("symbol") << 24u << QStringLiteral("=");
    // The same key passes isValid without modifiers, so a valid shortcut can still have no text
    // for its key.
    QTest::newRow("F17 has no character") << 64u << QString();
    QTest::newRow("no key") << MASShortcut::kNotFound << QString();
    QTest::newRow("code outside the table") << 10u << QString();
}

void MASShortcutTest::keyCodeString()
{
    QFETCH(uint, keyCode);
    QFETCH(QString, text);
    // QString compares null and empty as equal, so the rows with QString() accept either form.
    QCOMPARE(MASShortcut(keyCode, kCmd).keyCodeString(), text);
}

// Unlike the shown text, a key equivalent is what a menu would compare with: letters in lower
// case, Space as a real blank, and one single character for each key in the table.
void MASShortcutTest::keyEquivalent_data()
{
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<QString>("equivalent");
    QTest::newRow("letter lower-cased") << 15u << QStringLiteral("r");
    QTest::newRow("space is a blank") << 49u << QStringLiteral(" ");
    // Function keys map to consecutive code points, F n being 0xF703 + n: F1 gives 0xF704, F5
    // gives 0xF708 and F16 gives 0xF713.
    QTest::newRow("F1") << 122u << QString(QChar(0xF704));
    QTest::newRow("F5") << 96u << QString(QChar(0xF708));
    QTest::newRow("F16") << 106u << QString(QChar(0xF713));
    QTest::newRow("arrow is one character") << 126u << QString::fromUtf8("\u2191");
    QTest::newRow("keypad . one character") << 65u << QStringLiteral(".");
}

void MASShortcutTest::keyEquivalent()
{
    QFETCH(uint, keyCode);
    QFETCH(QString, equivalent);
    QCOMPARE(MASShortcut(keyCode, kCmd).keyCodeStringForKeyEquivalent(), equivalent);
}

// Only W (13) and Q (12) with exactly Command are let through. One more modifier, or Control in
// place of Command, makes them ordinary combinations again. The recorder field's rows for Ctrl+W
// and Ctrl+Q show the effect on a widget.
void MASShortcutTest::shouldBypass_data()
{
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<bool>("bypass");
    QTest::newRow("cmd+W") << 13u << kCmd << true;
    QTest::newRow("cmd+Q") << 12u << kCmd << true;
    QTest::newRow("cmd+shift+W") << 13u << (kCmd | kShift) << false;
    QTest::newRow("ctrl+W") << 13u << kCtrl << false;
    QTest::newRow("cmd+E") << 14u << kCmd << false;
}

void MASShortcutTest::shouldBypass()
{
    QFETCH(uint, keyCode);
    QFETCH(uint, flags);
    QFETCH(bool, bypass);
    QCOMPARE(MASShortcut(keyCode, flags).shouldBypass(), bypass);
}

// The stored fields are signed ints, the values read back are uint, so a stored -1 comes back as
// kNotFound. In the two rows without a value the last two columns are fillers that the test does
// not look at.
void MASShortcutTest::storedForm_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<uint>("readKeyCode");
    QTest::addColumn<uint>("readFlags");
    QTest::newRow("never stored") << false << 0 << 0 << false << 0u << 0u;
    // Reads like a hotkey that was never stored. The two are told apart only by asking the store
    // whether it contains the key.
    QTest::newRow("cleared (-1, 0)") << true << -1 << 0 << false << 0u << 0u;
    QTest::newRow("ctrl+cmd+S") << true << 1 << int(kCtrl | kCmd) << true << 1u << (kCtrl | kCmd);
    QTest::newRow("caps lock dropped") << true << 15 << int(kCtrl | kCmd | 0x10000) << true << 15u << (kCtrl | kCmd);
    QTest::newRow("stray high bits dropped") << true << 8 << int(kCmd | 0x7000000) << true << 8u << kCmd;
    // Only the exact pair (-1, 0) means cleared. With a modifier left over, a value comes back
    // that has flags but no key.
    QTest::newRow("-1 with modifiers is no key") << true << -1 << int(kCmd) << true << MASShortcut::kNotFound << kCmd;
}

void MASShortcutTest::storedForm()
{
    QFETCH(bool, stored);
    QFETCH(int, keyCode);
    QFETCH(int, flags);
    QFETCH(bool, hasValue);
    QFETCH(uint, readKeyCode);
    QFETCH(uint, readFlags);
    const std::optional<HotkeyRecord> record =
        stored ? std::optional<HotkeyRecord>(HotkeyRecord{keyCode, flags}) : std::nullopt;
    // A missing record is passed as nullopt, so one call handles both "never stored" and "stored
    // but cleared".
    const std::optional<MASShortcut> value = MASShortcut::shortcutWithData(record);
    QCOMPARE(value.has_value(), hasValue);
    if (value) {
        QCOMPARE(value->keyCode(), readKeyCode);
        QCOMPARE(value->modifierFlags(), readFlags);
        // Written back, the same record (masked).
        QCOMPARE(value->data().keyCode, keyCode);
        // Compared with the masked flags and not with the stored ones: in the Caps Lock row
        // 0x10000 goes in and is gone after one read and write.
        QCOMPARE(value->data().modifierFlags, int(readFlags));
    }
}

// Follows keys through the store in sequence: absent, written or cleared, announced, read back,
// and finally removed. The steps build on each other, so their order matters.
void MASShortcutTest::store_roundTripThroughFile()
{
    HotkeyStore* store = HotkeyStore::instance();
    QVERIFY(store->fileName().endsWith(QLatin1String("/hotkeys.ini")));
    QVERIFY(!store->contains(QStringLiteral("keysFloat")));
    // Archiving an empty shortcut yields the very record that stands for a cleared hotkey, so
    // there is just one stored form of "nothing".
    QCOMPARE(MASShortcut(MASShortcut::kNotFound, 0).data(), MASShortcut::archiveOfNothing());

    // The spy has to exist before the first write, or it would miss the signals.
    QSignalSpy changed(store, &HotkeyStore::changed);
    store->write(QStringLiteral("keysStop"), MASShortcut(1, kCtrl | kCmd).data());
    store->clear(QStringLiteral("keysPause"));
    QCOMPARE(changed.count(), 0); // queued
    // Runs the event loop until both queued signals have arrived. There is one for each key, in
    // the order of the writes, and clearing counts as a change just like writing.
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("keysStop"));
    QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("keysPause"));

    // The file as another reader sees it: one group per key.
    QSettings file(store->fileName(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("keysStop/KeyCode")).toInt(), 1);
    QCOMPARE(file.value(QStringLiteral("keysStop/ModifierFlags")).toInt(), int(kCtrl | kCmd));
    QCOMPARE(file.value(QStringLiteral("keysPause/KeyCode")).toInt(), -1);

    const std::optional<MASShortcut> stop = MASShortcut::shortcutWithData(store->read(QStringLiteral("keysStop")));
    // Returns from the test when nothing was read, so the dereference on the next line has a
    // value.
    QVERIFY(stop);
    QCOMPARE(*stop, MASShortcut(1, kCtrl | kCmd));
    // Cleared: stored, but no shortcut.
    QVERIFY(store->contains(QStringLiteral("keysPause")));
    QVERIFY(!MASShortcut::shortcutWithData(store->read(QStringLiteral("keysPause"))));

    // Removing differs from clearing: afterwards the store does not contain the key at all, so it
    // counts as never set.
    store->remove(QStringLiteral("keysStop"));
    QVERIFY(!store->contains(QStringLiteral("keysStop")));
}

void MASShortcutTest::shortcutWithEvent_readsKeysymAndQtModifiers()
{
    // On xcb nativeVirtualKey is the keysym; with Shift it is the upper-case one.
    QKeyEvent ctrlSuperR(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier | Qt::MetaModifier, 0, XKB_KEY_r, 0);
    // Qt's Control modifier becomes Command and Meta becomes Control, the reverse of the mapping
    // checked through x11Modifiers above.
    QCOMPARE(MASShortcut::shortcutWithEvent(&ctrlSuperR), MASShortcut(15, kCmd | kCtrl));
    QKeyEvent altShiftR(QEvent::KeyPress, Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier, 0, XKB_KEY_R, 0);
    // The upper-case keysym leads to the same key code 15 as the lower-case one. Shift is carried
    // by the flags alone.
    QCOMPARE(MASShortcut::shortcutWithEvent(&altShiftR), MASShortcut(15, kOpt | kShift));
    QKeyEvent shiftOnly(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 0, XKB_KEY_Shift_L, 0);
    // A modifier pressed by itself has a keysym but no key code, so the result must not pass for a
    // finished shortcut.
    QCOMPARE(MASShortcut::shortcutWithEvent(&shiftOnly).keyCode(), MASShortcut::kNotFound);
}

void MASShortcutTest::taken_byAnotherClient()
{
    const MASShortcut s(15, kCtrl | kCmd);
    MASShortcutError error;
    QVERIFY(!s.isTakenError(&error));
    QVERIFY(error.localizedDescription.isEmpty());

    // The same keysym and modifier pair that s reports through keysym() and x11Modifiers(). A
    // conflict needs both to match.
    m_backend->setHeldElsewhere(XKB_KEY_r, HotkeyBackend::kControl | HotkeyBackend::kMod4);
    // The error argument is optional; the return value alone gives the answer.
    QVERIFY(s.isTakenError(nullptr));
    QVERIFY(s.isTakenError(&error));
    // The code is 0 even for a real conflict, so it cannot serve as the test for one.
    QCOMPARE(error.code, 0);
    QCOMPARE(error.localizedDescription,
             QStringLiteral("This combination (Ctrl+Super+R) cannot be used because it is already used by a "
                            "system-wide keyboard shortcut."));
    QCOMPARE(error.localizedRecoverySuggestion,
             QStringLiteral("If you really want to use this key combination, most shortcuts can be changed in "
                            "the Keyboard & Mouse panel in System Preferences."));
    QCOMPARE(error.localizedRecoveryOptions,
             (QStringList{QStringLiteral("OK"), QStringLiteral("Change in System Preferences")}));
    QVERIFY(error.hasRecoveryAttempter);
    // Another modifier set is free.
    QVERIFY(!MASShortcut(15, kCmd).isTakenError(nullptr));

    // "OK" recovers nothing; the settings page is opened only when a
    // settings program exists (none in the test sandbox's PATH here).
    MASShortcutError context;
    // The option index counts into localizedRecoveryOptions: 0 is "OK", 1 is "Change in System
    // Preferences".
    QVERIFY(!s.attemptRecoveryFromError(error, 0, &context));
    QVERIFY(context.localizedDescription.isEmpty());
    if (!SystemSettings::available(SystemSettings::Keyboard)) {
        QVERIFY(!s.attemptRecoveryFromError(error, 1, &context));
        QVERIFY(!context.localizedDescription.isEmpty());
    }
    // Releases the combination, as the backend is shared with the cases that follow.
    m_backend->setHeldElsewhere(XKB_KEY_r, HotkeyBackend::kControl | HotkeyBackend::kMod4, false);
}

// Menu conflicts are found by walking menus and comparing key equivalents. The action sits in a
// submenu of a menu, so the walk has to go down more than one level.
void MASShortcutTest::taken_byMenuShortcut_caseImpliesShift()
{
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    QMenu* exportMenu = file->addMenu(QStringLiteral("Export"));
    QAction* saveAs = exportMenu->addAction(QStringLiteral("Save As"));
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QAction* f5 = file->addAction(QStringLiteral("Refresh"));
    f5->setShortcut(QKeySequence(Qt::Key_F5));

    // Shift+letter is the upper-case key equivalent.
    QString key;
    uint flags = 0;
    QVERIFY(MASShortcut::keyEquivalentForAction(saveAs, &key, &flags));
    QCOMPARE(key, QStringLiteral("S"));
    // Shift is missing from the flags because the capital S already says it. Qt::CTRL comes out as
    // Command.
    QCOMPARE(flags, kCmd);

    MASShortcutError error;
    // S with Command and Shift has to meet the equivalent "S" with Command only, so the comparison
    // must count the capital letter as Shift. Without Shift the same key is free, as checked
    // below.
    QVERIFY(MASShortcut(1, kCmd | kShift).isTakenError(&error));
    QCOMPARE(error.localizedDescription,
             QString::fromUtf8("This shortcut cannot be used because it is already used by the menu item "
                               "\u2018Save As\u2019."));
    // A menu conflict lies within the program itself, so unlike a foreign grab it offers no way
    // into the desktop's settings.
    QVERIFY(error.localizedRecoveryOptions.isEmpty());
    QVERIFY(!MASShortcut(1, kCmd).isTakenError(nullptr));
    QVERIFY(MASShortcut(96, 0).isTakenError(nullptr));
    // The modifiers must match exactly: F5 alone is taken by Refresh, Command+F5 is not.
    QVERIFY(!MASShortcut(96, kCmd).isTakenError(nullptr));

    // A top-level menu (the status item's) is walked too.
    QMenu statusMenu;
    statusMenu.addAction(QStringLiteral("Preferences"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QVERIFY(MASShortcut(43, kCmd).isTakenError(&error));
    QVERIFY(error.localizedDescription.contains(QString::fromUtf8("\u2018Preferences\u2019")));
}

QTEST_MAIN(MASShortcutTest)
#include "tst_masshortcut.moc"
