// A restart of the application asked for while it runs. The request is only
// noted; main_entry carries it out after shut-down, once this instance has
// released its single-instance guard, so the new instance is not refused.
// Main thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Relaunch {

// Starts program with arguments in workingDirectory without waiting for it;
// true when it started.
using Launcher = std::function<bool(const QString& program, const QStringList& arguments,
                                    const QString& workingDirectory)>;

void request();
bool isRequested();

// When a restart was requested: clears the request and starts the program
// named by the first of the process's original arguments with the others,
// in the current folder. True only when a process was started.
bool carryOut(const QStringList& originalArguments);

// Tests replace how the program is started; an empty launcher restores
// QProcess::startDetached. Also clears a pending request.
void setLauncher(Launcher launcher);

// The real start: detached, with output thrown away, since whatever read this
// instance's output may be gone when the new one writes.
bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory);

} // namespace Relaunch
