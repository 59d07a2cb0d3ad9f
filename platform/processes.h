// Questions about other processes, answered from the kernel (kill(2), /proc).
// Any thread.
#pragma once

#include <QList>
#include <QString>

namespace Processes {

// True when a process with this id exists and has not ended (a process that
// ended and waits to be collected by its parent is not). Ids of 0 and below are never a
// process: kill(0, 0) would answer for the caller's own process group.
bool exists(qint64 pid);

// The executable of a process ("/proc/<pid>/exe" without " (deleted)"), or ""
// when it cannot be read (no such process, or another user's).
QString executablePath(qint64 pid);

// The executable when it can be read, else the program named first on the
// process's command line (other users' processes); "" when neither is known.
QString programPath(qint64 pid);

// Every process id listed in /proc, highest first.
QList<qint64> allPids();

// The highest process id whose program path contains text (case-sensitive),
// or 0; the matching path goes to *path. An empty text matches nothing.
qint64 findByPath(const QString& text, QString* path = nullptr);

} // namespace Processes
