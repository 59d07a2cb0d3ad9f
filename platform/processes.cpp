#include "platform/processes.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace Processes {

bool exists(qint64 pid)
{
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0)
        return true;
    return errno == EPERM;   // exists, but belongs to someone else
}

QString executablePath(qint64 pid)
{
    if (pid <= 0)
        return QString();
    QString path = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

} // namespace Processes
