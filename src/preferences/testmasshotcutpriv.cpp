/*
 * Ties each hotkey view to a stored key name and a callback. add() creates one callback and one
 * CMASShortcut per binding and keeps the two lists in step; the destructor frees them.
 */
#include "preferences/testmasshotcutpriv.h"

#include "preferences/cmasshortcut.h"
#include "preferences/cmasshortcutacallback.h"

testMASShotcutPriv::testMASShotcutPriv() = default;

testMASShotcutPriv::~testMASShotcutPriv()
{
    // Unregister before the callbacks go, so no press can reach a deleted one.
    qDeleteAll(m_shortcuts);
    m_shortcuts.clear();
    qDeleteAll(m_callbacks);
    m_callbacks.clear();
}

QString testMASShotcutPriv::userDefaultsKey(int id)
{
    switch (id) {
    case HK_PauseOrResume: return QStringLiteral("keysPause");
    case HK_StartOrStop: return QStringLiteral("keysStop");
    case HK_Snapshot: return QStringLiteral("keysSnapshot");
    case HK_WebCam: return QStringLiteral("keysWebCam");
    case HK_Float: return QStringLiteral("keysFloat");
    default: return QString();
    }
}

// The shortcut is given the raw callback pointer, so the holder keeps cb alive until the shortcut
// is deleted.
void testMASShotcutPriv::add(NsViewWidget* view, RP_HotKey id)
{
    auto* cb = new callback(id);
    auto* shortcut = new CMASShortcut;
    shortcut->AddShortcutView(view, cb, userDefaultsKey(id));
    m_callbacks.append(cb);
    m_shortcuts.append(shortcut);
}
