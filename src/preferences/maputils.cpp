#include "preferences/maputils.h"

#include "preferences/masshortcut.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Four characters read as a big-endian 32-bit integer, as Apple Event codes are written.
constexpr int fourCharCode(const char (&c)[5])
{
    return int((unsigned(quint8(c[0])) << 24) | (unsigned(quint8(c[1])) << 16)
               | (unsigned(quint8(c[2])) << 8) | unsigned(quint8(c[3])));
}

// A named key's keystroke code: 'k', 's', the virtual key code, a zero byte.
constexpr int keystrokeCode(int virtualKey)
{
    return 0x6B730000 + 256 * virtualKey;
}

static_assert(fourCharCode("Kopt") == 0x4B6F7074, "four-character codes are big-endian");
static_assert(keystrokeCode(122) == 0x6B737A00, "keystroke codes carry the key in the third byte");

// The desktop's name of a key that has one, by virtual key code: the words
// PC keyboards and desktop shortcut settings use, where the key table's own
// texts are symbols (↩, ⌫, ←...). A null text: the key is named
// by its character.
QString desktopKeyName(uint keyCode)
{
    static const QMap<uint, const char*> named = {
        {36, "Return"}, {48, "Tab"}, {49, "Space"}, {51, "Backspace"}, {53, "Esc"}, {71, "Clear"},
        {76, "Enter"}, {114, "Ins"}, {115, "Home"}, {119, "End"}, {116, "PgUp"}, {121, "PgDown"},
        {117, "Del"}, {123, "Left"}, {124, "Right"}, {125, "Down"}, {126, "Up"},
    };
    if (const auto it = named.constFind(keyCode); it != named.cend())
        return QCoreApplication::translate("MapUtils", *it);

    // F1 to F20; F17 to F20 have no character, so the layout cannot name them.
    static const uint kFunctionKeys[20] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                           103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
    for (int i = 0; i < 20; ++i)
        if (kFunctionKeys[i] == keyCode)
            return QStringLiteral("F%1").arg(i + 1);

    // The keypad: its character after "Num+", as desktops tell it from the main keys.
    static const QMap<uint, QChar> keypad = {
        {65, u'.'}, {67, u'*'}, {69, u'+'}, {75, u'/'}, {78, u'-'}, {81, u'='}, {82, u'0'}, {83, u'1'},
        {84, u'2'}, {85, u'3'}, {86, u'4'}, {87, u'5'}, {88, u'6'}, {89, u'7'}, {91, u'8'}, {92, u'9'},
    };
    if (const auto it = keypad.constFind(keyCode); it != keypad.cend())
        return QStringLiteral("Num+") + *it;
    return QString();
}

} // namespace

QString MapUtils::keyCombinationText(const MASShortcut& shortcut)
{
    const uint flags = shortcut.modifierFlags();
    QStringList parts;
    if (flags & MASShortcut::kCommandKeyMask)
        parts << QCoreApplication::translate("MapUtils", "Ctrl");
    if (flags & MASShortcut::kAlternateKeyMask)
        parts << QCoreApplication::translate("MapUtils", "Alt");
    if (flags & MASShortcut::kShiftKeyMask)
        parts << QCoreApplication::translate("MapUtils", "Shift");
    if (flags & MASShortcut::kControlKeyMask)
        parts << QCoreApplication::translate("MapUtils", "Super");
    if (shortcut.keyCode() != MASShortcut::kNotFound) {
        QString key = desktopKeyName(shortcut.keyCode());
        if (key.isNull())
            key = shortcut.keyCodeString();
        if (!key.isEmpty())
            parts << key;
    }
    return parts.join(QLatin1Char('+'));
}

MapUtils* MapUtils::s_instance = nullptr;

MapUtils* MapUtils::instance()
{
    if (!s_instance) {
        s_instance = new MapUtils;
        s_instance->setKeyMap();
    }
    return s_instance;
}

void MapUtils::release()
{
    delete s_instance;
    s_instance = nullptr;
}

MapUtils::MapUtils() = default;

MapUtils::~MapUtils() = default;

void MapUtils::setKeyMap()
{
    // Virtual key codes of F1 to F15, in order.
    static const int kFunctionKeys[15] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113};
    for (int i = 0; i < 15; ++i)
        m_keyMap.insert(QStringLiteral("F%1").arg(i + 1), keystrokeCode(kFunctionKeys[i]));

    m_keyMap.insert(QStringLiteral("cKeystroke"), fourCharCode("kprs"));
    m_keyMap.insert(QStringLiteral("pKeystroke"), fourCharCode("kMsg"));
    m_keyMap.insert(QStringLiteral("Esc"), keystrokeCode(53));
    m_keyMap.insert(QStringLiteral("Clear"), keystrokeCode(71));
    m_keyMap.insert(QStringLiteral("Kclk"), fourCharCode("Kclk")); // Caps Lock
    m_keyMap.insert(QStringLiteral("Ctrl"), fourCharCode("Kctl"));
    m_keyMap.insert(QStringLiteral("Command"), fourCharCode("Kcmd"));
    m_keyMap.insert(QStringLiteral("Del"), keystrokeCode(51));
    m_keyMap.insert(QStringLiteral("ForwardDel"), keystrokeCode(117));
    m_keyMap.insert(QStringLiteral("DownArrow"), keystrokeCode(125));
    m_keyMap.insert(QStringLiteral("UpArrow"), keystrokeCode(126));
    m_keyMap.insert(QStringLiteral("LeftArrow"), keystrokeCode(123));
    m_keyMap.insert(QStringLiteral("RightArrow"), keystrokeCode(124));
    m_keyMap.insert(QStringLiteral("End"), keystrokeCode(119));
    m_keyMap.insert(QStringLiteral("Shift"), fourCharCode("Ksft"));
    m_keyMap.insert(QStringLiteral("Enter"), keystrokeCode(76));
    m_keyMap.insert(QStringLiteral("Tab"), keystrokeCode(48));
    m_keyMap.insert(QStringLiteral("Help"), keystrokeCode(114));
    m_keyMap.insert(QStringLiteral("Home"), keystrokeCode(115));
    m_keyMap.insert(QStringLiteral("eKeyKind"), fourCharCode("ekst"));
    m_keyMap.insert(QStringLiteral("pKeyKind"), fourCharCode("kknd"));
    m_keyMap.insert(QStringLiteral("eModifiers"), fourCharCode("eMds"));
    m_keyMap.insert(QStringLiteral("pModifiers"), fourCharCode("kMod"));
    m_keyMap.insert(QStringLiteral("Option"), fourCharCode("Kopt"));
    m_keyMap.insert(QStringLiteral("PageDown"), keystrokeCode(121));
    m_keyMap.insert(QStringLiteral("PageUp"), keystrokeCode(116));
    m_keyMap.insert(QStringLiteral("Return"), keystrokeCode(36));
    m_keyMap.insert(QStringLiteral("Option"), fourCharCode("Kopt"));

    // Digits and capital letters map to their character codes.
    for (char c = '0'; c <= '9'; ++c)
        m_keyMap.insert(QString(QLatin1Char(c)), int(c));
    for (char c = 'A'; c <= 'Z'; ++c)
        m_keyMap.insert(QString(QLatin1Char(c)), int(c));
}
