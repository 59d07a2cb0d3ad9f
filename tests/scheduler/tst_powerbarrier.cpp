// No test can power off, suspend or log out the machine it runs on: the sandbox's marker
// makes PowerActions refuse, and behind it the system bus and the power commands on PATH
// refuse too. Each barrier is checked on its own: a child with the marker removed still
// fails on the dead bus and the refusing systemctl, and nothing else runs.
#include "taskdaemonprocess.h"

#include "platform/poweractions.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

const char* const kChildFlag = "--power-child";

QString sandbox()
{
    return qEnvironmentVariable("OVTEST_SANDBOX");
}

QString barrierLog()
{
    return qEnvironmentVariable("OVTEST_POWER_BARRIER_LOG");
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool inside(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

// The child: the marker is gone from its environment. It asks for the real power-off only
// after checking that the bus and systemctl it would reach are the sandbox's, so a broken
// sandbox fails this test instead of the machine.
int runChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString box = QString::fromLocal8Bit(argv[2]);
    if (qEnvironmentVariableIsSet("OVTEST_SANDBOX"))
        return 10;
    if (!inside(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS").section(QLatin1Char('='), 1), box))
        return 11;
    if (!inside(QStandardPaths::findExecutable(QStringLiteral("systemctl")), box))
        return 12;
    if (QDBusConnection::systemBus().isConnected())
        return 13;
    return PowerActions::powerOff() ? 14 : 0;
}

} // namespace

class TstPowerBarrier : public QObject
{
    Q_OBJECT
private slots:
    void sandbox_pointsTheBusAndSystemctlAway();
    void marker_powerActionsRefuseAndNothingRuns();
    void withoutMarker_busRefusesAndSystemctlRefuses();
    void daemonWithoutDryRun_refusesInATestRun();
};

void TstPowerBarrier::sandbox_pointsTheBusAndSystemctlAway()
{
    QVERIFY2(!sandbox().isEmpty(), "not run in the test sandbox");
    QVERIFY(inside(barrierLog(), sandbox()));
    QVERIFY(inside(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS").section(QLatin1Char('='), 1), sandbox()));
    for (const char* command : {"systemctl", "loginctl", "shutdown", "poweroff"})
        QVERIFY2(inside(QStandardPaths::findExecutable(QLatin1String(command)), sandbox()), command);
}

void TstPowerBarrier::marker_powerActionsRefuseAndNothingRuns()
{
    QFile::remove(barrierLog());
    PowerActions::setDryRun(false);
    QVERIFY(!PowerActions::powerOff());
    QVERIFY(!PowerActions::suspend());
    // Refused before the bus or any command was tried.
    QVERIFY(!QFile::exists(barrierLog()));
    QVERIFY(PowerActions::dryRunRequests().isEmpty());
}

void TstPowerBarrier::withoutMarker_busRefusesAndSystemctlRefuses()
{
    QFile::remove(barrierLog());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("OVTEST_SANDBOX"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildFlag), sandbox()});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // The bus refused, so the fallback ran: the refusing systemctl, once, and nothing else.
    QCOMPARE(readText(barrierLog()), QStringLiteral("systemctl poweroff\n"));
}

void TstPowerBarrier::daemonWithoutDryRun_refusesInATestRun()
{
    QFile::remove(barrierLog());
    QTemporaryDir dir;
    TaskDaemonProcess daemon;
    const QString log = dir.filePath(QStringLiteral("daemon.log"));
    QVERIFY(daemon.start(dir.filePath(QStringLiteral("sock")), dir.filePath(QStringLiteral("tasks.json")), log,
                         {}));
    TaskWireClient client;
    QVERIFY(client.connectTo(dir.filePath(QStringLiteral("sock"))));
    QVERIFY(client.request(QStringLiteral("systemShutdown")).contains(QStringLiteral("result")));
    QVERIFY(client.request(QStringLiteral("systemSleep")).contains(QStringLiteral("result")));
    // The daemon acts a second after its reply.
    QTRY_VERIFY_WITH_TIMEOUT(readText(log).count(QStringLiteral("refused in a test run")) == 2, 10000);
    QVERIFY(readText(log).contains(QStringLiteral("refused in a test run: shutdown")));
    QVERIFY(readText(log).contains(QStringLiteral("refused in a test run: sleep")));
    QVERIFY(!QFile::exists(barrierLog()));
    QCOMPARE(daemon.stop(), 0);
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], kChildFlag) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TstPowerBarrier test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_powerbarrier.moc"
