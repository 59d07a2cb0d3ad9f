// The framework's own log lines, written through Framework::m_pLog. Lines made
// before the callback is set wait in a small buffer and go out, oldest first,
// with the first line after it is set. Any thread may call.
#pragma once

#include <QString>

class OvFrameworkLog
{
public:
    // 64 lines cover everything init, the settings and the first language and
    // skin changes write before start-up hands over its callback.
    static constexpr int kMaxPendingLines = 64;

    static void write(const QString& line);
    static void clearPending();
};
