// The key-name table: the codes of named keys, of the keystroke class and
// modifier names, of digits and letters; the names it must not hold (lower
// case, Qt's own arrow and page names); its size; a rebuild after release();
// and a hotkey named in the desktop's words.
#include "preferences/maputils.h"
#include "preferences/masshortcut.h"

#include <QtTest>

class MapUtilsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase();

    void codes_data();
    void codes();
    void absentNames_data();
    void absentNames();
    void entryCount();
    void instance_isSharedUntilRelease();
    void keyCombinationText_data();
    void keyCombinationText();
};

void MapUtilsTest::cleanupTestCase()
{
    MapUtils::release();
}

void MapUtilsTest::codes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");

    // Named keys: 'k', 's', the virtual key code, zero.
    QTest::newRow("F1") << "F1" << 0x6B737A00;
    QTest::newRow("F2") << "F2" << 0x6B737800;
    QTest::newRow("F5") << "F5" << 0x6B736000;
    QTest::newRow("F10") << "F10" << 0x6B736D00;
    QTest::newRow("F15") << "F15" << 0x6B737100;
    QTest::newRow("Esc") << "Esc" << 0x6B733500;
    QTest::newRow("Clear") << "Clear" << 0x6B734700;
    QTest::newRow("Del") << "Del" << 0x6B733300;
    QTest::newRow("ForwardDel") << "ForwardDel" << 0x6B737500;
    QTest::newRow("DownArrow") << "DownArrow" << 0x6B737D00;
    QTest::newRow("UpArrow") << "UpArrow" << 0x6B737E00;
    QTest::newRow("LeftArrow") << "LeftArrow" << 0x6B737B00;
    QTest::newRow("RightArrow") << "RightArrow" << 0x6B737C00;
    QTest::newRow("End") << "End" << 0x6B737700;
    QTest::newRow("Enter") << "Enter" << 0x6B734C00;
    QTest::newRow("Tab") << "Tab" << 0x6B733000;
    QTest::newRow("Help") << "Help" << 0x6B737200;
    QTest::newRow("Home") << "Home" << 0x6B737300;
    QTest::newRow("PageDown") << "PageDown" << 0x6B737900;
    QTest::newRow("PageUp") << "PageUp" << 0x6B737400;
    QTest::newRow("Return") << "Return" << 0x6B732400;

    // Class, property and modifier codes: four characters, big-endian.
    QTest::newRow("cKeystroke") << "cKeystroke" << 0x6B707273; // kprs
    QTest::newRow("pKeystroke") << "pKeystroke" << 0x6B4D7367; // kMsg
    QTest::newRow("eKeyKind") << "eKeyKind" << 0x656B7374;     // ekst
    QTest::newRow("pKeyKind") << "pKeyKind" << 0x6B6B6E64;     // kknd
    QTest::newRow("eModifiers") << "eModifiers" << 0x654D6473; // eMds
    QTest::newRow("pModifiers") << "pModifiers" << 0x6B4D6F64; // kMod
    QTest::newRow("Kclk") << "Kclk" << 0x4B636C6B;
    QTest::newRow("Ctrl") << "Ctrl" << 0x4B63746C;             // Kctl
    QTest::newRow("Command") << "Command" << 0x4B636D64;       // Kcmd
    QTest::newRow("Shift") << "Shift" << 0x4B736674;           // Ksft
    QTest::newRow("Option") << "Option" << 0x4B6F7074;         // Kopt

    // Digits and capital letters: their character codes.
    QTest::newRow("0") << "0" << 48;
    QTest::newRow("7") << "7" << 55;
    QTest::newRow("9") << "9" << 57;
    QTest::newRow("A") << "A" << 65;
    QTest::newRow("Q") << "Q" << 81;
    QTest::newRow("Z") << "Z" << 90;
}

void MapUtilsTest::codes()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    const QMap<QString, int>& map = MapUtils::instance()->m_keyMap;
    QVERIFY2(map.contains(name), qPrintable(name));
    QCOMPARE(map.value(name), code);
}

void MapUtilsTest::absentNames_data()
{
    QTest::addColumn<QString>("name");
    // Lookups are case-sensitive.
    QTest::newRow("q") << "q";
    QTest::newRow("f1") << "f1";
    QTest::newRow("esc") << "esc";
    // Qt's portable names for these keys differ from the table's.
    QTest::newRow("Backspace") << "Backspace";
    QTest::newRow("Up") << "Up";
    QTest::newRow("Down") << "Down";
    QTest::newRow("Left") << "Left";
    QTest::newRow("Right") << "Right";
    QTest::newRow("PgUp") << "PgUp";
    QTest::newRow("PgDown") << "PgDown";
    QTest::newRow("F16") << "F16";
    QTest::newRow("empty") << "";
}

void MapUtilsTest::absentNames()
{
    QFETCH(QString, name);
    QVERIFY(!MapUtils::instance()->m_keyMap.contains(name));
}

void MapUtilsTest::entryCount()
{
    // 15 function keys, 17 other named keys, 11 class/modifier codes
    // ("Option" once), 10 digits, 26 letters.
    QCOMPARE(MapUtils::instance()->m_keyMap.size(), 78);
}

void MapUtilsTest::instance_isSharedUntilRelease()
{
    MapUtils* first = MapUtils::instance();
    QCOMPARE(MapUtils::instance(), first);

    // A caller's change is seen by every later caller: one shared table.
    first->m_keyMap.insert(QStringLiteral("Probe"), 1);
    QVERIFY(MapUtils::instance()->m_keyMap.contains(QStringLiteral("Probe")));

    // After release the next call builds a fresh, full table.
    MapUtils::release();
    MapUtils* second = MapUtils::instance();
    QVERIFY(second);
    QVERIFY(!second->m_keyMap.contains(QStringLiteral("Probe")));
    QCOMPARE(second->m_keyMap.size(), 78);
    QCOMPARE(second->m_keyMap.value(QStringLiteral("F1")), 0x6B737A00);
}

void MapUtilsTest::keyCombinationText_data()
{
    constexpr uint kCmd = MASShortcut::kCommandKeyMask;
    constexpr uint kCtrl = MASShortcut::kControlKeyMask;
    constexpr uint kOpt = MASShortcut::kAlternateKeyMask;
    constexpr uint kShift = MASShortcut::kShiftKeyMask;
    constexpr uint kNone = MASShortcut::kNotFound;
    QTest::addColumn<uint>("keyCode");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<QString>("text");
    // The stored Command is the desktop's Ctrl and the stored Control its Super.
    QTest::newRow("start/stop default") << 1u << (kCtrl | kCmd) << "Ctrl+Super+S";
    QTest::newRow("all four, fixed order") << 15u << (kShift | kCtrl | kOpt | kCmd) << "Ctrl+Alt+Shift+Super+R";
    QTest::newRow("shift alone") << kNone << kShift << "Shift";
    QTest::newRow("alt alone") << kNone << kOpt << "Alt";
    QTest::newRow("nothing") << kNone << 0u << "";
    QTest::newRow("alt+space") << 49u << kOpt << "Alt+Space";
    QTest::newRow("return") << 36u << kCmd << "Ctrl+Return";
    QTest::newRow("escape") << 53u << kOpt << "Alt+Esc";
    QTest::newRow("backspace") << 51u << kCmd << "Ctrl+Backspace";
    QTest::newRow("forward delete") << 117u << kCmd << "Ctrl+Del";
    QTest::newRow("arrow") << 123u << kCtrl << "Super+Left";
    QTest::newRow("page down") << 121u << kCmd << "Ctrl+PgDown";
    QTest::newRow("F5 alone") << 96u << 0u << "F5";
    QTest::newRow("F17 has no character") << 64u << kShift << "Shift+F17";
    QTest::newRow("keypad minus") << 78u << kCmd << "Ctrl+Num+-";
    QTest::newRow("digit") << 18u << kCmd << "Ctrl+1";
    QTest::newRow("punctuation") << 43u << kCmd << "Ctrl+,";
}

void MapUtilsTest::keyCombinationText()
{
    QFETCH(uint, keyCode);
    QFETCH(uint, flags);
    QFETCH(QString, text);
    const MASShortcut shortcut(keyCode, flags);
    QCOMPARE(MapUtils::keyCombinationText(shortcut), text);
    // Shown differently, stored and identified as before.
    QCOMPARE(shortcut.data().keyCode, keyCode == MASShortcut::kNotFound ? -1 : int(keyCode));
    QCOMPARE(shortcut.data().modifierFlags, int(flags));
}

QTEST_GUILESS_MAIN(MapUtilsTest)
#include "tst_maputils.moc"
