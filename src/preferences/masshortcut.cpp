/*
 * Holds a hotkey as a virtual key code plus a modifier mask and converts it to and from the other
 * forms the program meets. Key presses and menu shortcuts come in through a keysym, which
 * kKeyTable turns into a key code; the same table read the other way gives the hotkey backend its
 * keysym. Texts, validity and the stored record are derived from the two numbers on demand. A
 * conflict check asks the backend first, then walks the application's menus comparing key texts
 * and masks. The one setting that can change at run time is a process-wide flag read by the
 * validity check.
 */
#include "preferences/masshortcut.h"

#include "logging/ovlog.h"
#include "platform/hotkeybackend.h"
#include "platform/systemsettings.h"
#include "preferences/maputils.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <xkbcommon/xkbcommon.h>

const char kMASShortcutKeyCodeArchivedKey[] = "KeyCode";
const char kMASShortcutModifierFlagsArchivedKey[] = "ModifierFlags";

namespace {

// isValid consults this last, so it matters only for Option without Command or Control, on keys
// other than Space, Escape and the function keys.
bool g_allowsAnyHotkeyWithOptionModifier = false;

// One pairing, searched from the top in both directions. The first match wins, so a key code or
// keysym entered twice would leave its later row unreachable.
struct KeyEntry
{
    uint keyCode;
    quint32 keysym;
};

// Virtual key code -> X keysym. Letters are the lower-case keysyms (the ones
// XKeysymToKeycode finds); keys with no PC counterpart are left out, and a
// keysym not here cannot be recorded. Help sits where PC keyboards have Insert.
constexpr KeyEntry kKeyTable[] = {
    {0, XKB_KEY_a},  {1, XKB_KEY_s},  {2, XKB_KEY_d},  {3, XKB_KEY_f},  {4, XKB_KEY_h},
    {5, XKB_KEY_g},  {6, XKB_KEY_z},  {7, XKB_KEY_x},  {8, XKB_KEY_c},  {9, XKB_KEY_v},
    {11, XKB_KEY_b}, {12, XKB_KEY_q}, {13, XKB_KEY_w}, {14, XKB_KEY_e}, {15, XKB_KEY_r},
    {16, XKB_KEY_y}, {17, XKB_KEY_t}, {18, XKB_KEY_1}, {19, XKB_KEY_2}, {20, XKB_KEY_3},
    {21, XKB_KEY_4}, {22, XKB_KEY_6}, {23, XKB_KEY_5}, {24, XKB_KEY_equal}, {25, XKB_KEY_9},
    {26, XKB_KEY_7}, {27, XKB_KEY_minus}, {28, XKB_KEY_8}, {29, XKB_KEY_0},
    {30, XKB_KEY_bracketright}, {31, XKB_KEY_o}, {32, XKB_KEY_u}, {33, XKB_KEY_bracketleft},
    {34, XKB_KEY_i}, {35, XKB_KEY_p}, {36, XKB_KEY_Return}, {37, XKB_KEY_l}, {38, XKB_KEY_j},
    {39, XKB_KEY_apostrophe}, {40, XKB_KEY_k}, {41, XKB_KEY_semicolon}, {42, XKB_KEY_backslash},
    {43, XKB_KEY_comma}, {44, XKB_KEY_slash}, {45, XKB_KEY_n}, {46, XKB_KEY_m},
    {47, XKB_KEY_period}, {48, XKB_KEY_Tab}, {49, XKB_KEY_space}, {50, XKB_KEY_grave},
    {51, XKB_KEY_BackSpace}, {53, XKB_KEY_Escape},
    {64, XKB_KEY_F17}, {65, XKB_KEY_KP_Decimal}, {67, XKB_KEY_KP_Multiply}, {69, XKB_KEY_KP_Add},
    {71, XKB_KEY_Clear}, {75, XKB_KEY_KP_Divide}, {76, XKB_KEY_KP_Enter}, {78, XKB_KEY_KP_Subtract},
    {79, XKB_KEY_F18}, {80, XKB_KEY_F19}, {81, XKB_KEY_KP_Equal},
    {82, XKB_KEY_KP_0}, {83, XKB_KEY_KP_1}, {84, XKB_KEY_KP_2}, {85, XKB_KEY_KP_3},
    {86, XKB_KEY_KP_4}, {87, XKB_KEY_KP_5}, {88, XKB_KEY_KP_6}, {89, XKB_KEY_KP_7},
    {90, XKB_KEY_F20}, {91, XKB_KEY_KP_8}, {92, XKB_KEY_KP_9},
    {96, XKB_KEY_F5}, {97, XKB_KEY_F6}, {98, XKB_KEY_F7}, {99, XKB_KEY_F3}, {100, XKB_KEY_F8},
    {101, XKB_KEY_F9}, {103, XKB_KEY_F11}, {105, XKB_KEY_F13}, {106, XKB_KEY_F16},
    {107, XKB_KEY_F14}, {109, XKB_KEY_F10}, {111, XKB_KEY_F12}, {113, XKB_KEY_F15},
    {114, XKB_KEY_Insert}, {115, XKB_KEY_Home}, {116, XKB_KEY_Prior}, {117, XKB_KEY_Delete},
    {118, XKB_KEY_F4}, {119, XKB_KEY_End}, {120, XKB_KEY_F2}, {121, XKB_KEY_Next},
    {122, XKB_KEY_F1}, {123, XKB_KEY_Left}, {124, XKB_KEY_Right}, {125, XKB_KEY_Down},
    {126, XKB_KEY_Up},
};

constexpr uint kKeySpace = 49;
// F1 to F20, sorted by key code rather than by number; isValid accepts these without a modifier.
constexpr uint kFunctionKeys[] = {64, 79, 80, 90, 96, 97, 98, 99, 100, 101,
                                  103, 105, 106, 107, 109, 111, 113, 118, 120, 122};

QString tr(const char* text)
{
    return QCoreApplication::translate("MASShortcut", text);
}

// The fixed texts; a null text: not in the table.
QString fixedKeyText(uint keyCode)
{
    // Keys whose keysym yields no printable character, or whose label should differ from it, are
    // answered here before layoutKeyText is tried. F17 to F20 are in neither place, so their text
    // ends up empty.
    switch (keyCode) {
    case 36: return QString(QChar(0x21A9));
    case 48: return QString(QChar(0x21E5));
    case kKeySpace: return tr("Space");
    case 51: return QString(QChar(0x232B));
    case 53: return QString(QChar(0x238B));
    case 71: return QString(QChar(0x2327));
    case 76: return QString(QChar(0x2305));
    case 65: return QStringLiteral(".");
    case 67: return QStringLiteral("*");
    case 69: return QStringLiteral("+");
    case 75: return QStringLiteral("/");
    case 78: return QString(QChar(0x2013));
    case 81: return QStringLiteral("=");
    // These eight codes are consecutive, so 85 gives 85 - 82 = 3. Code 90 is F20, which breaks the
    // run and is why 8 and 9 have cases of their own.
    case 82: case 83: case 84: case 85: case 86: case 87: case 88: case 89:
        return QString::number(keyCode - 82);
    case 91: return QStringLiteral("8");
    case 92: return QStringLiteral("9");
    case 114: return QStringLiteral("?");
    case 115: return QString(QChar(0x2196));
    case 119: return QString(QChar(0x2198));
    case 116: return QString(QChar(0x21DE));
    case 121: return QString(QChar(0x21DF));
    case 117: return QString(QChar(0x2326));
    case 123: return QString(QChar(0x2190));
    case 124: return QString(QChar(0x2192));
    case 125: return QString(QChar(0x2193));
    case 126: return QString(QChar(0x2191));
    case 122: return QStringLiteral("F1");
    case 120: return QStringLiteral("F2");
    case 99: return QStringLiteral("F3");
    case 118: return QStringLiteral("F4");
    case 96: return QStringLiteral("F5");
    case 97: return QStringLiteral("F6");
    case 98: return QStringLiteral("F7");
    case 100: return QStringLiteral("F8");
    case 101: return QStringLiteral("F9");
    case 109: return QStringLiteral("F10");
    case 103: return QStringLiteral("F11");
    case 111: return QStringLiteral("F12");
    case 105: return QStringLiteral("F13");
    case 107: return QStringLiteral("F14");
    case 113: return QStringLiteral("F15");
    case 106: return QStringLiteral("F16");
    // Must be null and not merely empty: keyCodeString tests isNull to decide whether to go on to
    // layoutKeyText.
    default: return QString();
    }
}

// The key's character on the keyboard; empty when any character is not a
// letter, digit, punctuation or symbol.
QString layoutKeyText(uint keyCode)
{
    const quint32 keysym = MASShortcut::keysymForKeyCode(keyCode);
    if (!keysym)
        return QString();
    char buffer[64] = {};
    const int n = xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
    if (n <= 1) // 0: no character; otherwise the count includes the terminating zero
        return QString();
    const QString text = QString::fromUtf8(buffer);
    // Filters out control characters and blanks, which would be invisible in a label.
    for (QChar c : text) {
        if (!c.isLetterOrNumber() && !c.isPunct() && !c.isSymbol())
            return QString();
    }
    // The table holds lower-case keysyms, so code 13 yields "w" and is returned as "W";
    // shouldBypass relies on the capital.
    return text.toUpper();
}

// Stands for a function key as one private-use character, counting up from 0xF704 for F1 to 0xF713
// for F16. Other keys give a null text, which in the menu comparison means no match.
QString functionKeyEquivalent(uint keyCode)
{
    switch (keyCode) {
    case 122: return QString(QChar(0xF704));
    case 120: return QString(QChar(0xF705));
    case 99: return QString(QChar(0xF706));
    case 118: return QString(QChar(0xF707));
    case 96: return QString(QChar(0xF708));
    case 97: return QString(QChar(0xF709));
    case 98: return QString(QChar(0xF70A));
    case 100: return QString(QChar(0xF70B));
    case 101: return QString(QChar(0xF70C));
    case 109: return QString(QChar(0xF70D));
    case 103: return QString(QChar(0xF70E));
    case 111: return QString(QChar(0xF70F));
    case 105: return QString(QChar(0xF710));
    case 107: return QString(QChar(0xF711));
    case 113: return QString(QChar(0xF712));
    case 106: return QString(QChar(0xF713));
    default: return QString();
    }
}

// Qt's key (from a QKeySequence) as a virtual key code, through the keysym
// Qt gives letters, digits and punctuation (their Latin-1 code) and the
// named keys below.
uint keyCodeForQtKey(int key)
{
    // Qt numbers letter keys by their capitals, the table by small letters: Qt::Key_S is 0x53,
    // lowered to 0x73, the keysym of s, which gives key code 1. A character without a row gives
    // kNotFound.
    if (key >= 0x20 && key <= 0x7e)
        return MASShortcut::keyCodeForKeysym(QChar(key).toLower().unicode());
    static const QMap<int, quint32> named = {
        {Qt::Key_Return, XKB_KEY_Return}, {Qt::Key_Enter, XKB_KEY_KP_Enter},
        {Qt::Key_Tab, XKB_KEY_Tab}, {Qt::Key_Backspace, XKB_KEY_BackSpace},
        {Qt::Key_Escape, XKB_KEY_Escape}, {Qt::Key_Clear, XKB_KEY_Clear},
        {Qt::Key_Insert, XKB_KEY_Insert}, {Qt::Key_Delete, XKB_KEY_Delete},
        {Qt::Key_Home, XKB_KEY_Home}, {Qt::Key_End, XKB_KEY_End},
        {Qt::Key_PageUp, XKB_KEY_Prior}, {Qt::Key_PageDown, XKB_KEY_Next},
        {Qt::Key_Left, XKB_KEY_Left}, {Qt::Key_Right, XKB_KEY_Right},
        {Qt::Key_Up, XKB_KEY_Up}, {Qt::Key_Down, XKB_KEY_Down},
    };
    // Function keys are numbered without gaps in both Qt and X, so the offset carries over:
    // Qt::Key_F5 is 4 past F1, giving XKB_KEY_F5 and key code 96.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20)
        return MASShortcut::keyCodeForKeysym(XKB_KEY_F1 + quint32(key - Qt::Key_F1));
    const auto it = named.constFind(key);
    return it == named.cend() ? MASShortcut::kNotFound : MASShortcut::keyCodeForKeysym(*it);
}

// The menus whose shortcuts the application offers: every menu bar and every
// top-level menu (the status item's).
QList<QAction*> applicationMenuActions()
{
    QList<QAction*> actions;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        // A menu that is itself a window contributes its own actions. Submenus are not opened
        // here, since isKeyEquivalent descends into them; a menu met twice only repeats a
        // comparison.
        if (auto* menu = qobject_cast<QMenu*>(top)) {
            actions += menu->actions();
            continue;
        }
        const QList<QMenuBar*> bars = top->findChildren<QMenuBar*>();
        for (QMenuBar* bar : bars)
            actions += bar->actions();
    }
    return actions;
}

} // namespace

// Masking here keeps stray bits out of every shortcut, which the exact comparisons in isValid,
// shouldBypass and isKeyEquivalent depend on.
MASShortcut::MASShortcut(uint keyCode, uint modifierFlags)
    : m_keyCode(keyCode)
    , m_modifierFlags(modifierFlags & kModifierMask)
{
}

MASShortcut MASShortcut::shortcutWithKeyCode(uint keyCode, uint modifierFlags)
{
    return MASShortcut(keyCode, modifierFlags);
}

// Ctrl is stored as Command and the Meta key as Control; x11Modifiers undoes exactly this swap, so
// the two must be changed together. Other Qt modifiers, such as the keypad flag, are dropped.
uint MASShortcut::modifierFlagsForQt(Qt::KeyboardModifiers modifiers)
{
    uint flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= kCommandKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= kControlKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= kAlternateKeyMask;
    if (modifiers & Qt::ShiftModifier)
        flags |= kShiftKeyMask;
    return flags;
}

MASShortcut MASShortcut::shortcutWithEvent(const QKeyEvent* event)
{
    quint32 keysym = event->nativeVirtualKey();
    const uint flags = modifierFlagsForQt(event->modifiers());
    if (!keysym) // a key event made by the application or a test: no native key
        return MASShortcut(keyCodeForQtKey(event->key()), flags);
    // With Shift or Caps Lock the native keysym is the capital, which has no row: 'S' (0x53)
    // becomes 's' (0x73) and then key code 1. Shift itself is kept in flags.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A'; // letters compared case-insensitively
    return MASShortcut(keyCodeForKeysym(keysym), flags);
}

quint32 MASShortcut::keysymForKeyCode(uint keyCode)
{
    for (const KeyEntry& e : kKeyTable)
        if (e.keyCode == keyCode)
            return e.keysym;
    // 0 serves as "no keysym" for kNotFound and for keys without a row; layoutKeyText and
    // isTakenError test for it.
    return 0;
}

uint MASShortcut::keyCodeForKeysym(quint32 keysym)
{
    if (!keysym)
        return kNotFound;
    for (const KeyEntry& e : kKeyTable)
        if (e.keysym == keysym)
            return e.keyCode;
    return kNotFound;
}

// No key gives 0, which is also the code of A in kKeyTable; keyCode() keeps the two apart.
uint MASShortcut::carbonKeyCode() const
{
    return m_keyCode == kNotFound ? 0 : m_keyCode;
}

// Translates the mask bit by bit: Control with Command gives 0x1000 | 0x100 = 0x1100.
uint MASShortcut::carbonFlags() const
{
    uint flags = 0;
    if (m_modifierFlags & kCommandKeyMask)
        flags |= 0x100;
    if (m_modifierFlags & kShiftKeyMask)
        flags |= 0x200;
    if (m_modifierFlags & kAlternateKeyMask)
        flags |= 0x800;
    if (m_modifierFlags & kControlKeyMask)
        flags |= 0x1000;
    return flags;
}

quint32 MASShortcut::keysym() const
{
    return keysymForKeyCode(m_keyCode);
}

// Turns the stored modifiers back into the keys physically pressed: the default Control+Command+S
// becomes kControl | kMod4, which is Ctrl+Super+S on the keyboard.
quint32 MASShortcut::x11Modifiers() const
{
    quint32 mask = 0;
    if (m_modifierFlags & kCommandKeyMask)
        mask |= HotkeyBackend::kControl;
    if (m_modifierFlags & kControlKeyMask)
        mask |= HotkeyBackend::kMod4;
    if (m_modifierFlags & kAlternateKeyMask)
        mask |= HotkeyBackend::kMod1;
    if (m_modifierFlags & kShiftKeyMask)
        mask |= HotkeyBackend::kShift;
    return mask;
}

// The symbols come in a fixed order, Control, Option, Shift, Command, whatever order the keys were
// pressed in. MapUtils::keyCombinationText uses words and a different order.
QString MASShortcut::modifierFlagsString() const
{
    QString s;
    if (m_modifierFlags & kControlKeyMask)
        s += QChar(0x2303);
    if (m_modifierFlags & kAlternateKeyMask)
        s += QChar(0x2325);
    if (m_modifierFlags & kShiftKeyMask)
        s += QChar(0x21E7);
    if (m_modifierFlags & kCommandKeyMask)
        s += QChar(0x2318);
    return s;
}

QString MASShortcut::keyCodeString() const
{
    if (m_keyCode == kNotFound)
        return QString();
    const QString fixed = fixedKeyText(m_keyCode);
    if (!fixed.isNull())
        return fixed;
    return layoutKeyText(m_keyCode);
}

QString MASShortcut::description() const
{
    return modifierFlagsString() + keyCodeString();
}

// Gives the key in the form keyEquivalentForAction produces for menu items, so that the two can be
// compared. Single characters are lowered, so code 1 goes from "S" to "s"; "F1" has two characters
// and becomes 0xF704. An empty text stays empty.
QString MASShortcut::keyCodeStringForKeyEquivalent() const
{
    const QString text = keyCodeString();
    if (text.size() < 2)
        return text.toLower();
    // Space has to be singled out because its text is a translated word, not the character.
    if (m_keyCode == kKeySpace)
        return QStringLiteral(" ");
    return functionKeyEquivalent(m_keyCode);
}

// The tests run from most to least permissive. A function key passes alone; otherwise a modifier
// is required. Command or Control is enough, and Shift alone never is. Option, with or without
// Shift, passes with Space or Escape (53), and with other keys only when the global flag allows
// it.
bool MASShortcut::isValid() const
{
    for (uint f : kFunctionKeys)
        if (m_keyCode == f)
            return true;
    if (m_modifierFlags == 0)
        return false;
    if (m_modifierFlags & (kCommandKeyMask | kControlKeyMask))
        return true;
    if (!(m_modifierFlags & kAlternateKeyMask))
        return false;
    if (m_keyCode == kKeySpace || m_keyCode == 53)
        return true;
    return g_allowsAnyHotkeyWithOptionModifier;
}

bool MASShortcut::shouldBypass() const
{
    const QString key = keyCodeString();
    // The mask must equal Command exactly, so the keyboard's Ctrl+W is bypassed but Ctrl+Shift+W
    // is not.
    return m_modifierFlags == kCommandKeyMask && (key == QLatin1String("W") || key == QLatin1String("Q"));
}

// Returns true when the combination is in use, and only then fills error, which may be null. The
// system-wide check comes first, so its message wins when a menu item uses the same keys.
bool MASShortcut::isTakenError(MASShortcutError* error) const
{
    const quint32 sym = keysym();
    // A key without a keysym cannot be asked about, so only the menus are searched for it.
    if (sym && HotkeyBackend::instance()->isTaken(sym, x11Modifiers())) {
        if (error) {
            *error = MASShortcutError();
            error->localizedDescription =
                tr("This combination (%1) cannot be used because it is already used by a system-wide keyboard shortcut.")
                    .arg(MapUtils::keyCombinationText(*this));
            error->localizedRecoverySuggestion =
                tr("If you really want to use this key combination, most shortcuts can be changed in the Keyboard & Mouse panel in System Preferences.");
            // The position matters: attemptRecoveryFromError receives the index of the chosen
            // option and acts on 1, the second entry.
            error->localizedRecoveryOptions = QStringList{tr("OK"), tr("Change in System Preferences")};
            error->hasRecoveryAttempter = true;
        }
        return true;
    }
    return isKeyEquivalent(keyCodeStringForKeyEquivalent(), m_modifierFlags, applicationMenuActions(), error);
}

// Reads an action's shortcut as key text plus modifier mask. The outputs are meaningful only when
// the result is true; no shortcut, an unlisted key or an empty key text gives false.
bool MASShortcut::keyEquivalentForAction(const QAction* action, QString* keyEquivalent, uint* flags)
{
    const QKeySequence sequence = action->shortcut();
    if (sequence.isEmpty())
        return false;
    // Only the first combination of a multi-step sequence is considered.
    const QKeyCombination combination = sequence[0];
    const uint keyCode = keyCodeForQtKey(combination.key());
    if (keyCode == kNotFound)
        return false;
    uint itemFlags = modifierFlagsForQt(combination.keyboardModifiers());
    QString key = MASShortcut(keyCode, 0).keyCodeStringForKeyEquivalent();
    if ((itemFlags & kShiftKeyMask) && key.size() == 1 && key.at(0).isLower()) {
        // A menu writes Shift+letter as the upper-case letter.
        key = key.toUpper();
        // The capital now carries Shift, so the bit is removed: Ctrl+Shift+S comes out as "S" with
        // Command alone. isKeyEquivalent puts the bit back.
        itemFlags &= ~kShiftKeyMask;
    }
    *keyEquivalent = key;
    *flags = itemFlags;
    return !key.isEmpty();
}

// Searches depth first and stops at the first item using the combination. keyEquivalent has to be
// lower case, as keyCodeStringForKeyEquivalent returns it, because item keys are lowered before
// the comparison.
bool MASShortcut::isKeyEquivalent(const QString& keyEquivalent, uint flags, const QList<QAction*>& menu,
                                  MASShortcutError* error)
{
    for (QAction* item : menu) {
        // An item with a submenu is searched through first and then still checked for a shortcut
        // of its own.
        if (QMenu* submenu = item->menu()) {
            if (isKeyEquivalent(keyEquivalent, flags, submenu->actions(), error))
                return true;
        }
        QString itemKey;
        uint itemMask = 0;
        if (!keyEquivalentForAction(item, &itemKey, &itemMask))
            continue;
        if (itemKey.toLower() != keyEquivalent)
            continue;
        // A key equivalent that differs only in case implies Shift.
        const uint itemFlags = itemKey == keyEquivalent ? (itemMask & kModifierMask)
                                                        : ((itemMask & kModifierMask) | kShiftKeyMask);
        // Take an item with Ctrl+Shift+S, read as "S" with Command. It differs from "s" in case,
        // so Shift is added back and the mask equals that of a Ctrl+Shift+S hotkey; a plain Ctrl+S
        // hotkey has only Command and moves on.
        if (itemFlags != flags)
            continue;
        if (error) {
            *error = MASShortcutError();
            error->localizedDescription =
                tr("This shortcut cannot be used because it is already used by the menu item \u2018%1\u2019.")
                    .arg(item->text());
        }
        return true;
    }
    return false;
}

bool MASShortcut::attemptRecoveryFromError(const MASShortcutError&, int optionIndex,
                                           MASShortcutError* context) const
{
    // Index 1 is the offer to change the system settings. Any other choice needs no action, so it
    // returns false and leaves context untouched.
    if (optionIndex != 1)
        return false;
    if (SystemSettings::open(SystemSettings::Keyboard))
        return true;
    if (context) {
        *context = MASShortcutError();
        context->localizedDescription = tr("The keyboard settings of the desktop could not be opened.");
        context->failure = context->localizedDescription;
    }
    Log("MASShortcut", 2, "the keyboard settings could not be opened");
    return false;
}

// No key is written as -1, while the modifiers are kept as they are; shortcutWithData reads both
// back.
HotkeyRecord MASShortcut::data() const
{
    HotkeyRecord record;
    record.keyCode = m_keyCode == kNotFound ? -1 : int(m_keyCode);
    record.modifierFlags = int(m_modifierFlags);
    return record;
}

// The same record data() gives for a shortcut with neither key nor modifiers.
HotkeyRecord MASShortcut::archiveOfNothing()
{
    return HotkeyRecord{-1, 0};
}

// A missing record and a cleared hotkey both give nullopt, so a caller that must tell them apart
// has to look at the record itself.
std::optional<MASShortcut> MASShortcut::shortcutWithData(const std::optional<HotkeyRecord>& data)
{
    if (!data)
        return std::nullopt;
    // Taken as unsigned and limited to the largest signed value: -1 is no key.
    const uint keyCode = std::min<uint>(uint(data->keyCode), uint(INT_MAX));
    MASShortcut shortcut(keyCode, uint(data->modifierFlags));
    // Both parts must be absent: a record with modifiers but no key still comes back as a
    // shortcut. The check relies on kNotFound being the limit applied above, as -1 turns into the
    // largest unsigned value and is cut down to INT_MAX.
    if (shortcut.keyCode() == kNotFound && shortcut.modifierFlags() == 0)
        return std::nullopt; // the archive of nothing: a cleared hotkey
    return shortcut;
}

bool MASShortcut::allowsAnyHotkeyWithOptionModifier()
{
    return g_allowsAnyHotkeyWithOptionModifier;
}

// Takes effect at the next isValid call, for shortcuts that already exist as well as new ones.
void MASShortcut::setAllowsAnyHotkeyWithOptionModifier(bool allow)
{
    g_allowsAnyHotkeyWithOptionModifier = allow;
}
