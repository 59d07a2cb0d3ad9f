#include "preferences/masshortcuthotkey.h"

#include "logging/ovlog.h"
#include "platform/hotkeybackend.h"
#include "preferences/maputils.h"

#include <QMap>

namespace {

// The press handler is installed with the first registration and removed when
// the registry empties; the id counter never goes back.
quint32 g_hotKeyId = 0;

QMap<QString, MASShortcutHotKey*>& MASRegisteredHotKeys()
{
    static QMap<QString, MASShortcutHotKey*> hotKeys;
    return hotKeys;
}

// The one handler of grabbed presses: the first registered hotkey with the
// pressed id runs its handler.
void CarbonCallback(quint32 id)
{
    const QMap<QString, MASShortcutHotKey*>& hotKeys = MASRegisteredHotKeys();
    for (MASShortcutHotKey* hotKey : hotKeys) {
        if (hotKey->carbonHotKeyID() != id)
            continue;
        if (hotKey->handler()) {
            // The handler may remove this very hotkey.
            const std::function<void()> handler = hotKey->handler();
            handler();
        }
        return;
    }
}

bool InstallHotkeyWithShortcut(const MASShortcut& shortcut, quint32* id)
{
    HotkeyBackend* backend = HotkeyBackend::instance();
    if (!backend->hasHandler() && !backend->installHandler(&CarbonCallback))
        return false;
    *id = ++g_hotKeyId; // used up even when the grab is refused
    const quint32 keysym = shortcut.keysym();
    return keysym && backend->grab(*id, keysym, shortcut.x11Modifiers());
}

} // namespace

MASShortcutHotKey::MASShortcutHotKey(const MASShortcut& shortcut, std::function<void()> handler)
    : m_shortcut(shortcut)
    , m_handler(std::move(handler))
{
}

std::unique_ptr<MASShortcutHotKey> MASShortcutHotKey::initWithShortcut(const MASShortcut& shortcut,
                                                                       std::function<void()> handler)
{
    std::unique_ptr<MASShortcutHotKey> hotKey(new MASShortcutHotKey(shortcut, std::move(handler)));
    if (!InstallHotkeyWithShortcut(shortcut, &hotKey->m_carbonHotKeyID))
        return nullptr;
    hotKey->m_installed = true;
    return hotKey;
}

MASShortcutHotKey::~MASShortcutHotKey()
{
    uninstallExistingHotKey();
}

void MASShortcutHotKey::uninstallExistingHotKey()
{
    if (!m_installed)
        return;
    m_installed = false;
    HotkeyBackend::instance()->ungrab(m_carbonHotKeyID);
}

quint32 MASShortcutHotKey::lastHotKeyId()
{
    return g_hotKeyId;
}

QString MASShortcut::addGlobalHotkeyMonitorWithShortcut(const MASShortcut& shortcut, std::function<void()> handler)
{
    // The hotkey field refuses these combinations, and so does the grab: a
    // stored bare letter (an edited or an old hotkeys.ini) would otherwise take
    // that key from every application for the whole session.
    if (!shortcut.isValid()) {
        Log("MASShortcut", 2, "hotkey %s not registered: a hotkey needs Ctrl or Super, or Alt with Space or Esc, "
            "or a function key", qUtf8Printable(MapUtils::keyCombinationText(shortcut)));
        return QString();
    }
    const QString monitor = shortcut.description();
    QMap<QString, MASShortcutHotKey*>& hotKeys = MASRegisteredHotKeys();
    if (hotKeys.contains(monitor))
        return QString(); // the first holder of a combination keeps it
    std::unique_ptr<MASShortcutHotKey> hotKey = MASShortcutHotKey::initWithShortcut(shortcut, std::move(handler));
    if (!hotKey) {
        if (hotKeys.isEmpty())
            HotkeyBackend::instance()->removeHandler();
        return QString();
    }
    hotKeys.insert(monitor, hotKey.release());
    return monitor;
}

void MASShortcut::removeGlobalHotkeyMonitor(const QString& monitor)
{
    if (monitor.isEmpty())
        return;
    QMap<QString, MASShortcutHotKey*>& hotKeys = MASRegisteredHotKeys();
    MASShortcutHotKey* hotKey = hotKeys.take(monitor);
    delete hotKey;
    if (hotKeys.isEmpty())
        HotkeyBackend::instance()->removeHandler();
}
