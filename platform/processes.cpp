#include "platform/processes.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace Processes {

namespace {

// True when the process has ended and only waits for its parent to collect it
// (state Z or X after the command name in /proc/<pid>/stat).
bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');   // the command name may hold ')' itself
    if (close < 0 || close + 2 >= text.size())
        return false;
    const char state = text.at(close + 2);
    return state == 'Z' || state == 'X';
}

} // namespace

bool exists(qint64 pid)
{
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    // kill(2) still answers for a process that has ended until its parent collects it.
    if (::kill(static_cast<pid_t>(pid), 0) == 0)
        return !hasEnded(pid);
    return errno == EPERM && !hasEnded(pid);   // exists, but belongs to someone else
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

QString programPath(qint64 pid)
{
    QString path = executablePath(pid);
    if (!path.isEmpty() || pid <= 0)
        return path;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = cmdline.read(4096);
    return QString::fromLocal8Bit(bytes.left(bytes.indexOf('\0')));
}

QList<qint64> allPids()
{
    QList<qint64> pids;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid > 0)
            pids.append(pid);
    }
    std::sort(pids.begin(), pids.end(), std::greater<qint64>());
    return pids;
}

qint64 findByPath(const QString& text, QString* path)
{
    if (text.isEmpty())
        return 0;
    for (qint64 pid : allPids()) {
        const QString program = programPath(pid);
        if (!program.isEmpty() && program.contains(text, Qt::CaseSensitive)) {
            if (path)
                *path = program;
            return pid;
        }
    }
    return 0;
}

} // namespace Processes
