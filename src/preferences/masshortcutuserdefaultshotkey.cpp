#include "preferences/masshortcutuserdefaultshotkey.h"

#include "platform/hotkeystore.h"
#include "preferences/masshortcut.h"

#include <QMap>

MASShortcutUserDefaultsHotKey::MASShortcutUserDefaultsHotKey(const QString& userDefaultsKey,
                                                             std::function<void()> handler)
    : m_userDefaultsKey(userDefaultsKey)
    , m_handler(std::move(handler))
{
    connect(HotkeyStore::instance(), &HotkeyStore::changed, this,
            &MASShortcutUserDefaultsHotKey::userDefaultsDidChange);
    installHotKeyFromUserDefaults();
}

MASShortcutUserDefaultsHotKey::~MASShortcutUserDefaultsHotKey()
{
    MASShortcut::removeGlobalHotkeyMonitor(m_monitor);
}

void MASShortcutUserDefaultsHotKey::installHotKeyFromUserDefaults()
{
    const std::optional<MASShortcut> shortcut =
        MASShortcut::shortcutWithData(HotkeyStore::instance()->read(m_userDefaultsKey));
    if (!shortcut)
        return;
    m_monitor = MASShortcut::addGlobalHotkeyMonitorWithShortcut(*shortcut, m_handler);
}

// The store's notice already comes on the event-loop turn after the write,
// so the hotkey follows the store from that turn on.
void MASShortcutUserDefaultsHotKey::userDefaultsDidChange()
{
    // Forgotten once removed: a hotkey left without a value must not remove,
    // at a later change, the registration another hotkey has made since
    // under its old combination.
    MASShortcut::removeGlobalHotkeyMonitor(m_monitor);
    m_monitor.clear();
    installHotKeyFromUserDefaults();
}

QMap<QString, MASShortcutUserDefaultsHotKey*>& MASShortcut::registeredUserDefaultsHotKeys()
{
    static QMap<QString, MASShortcutUserDefaultsHotKey*> hotKeys;
    return hotKeys;
}

void MASShortcut::registerGlobalShortcutWithUserDefaultsKey(const QString& key, std::function<void()> handler)
{
    QMap<QString, MASShortcutUserDefaultsHotKey*>& hotKeys = registeredUserDefaultsHotKeys();
    // The old entry goes first, so its combination is free for the new one.
    delete hotKeys.take(key);
    hotKeys.insert(key, new MASShortcutUserDefaultsHotKey(key, std::move(handler)));
}

void MASShortcut::unregisterGlobalShortcutWithUserDefaultsKey(const QString& key)
{
    delete registeredUserDefaultsHotKeys().take(key);
}
