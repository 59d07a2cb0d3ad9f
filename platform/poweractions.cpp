#include "platform/poweractions.h"

#include "logging/ovlog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

namespace {

QMutex g_mutex;
bool g_dryRun = false;
QStringList g_requests;

// Set by the test sandbox (tests/support/run-isolated) for everything a test starts.
const char* const kTestMarker = "OVTEST_SANDBOX";

// logind's method, then systemctl when the bus call fails (no logind, no bus).
bool request(const char* tag, const char* logindMethod, const char* systemctlVerb)
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_dryRun) {
            g_requests.append(QString::fromLatin1(tag));
            Log("PowerActions", 1, "dry-run: %s", tag);
            return true;
        }
    }
    if (qEnvironmentVariableIsSet(kTestMarker)) {
        // A test run never reaches the machine's power, whatever the test asked for.
        Log("PowerActions", 2, "refused in a test run: %s", tag);
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(logindMethod));
    call << false;   // not interactive: polkit decides without asking
    const QDBusMessage reply = QDBusConnection::systemBus().call(call);
    if (reply.type() != QDBusMessage::ErrorMessage)
        return true;
    Log("PowerActions", 2, "logind %s failed: %s", logindMethod, qUtf8Printable(reply.errorMessage()));
    const int code = QProcess::execute(QStringLiteral("systemctl"), {QString::fromLatin1(systemctlVerb)});
    if (code == 0)
        return true;
    Log("PowerActions", 2, "systemctl %s failed: %d", systemctlVerb, code);
    return false;
}

} // namespace

namespace PowerActions {

void setDryRun(bool on)
{
    QMutexLocker lock(&g_mutex);
    g_dryRun = on;
}

bool isDryRun()
{
    QMutexLocker lock(&g_mutex);
    return g_dryRun;
}

QStringList dryRunRequests()
{
    QMutexLocker lock(&g_mutex);
    return g_requests;
}

void clearDryRunRequests()
{
    QMutexLocker lock(&g_mutex);
    g_requests.clear();
}

bool powerOff()
{
    return request("shutdown", "PowerOff", "poweroff");
}

bool suspend()
{
    return request("sleep", "Suspend", "suspend");
}

} // namespace PowerActions
