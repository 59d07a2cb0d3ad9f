/*
 * Plays the X server for hotkey tests in memory: grab stores combinations by id, setHeldElsewhere
 * marks those of another client, and press looks up the id and runs the handler. Modifiers are cut
 * to kModifierMask before they are stored or compared, so other bits, such as those of lock keys,
 * make no difference.
 */
#include "platform/fakehotkeybackend.h"

bool FakeHotkeyBackend::installHandler(Handler handler)
{
    m_handler = std::move(handler);
    m_hasHandler = true;
    ++m_handlerInstalls;
    return true;
}

void FakeHotkeyBackend::removeHandler()
{
    m_handler = nullptr;
    m_hasHandler = false;
}

bool FakeHotkeyBackend::hasHandler() const
{
    return m_hasHandler;
}

bool FakeHotkeyBackend::grab(quint32 id, quint32 keysym, quint32 modifiers)
{
    ++m_grabCalls;
    modifiers &= kModifierMask;
    // Refused when the id is in use, the combination is already grabbed, or it is held elsewhere.
    // The attempt above is counted either way.
    if (m_grabs.contains(id) || idOf(keysym, modifiers) || m_heldElsewhere.contains({keysym, modifiers}))
        return false;
    m_grabs.insert(id, Grab{keysym, modifiers});
    return true;
}

void FakeHotkeyBackend::ungrab(quint32 id)
{
    // Only an ungrab that removed something is counted.
    if (m_grabs.remove(id))
        ++m_ungrabCalls;
}

bool FakeHotkeyBackend::isTaken(quint32 keysym, quint32 modifiers)
{
    return m_heldElsewhere.contains({keysym, modifiers & kModifierMask});
}

void FakeHotkeyBackend::setSuspended(bool suspended)
{
    // The grabs stay recorded while suspended; press just stops delivering.
    m_suspended = suspended;
}

bool FakeHotkeyBackend::isSuspended() const
{
    return m_suspended;
}

void FakeHotkeyBackend::setHeldElsewhere(quint32 keysym, quint32 modifiers, bool held)
{
    if (held)
        m_heldElsewhere.insert({keysym, modifiers & kModifierMask});
    else
        m_heldElsewhere.remove({keysym, modifiers & kModifierMask});
}

quint32 FakeHotkeyBackend::idOf(quint32 keysym, quint32 modifiers) const
{
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it)
        if (it->keysym == keysym && it->modifiers == (modifiers & kModifierMask))
            return it.key();
    return 0;
}

bool FakeHotkeyBackend::press(quint32 keysym, quint32 modifiers)
{
    const quint32 id = idOf(keysym, modifiers);
    if (!id || !m_hasHandler || m_suspended || !m_handler)
        return false;
    // Runs a copy, so the handler may remove or replace itself during the call.
    const Handler handler = m_handler;
    handler(id);
    return true;
}
