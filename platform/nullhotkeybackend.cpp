/*
 * Stands in as a hotkey backend that keeps only the handler and suspend flags, so callers read
 * back the state they set.
 */
#include "platform/nullhotkeybackend.h"

#include "logging/ovlog.h"

NullHotkeyBackend::NullHotkeyBackend(const QString& platformName)
    : m_platform(platformName)
{
}

void NullHotkeyBackend::logOnce()
{
    if (m_logged)
        return;
    m_logged = true;
    Log("HotKey", 1, "global hotkeys are not available on the platform \"%s\": no hotkey is registered",
        m_platform.toLocal8Bit().constData());
}

// The handler itself is dropped and only its presence kept, so success here does not mean it will
// be called.
bool NullHotkeyBackend::installHandler(Handler)
{
    m_handler = true;
    return true;
}

void NullHotkeyBackend::removeHandler()
{
    m_handler = false;
}

bool NullHotkeyBackend::hasHandler() const
{
    return m_handler;
}

bool NullHotkeyBackend::grab(quint32, quint32, quint32)
{
    logOnce();
    return false;
}

void NullHotkeyBackend::ungrab(quint32) {}

// False for every combination: a refused grab() here is no sign that another program holds the
// keys.
bool NullHotkeyBackend::isTaken(quint32, quint32)
{
    return false;
}

void NullHotkeyBackend::setSuspended(bool suspended)
{
    m_suspended = suspended;
}

bool NullHotkeyBackend::isSuspended() const
{
    return m_suspended;
}
