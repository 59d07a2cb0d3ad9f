// Process-wide table from key names to Apple Event key and keystroke codes;
// the hotkey field asks it whether a pressed key is one it accepts. It also
// names a hotkey the way the desktop does, for every place that shows one.
// Main thread only: instance() creates the table on first use without a lock.
#pragma once

#include <QMap>
#include <QString>

class MASShortcut;

class MapUtils
{
public:
    // A hotkey in the desktop's words, as every window shows it: the
    // modifiers Ctrl, Alt, Shift and Super (the stored Command, Option,
    // Shift and Control) in that order, then the key, joined by "+"; for
    // example "Ctrl+Super+S". Only modifiers give only their names; the
    // stored value itself is never changed.
    static QString keyCombinationText(const MASShortcut& shortcut);

    // The table, created and filled on the first call; it lives until release().
    static MapUtils* instance();
    // Deletes the table; the next instance() builds a fresh one.
    static void release();

    virtual ~MapUtils();

    // Key text (exact, case-sensitive) -> code. Read directly by callers.
    QMap<QString, int> m_keyMap;

private:
    MapUtils();
    MapUtils(const MapUtils&) = delete;
    MapUtils& operator=(const MapUtils&) = delete;

    void setKeyMap();

    static MapUtils* s_instance;
};
