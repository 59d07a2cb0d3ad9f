// Holds the bindings of hotkey views to hotkey ids: each add() registers the
// global hotkey stored for that id; deleting the holder unregisters them all.
// Main thread only.
#pragma once

#include "preferences/rphotkey.h"

#include <QList>
#include <QString>

class CMASShortcut;
class NsViewWidget;
class callback;

class testMASShotcutPriv
{
public:
    testMASShotcutPriv();
    ~testMASShotcutPriv();

    void add(NsViewWidget* view, RP_HotKey id);

    // The store key of an id: "keysPause", "keysStop", "keysSnapshot",
    // "keysWebCam", "keysFloat"; empty for any other id.
    static QString userDefaultsKey(int id);

private:
    testMASShotcutPriv(const testMASShotcutPriv&) = delete;
    testMASShotcutPriv& operator=(const testMASShotcutPriv&) = delete;

    QList<callback*> m_callbacks;
    QList<CMASShortcut*> m_shortcuts;
};
