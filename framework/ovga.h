// Usage statistics, kept local: every call only writes a framework log line,
// and usage events are also listed for tests. No network, files or timers.
// Main thread only.
#pragma once

#include <QString>

class OVGA
{
public:
    static OVGA* instance();

    void startService(int mode);
    void startOneceTimeCheck();
    void CEIP(const QString& category, const QString& action, int type, const QString& label, int value);
    void stopService();

private:
    OVGA() = default;
    bool m_running = false;
};
