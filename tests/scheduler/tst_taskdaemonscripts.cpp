// The task daemon's install and uninstall scripts as the scheduler dialog runs them
// (OSServiceUtils::UserExecute, with the build tree's Resources/TaskXPC and bin/): through
// the session's autostart when the user has no systemd, and through a systemd user
// service with a stand-in systemctl. The daemon they start is the real one, on the
// sandbox's own runtime folder.
#include "taskdaemonprocess.h"

#include "core/osserviceutils.h"
#include "scheduler/taskdaemonpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stand-ins for systemctl. "none": the user has no service manager. "user": a manager that
// logs its calls, starts the service from the unit's ExecStart on restart and stops it on
// disable --now.
const char kNoSystemd[] = "#!/bin/sh\nexit 1\n";
const char kUserSystemd[] =
    "#!/bin/sh\n"
    "echo \"$*\" >> \"$OVTEST_SYSTEMCTL_LOG\"\n"
    "unit=\"${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user/com.qz.vezadozaduzor.service\"\n"
    "daemon() { sed -n 's/^ExecStart=\"\\(.*\\)\"$/\\1/p' \"$unit\"; }\n"
    "case \"$2\" in\n"
    "  restart) d=$(daemon); \"$d\" --quit; setsid \"$d\" </dev/null >/dev/null 2>&1 & ;;\n"
    "  disable) [ \"$3\" = --now ] && \"$(daemon)\" --quit ;;\n"
    "esac\n"
    "exit 0\n";

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int ping()
{
    return TaskDaemonProcess::run({QStringLiteral("--ping")});
}

} // namespace

class TstTaskDaemonScripts : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QByteArray m_path = qgetenv("PATH");

    QString config() const { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }
    QString autostartFile() const { return config() + "/autostart/com.qz.vezadozaduzor.desktop"; }
    QString unitFile() const { return config() + "/systemd/user/com.qz.vezadozaduzor.service"; }
    QString systemctlLog() const { return m_tmp.filePath("systemctl.log"); }

    void useSystemctl(const char* body)
    {
        const QString dir = m_tmp.filePath("bin");
        QDir().mkpath(dir);
        QFile f(dir + "/systemctl");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body);
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
        qputenv("PATH", dir.toLocal8Bit() + ':' + m_path);
        qputenv("OVTEST_SYSTEMCTL_LOG", systemctlLog().toLocal8Bit());
    }

    // A task in the daemon that answers on the default socket, and the count it holds.
    static void addTask(const QString& name)
    {
        TaskWireClient client;
        QVERIFY(client.connectTo(TaskDaemonPaths::socketPath()));
        client.oneWay("addTaskName:enable:repeat:week:date:recinfo:",
                      {name, true, false, "0,0,0,0,0,0,0", "01-01-2031 10:00:00", "{}"});
        QCOMPARE(client.result("getTaskArrayCount:").toInteger(), qint64(1));
    }
    static qint64 taskCount()
    {
        TaskWireClient client;
        return client.connectTo(TaskDaemonPaths::socketPath()) ? client.result("getTaskArrayCount:").toInteger() : -1;
    }

private slots:
    void cleanup()
    {
        // A daemon a failed case left running (the scripts detach it) goes with the case.
        TaskDaemonProcess::run({QStringLiteral("--quit")});
        qputenv("PATH", m_path);
        QFile::remove(autostartFile());
        QFile::remove(unitFile());
        QFile::remove(systemctlLog());
    }

    void withoutSystemd_autostartEntryAndDaemonStarted()
    {
        useSystemctl(kNoSystemd);
        QCOMPARE(ping(), 1);
        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), 1, false), 0);
        QCOMPARE(ping(), 0); // answering when the script returns: the dialog checks 500 ms later

        const QString entry = readText(autostartFile());
        const QString daemon = QCoreApplication::applicationDirPath() + "/VEZAdozAduzor";
        QVERIFY2(entry.contains("\nExec=\"" + daemon + "\"\n"), qPrintable(entry));
        QVERIFY(entry.contains("\nNoDisplay=true\n"));
        QVERIFY(!QFile::exists(unitFile()));

        // Installing again replaces the running daemon, and the tasks stay.
        addTask("kept");
        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), 1, false), 0);
        QCOMPARE(taskCount(), qint64(1));

        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), 0, false), 0);
        QCOMPARE(ping(), 1);
        QVERIFY(!QFile::exists(autostartFile()));
        QVERIFY(QFile::exists(TaskDaemonPaths::storePath())); // tasks and log stay for a reinstall
        QVERIFY(QFile::exists(TaskDaemonPaths::logPath()));

        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), 1, false), 0);
        QCOMPARE(taskCount(), qint64(1));
        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), 0, false), 0);
    }

    void withSystemd_userServiceEnabledAndStarted()
    {
        useSystemctl(kUserSystemd);
        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), 1, false), 0);
        QCOMPARE(ping(), 0);

        const QString unit = readText(unitFile());
        const QString daemon = QCoreApplication::applicationDirPath() + "/VEZAdozAduzor";
        QVERIFY2(unit.contains("\nExecStart=\"" + daemon + "\"\n"), qPrintable(unit));
        QVERIFY(unit.contains("\nRestart=on-failure\n"));
        QVERIFY(unit.contains("\nKillMode=process\n")); // a program it started outlives its restart
        QVERIFY(unit.contains("\nWantedBy=default.target\n"));
        QVERIFY(!QFile::exists(autostartFile()));
        const QStringList calls = readText(systemctlLog()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(calls, (QStringList{"--user show-environment",
                                     "--user import-environment DISPLAY XAUTHORITY XDG_RUNTIME_DIR "
                                     "DBUS_SESSION_BUS_ADDRESS",
                                     "--user daemon-reload",
                                     "--user enable com.qz.vezadozaduzor.service",
                                     "--user restart com.qz.vezadozaduzor.service"}));

        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), 0, false), 0);
        QCOMPARE(ping(), 1);
        QVERIFY(!QFile::exists(unitFile()));
        QVERIFY(readText(systemctlLog()).contains("--user disable --now com.qz.vezadozaduzor.service\n"));
    }

    void install_missingDaemonExits2WithAReason()
    {
        useSystemctl(kNoSystemd);
        QTemporaryDir empty; // an application folder without the daemon
        QProcess script;
        script.start("/bin/sh", {QCoreApplication::applicationDirPath() + "/../Resources/TaskXPC/install_TaskXPC.sh",
                                 empty.path()});
        QVERIFY(script.waitForFinished(10000));
        QCOMPARE(script.exitCode(), 2);
        QVERIFY(script.readAllStandardError().contains("The task daemon is missing"));
        QVERIFY(!QFile::exists(autostartFile()));
        TaskDaemonProcess::run({QStringLiteral("--quit")});
    }
};

QTEST_GUILESS_MAIN(TstTaskDaemonScripts)
#include "tst_taskdaemonscripts.moc"
