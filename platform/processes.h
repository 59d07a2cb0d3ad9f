// Questions about other processes, answered from the kernel (kill(2), /proc).
// Any thread.
#pragma once

#include <QString>

namespace Processes {

// True when a process with this id exists. Ids of 0 and below are never a
// process: kill(0, 0) would answer for the caller's own process group.
bool exists(qint64 pid);

// The executable of a process ("/proc/<pid>/exe" without " (deleted)"), or ""
// when it cannot be read (no such process, or another user's).
QString executablePath(qint64 pid);

} // namespace Processes
