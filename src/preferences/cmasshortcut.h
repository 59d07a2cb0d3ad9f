// Binds one hotkey view to a key of the hotkey store and registers the global
// hotkey that follows that key, calling back on each press; deleting it
// unregisters the hotkey. Main thread only.
#pragma once

#include <QPointer>
#include <QString>

class CMASShortcutaCallback;
class NsViewWidget;

class CMASShortcut
{
public:
    CMASShortcut();
    ~CMASShortcut();

    // The view shows and stores the key's value; presses call cb->onAction()
    // (cb must outlive the registration). Returns true.
    bool AddShortcutView(NsViewWidget* view, CMASShortcutaCallback* cb, const QString& key);

private:
    CMASShortcut(const CMASShortcut&) = delete;
    CMASShortcut& operator=(const CMASShortcut&) = delete;

    // What the application delegate did: bind, then register; and undo it.
    static void setCallback(CMASShortcutaCallback* cb, NsViewWidget* view, const QString& key);
    static void unSetCallback(NsViewWidget* view, const QString& key);

    QPointer<NsViewWidget> m_view;
    QString m_key;
};
