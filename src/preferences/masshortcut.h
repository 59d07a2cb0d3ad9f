// One keyboard shortcut: a virtual key code (the stored domain, the codes of
// the Apple keyboard: R is 15, S is 1) and modifier flags masked with
// 0x1E0000. Converts to the X keysym and modifier mask that are grabbed,
// gives the texts shown for it, says whether it may be used and whether it
// is already taken. The class operations at the end are the registries of
// live global hotkeys (masshortcut_monitoring.cpp, masshortcut_userdefaults.cpp).
// Main thread only.
#pragma once

#include "platform/hotkeystore.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <climits>
#include <functional>
#include <optional>

class QAction;
class QKeyEvent;
class MASShortcutUserDefaultsHotKey;

// Why a combination cannot be used, and what the user may do about it.
struct MASShortcutError
{
    int code = 0;
    QString localizedDescription;
    QString localizedRecoverySuggestion; // empty: none
    QStringList localizedRecoveryOptions; // empty: no recovery offered
    bool hasRecoveryAttempter = false;   // the shortcut attempts the recovery
    QString failure;                     // a recovery that failed: what went wrong
};

extern const char kMASShortcutKeyCodeArchivedKey[];       // "KeyCode"
extern const char kMASShortcutModifierFlagsArchivedKey[]; // "ModifierFlags"

class MASShortcut
{
public:
    static constexpr uint kNotFound = INT_MAX; // no key
    static constexpr uint kShiftKeyMask = 0x20000;
    static constexpr uint kControlKeyMask = 0x40000;
    static constexpr uint kAlternateKeyMask = 0x80000; // Option
    static constexpr uint kCommandKeyMask = 0x100000;
    static constexpr uint kModifierMask = 0x1E0000;

    MASShortcut() = default;
    MASShortcut(uint keyCode, uint modifierFlags);
    static MASShortcut shortcutWithKeyCode(uint keyCode, uint modifierFlags);
    // From a key press: the keysym (nativeVirtualKey on xcb) read back into a
    // key code, Qt's Control, Meta, Alt and Shift as Command, Control, Option
    // and Shift. A keysym outside the key table gives kNotFound. An event
    // without a native key (made by the application) is read from Qt's key.
    static MASShortcut shortcutWithEvent(const QKeyEvent* event);
    // The same modifier translation alone.
    static uint modifierFlagsForQt(Qt::KeyboardModifiers modifiers);

    uint keyCode() const { return m_keyCode; }
    void setKeyCode(uint keyCode) { m_keyCode = keyCode; }
    uint modifierFlags() const { return m_modifierFlags; }
    void setModifierFlags(uint flags) { m_modifierFlags = flags & kModifierMask; }

    // The historical hotkey registration's numbers: the key code (0 for no key)
    // and its modifier bits (Command 0x100, Shift 0x200, Option 0x800, Control 0x1000).
    uint carbonKeyCode() const;
    uint carbonFlags() const;

    // What is grabbed on X11: the key's keysym (0 when the key is not in the
    // table) and Command as Control, Control as Super, Option as Alt, Shift as Shift.
    quint32 keysym() const;
    quint32 x11Modifiers() const;
    // The key table read both ways.
    static quint32 keysymForKeyCode(uint keyCode);
    static uint keyCodeForKeysym(quint32 keysym); // kNotFound when not in the table

    // ⌃⌥⇧⌘ in that order, for the modifiers present.
    QString modifierFlagsString() const;
    // The key's text: the fixed table, else the keyboard's character for it,
    // upper-cased (empty when it holds anything but letters, digits,
    // punctuation or symbols); empty for no key.
    QString keyCodeString() const;
    // modifierFlagsString() + keyCodeString(), e.g. ⌃⌘R: the identity of a
    // registered hotkey. Windows show MapUtils::keyCombinationText instead.
    QString description() const;
    // The key as a menu would name it, for the menu conflict check.
    QString keyCodeStringForKeyEquivalent() const;

    bool isValid() const;
    // Command+W and Command+Q go on to the application while recording.
    bool shouldBypass() const;

    // Whether another client holds the combination, or one of the
    // application's menus uses it; fills error when given.
    bool isTakenError(MASShortcutError* error) const;
    // The menu part: depth first through actions and their submenus.
    static bool isKeyEquivalent(const QString& keyEquivalent, uint flags, const QList<QAction*>& menu,
                                MASShortcutError* error);
    // A Qt shortcut as a menu key equivalent: the lower-case key (upper case
    // when Shift is held, Shift then implied) and the modifier flags without it.
    static bool keyEquivalentForAction(const QAction* action, QString* keyEquivalent, uint* flags);
    // The recovery of a system conflict: option 1 opens the desktop's keyboard
    // shortcut settings. True when recovered; a failure fills context.
    bool attemptRecoveryFromError(const MASShortcutError& error, int optionIndex,
                                  MASShortcutError* context) const;

    // The stored form. A cleared hotkey is archiveOfNothing() and reads back as none.
    HotkeyRecord data() const;
    static HotkeyRecord archiveOfNothing();
    static std::optional<MASShortcut> shortcutWithData(const std::optional<HotkeyRecord>& data);

    static bool allowsAnyHotkeyWithOptionModifier();
    static void setAllowsAnyHotkeyWithOptionModifier(bool allow);

    bool operator==(const MASShortcut& o) const
    {
        return m_keyCode == o.m_keyCode && m_modifierFlags == o.m_modifierFlags;
    }
    bool operator!=(const MASShortcut& o) const { return !(*this == o); }

    // Live global hotkeys by description. Add answers the monitor text, or an
    // empty text when the combination is already active, is not isValid() (the
    // rule of the hotkey field; logged) or its grab was refused.
    static QString addGlobalHotkeyMonitorWithShortcut(const MASShortcut& shortcut, std::function<void()> handler);
    static void removeGlobalHotkeyMonitor(const QString& monitor);

    // Hotkeys that follow a key of the hotkey store.
    static void registerGlobalShortcutWithUserDefaultsKey(const QString& key, std::function<void()> handler);
    static void unregisterGlobalShortcutWithUserDefaultsKey(const QString& key);
    static QMap<QString, MASShortcutUserDefaultsHotKey*>& registeredUserDefaultsHotKeys();

private:
    uint m_keyCode = kNotFound;
    uint m_modifierFlags = 0;
};
