#include "framework/ovframeworklog.h"

#include "framework/framework.h"

#include <QByteArray>
#include <QRecursiveMutex>

#include <deque>

namespace {

// Recursive, so a callback that itself reaches the framework log cannot
// deadlock; the lock is held while calling out to keep lines in order.
QRecursiveMutex& logMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

std::deque<QByteArray>& pendingLines()
{
    static std::deque<QByteArray> lines;
    return lines;
}

} // namespace

void OvFrameworkLog::write(const QString& line)
{
    QMutexLocker locker(&logMutex());
    std::deque<QByteArray>& pending = pendingLines();
    void (*callback)(char*) = Framework::m_pLog;
    if (!callback) {
        pending.push_back(line.toUtf8());
        while (pending.size() > size_t(kMaxPendingLines))
            pending.pop_front();
        return;
    }
    while (!pending.empty()) {
        QByteArray text = pending.front();
        pending.pop_front();
        callback(text.data());
    }
    QByteArray text = line.toUtf8();
    callback(text.data());
}

void OvFrameworkLog::clearPending()
{
    QMutexLocker locker(&logMutex());
    pendingLines().clear();
}
