// What a global hotkey's press calls, and the one implementation the
// application uses: it announces the hotkey's id on the signal hub.
// Main thread only.
#pragma once

#include "preferences/rphotkey.h"

#include <QtGlobal>

class CMASShortcutaCallback
{
public:
    virtual void onAction() = 0;
    virtual ~CMASShortcutaCallback();
};

class callback : public CMASShortcutaCallback
{
public:
    explicit callback(RP_HotKey id);
    // Emits SignalsTransfer::hotKeyPressed(id).
    void onAction() override;
    RP_HotKey id() const { return RP_HotKey(m_id); }

private:
    qint32 m_id;
};
