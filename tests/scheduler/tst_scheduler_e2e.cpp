// Scheduled recording end to end: the real task daemon (dry-run power, test hooks) and
// the real program on the test's X server and sound server. Tasks are added in the
// scheduler window opened from the main window's tool bar with clicks through the X
// server (the launcher fills the editor's fields, as a user would type them); the daemon
// fires them, the program records, stops by the task's rule, saves without a preview and
// runs the task's end action.
#include "taskdaemonprocess.h"

#include "scheduler/taskdaemonpaths.h"

#include "e2eharness.h"
#include "mediaprobe.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>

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

    void cleanupTestCase()
    {
        m_daemon.stop();
    }
};

QTEST_GUILESS_MAIN(TstSchedulerE2e)
#include "tst_scheduler_e2e.moc"
