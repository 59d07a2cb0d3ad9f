/*
 * Each press becomes one hub signal, and receivers tell hotkeys apart by its id.
 */
#include "preferences/cmasshortcutacallback.h"

#include "core/signalstransfer.h"

CMASShortcutaCallback::~CMASShortcutaCallback() = default;

callback::callback(RP_HotKey id)
    : m_id(id)
{
}

void callback::onAction()
{
    emit SignalsTransfer::instance()->hotKeyPressed(m_id);
}
