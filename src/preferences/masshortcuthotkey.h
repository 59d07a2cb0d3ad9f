// One registered global hotkey: the shortcut, the id it was grabbed under and
// the handler its press runs. Created only through the monitor registry
// (MASShortcut::addGlobalHotkeyMonitorWithShortcut). Main thread only.
#pragma once

#include "preferences/masshortcut.h"

#include <functional>
#include <memory>

class MASShortcutHotKey
{
public:
    // The hotkey, or nothing when the combination could not be grabbed.
    static std::unique_ptr<MASShortcutHotKey> initWithShortcut(const MASShortcut& shortcut,
                                                               std::function<void()> handler);
    ~MASShortcutHotKey();

    const MASShortcut& shortcut() const { return m_shortcut; }
    const std::function<void()>& handler() const { return m_handler; }
    quint32 carbonHotKeyID() const { return m_carbonHotKeyID; }
    bool isInstalled() const { return m_installed; }
    void uninstallExistingHotKey();

    // The id the last registration attempt used (ids only ever rise).
    static quint32 lastHotKeyId();

private:
    MASShortcutHotKey(const MASShortcut& shortcut, std::function<void()> handler);

    MASShortcut m_shortcut;
    std::function<void()> m_handler;
    quint32 m_carbonHotKeyID = 0;
    bool m_installed = false;
};
