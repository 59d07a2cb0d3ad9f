// The process side of Utils: running a helper program, the process check of
// the single-instance guard, and the bundle identifier.
#include "core/utils.h"

#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"
#include "platform/processes.h"

#include <QDebug>
#include <QProcess>

#include <atomic>

namespace {

constexpr int kDefaultExecuteTimeoutMs = 30000;
std::atomic<int> g_executeTimeoutMs{kDefaultExecuteTimeoutMs};

} // namespace

bool Utils::excuteFileUseQProcess(const QString& program, const QList<QString>& args)
{
    QProcess process;
    process.start(program, args, QIODevice::ReadWrite);
    if (!process.waitForStarted()) {
        Log("excuteFile", 2, "file excute failed, %s", qUtf8Printable(program));
        return false;
    }
    if (!process.waitForFinished(g_executeTimeoutMs.load())) {
        // Still running: not a success. Stop it rather than leave it behind.
        Log("excuteFile", 2, "file excute timed out, %s", qUtf8Printable(program));
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        Log("excuteFile", 2, "file excute crashed, %s", qUtf8Printable(program));
        return false;
    }
    return true;
}

void Utils::setExecuteTimeoutForTest(int ms)
{
    g_executeTimeoutMs = ms > 0 ? ms : kDefaultExecuteTimeoutMs;
}

bool Utils::processIsRunning(qint64 pid)
{
    if (!Processes::exists(pid))
        return false;
    qDebug() << "current pid is running " << pid;
    return true;
}

QString Utils::appBundleIdentifier()
{
    return OvProductInfo::instance()->bundleIdentifier();
}
