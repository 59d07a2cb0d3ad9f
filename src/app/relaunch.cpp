/*
 * Holds one pending-restart flag and, when carryOut finds it set, starts the program again from
 * the argument list it is given. The start goes through a replaceable launcher, with startDetached
 * as the fallback when none is set. The flag and the launcher are plain process-wide state without
 * locking.
 */
#include "app/relaunch.h"

#include "logging/ovlog.h"

#include <QDir>
#include <QProcess>

namespace {

const char* const kModule = "MAIN";

bool g_requested = false;

// Built on first use, so it is ready however early setLauncher is called.
Relaunch::Launcher& launcher()
{
    static Relaunch::Launcher l;
    return l;
}

} // namespace

namespace Relaunch {

bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory)
{
    // The new instance outlives this one, and whatever read this one's output: a
    // message written into that closed pipe would kill it.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

void request()
{
    g_requested = true;
}

bool isRequested()
{
    return g_requested;
}

bool carryOut(const QStringList& originalArguments)
{
    if (!g_requested)
        return false;
    // Cleared before anything can fail, so a second call does not try again.
    g_requested = false;
    if (originalArguments.isEmpty() || originalArguments.first().isEmpty()) {
        Log(kModule, 2, "restart: no program to start");
        return false;
    }
    // With {"/opt/app", "-x"} the program is "/opt/app" and the arguments are {"-x"}.
    const QString program = originalArguments.first();
    const QStringList arguments = originalArguments.mid(1);
    const Launcher& start = launcher() ? launcher() : Launcher(Relaunch::startDetached);
    const bool started = start(program, arguments, QDir::currentPath());
    if (started)
        Log(kModule, 1, "restart: started %s", qUtf8Printable(program));
    else
        Log(kModule, 2, "restart: could not start %s", qUtf8Printable(program));
    return started;
}

void setLauncher(Launcher l)
{
    launcher() = std::move(l);
    g_requested = false;
}

} // namespace Relaunch
