// main_entry in child processes (one QApplication per process): the
// single-instance guard, the early exits and a full start with shut-down.
#include "mainentrychild.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kOk = 0x400;

QString logFile()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + "/ScreenRecorder/ScreenRecorder/qz.log";
}

qint64 storedPid()
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    return s.value("pid", -1).toLongLong();
}

void storePid(qint64 pid)
{
    QDir().mkpath(configDir());
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setValue("pid", pid);
    s.sync();
}

// The segment at the key `keyFile` gives, with what the system knows of it in `info`;
// -1 when there is none.
int segmentAt(const QByteArray& keyFile, struct shmid_ds& info)
{
    const key_t key = ::ftok(keyFile.constData(), 'Q');
    const int id = key == key_t(-1) ? -1 : ::shmget(key, 0, 0);
    return id >= 0 && ::shmctl(id, IPC_STAT, &info) == 0 ? id : -1;
}

// The key file, among a folder's, of the segment the process `pid` made. A key is a
// number made from the key file's inode, which files elsewhere share: where the first
// key leads to another's segment, the guard passes by to the next key and leaves a key
// file for each key it tried, so a folder may hold several.
QString keyFileOf(const QString& folder, qint64 pid)
{
    for (const QFileInfo& file : QDir(folder).entryInfoList({"qipc_sharedmemory_*"}, QDir::Files)) {
        struct shmid_ds info = {};
        if (segmentAt(QFile::encodeName(file.filePath()), info) >= 0 && info.shm_cpid == pid)
            return file.filePath();
    }
    return {};
}

// Takes away a segment at `keyFile`'s key that nobody holds and whose maker is gone.
// A killed process's segment outlives it (the tests here kill instances on purpose),
// and a key is only a number made from a key file's inode, so a fresh key file can
// lead to one: the cases that make a segment of their own at a fresh key call this
// first, so they meet the machine they describe and not a leftover of another run.
void removeOrphanSegment(const QByteArray& keyFile)
{
    struct shmid_ds info = {};
    const int id = segmentAt(keyFile, info);
    if (id < 0)
        return;
    const bool makerGone = ::kill(info.shm_cpid, 0) != 0 && errno == ESRCH;
    if (info.shm_nattch == 0 && info.shm_perm.uid == ::getuid() && makerGone)
        ::shmctl(id, IPC_RMID, nullptr);
}

} // namespace

class TestMainEntry : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Each case starts from no segment and no settings.
        QSharedMemory leftover("ScreenRecorder");
        if (leftover.attach())
            leftover.detach();
        QFile::remove(settingsFile());
    }

    void freshStartRunsAndShutsDownInOrder()
    {
        QTemporaryDir dir;
        Child child(dir, "a");
        QVERIFY(child.waitReady());
        const qint64 pid = child.process.processId();
        QCOMPARE(storedPid(), pid);
        child.askToQuit();
        const QJsonObject report = child.finish();
        QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(report.value("exitCode").toInt(), 0);
        QCOMPARE(report.value("uninitCount").toInt(), 1);
        QCOMPARE(report.value("execs").toArray().size(), 0);
        const QJsonArray ceip = report.value("ceip").toArray();
        QCOMPARE(ceip.size(), 1);
        QCOMPARE(ceip[0].toObject().value("category").toString(), QString("main_entry"));
        QCOMPARE(ceip[0].toObject().value("action").toString(), QString("main_window_show"));
        QCOMPARE(ceip[0].toObject().value("type").toInt(), 2);

        QFile log(logFile());
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(logFile()));
        const QString text = QString::fromUtf8(log.readAll());
        // Written before the log file was set, so it proves the buffering.
        QVERIFY(text.contains("I [MAIN] config font not exit, use sys font!!!"));
        QVERIFY(text.contains("I [MAIN] version 1.0.0-1.0.0.1"));
        QVERIFY(text.contains("I [MAIN] Qt version Qt6"));
        QVERIFY(text.contains("I [MAIN] bFollowTheme = [1]"));
        QVERIFY(text.contains("[TaskClint] XPC connection invalidated"));
        QVERIFY(text.indexOf("config font not exit") < text.indexOf("version 1.0.0"));
    }

    void secondStartWhileRunningIsRefused()
    {
        QTemporaryDir dir;
        Child first(dir, "first");
        QVERIFY(first.waitReady());
        const qint64 firstPid = first.process.processId();

        Child second(dir, "second", {{"OVTEST_ANSWERS", QString::number(kOk)}});
        const QJsonObject report = second.finish();
        QCOMPARE(report.value("exitCode").toInt(), 0);
        QCOMPARE(report.value("uninitCount").toInt(), 1);
        QVERIFY(!QFile::exists(second.ready));
        const QJsonArray execs = report.value("execs").toArray();
        QCOMPARE(execs.size(), 1);
        const QJsonObject box = execs[0].toObject();
        QCOMPARE(box.value("title").toString(), QString("Screen Recorder"));
        QCOMPARE(box.value("text").toString(), QString("Screen Recorder is running"));
        QCOMPARE(box.value("answered").toBool(), true);
        QCOMPARE(box.value("buttons").toArray(), QJsonArray{kOk});
        QCOMPARE(storedPid(), firstPid);

        first.askToQuit();
        QCOMPARE(first.finish().value("exitCode").toInt(), 0);
    }

    // There is no dock icon to click: a start while the program runs keeps its
    // warning, and the running instance comes forward, told through its local
    // socket, wherever its window was.
    void secondStart_bringsTheRunningWindowForward_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("before");   // a part of the state once the action is done
        QTest::newRow("closed to the tray") << "hide" << "visible=0 minimized=0 active=0";
        QTest::newRow("minimised") << "minimize" << "minimized=1 active=0";
        QTest::newRow("behind another window") << "cover" << "visible=1 minimized=0 active=0";
    }
    void secondStart_bringsTheRunningWindowForward()
    {
        QFETCH(QString, action);
        QFETCH(QString, before);
        QTemporaryDir dir;
        const QString windowFile = dir.filePath("window");
        const QString stateFile = dir.filePath("state");
        const auto state = [&stateFile] {
            QFile f(stateFile);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        Child first(dir, "first", {{"OVTEST_WINDOW_FILE", windowFile}, {"OVTEST_STATE_FILE", stateFile}});
        QVERIFY(first.waitReady());
        QVERIFY(askWindow(windowFile, action.toUtf8()));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(windowFile), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(state().contains(before), qPrintable(state()), 10000);

        Child second(dir, "second", {{"OVTEST_ANSWERS", QString::number(kOk)}});
        const QJsonObject report = second.finish();
        QCOMPARE(report.value("exitCode").toInt(), 0);
        QVERIFY(!QFile::exists(second.ready));
        const QJsonArray execs = report.value("execs").toArray();
        QCOMPARE(execs.size(), 1);
        QCOMPARE(execs[0].toObject().value("text").toString(), QString("Screen Recorder is running"));

        QTRY_COMPARE_WITH_TIMEOUT(state(), QString("visible=1 minimized=0 active=1"), 10000);
        QVERIFY(first.process.state() == QProcess::Running);
        first.askToQuit();
        QCOMPARE(first.finish().value("exitCode").toInt(), 0);
        QFile log(logFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("I [MAIN] a second start asked for the window"));
    }

    // The socket answers only its own request, and a leftover socket of a
    // killed instance does not keep the next one from listening.
    void instanceSocket_isTheUsersAlone()
    {
        QTemporaryDir dir;
        Child crashed(dir, "crashed");
        QVERIFY(crashed.waitReady());
        crashed.crash();
        const QStringList sockets = QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                                        .entryList({"*.show"}, QDir::System);
        QCOMPARE(sockets.size(), 1);
        const QString path = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/" + sockets.first();

        const QString stateFile = dir.filePath("state");
        const QString windowFile = dir.filePath("window");
        Child next(dir, "next", {{"OVTEST_WINDOW_FILE", windowFile}, {"OVTEST_STATE_FILE", stateFile}});
        QVERIFY(next.waitReady());
        QFileInfo info(path);
        QVERIFY(info.exists());
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(info.absolutePath()).permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                        | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        QVERIFY(askWindow(windowFile, "hide"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(windowFile), 10000);
        const auto state = [&stateFile] {
            QFile f(stateFile);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(state().startsWith("visible=0"), qPrintable(state()), 10000);
        // Anything but the request is ignored.
        for (const QByteArray& junk : {QByteArray("hide\n"), QByteArray("sho"), QByteArray(4096, 'x')}) {
            QLocalSocket socket;
            socket.connectToServer(path);
            QVERIFY(socket.waitForConnected(5000));
            socket.write(junk);
            socket.waitForBytesWritten(5000);
            socket.disconnectFromServer();
        }
        QTest::qWait(500);
        QVERIFY2(state().startsWith("visible=0"), qPrintable(state()));
        // The request itself is answered.
        QLocalSocket socket;
        socket.connectToServer(path);
        QVERIFY(socket.waitForConnected(5000));
        socket.write("show\n");
        QVERIFY(socket.waitForBytesWritten(5000));
        QTRY_COMPARE_WITH_TIMEOUT(state(), QString("visible=1 minimized=0 active=1"), 10000);
        next.askToQuit();
        QCOMPARE(next.finish().value("exitCode").toInt(), 0);
    }

    // Programs started at the same moment: exactly one shows its window, every
    // other one shows the warning and ends. A lost race shows only now and
    // then, so the start is tried in several rounds.
    void simultaneousStarts_giveOneInstance_data()
    {
        QTest::addColumn<int>("round");
        for (int round = 1; round <= 5; ++round)
            QTest::newRow(qPrintable(QString("round %1").arg(round))) << round;
    }
    void simultaneousStarts_giveOneInstance()
    {
        constexpr int kStarts = 20;
        QTemporaryDir dir;
        const QString startLine = dir.filePath("go");
        std::vector<std::unique_ptr<Child>> children;
        for (int i = 0; i < kStarts; ++i)
            children.push_back(std::make_unique<Child>(
                dir, QString("c%1").arg(i),
                QMap<QString, QString>{{"OVTEST_ANSWERS", QString::number(kOk)}, {"OVTEST_START_FILE", startLine}}));
        for (auto& child : children)
            QVERIFY(child->process.waitForStarted(10000));
        QTest::qWait(300);   // every child waits at the start line
        QFile(startLine).open(QIODevice::WriteOnly);
        int refused = 0;
        Child* winner = nullptr;
        QDeadlineTimer deadline(90000);
        while (refused + (winner ? 1 : 0) < kStarts && !deadline.hasExpired()) {
            refused = 0;
            for (auto& child : children) {
                if (child->process.state() == QProcess::NotRunning) {
                    ++refused;
                } else if (QFile::exists(child->ready)) {
                    QVERIFY2(!winner || winner == child.get(), "two instances showed their window");
                    winner = child.get();
                }
            }
            QTest::qWait(50);
        }
        QVERIFY(winner);
        QCOMPARE(refused, kStarts - 1);
        for (auto& child : children) {
            if (child.get() == winner)
                continue;
            const QJsonObject report = child->finish();
            QVERIFY(!QFile::exists(child->ready));
            QCOMPARE(report.value("execs").toArray().size(), 1);
        }
        QCOMPARE(storedPid(), winner->process.processId());
        winner->askToQuit();
        QCOMPARE(winner->finish().value("exitCode").toInt(), 0);
    }

    // A crashed instance leaves its segment behind; whether the next start
    // takes over depends on what the stored id names now.
    void leftoverSegmentIsTakenOver_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("dead process") << "dead";
        QTest::newRow("stored id 0") << "zero";
        QTest::newRow("id of another program") << "other";
    }
    void leftoverSegmentIsTakenOver()
    {
        QFETCH(QString, stored);
        QTemporaryDir dir;
        Child crashed(dir, "crashed");
        QVERIFY(crashed.waitReady());
        crashed.crash();
        if (stored == "zero")
            storePid(0);
        else if (stored == "other")
            storePid(QCoreApplication::applicationPid());   // alive, but this test program

        Child next(dir, "next");
        QVERIFY2(next.waitReady(), "a leftover segment must not block the start");
        QCOMPARE(storedPid(), next.process.processId());
        next.askToQuit();
        const QJsonObject report = next.finish();
        QCOMPARE(report.value("exitCode").toInt(), 0);
        QCOMPARE(report.value("execs").toArray().size(), 0);   // strict: any box would be listed
    }

    // The key of the segment is a number made from a key file's inode, so a key
    // file elsewhere (another sandbox's TMPDIR, another Qt program) can give the
    // same number. Such a segment is here made under our own key with what its
    // owner would have written: a running instance's id (of this very program,
    // in a sandbox of its own) next to another key file's hash, or another
    // program's name. The start goes on, leaves that memory as it was, and its
    // own guard still refuses a second start. The instance in the other sandbox
    // may itself find its first key taken (by any program's segment, on a busy
    // machine): made so on purpose in the last row.
    void segmentOfAnotherKeyFile_isLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("otherKeyFile");
        QTest::addColumn<bool>("theirFirstKeyTaken");
        QTest::newRow("instance in another sandbox") << QByteArray("ScreenRecorder") << true << false;
        QTest::newRow("another program's segment") << QByteArray("qtsingleapp-other") << false << false;
        QTest::newRow("instance in another sandbox, its first key taken") << QByteArray("ScreenRecorder") << true << true;
    }
    void segmentOfAnotherKeyFile_isLeftAlone()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, otherKeyFile);
        QFETCH(bool, theirFirstKeyTaken);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        QMap<QString, QString> sandbox;
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            const QString path = elsewhere.filePath(QString::fromLatin1(var));
            QVERIFY(QDir().mkpath(path));
            sandbox.insert(QString::fromLatin1(var), path);
        }
        QFile::setPermissions(sandbox.value("XDG_RUNTIME_DIR"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        int taken = -1;
        auto removeTaken = qScopeGuard([&taken] {
            if (taken >= 0)
                ::shmctl(taken, IPC_RMID, nullptr);
        });
        // The key file of their first key: the same name as ours, in their folder.
        const QString theirFirst =
            QDir(sandbox.value("TMPDIR")).filePath(QFileInfo(QSharedMemory("ScreenRecorder").nativeKey()).fileName());
        if (theirFirstKeyTaken) {
            // Made before they start, with a segment of another program's size at its key.
            QVERIFY(QFile(theirFirst).open(QIODevice::WriteOnly));
            removeOrphanSegment(QFile::encodeName(theirFirst));
            const key_t key = ::ftok(QFile::encodeName(theirFirst).constData(), 'Q');
            QVERIFY(key != key_t(-1));
            taken = ::shmget(key, 64, IPC_CREAT | IPC_EXCL | 0600);
            QVERIFY2(taken >= 0, strerror(errno));
        }
        Child there(dir, "there", sandbox);
        QVERIFY(there.waitReady());
        const qint64 theirPid = there.process.processId();
        const QString theirPath = keyFileOf(sandbox.value("TMPDIR"), theirPid);
        QVERIFY2(!theirPath.isEmpty(), "the instance in the other sandbox made no segment of its own");
        if (theirFirstKeyTaken)
            QVERIFY2(theirPath != theirFirst, "the instance took a key that leads to another program's segment");

        // A leftover nobody holds at our key is taken away first; one still held
        // (a new key file may reuse the inode of a running program's) is attached.
        QSharedMemory clash("ScreenRecorder");
        QVERIFY(QFile(clash.nativeKey()).open(QIODevice::WriteOnly));
        removeOrphanSegment(QFile::encodeName(clash.nativeKey()));
        QVERIFY2(clash.create(1024) || clash.attach(), qPrintable(clash.errorString()));
        QCOMPARE(clash.size(), 1024);
        QByteArray content(1024, '\0');
        content.replace(0, name.size(), name);
        content.replace(512, int(sizeof theirPid), QByteArray(reinterpret_cast<const char*>(&theirPid), sizeof theirPid));
        if (otherKeyFile) {
            content.replace(520, 20, QCryptographicHash::hash(QFile::encodeName(theirPath), QCryptographicHash::Sha1));
        } else {
            content.replace(520, 20, QByteArray(20, '\x5a'));
        }
        std::memcpy(clash.data(), content.constData(), size_t(content.size()));

        Child here(dir, "here", {{"OVTEST_ANSWERS", QString::number(kOk)}});
        QVERIFY2(here.waitReady(), "a segment reached through another key file refused the start");
        QCOMPARE(QByteArray(static_cast<const char*>(clash.constData()), clash.size()), content);

        Child second(dir, "second", {{"OVTEST_ANSWERS", QString::number(kOk)}});
        const QJsonObject refused = second.finish();
        QVERIFY(!QFile::exists(second.ready));
        QCOMPARE(refused.value("execs").toArray().size(), 1);
        QCOMPARE(refused.value("execs")[0].toObject().value("text").toString(), QString("Screen Recorder is running"));

        here.askToQuit();
        QCOMPARE(here.finish().value("execs").toArray().size(), 0);
        there.askToQuit();
        QCOMPARE(there.finish().value("exitCode").toInt(), 0);
        QCOMPARE(QByteArray(static_cast<const char*>(clash.constData()), clash.size()), content);
    }

    // A segment not ours that nobody has attached (another program's, left
    // when it was killed) sits where our key leads. Passed by, it must stay
    // there while we run: the library removes a segment when its last user
    // lets go, and the next start would then find the key free, make a segment
    // of its own there and run beside us.
    void unattachedSegmentNotOurs_keepsTheNextStartOut()
    {
        QTemporaryDir dir;
        QSharedMemory ours("ScreenRecorder");
        const QByteArray keyFile = QFile::encodeName(ours.nativeKey());
        QFile(QString::fromLocal8Bit(keyFile)).open(QIODevice::WriteOnly);
        removeOrphanSegment(keyFile);
        const key_t key = ::ftok(keyFile.constData(), 'Q');
        QVERIFY(key != key_t(-1));
        const int id = ::shmget(key, 1024, IPC_CREAT | IPC_EXCL | 0600);
        QVERIFY2(id >= 0, strerror(errno));
        auto removeSegment = qScopeGuard([id] { ::shmctl(id, IPC_RMID, nullptr); });
        void* data = ::shmat(id, nullptr, 0);
        QVERIFY(data != reinterpret_cast<void*>(-1));
        std::memcpy(data, "qtsingleapp-other", 18);
        ::shmdt(data);

        Child first(dir, "first", {{"OVTEST_ANSWERS", QString::number(kOk)}});
        QVERIFY(first.waitReady());
        Child second(dir, "second", {{"OVTEST_ANSWERS", QString::number(kOk)}});
        const QJsonObject refused = second.finish();
        QVERIFY2(!QFile::exists(second.ready), "a second instance started");
        QCOMPARE(refused.value("execs").toArray().size(), 1);
        first.askToQuit();
        QCOMPARE(first.finish().value("exitCode").toInt(), 0);
    }

    // What the product file says about the about icon and the pages opened
    // when the window first shows and after the event loop ends.
    void productPages_data()
    {
        QTest::addColumn<QString>("extend");
        QTest::addColumn<bool>("aboutIcon");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("shipped: icon, no pages") << "{}" << true << QStringList();
        QTest::newRow("icon switched off") << R"({"isAboutIconShow": "0"})" << false << QStringList();
        QTest::newRow("icon value empty keeps it") << R"({"isAboutIconShow": ""})" << true << QStringList();
        QTest::newRow("icon value 2 keeps it") << R"({"isAboutIconShow": "2"})" << true << QStringList();
        QTest::newRow("page at start")
            << R"({"previewPostUrl": "https://example.org/start"})" << true << QStringList{"https://example.org/start"};
        QTest::newRow("page at the end")
            << R"({"previewPostUrlEx": "https://example.org/end"})" << true << QStringList{"https://example.org/end"};
        QTest::newRow("both pages, in order, trimmed")
            << R"({"previewPostUrl": " https://example.org/a ", "previewPostUrlEx": "http://example.org/b"})" << true
            << QStringList{"https://example.org/a", "http://example.org/b"};
        QTest::newRow("blank page opens nothing") << R"({"previewPostUrl": "   "})" << true << QStringList();
    }
    void productPages()
    {
        QFETCH(QString, extend);
        QFETCH(bool, aboutIcon);
        QFETCH(QStringList, opened);
        QTemporaryDir dir;
        Child child(dir, "pages", {{"OVTEST_EXTEND", extend}});
        QVERIFY(child.waitReady());
        child.askToQuit();
        const QJsonObject report = child.finish();
        QCOMPARE(report.value("exitCode").toInt(), 0);
        QCOMPARE(report.value("aboutIconShown").toBool(), aboutIcon);
        QStringList urls;
        for (const QJsonValue& v : report.value("openedUrls").toArray())
            urls << v.toString();
        QCOMPARE(urls, opened);
    }

    void earlyExits_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("uninitCount");
        QTest::newRow("started only to open a page") << "OVTEST_POPURL" << 0;
        QTest::newRow("mandatory update pending") << "OVTEST_FORCED_UPDATE" << 1;
    }
    void earlyExits()
    {
        QFETCH(QString, variable);
        QFETCH(int, uninitCount);
        QTemporaryDir dir;
        Child child(dir, "early", {{variable, "1"}});
        const QJsonObject report = child.finish();
        QCOMPARE(report.value("exitCode").toInt(), 0);
        QCOMPARE(report.value("uninitCount").toInt(), uninitCount);
        QVERIFY(!QFile::exists(child.ready));
        QCOMPARE(report.value("execs").toArray().size(), 0);

        // The segment is gone afterwards: a normal start is not refused.
        Child after(dir, "after");
        QVERIFY(after.waitReady());
        after.askToQuit();
        QCOMPARE(after.finish().value("execs").toArray().size(), 0);
    }

    // The permission guide's restart link: the program starts again only
    // after this instance has shut down and released its guard, so the new
    // instance is not refused as a second one, and it gets the arguments the
    // first one had, without the program path repeated.
    void relaunchStartsAfterTheGuardIsReleased()
    {
        QTemporaryDir dir;
        const QString relaunch = dir.filePath("relaunch");
        const QStringList arguments{"--alpha", "two words"};
        Child first(dir, "first", {{"OVTEST_RELAUNCH_FILE", relaunch}}, arguments);
        QVERIFY(first.waitReady());
        const qint64 firstPid = first.process.processId();
        // The new instance is not this test's child: whatever happens, it
        // does not outlive the test.
        const auto endSecond = qScopeGuard([&first, firstPid] {
            QFile f(first.ready);
            const qint64 pid = f.open(QIODevice::ReadOnly) ? f.readAll().toLongLong() : 0;
            if (pid > 0 && pid != firstPid && ::kill(pid_t(pid), 0) == 0)
                ::kill(pid_t(pid), SIGKILL);
        });
        QVERIFY(QFile::remove(first.ready));
        QFile(relaunch).open(QIODevice::WriteOnly);

        const QJsonObject firstReport = first.finish();
        QCOMPARE(firstReport.value("exitCode").toInt(), 0);
        QCOMPARE(firstReport.value("uninitCount").toInt(), 1);
        const QJsonObject relaunchState = firstReport.value("relaunch").toObject();
        QCOMPARE(relaunchState.value("started").toBool(), true);
        QCOMPARE(relaunchState.value("guardHeld").toBool(), false);
        QVERIFY(QFile::remove(first.report));

        // The new instance inherits the environment, so it reports to the
        // same files.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(first.ready), 20000);
        const auto readPid = [&first] {
            QFile f(first.ready);
            return f.open(QIODevice::ReadOnly) ? f.readAll().toLongLong() : 0;
        };
        QTRY_VERIFY(readPid() > 0);
        const qint64 secondPid = readPid();
        QVERIFY(secondPid > 0 && secondPid != firstPid);
        QCOMPARE(storedPid(), secondPid);

        first.askToQuit();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(first.report) && QFileInfo(first.report).size() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(secondPid), 0) != 0, 20000);
        QFile reportFile(first.report);
        QVERIFY(reportFile.open(QIODevice::ReadOnly));
        const QJsonObject report = QJsonDocument::fromJson(reportFile.readAll()).object();
        QCOMPARE(report.value("pid").toInteger(), secondPid);
        QCOMPARE(report.value("exitCode").toInt(), 0);
        QCOMPARE(report.value("execs").toArray().size(), 0);   // strict: "is running" would be listed
        const QJsonArray expected{QCoreApplication::applicationDirPath() + "/mainentry_child", arguments[0],
                                  arguments[1]};
        QCOMPARE(report.value("arguments").toArray(), expected);
    }
};

QTEST_GUILESS_MAIN(TestMainEntry)
#include "tst_mainentry.moc"
