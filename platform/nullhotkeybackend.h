// The hotkey backend where no global grab exists (offscreen, Wayland): every
// grab is refused, which is logged once. Main thread only.
#pragma once

#include "platform/hotkeybackend.h"

#include <QString>

class NullHotkeyBackend : public HotkeyBackend
{
public:
    explicit NullHotkeyBackend(const QString& platformName);

    bool installHandler(Handler handler) override;
    void removeHandler() override;
    bool hasHandler() const override;
    bool grab(quint32 id, quint32 keysym, quint32 modifiers) override;
    void ungrab(quint32 id) override;
    bool isTaken(quint32 keysym, quint32 modifiers) override;
    void setSuspended(bool suspended) override;
    bool isSuspended() const override;

private:
    void logOnce();

    QString m_platform;
    bool m_logged = false;
    bool m_suspended = false;
    bool m_handler = false;
};
