// The script runner's contract on its own: the root marker is looked for only
// at the top of a script, the arguments arrive unsplit, and the status is
// system()-style (exit code times 256; 32512 when nothing ran, a crash included).
#include "platform/poweractions.h"
#include "platform/processes.h"
#include "platform/scriptrunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Writes small shell scripts into a temporary folder and checks what ScriptRunner reads from them
// and returns after running them; the last two cases turn to the process list and the power
// actions. The script cases share that folder through script(), whose path goes straight to the
// runner. For the data-driven cases Qt Test calls the matching _data slot first and then the case
// once per row.
class TstPlatformScripts : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;

    // Rows of one case reuse the same file name, so the old body has to be truncated away. The
    // file is flushed and closed when f goes out of scope, before the caller can use the path. No
    // execute permission is set, and a failed open gives an empty path.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = m_tmp.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(body);
        return path;
    }

private slots:
    void requiresRoot_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("root");
        QTest::newRow("marker after the interpreter") << QByteArray("#!/bin/sh\n# requires-root\nexit 0\n") << true;
        QTest::newRow("no marker") << QByteArray("#!/bin/sh\nexit 0\n") << false;
        QTest::newRow("marker deep in the body")
            << QByteArray("#!/bin/sh\n:\n:\n:\n:\n:\n:\n# requires-root\n") << false;
        QTest::newRow("marker inside a command") << QByteArray("#!/bin/sh\necho '# requires-root'\n") << false;
    }
    void requiresRoot()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, root);
        QCOMPARE(ScriptRunner::requiresRoot(script(QStringLiteral("s.sh"), body)), root);
    }

    void status_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("exit 0") << QByteArray("exit 0\n") << 0;
        QTest::newRow("exit 1") << QByteArray("exit 1\n") << 256;
        QTest::newRow("exit 2") << QByteArray("exit 2\n") << 512;
        // $$ is the shell's own process id, so the script dies by a signal and has no exit code to
        // multiply; 32512 is 127 * 256.
        QTest::newRow("killed") << QByteArray("kill -KILL $$\n") << 32512;
    }
    void status()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QCOMPARE(ScriptRunner::run(script(QStringLiteral("st.sh"), body), {}), status);
    }

    void missingScript_notRun()
    {
        QCOMPARE(ScriptRunner::run(m_tmp.filePath(QStringLiteral("absent.sh")), {}), 32512);
        QCOMPARE(ScriptRunner::run(m_tmp.path(), {}), 32512);   // a folder is no script
    }

    // Blanks, quotes and shell syntax in an argument reach the script as one word.
    void arguments_arriveWhole()
    {
        const QString out = m_tmp.filePath(QStringLiteral("args.txt"));
        // The script writes its argument count and first argument to the file named by the second,
        // so a split or expanded argument would change the count or the text.
        const QString s = script(QStringLiteral("args.sh"),
                                 "printf '%s\\n' \"$#\" \"$1\" > \"$2\"\n");
        const QString tricky = QStringLiteral("/opt/My App/it's \"here\"; rm -rf $HOME");
        QCOMPARE(ScriptRunner::run(s, {tricky, out}), 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("2\n") + tricky + QLatin1Char('\n'));
    }

    void processes_listAndSearch()
    {
        const QList<qint64> pids = Processes::allPids();
        QVERIFY(pids.contains(QCoreApplication::applicationPid()));
        // The list must run from the highest id to the lowest.
        QVERIFY(std::is_sorted(pids.begin(), pids.end(), std::greater<qint64>()));
        QCOMPARE(Processes::programPath(QCoreApplication::applicationPid()), QCoreApplication::applicationFilePath());
        QString path;
        QVERIFY(Processes::findByPath(QStringLiteral("tst_platform_scripts"), &path) > 0);
        QCOMPARE(path, QCoreApplication::applicationFilePath());
        // An empty search text must find nothing, although every path contains it.
        QCOMPARE(Processes::findByPath(QString()), 0);
        QVERIFY(Processes::programPath(-5).isEmpty());
    }

    void powerActions_dryRun()
    {
        // Has to come before the requests below, which would otherwise be real ones.
        PowerActions::setDryRun(true);
        QVERIFY(PowerActions::suspend());
        QVERIFY(PowerActions::powerOff());
        QCOMPARE(PowerActions::dryRunRequests(), (QStringList{QStringLiteral("sleep"), QStringLiteral("shutdown")}));
        PowerActions::clearDryRunRequests();
        QVERIFY(PowerActions::dryRunRequests().isEmpty());
        PowerActions::setDryRun(false);
    }
};

QTEST_MAIN(TstPlatformScripts)
#include "tst_platform_scripts.moc"
