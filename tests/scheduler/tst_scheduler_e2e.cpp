// Scheduled recording end to end: the real task daemon (dry-run power, test hooks) and
// the real program on the test's X server and sound server. Tasks are added in the
// scheduler window opened from the main window's tool bar with clicks through the X
// server (the launcher fills the editor's fields, as a user would type them); the daemon
// fires them, the program records, stops by the task's rule, saves without a preview and
// runs the task's end action.
#include "taskdaemonprocess.h"

#include "scheduler/recordinfo.h"
#include "scheduler/taskdaemonpaths.h"
#include "scheduler/taskformat.h"

#include "e2eharness.h"
#include "mediaprobe.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <csignal>

using E2e::App;

namespace {

// Countdown steps of 20 ms: the whole 31-step count in well under a second.
constexpr char kCountdownTickMs[] = "20";

void writeSchedule(App& app, const QJsonObject& task)
{
    QFile f(app.root() + "/e2e/schedule.json");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(task).toJson());
}

QJsonArray history(App& app)
{
    return app.state().value("history").toArray();
}

} // namespace

class TstSchedulerE2e : public QObject
{
    Q_OBJECT

private:
    TaskDaemonProcess m_daemon;
    QTemporaryDir m_logs;

    QString daemonLog() const { return m_logs.filePath("daemon.log"); }
    QString daemonLogText() const
    {
        QFile f(daemonLog());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The daemon again, in the program's own folders (a program it starts for a due task
    // finds the settings, files and state of this App), with no tasks.
    bool restartDaemonFor(App& app)
    {
        m_daemon.stop();
        // A store and log of this test's own.
        QFile::remove(m_logs.filePath("tasks.json"));
        QFile::remove(daemonLog());
        m_daemon.process().setProcessEnvironment(app.environment());
        return m_daemon.start(TaskDaemonPaths::socketPath(), m_logs.filePath("tasks.json"), daemonLog());
    }

    // Programs the daemon started and that still run when a test ends (it failed midway)
    // are ended by their process id, which the daemon logged.
    void endStartedPrograms()
    {
        static const QRegularExpression started(QStringLiteral("started the application .* \\(pid (\\d+)\\)"));
        auto it = started.globalMatch(daemonLogText());
        while (it.hasNext()) {
            const qint64 pid = it.next().captured(1).toLongLong();
            if (pid > 1 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
                ::kill(pid_t(pid), SIGKILL);
        }
    }

    void startApp(App& app)
    {
        app.seedSettings({{"HotkeyRemind", true}, {"CountDown", false}});
        QVERIFY2(app.start(), "the main window never showed");
    }

    // Opens the scheduler from the tool bar, adds a task through "Add", lets the launcher
    // fill the editor from the recipe, saves with OK and closes with the list's OK.
    void addTask(App& app, const QJsonObject& recipe)
    {
        writeSchedule(app, recipe);
        openScheduler(app);
        if (QTest::currentTestFailed())
            return;
        const QString add = app.state().value("schedulerPage").toInt() == 0 ? "btnAdd" : "btnNew";
        app.clickAt(app.buttonCenter("dlgTaskScheduler", add));
        QVERIFY2(QTest::qWaitFor([&] { return app.state().value("schedulerPage").toInt() == 2; }, 10000),
                 "the editor never showed");
        QVERIFY(QTest::qWaitFor([&] { return app.state().value("scheduleFilled").toBool(); }, 5000));
        QTest::qWait(200); // the state read names the editor's OK where it is now
        app.clickAt(app.buttonCenter("dlgTaskScheduler", "btnOK"));
        QVERIFY2(QTest::qWaitFor([&] { return app.state().value("schedulerPage").toInt() == 1; }, 10000),
                 "the task was not saved");
        closeScheduler(app);
    }

    void openScheduler(App& app)
    {
        QVERIFY(QTest::qWaitFor([&] { return app.state().value("mainVisible").toBool(); }, 10000));
        QPoint button = app.buttonCenter("MainWindowBase", "btnTaskOff");
        if (button.isNull())
            button = app.buttonCenter("MainWindowBase", "btnTask");
        QVERIFY2(!button.isNull(), "no task button on the main window");
        app.clickAt(button);
        QVERIFY2(QTest::qWaitFor([&] { return !app.window("dlgTaskScheduler").isEmpty(); }, 10000),
                 "the scheduler never opened");
        QVERIFY(QTest::qWaitFor([&] { return app.state().value("schedulerPage").toInt() <= 1; }, 5000));
        waitUntilPlaced(app);
    }

    // The window manager maps and places a new window some time after it shows; until
    // then the X server holds it unmapped where it was made, and a click aimed at its
    // buttons hits whatever lies there. Waits until the server shows it where Qt put
    // it, and it has stayed there for 500 ms.
    static void waitUntilPlaced(App& app)
    {
        QRect last;
        int still = 0;
        QVERIFY2(QTest::qWaitFor([&] {
            const QJsonObject window = app.window("dlgTaskScheduler");
            const QRect now = E2e::rectOf(window.value("inner"));
            const bool placed = window.value("placed").toBool() && now.isValid();
            still = (placed && now == last) ? still + 1 : 0;
            last = now;
            return still >= 5;
        }, 20000), "the scheduler window was never shown where it was put");
    }

    void closeScheduler(App& app)
    {
        QTest::qWait(200);
        app.clickAt(app.buttonCenter("dlgTaskScheduler", "btnSaveAndBack"));
        QVERIFY2(QTest::qWaitFor([&] { return app.window("dlgTaskScheduler").isEmpty(); }, 10000),
                 "the scheduler did not close");
    }

    QJsonArray daemonCall(const char* selector)
    {
        TaskWireClient client;
        if (!client.connectTo(TaskDaemonPaths::socketPath()))
            return {};
        return client.result(selector).toArray();
    }

    // The newest history entry once there are `count`, checked against the file on disk:
    // a recording of a task stopping after `taskLength` seconds.
    void waitForSavedRecording(App& app, int count, int taskLength)
    {
        QVERIFY2(QTest::qWaitFor([&] { return history(app).size() >= count; }, 90000), "no recording was saved");
        const QJsonObject entry = history(app).at(0).toObject();
        const QString path = entry.value("path").toString();
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(app.state().value("outputFolder").toString()).absolutePath());
        const MediaProbe::Probe probe = MediaProbe::probe(path);
        const double duration = MediaProbe::number(probe.format, "duration");
        // The control bar refuses every stop but a forced one in a recording's first 4
        // seconds, so a shorter task ends at the fourth second. The stop test runs on the
        // bar's tick, on the whole seconds of the recording's clock, and a busy machine
        // delays the tick and the stop.
        const double seconds = std::max(taskLength, 4);
        QVERIFY2(duration >= seconds - 0.5 && duration <= seconds + 1.5,
                 qPrintable(QString("%1 s for a task of %2 s").arg(duration).arg(taskLength)));
        QCOMPARE(app.state().value("previewPage").toString() != "clip", true); // saved without the preview
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariable("DISPLAY").isEmpty(), "needs the X server of the test script");
        qputenv("OVTEST_COUNTDOWN_TICK_MS", kCountdownTickMs);
        QVERIFY(m_daemon.start(QString(), QString(), QString()));
    }

    void audioTask_recordsSavesAndAsksForSleep_exitTaskEndsTheProgram()
    {
        App app;
        startApp(app);
        QVERIFY(!QTest::currentTestFailed());
        addTask(app, {{"recwhat", 2}, {"startInSeconds", 8}, {"stop", 2}, {"length", 3}, {"completedtask", 2}});
        QVERIFY(!QTest::currentTestFailed());
        waitForSavedRecording(app, 1, 3);
        QVERIFY(!QTest::currentTestFailed());
        const MediaProbe::Probe probe = MediaProbe::probe(history(app).at(0)["path"].toString());
        QVERIFY(!probe.audio.isEmpty());
        QVERIFY(probe.video.isEmpty());
        // The countdown runs out and the daemon is asked to put the machine to sleep.
        QVERIFY2(QTest::qWaitFor([&] { return daemonCall("test.powerRequests") == QJsonArray{"sleep"}; }, 20000),
                 "no sleep request reached the daemon");

        // A task that ends with "exit program" ends it with code 0.
        addTask(app, {{"recwhat", 2}, {"startInSeconds", 8}, {"stop", 2}, {"length", 3}, {"completedtask", 3}});
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(QTest::qWaitFor([&] { return !app.running(); }, 60000), "the program did not exit");
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(app.report().value("exitCode").toInt(), 0);
        QCOMPARE(daemonCall("test.powerRequests"), QJsonArray{"sleep"});
    }

    void repeatingScreenTask_survivesRestartsAndFires()
    {
        // Far enough ahead for two restarts, on today's weekday.
        constexpr int kLeadSeconds = 60;
        QStringList rows;
        {
            App app;
            startApp(app);
            QVERIFY(!QTest::currentTestFailed());
            addTask(app, {{"recwhat", 1}, {"startInSeconds", kLeadSeconds}, {"repeatToday", true}, {"stop", 2},
                          {"length", 3}, {"completedtask", 0}});
            QVERIFY(!QTest::currentTestFailed());
            QVERIFY(app.closeMainWindow());
        }
        QCOMPARE(m_daemon.stop(), 0);
        QVERIFY(m_daemon.start(QString(), QString(), QString()));

        App app;
        startApp(app);
        QVERIFY(!QTest::currentTestFailed());
        openScheduler(app);
        QVERIFY(!QTest::currentTestFailed());
        const QJsonArray shown = app.state().value("schedulerRows").toArray();
        QVERIFY2(shown.size() >= 1, "no task after the restarts");
        const QJsonArray stored = daemonCall("test.tasks");
        const QJsonObject repeating = stored.at(stored.size() - 1).toObject();
        QCOMPARE(repeating["repeat"].toBool(), true);
        QCOMPARE(shown.at(shown.size() - 1).toString(), repeating["name"].toString());
        closeScheduler(app);
        QVERIFY(!QTest::currentTestFailed());

        const int before = history(app).size();
        waitForSavedRecording(app, before + 1, 3);
        QVERIFY(MediaProbe::probe(history(app).at(0)["path"].toString()).ok);
    }

    void daemonStartsTheClosedProgram_taskRecordedAndEnded()
    {
        App app;
        TestTone tone(app.root(), 150); // the system sound the task records
        QVERIFY(restartDaemonFor(app));
        startApp(app);
        QVERIFY(!QTest::currentTestFailed());
        addTask(app, {{"recwhat", 2}, {"startInSeconds", 60}, {"stop", 2}, {"length", 9}, {"completedtask", 3}});
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(app.closeMainWindow());

        // At the due time the daemon starts the program, which records the task's length,
        // saves it with its history entry and runs the task's end action (exit).
        QVERIFY2(QTest::qWaitFor([&] { return daemonLogText().contains("started the application " + App::program()); },
                                 90000),
                 qPrintable(daemonLogText()));
        // The recording starts late by the program's start, and its length still runs from
        // the due time: it ends when an on-time one would have.
        QVERIFY2(QTest::qWaitFor([&] { return history(app).size() >= 1; }, 90000), "no recording was saved");
        QVERIFY2(QTest::qWaitFor([&] { return app.report().contains("exitCode"); }, 30000),
                 "the started program did not end with its task");
        QCOMPARE(app.report().value("exitCode").toInt(), 0);
        QFile log(app.logFile());
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(app.logFile()));
        const QRegularExpressionMatch late =
            QRegularExpression("task start (\\d+) s after its due time").match(QString::fromUtf8(log.readAll()));
        const int lateSeconds = late.hasMatch() ? late.captured(1).toInt() : 0; // no line: under a second
        QVERIFY2(lateSeconds <= 60, qPrintable(QString::number(lateSeconds)));
        waitForSavedRecording(app, 1, 9 - lateSeconds);
        QVERIFY(!QTest::currentTestFailed());
        const QString file = history(app).at(0)["path"].toString();
        QVERIFY(!MediaProbe::probe(file).audio.isEmpty());
        double soundSeconds = 0;
        const double level = MediaProbe::soundLevel(file, &soundSeconds);
        QVERIFY2(level > 2000, qPrintable(QString::number(level))); // the tone, not silence
        QVERIFY2(soundSeconds >= std::max(9 - lateSeconds, 4) - 1.0, qPrintable(QString::number(soundSeconds)));
        const QJsonObject task = daemonCall("test.tasks").at(0).toObject();
        QVERIFY(task["missed"].isNull());
        QVERIFY(!task["lastFired"].isNull());
    }

    void programCannotStart_missedBoxAndRowMarkAtTheNextStart()
    {
        App app;
        QVERIFY(restartDaemonFor(app));
        startApp(app);
        QVERIFY(!QTest::currentTestFailed());
        addTask(app, {{"recwhat", 2}, {"startInSeconds", 25}, {"stop", 2}, {"length", 3}, {"completedtask", 0}});
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(app.closeMainWindow());
        // The program moved away since it last registered.
        {
            TaskWireClient moved;
            QVERIFY(moved.connectTo(TaskDaemonPaths::socketPath()));
            QVERIFY(moved.registerAsApplication(QStringLiteral("/nonexistent/ScreenRecorder")));
        }
        QVERIFY2(QTest::qWaitFor([&] { return !daemonCall("test.tasks").at(0)["missed"].isNull(); }, 60000),
                 qPrintable(daemonLogText()));
        QCOMPARE(daemonCall("test.tasks").at(0)["missed"]["reason"].toString(), QStringLiteral("not-started"));

        startApp(app);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(QTest::qWaitFor([&] {
            for (const QJsonValue& text : app.state().value("boxTexts").toArray()) {
                if (text.toString().startsWith("These scheduled recordings were missed:")
                    && text.toString().contains("the program could not be started"))
                    return true;
            }
            return false;
        }, 15000), "no box told of the missed task");
        openScheduler(app);
        QVERIFY(!QTest::currentTestFailed());
        const QJsonArray starts = app.state().value("schedulerRowStarts").toArray();
        QCOMPARE(starts.size(), 1);
        QVERIFY2(starts.at(0).toString().endsWith("\nMissed"), qPrintable(starts.at(0).toString()));
        closeScheduler(app);
        QVERIFY(app.closeMainWindow());
    }

    void programBeforeItsDaemon_findsItAndTheTaskFires()
    {
        App app;
        m_daemon.stop();
        startApp(app);
        QVERIFY(!QTest::currentTestFailed());
        QTest::qWait(10000);
        QVERIFY(restartDaemonFor(app));
        // A task the program did not see being added: it is the daemon's to fire.
        TaskWireClient client;
        QVERIFY(client.connectTo(TaskDaemonPaths::socketPath()));
        RecordInfo rec;
        rec.recwhat = RecordInfo::RecAudio;
        rec.stop = RecordInfo::StopAfterLength;
        rec.length = 3;
        client.oneWay("addTaskName:enable:repeat:week:date:recinfo:",
                      {"late daemon", true, false, week2Str(0),
                       QDateTime::currentDateTime().addSecs(20).toString("MM-dd-yyyy hh:mm:ss"), convertRecInfo(rec)});
        QVERIFY2(QTest::qWaitFor([&] { return daemonLogText().contains("client registered"); }, 15000),
                 "the program never found its daemon");
        waitForSavedRecording(app, 1, 3);
        QVERIFY(!daemonLogText().contains("started the application")); // the running one took it
        QVERIFY(app.closeMainWindow());
    }

    void stopTimeTaskAndWebcamTask_firedByTheDaemon()
    {
        App app;
        app.setEnv("OV_ENGINE_TEST_CAMERA", "1");
        QVERIFY(restartDaemonFor(app));
        startApp(app);
        QVERIFY(!QTest::currentTestFailed());

        // Stops at a time: 20 s after the editor was filled, 5 s after its start. The
        // recording starts a moment after the due instant, so it is a little shorter.
        addTask(app, {{"recwhat", 2}, {"startInSeconds", 15}, {"stop", 1}, {"stopInSeconds", 20}, {"completedtask", 0}});
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(QTest::qWaitFor([&] { return history(app).size() >= 1; }, 90000), "no recording was saved");
        const MediaProbe::Probe timed = MediaProbe::probe(history(app).at(0)["path"].toString());
        const double timedSeconds = MediaProbe::number(timed.format, "duration");
        QVERIFY2(timedSeconds >= 3.0 && timedSeconds <= 6.5, qPrintable(QString::number(timedSeconds)));
        QVERIFY(!timed.audio.isEmpty());

        // The webcam alone, from the test camera, for its length.
        addTask(app, {{"recwhat", 4}, {"startInSeconds", 15}, {"stop", 2}, {"length", 4}, {"completedtask", 0}});
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(QTest::qWaitFor([&] { return history(app).size() >= 2; }, 90000), "no webcam recording was saved");
        const QString path = history(app).at(0)["path"].toString();
        const MediaProbe::Probe camera = MediaProbe::probe(path);
        QVERIFY2(!camera.video.isEmpty(), qPrintable(path));
        QCOMPARE(camera.video.value("width").toInt(), 640);
        QCOMPARE(camera.video.value("height").toInt(), 480);
        const double cameraSeconds = MediaProbe::number(camera.format, "duration");
        QVERIFY2(cameraSeconds >= 3.5 && cameraSeconds <= 5.5, qPrintable(QString::number(cameraSeconds)));
        QCOMPARE(daemonCall("test.tasks").size(), 2);
        for (const QJsonValue& task : daemonCall("test.tasks"))
            QVERIFY(task["missed"].isNull());
        // The webcam window stays open after its recording; the App ends the program.
    }

    void cleanup()
    {
        endStartedPrograms();
    }

    void cleanupTestCase()
    {
        m_daemon.stop();
    }
};

QTEST_GUILESS_MAIN(TstSchedulerE2e)
#include "tst_scheduler_e2e.moc"
