// The task manager: start-up connection bounds, the mirror of the daemon's tasks, edits that
// reach the daemon, replay after a reconnect, and the stop and staleness rules of a task
// recording under an injected clock.
#include "faketaskdaemon.h"

#include "core/recordparameter.h"
#include "framework/ovresourcemgr.h"
#include "core/signalstransfer.h"
#include "logging/ovlog.h"
#include "mainwindow/systemstatusbar.h"
#include "scheduler/dlgautoshutdowntips.h"
#include "scheduler/taskclientcall.h"
#include "scheduler/taskformat.h"
#include "scheduler/taskdaemonpaths.h"
#include "scheduler/taskmanage.h"
#include "framework/ovtesthooks.h"
#include "taskdaemonprocess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

// Drives the TaskManage singleton, in many cases against a FakeTaskDaemon on a real socket, and
// checks both ends: the local list of tasks and the requests the daemon received. init() sets a
// fixed clock and known timeouts before each case, and cleanup() releases the singleton so that no
// state carries over. Start requests come in directly through accept() or
// sendPerformTaskRecInfo(), or over the socket together with the occurrence they belong to. Rules
// about stopping and staleness are tested by moving m_now instead of waiting. Cases with a
// countdown go through runTaskCompleted(), whose timer acts on the dialog while taskCompleted() is
// still blocked in it.
class TaskManageTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void connect_noDaemon_failsAtOnceAndStartUpGoesOn();
    void connect_mirrorsTheDaemonsTasks();
    void isOpenTask_needsAnEnabledTask();
    void connect_hungDaemon_startUpBounded_data();
    void connect_hungDaemon_startUpBounded();
    void connect_absurdOrFailingAnswers_boundedWork_data();
    void connect_absurdOrFailingAnswers_boundedWork();
    void getNoRepeatName_firstFreeName();
    void delete_sharedNameRemovesEveryEntry();
    void change_replacesAndSendsOldName();
    void change_unknownNameSendsNothing();
    void reReportInfo_replaysLastEditOnce();
    void isWaitTaskStart_asksTheDaemon();
    void startRequest_emitsWhatToRecord();
    void startRequest_droppedWhileRecordingOrPreviewing_data();
    void startRequest_droppedWhileRecordingOrPreviewing();
    void taskCompleted_actionAndCountdownText_data();
    void taskCompleted_actionAndCountdownText();
    void taskCompleted_countdownRunsOut_runsTheAction_data();
    void taskCompleted_countdownRunsOut_runsTheAction();
    void taskCompleted_countdownIsACardUnderTheSkin();
    void taskCompleted_hotkeysComeBackHoweverItEnds_data();
    void taskCompleted_hotkeysComeBackHoweverItEnds();
    void needStopRecord_rules_data();
    void needStopRecord_rules();
    void isOutOfDate_afterFourSeconds_data();
    void isOutOfDate_afterFourSeconds();
    void lateRequest_rulesCountFromTheDueTime_data();
    void lateRequest_rulesCountFromTheDueTime();
    void droppedByTheWindow_reportedForTheOccurrence();
    void connect_noDaemonAtFirst_foundLaterAndMirrorFilled();
    void connect_slowDaemon_listGoesOnAfterTheDeadline();
    void connect_installedButNotRunning_startedOnce();
    void startRequest_refusedWhileBusy_reportedForTheOccurrence_data();
    void startRequest_refusedWhileBusy_reportedForTheOccurrence();
    void missed_oneBoxPerBatch_notOverARecording();

private:
    // Runs taskCompleted; while its countdown is open, act(dialog) is called once. Returns
    // the countdown's text ("" when none opened) and the status item's action state seen
    // inside it.
    QString runTaskCompleted(RecStopEvent event, const std::function<void(DlgAutoShutdownTips*)>& act,
                             bool* actionsEnabledInside = nullptr);

    // The accepting half of a start request (the recorder-state check comes before it).
    static void accept(const QString& recinfo) { TaskManage::instance()->acceptStartRequest(recinfo); }

    // The time TaskManage sees through the injected clock. Moving it stands for time passing in
    // the stop and staleness rules; the socket waits and QElapsedTimer go on in real time.
    QDateTime m_now;
};

// A Monday, which fits the week mask 2 (bit 1) and the date text that task() sets.
static const QDateTime kT0(QDate(2026, 3, 2), QTime(9, 0, 0));
// The client's waits in most cases.
constexpr int kDefaultConnectMs = 500;
constexpr int kDefaultCallMs = 2000;

// A repeating Monday task built from fixed values, so two calls with the same arguments give equal
// tasks. The stop date has to be set explicitly: a default one is taken from the clock, and a task
// read back from the daemon would then differ from a second task("A") made for the comparison.
static TaskInfo task(const QString& name, bool enable = true)
{
    TaskInfo t;
    t.name = name;
    t.enable = enable;
    t.repeat = true;
    t.week = 2;
    t.date = QStringLiteral("03-02-2026 09:00:00");
    t.recInfo.date = kT0.addSecs(600);
    return t;
}

// Puts a task in the form the daemon answers with, using the converters for the weekday text and
// the recinfo JSON. Comparing the mirror with the original task therefore covers the way through
// both text forms.
static QJsonObject wire(const TaskInfo& t)
{
    return FakeTaskDaemon::task(t.name, t.enable, t.repeat, week2Str(t.week), t.date,
                                convertRecInfo(t.recInfo));
}

void TaskManageTest::init()
{
    // Set again before each case because some cases shorten the waits or the reconnect interval.
    TaskClientCall::setTimeoutsForTest(kDefaultConnectMs, kDefaultCallMs);
    TaskClientCall::setReconnectIntervalForTest(5000);
    m_now = kT0;
    // The lambda reads m_now when it is called, so a case can move the clock at any point by
    // assigning to it.
    TaskManage::instance()->setClockForTest([this] { return m_now; });
}

void TaskManageTest::cleanup()
{
    // The mirror, the connection and the last start request go with the singleton. The staleness
    // cases, for one, need an object that has not yet taken a request.
    TaskManage::release();
    TaskManage::setListDeadlineForTest(2000);
    OvTest::reset();
}

void TaskManageTest::connect_noDaemon_failsAtOnceAndStartUpGoesOn()
{
    TaskManage* tm = TaskManage::instance();
    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_NO_EXCEPTION(tm->connectXPCServer());
    // At once: under the connect timeout any wait would take (a busy machine may add
    // tens of milliseconds over nothing, not half a second).
    QVERIFY2(timer.elapsed() < kDefaultConnectMs, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(tm->isConnected(), false);
    QCOMPARE(tm->isOpenTask(), false);
    QCOMPARE(tm->isWaitTaskStart(), false);
    QVERIFY(tm->getLstTaskInfo().isEmpty());
    // The timer still counts from the connect. The queries after a failed connect must not wait
    // for the daemon either, so the connect and all of them together stay below a single connect
    // timeout.
    QVERIFY2(timer.elapsed() < kDefaultConnectMs, qPrintable(QString::number(timer.elapsed())));
}

void TaskManageTest::connect_mirrorsTheDaemonsTasks()
{
    TaskInfo first = task("Standup");
    first.week = 2 | 8;  // Monday and Wednesday
    first.recInfo.recwhat = 2;
    first.recInfo.stop = 2;
    first.recInfo.length = 900;
    // The second task differs from the first in its switches, weekdays and record, so mixed-up
    // entries or fields show in the comparisons below.
    TaskInfo second = task("Backup", false);
    second.repeat = false;
    second.week = 0;
    second.recInfo.completedtask = 1;

    FakeTaskDaemon daemon;
    daemon.setTasks({wire(first), wire(second)});
    QVERIFY(daemon.listen());

    TaskManage* tm = TaskManage::instance();
    QVERIFY(tm->connectXPCServer());
    QVERIFY(tm->isConnected());
    const QList<TaskInfo> mirror = tm->getLstTaskInfo();
    QCOMPARE(mirror.size(), 2);
    QCOMPARE(mirror.at(0), first);
    QCOMPARE(mirror.at(1), second);
    // 2 | 8 is 10. It travels as "0,1,0,1,0,0,0" and has to come back as the same bits.
    QCOMPARE(int(mirror.at(0).week), 2 | 8);
    QCOMPARE(tm->getTaskInfo("Backup"), second);
    // Names are case-sensitive: no task answers to "backup". A default task cannot stand in
    // for "none" here, because its stop time is taken from the clock when it is made.
    QVERIFY(tm->getTaskInfo("backup").name.isEmpty());
    QVERIFY(tm->existRepeatName("Standup"));

    // A reconnect replaces the mirror rather than appending to it.
    QVERIFY(tm->reConnectXPCServer());
    QCOMPARE(tm->getLstTaskInfo().size(), 2);
}

void TaskManageTest::isOpenTask_needsAnEnabledTask()
{
    FakeTaskDaemon daemon;
    daemon.setTasks({wire(task("A", false)), wire(task("B", false))});
    QVERIFY(daemon.listen());
    TaskManage* tm = TaskManage::instance();
    QVERIFY(tm->connectXPCServer());
    // There are tasks, but neither is enabled, so nothing counts as open.
    QCOMPARE(tm->isOpenTask(), false);

    daemon.setTasks({wire(task("A", false)), wire(task("B", true))});
    // The daemon's list was changed behind the mirror's back; the reconnect reads it again.
    QVERIFY(tm->reConnectXPCServer());
    QCOMPARE(tm->isOpenTask(), true);

    daemon.setVersion("7.0"); // an incompatible daemon schedules nothing of ours
    // There is no reconnect after the version change, so both answers have to go by the daemon's
    // present version and not just by the list read earlier.
    QCOMPARE(tm->isConnected(), false);
    QCOMPARE(tm->isOpenTask(), false);
}

// The rows stall start-up at successive steps: the registration, the question for the number of
// tasks, and the reading of a task.
void TaskManageTest::connect_hungDaemon_startUpBounded_data()
{
    QTest::addColumn<QString>("stalled");
    QTest::newRow("registration") << "connectUsebundleid:useAppPath:withReply:";
    QTest::newRow("task count") << "getTaskArrayCount:";
    QTest::newRow("a task") << "getTaskInfo:withReply:";
}

void TaskManageTest::connect_hungDaemon_startUpBounded()
{
    QFETCH(QString, stalled);
    constexpr int kCallMs = 300;
    // Short waits keep the case quick and still leave a gap between one timeout and two.
    TaskClientCall::setTimeoutsForTest(200, kCallMs);
    FakeTaskDaemon daemon;
    daemon.setTasks({wire(task("A")), wire(task("B"))});
    daemon.setStalled(stalled, true);
    QVERIFY(daemon.listen());

    QElapsedTimer timer;
    timer.start();
    TaskManage::instance()->connectXPCServer();
    // Read once, before the checks below can add to it. With a call timeout of 300 ms the window
    // is 280 to 550 ms: one full wait fits, two in a row would take 600 ms. The 20 ms below the
    // timeout allow for coarse timers.
    const qint64 elapsed = timer.elapsed();
    // One call runs into the deadline; every later one fails at once.
    QVERIFY2(elapsed >= kCallMs - 20 && elapsed < kCallMs + 250,
             qPrintable(QString::number(elapsed)));
    QCOMPARE(TaskManage::instance()->isConnected(), false);
    // A list that was only partly read is accepted here, but what it holds must be A or an entry
    // without a name.
    for (const TaskInfo& t : TaskManage::instance()->getLstTaskInfo())
        QVERIFY(t.name.isEmpty() || t.name == "A"); // never a task out of place
}

void TaskManageTest::connect_absurdOrFailingAnswers_boundedWork_data()
{
    QTest::addColumn<qint64>("count");          // what the daemon says it holds
    QTest::addColumn<bool>("taskErrors");       // every task answered with an error
    QTest::addColumn<int>("taskCalls");         // task requests the client may make
    QTest::addColumn<QStringList>("mirror");    // the names then known
    QTest::addColumn<QString>("loggedOnce");

    // The largest count the client still accepts. The row with max goes on to ask for a task, the
    // row with max + 1 is refused before the first request.
    const qint64 max = TaskClientCall::maxTaskCount();
    // The rows that end quickly whatever the client does come first.
    QTest::newRow("more than it has") << qint64(5) << false << 3 << QStringList{"A", "B"}
                                      << "getTaskInfo err: index out of range";
    // The first error ends the reading, so a claimed 3000 tasks cost one request and one line in
    // the log.
    QTest::newRow("every task an error") << qint64(3000) << true << 1 << QStringList()
                                         << "getTaskInfo err: broken";
    QTest::newRow("as many as a frame holds") << max << true << 1 << QStringList()
                                              << "getTaskInfo err: broken";
    QTest::newRow("one more than a frame holds") << max + 1 << false << 0 << QStringList()
                                                 << "getTaskArrayCount refused";
    QTest::newRow("2,147,483,647") << qint64(2147483647) << false << 0 << QStringList()
                                   << "getTaskArrayCount refused";
    QTest::newRow("2,147,483,647, errors") << qint64(2147483647) << true << 0 << QStringList()
                                           << "getTaskArrayCount refused";
    // 2^40 has zeros in its lower 32 bits. Cut down to an int it would be 0 and look like an empty
    // list, so the count has to be checked as a 64-bit value before it is narrowed.
    QTest::newRow("beyond int") << (qint64(1) << 40) << false << 0 << QStringList() << "getTaskArrayCount refused";
    // A loop up to a negative count would simply not run; the log line shows that the count was
    // refused and not taken for an empty list.
    QTest::newRow("negative") << qint64(-7) << false << 0 << QStringList() << "getTaskArrayCount refused";
}

void TaskManageTest::connect_absurdOrFailingAnswers_boundedWork()
{
    QFETCH(qint64, count);
    QFETCH(bool, taskErrors);
    QFETCH(int, taskCalls);
    QFETCH(QStringList, mirror);
    QFETCH(QString, loggedOnce);
    FakeTaskDaemon daemon;
    daemon.setTasks({wire(task("A")), wire(task("B"))});
    // Overrides just the number the daemon reports; the two tasks it can really hand out stay.
    daemon.setTaskCount(count);
    if (taskErrors)
        daemon.setError("getTaskInfo:withReply:", "broken");
    QVERIFY(daemon.listen());

    const QString logPath = QDir::temp().filePath("taskmanage-bounds.log");
    // The file keeps its name from row to row, so lines of the previous row would be counted as
    // well if it stayed.
    QFile::remove(logPath);
    SetLogfile(logPath.toLocal8Bit().constData());
    TaskManage* tm = TaskManage::instance();
    // A refused count or a failing task does not make the connect fail: the daemon is there, just
    // its list is not usable in full.
    QVERIFY(tm->connectXPCServer());
    QFile file(logPath);
    const QString log = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    // Done before the comparisons, because one that fails returns from the function at once and
    // the log would stay on this file.
    LogResetForTest();

    QCOMPARE(daemon.received("getTaskInfo:withReply:").size(), taskCalls);
    QStringList names;
    for (const TaskInfo& t : tm->getLstTaskInfo())
        names << t.name;
    QCOMPARE(names, mirror);
    // Exactly one line: a message for each claimed task would fill the log, with 3000 lines in the
    // second row alone.
    QCOMPARE(log.count(loggedOnce), 1);
}

// A free name comes back unchanged; otherwise the lowest free number is added in brackets. With
// "New task" and "New task(1)" taken the answer is "New task(2)", and adding "New task(3)" does
// not change that, because the search fills gaps from below. "new task" is free, since case
// counts.
void TaskManageTest::getNoRepeatName_firstFreeName()
{
    TaskManage* tm = TaskManage::instance();
    QCOMPARE(tm->getNoRepeatName("New task", 0), QStringLiteral("New task"));
    // No daemon is running here; the names are looked up in the local list, which the add fills by
    // itself.
    tm->addTaskInfo(task("New task"));
    tm->addTaskInfo(task("New task(1)"));
    QCOMPARE(tm->getNoRepeatName("New task", 0), QStringLiteral("New task(2)"));
    QCOMPARE(tm->getNoRepeatName("new task", 0), QStringLiteral("new task"));
    tm->addTaskInfo(task("New task(3)"));
    QCOMPARE(tm->getNoRepeatName("New task", 0), QStringLiteral("New task(2)"));
}

// Names need not be unique in the daemon's list. Deleting "Daily" has to drop both entries from
// the mirror and send one removeTask: for each of them, or the daemon would keep one that the
// mirror no longer shows.
void TaskManageTest::delete_sharedNameRemovesEveryEntry()
{
    TaskInfo a1 = task("Daily");
    TaskInfo a2 = task("Daily", false);
    FakeTaskDaemon daemon;
    daemon.setTasks({wire(a1), wire(task("Weekly")), wire(a2)});
    QVERIFY(daemon.listen());
    TaskManage* tm = TaskManage::instance();
    QVERIFY(tm->connectXPCServer());

    tm->deleteTaskInfo("Daily");
    QCOMPARE(tm->getLstTaskInfo().size(), 1);
    QCOMPARE(tm->getLstTaskInfo().first().name, QStringLiteral("Weekly"));
    // The requests may still be on their way when deleteTaskInfo() returns, so the count is polled
    // and not read once.
    QTRY_COMPARE(daemon.received("removeTask:").size(), 2);
    for (const QJsonObject& m : daemon.received("removeTask:"))
        QCOMPARE(m.value("args").toArray(), QJsonArray{"Daily"});

    tm->deleteTaskInfo("Nobody");
    tm->isWaitTaskStart(); // a round trip: anything sent before it has arrived
    QCOMPARE(daemon.received("removeTask:").size(), 2);
}

void TaskManageTest::change_replacesAndSendsOldName()
{
    FakeTaskDaemon daemon;
    daemon.setTasks({wire(task("Old")), wire(task("Other"))});
    QVERIFY(daemon.listen());
    TaskManage* tm = TaskManage::instance();
    QVERIFY(tm->connectXPCServer());

    TaskInfo renamed = task("Renamed", false);
    // The entry is found by its old name, because the new data already carries another one. It
    // keeps its place in the list, so "Other" stays second.
    tm->changeTaskInfo("Old", renamed);
    QCOMPARE(tm->getLstTaskInfo().at(0), renamed);
    QCOMPARE(tm->getLstTaskInfo().at(1).name, QStringLiteral("Other"));
    QTRY_COMPARE(daemon.received("changeTaskOldName:newInfoname:enable:repeat:week:date:recinfo:")
                     .size(),
                 1);
    const QJsonArray args =
        daemon.received("changeTaskOldName:newInfoname:enable:repeat:week:date:recinfo:")
            .first()
            .value("args")
            .toArray();
    // The old name goes first, ahead of the new data. The other way round the daemon would be told
    // to change a task "Renamed", which it does not have.
    QCOMPARE(args.at(0).toString(), QStringLiteral("Old"));
    QCOMPARE(args.at(1).toString(), QStringLiteral("Renamed"));
}

void TaskManageTest::change_unknownNameSendsNothing()
{
    FakeTaskDaemon daemon;
    daemon.setTasks({wire(task("Known"))});
    QVERIFY(daemon.listen());
    TaskManage* tm = TaskManage::instance();
    QVERIFY(tm->connectXPCServer());
    const QList<TaskInfo> before = tm->getLstTaskInfo();

    tm->changeTaskInfo("Unknown", task("Unknown"));
    // Differs from the existing "Known" in the case of one letter, which is enough to make it
    // unknown.
    tm->changeTaskInfo("known", task("known"));
    QCOMPARE(tm->getLstTaskInfo(), before);
    tm->isWaitTaskStart(); // a round trip: anything sent before it has arrived
    QVERIFY(daemon.received("changeTaskOldName:newInfoname:enable:repeat:week:date:recinfo:")
                .isEmpty());
}

// An add made without a daemon stays in the local list until the next connect, which replaces that
// list with the daemon's. reReportInfo() then applies the remembered edit again, both to the
// mirror and to the daemon, and forgets it, so a second call has nothing to send.
void TaskManageTest::reReportInfo_replaysLastEditOnce()
{
    TaskManage* tm = TaskManage::instance();
    tm->connectXPCServer(); // no daemon: the add below is lost
    const TaskInfo added = task("Lost add");
    tm->addTaskInfo(added);

    FakeTaskDaemon daemon;
    QVERIFY(daemon.listen());
    QVERIFY(tm->reConnectXPCServer());
    QVERIFY(tm->getLstTaskInfo().isEmpty()); // the daemon never heard of it
    tm->reReportInfo();
    QCOMPARE(tm->getLstTaskInfo(), QList<TaskInfo>{added});
    QTRY_COMPARE(daemon.received("addTaskName:enable:repeat:week:date:recinfo:").size(), 1);
    QCOMPARE(daemon.received("addTaskName:enable:repeat:week:date:recinfo:")
                 .first().value("args").toArray().at(0).toString(),
             added.name);

    tm->reReportInfo(); // nothing left to replay
    // The answer to this question comes after anything sent before it, so a second add would have
    // been counted by now.
    tm->isWaitTaskStart();
    QCOMPARE(daemon.received("addTaskName:enable:repeat:week:date:recinfo:").size(), 1);
}

void TaskManageTest::isWaitTaskStart_asksTheDaemon()
{
    FakeTaskDaemon daemon;
    daemon.setWaitTaskStart(true);
    QVERIFY(daemon.listen());
    TaskManage* tm = TaskManage::instance();
    QVERIFY(tm->connectXPCServer());
    QCOMPARE(tm->isWaitTaskStart(), true);
    // Changed without a reconnect: an answer remembered from the connect or from the first
    // question would still be true.
    daemon.setWaitTaskStart(false);
    QCOMPARE(tm->isWaitTaskStart(), false);
}

void TaskManageTest::startRequest_emitsWhatToRecord()
{
    QSignalSpy spy(TaskManage::instance(), &TaskManage::sigStartRecord);
    RecordInfo rec;
    rec.recwhat = 4;
    // The value 4 goes through the JSON text and has to come out as the argument of the signal,
    // which tells the receiver what to record.
    accept(convertRecInfo(rec));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toInt(), 4);
}

void TaskManageTest::startRequest_droppedWhileRecordingOrPreviewing_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("previewing");
    QTest::addColumn<bool>("starts");
    QTest::newRow("idle") << false << false << true;
    QTest::newRow("recording") << true << false << false;
    QTest::newRow("previewing") << false << true << false;
}

void TaskManageTest::startRequest_droppedWhileRecordingOrPreviewing()
{
    QFETCH(bool, recording);
    QFETCH(bool, previewing);
    QFETCH(bool, starts);
    RecordParameter::instance()->m_bRecording = recording;
    RecordParameter::instance()->m_bPreviewing = previewing;
    QSignalSpy spy(TaskManage::instance(), &TaskManage::sigStartRecord);
    RecordInfo rec;
    rec.recwhat = 2;
    // Takes the way that looks at the recorder's flags first, which accept() leaves out.
    TaskManage::instance()->sendPerformTaskRecInfo(convertRecInfo(rec));
    // RecordParameter is shared by the cases. The flags are cleared before the comparisons because
    // one that fails returns at once and would leave them set for the cases that follow.
    RecordParameter::instance()->m_bRecording = false;
    RecordParameter::instance()->m_bPreviewing = false;
    QCOMPARE(spy.size(), starts ? 1 : 0);
    if (starts) {
        QCOMPARE(spy.first().first().toInt(), 2);
        QVERIFY(!TaskManage::instance()->isOutOfDate());
    }
}

// taskCompleted() does not return while its countdown is open, so a case cannot touch the dialog
// after the call. The timer keeps firing inside the dialog's own event loop, finds the dialog as
// the active modal widget, takes what the case wants to know and then runs act(). When no
// countdown opens, the timer finds nothing and the text stays empty.
QString TaskManageTest::runTaskCompleted(RecStopEvent event, const std::function<void(DlgAutoShutdownTips*)>& act,
                                         bool* actionsEnabledInside)
{
    QString text;
    bool acted = false;
    // Local on purpose: its lambda holds references to the variables of this function and must not
    // fire after the return.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* tips = qobject_cast<DlgAutoShutdownTips*>(QApplication::activeModalWidget());
        if (!tips || acted)
            return;
        // Set before act(), which may process events itself; a second timeout during it must not
        // act on the dialog again.
        acted = true;
        // Read before act(), because act() may close the dialog.
        text = tips->form()->lblShutdownTip->text();
        if (actionsEnabledInside)
            *actionsEnabledInside = SystemStatusBar::instance()->isActionEnabled();
        act(tips);
    });
    poll.start(5);
    TaskManage::instance()->taskCompleted(nullptr, event);
    return text;
}

// Both columns use the same numbers: 0 nothing, 1 shut down, 2 sleep, 3 exit. After a task
// recording the task's own action decides, even when it says nothing and the event asks to shut
// down; in the other rows the event decides.
void TaskManageTest::taskCompleted_actionAndCountdownText_data()
{
    QTest::addColumn<bool>("taskRecording");
    QTest::addColumn<int>("taskAction");
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("text");   // a word of the countdown's text, "" for no countdown
    QTest::newRow("nothing") << false << 0 << 0 << "";
    QTest::newRow("timer: shut down") << false << 0 << 1 << "shut down";
    QTest::newRow("timer: sleep") << false << 0 << 2 << "sleep";
    QTest::newRow("timer: exit") << false << 0 << 3 << "exit";
    QTest::newRow("task: its sleep wins") << true << 2 << 0 << "sleep";
    QTest::newRow("task: its nothing wins") << true << 0 << 1 << "";
    // A stored value outside the four actions (a damaged or newer record) does nothing:
    // read as "shut down", it would power the computer off.
    QTest::newRow("task: unknown 4") << true << 4 << 0 << "";
    // The event asks for sleep, but it must not step in for the task's unreadable value: the
    // outcome is no countdown at all.
    QTest::newRow("task: unknown -1") << true << -1 << 2 << "";
    QTest::newRow("timer: unknown 9") << false << 0 << 9 << "";
}

void TaskManageTest::taskCompleted_actionAndCountdownText()
{
    QFETCH(bool, taskRecording);
    QFETCH(int, taskAction);
    QFETCH(int, event);
    QFETCH(QString, text);
    RecordInfo rec;
    rec.completedtask = taskAction;
    // Hands over the record whose completedtask counts when a task recording has ended.
    accept(convertRecInfo(rec));
    TaskManage::instance()->m_bTaskRecording = taskRecording;
    // Starts as true, so the check below fails unless the callback really saw the status item
    // disabled.
    bool enabledInside = true;
    // Cancel: nothing follows, whatever the action.
    const QString shown = runTaskCompleted(RecStopEvent(event), [](DlgAutoShutdownTips* tips) {
        QCOMPARE(tips->form()->lblCountTips->text(), QStringLiteral("30s"));
        QVERIFY(tips->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(tips->windowFlags() & Qt::FramelessWindowHint);
        tips->form()->btnCancel->click();
    }, &enabledInside);
    // Every string contains the empty one, so for the rows without a countdown the next check
    // proves nothing. This line covers them: either both texts are empty or neither is.
    QCOMPARE(shown.isEmpty(), text.isEmpty());
    QVERIFY2(shown.contains(text), qPrintable(shown));
    // Cleared with or without a countdown, so that the end of the next recording is not judged by
    // the rules of this task.
    QVERIFY(!TaskManage::instance()->m_bTaskRecording);
    if (!text.isEmpty())
        QVERIFY(!enabledInside);   // the status item's menu waits for the countdown
    QVERIFY(SystemStatusBar::instance()->isActionEnabled());
}

void TaskManageTest::taskCompleted_countdownRunsOut_runsTheAction_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("selector");   // what the daemon is asked, "" for the exit
    QTest::newRow("shut down") << 1 << "systemShutdown";
    QTest::newRow("sleep") << 2 << "systemSleep";
    QTest::newRow("exit") << 3 << "";
}

void TaskManageTest::taskCompleted_countdownRunsOut_runsTheAction()
{
    QFETCH(int, event);
    QFETCH(QString, selector);
    FakeTaskDaemon daemon;
    QVERIFY(daemon.listen());
    QVERIFY(TaskManage::instance()->connectXPCServer());
    // With 5 ms a tick the whole countdown of 31 ticks takes about 155 ms.
    DlgAutoShutdownTips::setTickIntervalForTest(5);
    // The countdown closing is the last window closing; that must not end the loop here.
    qApp->setQuitOnLastWindowClosed(false);
    QStringList counts;
    QTimer fallback;
    fallback.setSingleShot(true);
    // The code has to differ from the 0 of the exit action, so that the result of exec() tells
    // which of the two ended the loop.
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    // Run inside the application's own loop, the one the exit action ends; the timer
    // below ends it with 7 when nothing else does.
    QTimer::singleShot(0, [&] {
        runTaskCompleted(RecStopEvent(event), [&counts](DlgAutoShutdownTips* tips) {
            // With the dialog as context object the connection ends together with it, so the
            // captured pointer is not used after the dialog is gone.
            QObject::connect(tips->findChild<QTimer*>(), &QTimer::timeout, tips,
                             [&counts, tips] { counts << tips->form()->lblCountTips->text(); });
        });
        fallback.start(300);   // started once the countdown has closed
    });
    const int outerResult = QCoreApplication::exec();
    // Put back before the comparisons, because one that fails returns at once and the short tick
    // would stay for later countdowns.
    DlgAutoShutdownTips::setTickIntervalForTest(0);
    // Read after each tick: "30s" (as from the start), "29s" ... "1s", then accepted on
    // the 31st tick.
    QCOMPARE(counts.size(), 31);
    QCOMPARE(counts.first(), QStringLiteral("30s"));
    QCOMPARE(counts.at(1), QStringLiteral("29s"));
    // Reading i shows 30 - i seconds, which makes 1s at index 29. The last tick closes the dialog
    // without writing "0s", so index 30 repeats it.
    QCOMPARE(counts.at(29), QStringLiteral("1s"));
    QCOMPARE(counts.at(30), QStringLiteral("1s"));
    if (selector.isEmpty()) {
        QCOMPARE(outerResult, 0);   // the application's loop ended with 0
    } else {
        QCOMPARE(outerResult, 7);
        QTRY_COMPARE(daemon.received(selector).size(), 1);
    }
    // The action must not bring another one along: sleep sends no shutdown, and the exit sends
    // neither request.
    for (const QString& other : {QStringLiteral("systemShutdown"), QStringLiteral("systemSleep")}) {
        if (other != selector)
            QCOMPARE(daemon.received(other).size(), 0);
    }
}

// The countdown is frameless over a translucent background: without its card the text
// would float over whatever is behind it.
void TaskManageTest::taskCompleted_countdownIsACardUnderTheSkin()
{
    OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
    // With an empty style sheet the picture would say nothing about the skin.
    QVERIFY(!qApp->styleSheet().isEmpty());
    QImage picture;
    QColor countColour;
    runTaskCompleted(REC_STOP_SHUTDOWN, [&](DlgAutoShutdownTips* tips) {
        // Grabbed and kept while the dialog is open. The checks wait until the skin has been taken
        // off again, so one that fails does not leave it on for later cases.
        picture = tips->grab().toImage();
        countColour = tips->form()->lblCountTips->palette().color(QPalette::WindowText);
        tips->form()->btnCancel->click();
    });
    qApp->setStyleSheet(QString());
    QVERIFY(!picture.isNull());
    // Opaque and light inside the card's edge, also between the texts.
    for (const QPoint at : {QPoint(12, picture.height() / 2), QPoint(picture.width() / 2, 12),
                            QPoint(picture.width() - 12, picture.height() - 12)}) {
        // The three points lie 12 pixels inside the left edge, the top edge and the bottom right
        // corner. A gap in the card would show there as alpha below 255 or as a darker colour.
        const QColor c = picture.pixelColor(at);
        QVERIFY2(c.alpha() == 255 && c.lightness() > 230,
                 qPrintable(QStringLiteral("%1,%2: %3 alpha %4").arg(at.x()).arg(at.y()).arg(c.name()).arg(c.alpha())));
    }
    // The count stands out in the record colour.
    QVERIFY2(countColour.red() > 200 && countColour.green() < 120, qPrintable(countColour.name()));
}

void TaskManageTest::taskCompleted_hotkeysComeBackHoweverItEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closed") << "close";
    QTest::newRow("hidden") << "hide";
}

void TaskManageTest::taskCompleted_hotkeysComeBackHoweverItEnds()
{
    QFETCH(QString, how);
    FakeTaskDaemon daemon;
    QVERIFY(daemon.listen());
    QVERIFY(TaskManage::instance()->connectXPCServer());
    // Made just before the countdown, so the counts below cover its signals and nothing from the
    // connect.
    QSignalSpy hotkeys(SignalsTransfer::instance(), &SignalsTransfer::hotKeyEnable);
    runTaskCompleted(REC_STOP_SHUTDOWN, [&how, &hotkeys](DlgAutoShutdownTips* tips) {
        // While the countdown is open there has been one signal, which switches the hotkeys off.
        QCOMPARE(hotkeys.size(), 1);
        QCOMPARE(hotkeys.first().first().toBool(), false);
        if (how == "cancel")
            tips->form()->btnCancel->click();
        else if (how == "escape")
            QTest::keyClick(tips, Qt::Key_Escape);
        else if (how == "close")
            tips->close();
        else
            tips->hide();
    });
    // Two signals in total, off and on again. Hiding a modal QDialog ends its loop without a close
    // event, so switching the hotkeys on again in a close handler would miss that row.
    QCOMPARE(hotkeys.size(), 2);
    QCOMPARE(hotkeys.last().first().toBool(), true);
    // A request that must not come cannot be polled for; the pause gives one sent by mistake time
    // to arrive.
    QTest::qWait(50);
    QCOMPARE(daemon.received("systemShutdown").size(), 0);   // nothing runs when it did not run out
}

// Stop 2 compares the recorded seconds with the length, stop 1 compares the clock with the stop
// date, and stop 0 and 3 do not end the recording here.
void TaskManageTest::needStopRecord_rules_data()
{
    QTest::addColumn<int>("stop");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QDateTime>("stopDate");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<bool>("expected");

    // The length rows carry this stop time too. At 9 to 12 seconds it has not been reached, so a
    // true there can only come from the length.
    const QDateTime at = kT0.addSecs(60);
    QTest::newRow("length: 9 of 10 s") << 2 << qint64(10) << at << 9 << qint64(9) << false;
    QTest::newRow("length: 10 of 10 s") << 2 << qint64(10) << at << 10 << qint64(10) << true;
    QTest::newRow("length: past it") << 2 << qint64(10) << at << 12 << qint64(12) << true;
    QTest::newRow("time: a second before") << 1 << qint64(0) << at << 59 << qint64(59) << false;
    // The stop second itself counts as reached: the clock equals the stop time and the recording
    // ends.
    QTest::newRow("time: the stop second") << 1 << qint64(0) << at << 60 << qint64(60) << true;
    QTest::newRow("time: after it") << 1 << qint64(0) << at << 90 << qint64(90) << true;
    // Eighty years are about 2.5 billion seconds, more than a signed 32-bit int can hold. A
    // difference cut to that size would turn negative and end the recording at once.
    QTest::newRow("time: far future")
        << 1 << qint64(0) << kT0.addYears(80) << 5 << qint64(5) << false;
    // Without a valid stop time the recording ends at once; with nothing to compare against it
    // would otherwise run on without end.
    QTest::newRow("time: no stop time") << 1 << qint64(0) << QDateTime() << 5 << qint64(5)
                                        << true;
    // 500 seconds are past both the 10 s length and the stop time, so this row and the next show
    // that the two limits are ignored for these kinds of stop.
    QTest::newRow("manual") << 0 << qint64(10) << at << 500 << qint64(500) << false;
    QTest::newRow("file size") << 3 << qint64(10) << at << 500 << qint64(500) << false;
}

void TaskManageTest::needStopRecord_rules()
{
    QFETCH(int, stop);
    QFETCH(qint64, length);
    QFETCH(QDateTime, stopDate);
    QFETCH(int, secondsLater);
    QFETCH(qint64, elapsed);
    QFETCH(bool, expected);

    RecordInfo rec;
    rec.stop = stop;
    rec.length = length;
    rec.date = stopDate;
    accept(convertRecInfo(rec));
    // Moved after the request was accepted at kT0, so secondsLater counts from the request. The
    // clock serves the stop-date rule, while the elapsed seconds passed in serve the length rule.
    m_now = kT0.addSecs(secondsLater);
    QCOMPARE(TaskManage::instance()->needStopRecord(elapsed), expected);
}

// The age counts in whole seconds and must exceed 4: 4900 ms come down to 4 and are still fresh,
// 5000 ms make 5 and are out of date.
void TaskManageTest::isOutOfDate_afterFourSeconds_data()
{
    QTest::addColumn<int>("msLater");
    QTest::addColumn<bool>("expected");
    QTest::newRow("at once") << 0 << false;
    QTest::newRow("4 s") << 4000 << false;
    QTest::newRow("4.9 s, same whole second count") << 4900 << false;
    QTest::newRow("5 s") << 5000 << true;
    QTest::newRow("a minute") << 60000 << true;
}

void TaskManageTest::isOutOfDate_afterFourSeconds()
{
    QFETCH(int, msLater);
    QFETCH(bool, expected);
    QVERIFY(TaskManage::instance()->isOutOfDate()); // no request yet: nothing to start
    // The default record will do, because just the time of acceptance matters here.
    accept(convertRecInfo(RecordInfo()));
    m_now = kT0.addMSecs(msLater);
    QCOMPARE(TaskManage::instance()->isOutOfDate(), expected);
}

void TaskManageTest::lateRequest_rulesCountFromTheDueTime_data()
{
    // A 5 s task (or one stopping 5 s after its due time) whose request came lateMs after
    // that time, asked after the recording ran `elapsed` whole seconds.
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<bool>("expected");
    QTest::newRow("length, on time: 4 s") << 2 << 0 << qint64(4) << false;
    QTest::newRow("length, on time: 5 s") << 2 << 0 << qint64(5) << true;
    // 0.9 s late plus 4 s recorded is 4.9 s since the due time, still short of 5. Rounding the
    // lateness up to a second would end the recording too early.
    QTest::newRow("length, a tick late: still 5 s") << 2 << 900 << qint64(4) << false;
    // The lateness is taken off the length: 3 + 1 = 4 s is too short, and 3 + 2 = 5 s in the next
    // row is enough.
    QTest::newRow("length, 3 s late: 1 s") << 2 << 3000 << qint64(1) << false;
    QTest::newRow("length, 3 s late: 2 s") << 2 << 3000 << qint64(2) << true;
    // The 5 s were over long before the request came, so the recording has to stop before its
    // first full second.
    QTest::newRow("length, 30 s late: over at once") << 2 << 30000 << qint64(0) << true;
    // The stop date is 5 s after the due time. With 3 s of lateness the clock stands at 4 s after
    // one recorded second, and exactly on the stop date after two.
    QTest::newRow("time, 3 s late: 1 s") << 1 << 3000 << qint64(1) << false;
    QTest::newRow("time, 3 s late: 2 s") << 1 << 3000 << qint64(2) << true;
}

void TaskManageTest::lateRequest_rulesCountFromTheDueTime()
{
    QFETCH(int, stop);
    QFETCH(int, lateMs);
    QFETCH(qint64, elapsed);
    QFETCH(bool, expected);
    FakeTaskDaemon daemon;
    QVERIFY(daemon.listen());
    TaskManage* tm = TaskManage::instance();
    QVERIFY(tm->connectXPCServer());
    const QDateTime due = kT0;
    // Set before the message is sent, so the request is accepted at its late time while the due
    // time inside it stays kT0.
    m_now = due.addMSecs(lateMs);
    RecordInfo rec;
    rec.stop = stop;
    rec.length = 5;
    rec.date = due.addSecs(5);
    QSignalSpy spy(tm, &TaskManage::sigStartRecord);
    // The message carries the record, the key of the occurrence (name, newline, due time), the
    // name and the due time. accept() passes the record alone, so the due time has to come over
    // the socket.
    daemon.sendToClients("sendPerformTaskRecInfo:", {convertRecInfo(rec), "T\n2026-03-02T09:00:00.000", "T",
                                                     due.toString(Qt::ISODateWithMs)});
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 5000);
    // However late the daemon sent it, the request is fresh for the window that takes it.
    QVERIFY(!tm->isOutOfDate());
    // Clock and elapsed time move together, as in a real recording, so the rows for both kinds of
    // stop work with the same steps.
    m_now = m_now.addSecs(elapsed);
    QCOMPARE(tm->needStopRecord(elapsed), expected);
}

void TaskManageTest::droppedByTheWindow_reportedForTheOccurrence()
{
    FakeTaskDaemon daemon;
    QVERIFY(daemon.listen());
    TaskManage* tm = TaskManage::instance();
    QVERIFY(tm->connectXPCServer());
    QSignalSpy spy(tm, &TaskManage::sigStartRecord);
    daemon.sendToClients("sendPerformTaskRecInfo:", {convertRecInfo(RecordInfo()), "T\n2026-03-02T09:00:00.000", "T",
                                                     "2026-03-02T09:00:00.000"});
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 5000);
    // The caller gives just a reason; TaskManage adds the key of the occurrence from the request
    // it last passed on.
    tm->reportStartDropped("out-of-date");
    QTRY_COMPARE_WITH_TIMEOUT(daemon.received("taskStartRefused:reason:").size(), 1, 5000);
    QCOMPARE(daemon.received("taskStartRefused:reason:").at(0)["args"].toArray(),
             (QJsonArray{"T\n2026-03-02T09:00:00.000", "out-of-date"}));
    // Told once: the occurrence is forgotten with its report.
    tm->reportStartDropped("out-of-date");
    // Time for a second report to arrive, had one been sent.
    QTest::qWait(300);
    QCOMPARE(daemon.received("taskStartRefused:reason:").size(), 1);
    // The same code that goes to the daemon is turned into words for the user.
    QCOMPARE(TaskManage::missedReasonText("out-of-date"), QStringLiteral("the program was too busy to start it in time"));
}

void TaskManageTest::connect_noDaemonAtFirst_foundLaterAndMirrorFilled()
{
    // At login the program may start before its daemon.
    TaskClientCall::setReconnectIntervalForTest(100);
    TaskManage* tm = TaskManage::instance();
    QSignalSpy changed(tm, &TaskManage::taskListChanged);
    // The failed connect leaves the reconnect attempts running, every 100 ms in this case.
    QVERIFY(!tm->connectXPCServer());

    FakeTaskDaemon daemon;
    daemon.setTasks({wire(task("A")), wire(task("B", false))});
    QVERIFY(daemon.listen());
    // The test makes no further connect call: the polling runs the event loop, in which the
    // reconnect finds the daemon and fills the list.
    QTRY_COMPARE_WITH_TIMEOUT(tm->getLstTaskInfo().size(), 2, 10000);
    QCOMPARE(tm->getLstTaskInfo().at(0), task("A"));
    QCOMPARE(tm->getLstTaskInfo().at(1), task("B", false));
    QVERIFY(!changed.isEmpty());
    QVERIFY(tm->isConnected());
    QVERIFY(tm->isOpenTask());
    const QList<QJsonObject> registrations = daemon.received("connectUsebundleid:useAppPath:withReply:");
    // The attempts made before the daemon was listening must not pile up into several
    // registrations.
    QCOMPARE(registrations.size(), 1);
    // What the daemon starts for a task due while the program is closed: the program itself.
    QCOMPARE(registrations.at(0)["args"].toArray().at(1).toString(), QCoreApplication::applicationFilePath());
}

void TaskManageTest::connect_slowDaemon_listGoesOnAfterTheDeadline()
{
    // Every answer takes 1.8 s: reading 20 tasks one by one before the window would hold
    // it for more than 38 s.
    QList<QJsonObject> tasks;
    for (int i = 0; i < 20; ++i)
        tasks << wire(task(QStringLiteral("T%1").arg(i)));
    FakeTaskDaemon daemon;
    daemon.setTasks(tasks);
    // Just below the 2000 ms that one call may take, so no single call times out, and the deadline
    // for the whole list is what has to end the wait.
    daemon.setReplyDelay(1800);
    QVERIFY(daemon.listen());

    TaskManage* tm = TaskManage::instance();
    QElapsedTimer timer;
    timer.start();
    // True although the list is incomplete: the daemon is connected, it is just slow.
    QVERIFY(tm->connectXPCServer());
    const qint64 blocked = timer.elapsed();
    // The list's one deadline (2 s from the connect) and not a call more (another would
    // end at 3.6 s): the main window shows within 3 s.
    QVERIFY2(blocked >= 1900 && blocked < 3000, qPrintable(QString::number(blocked)));
    QVERIFY(tm->isTaskListFilling());
    QVERIFY(tm->getLstTaskInfo().size() < 20);

    // The rest comes in from the event loop, in order, while the program goes on.
    QTRY_VERIFY_WITH_TIMEOUT(tm->getLstTaskInfo().size() >= 1, 10000);
    daemon.setReplyDelay(0); // the rest quickly, for the test's sake
    // Made once part of the list is in. Exactly one signal has to follow, for the finished list
    // and not for each task.
    QSignalSpy changed(tm, &TaskManage::taskListChanged);
    QTRY_VERIFY_WITH_TIMEOUT(!tm->isTaskListFilling(), 20000);
    QCOMPARE(changed.size(), 1);
    const QList<TaskInfo> mirror = tm->getLstTaskInfo();
    QCOMPARE(mirror.size(), 20);
    // Checks the order across the switch from the blocking read to the event loop: no task twice,
    // none skipped, none out of place.
    for (int i = 0; i < 20; ++i)
        QCOMPARE(mirror.at(i).name, QStringLiteral("T%1").arg(i));
}

void TaskManageTest::connect_installedButNotRunning_startedOnce()
{
    // Installed through the session's autostart entry, but not running (killed, or the
    // session's autostart came after the program).
    const QString entry = TaskDaemonPaths::autostartPath();
    QVERIFY(QDir().mkpath(QFileInfo(entry).absolutePath()));
    {
        // The inner block closes the file and so writes it out before the connect looks for the
        // entry.
        QFile f(entry);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The entry has no Exec line, so it serves just as the sign that the daemon is installed.
        // What gets started is the daemon in the program's own folder, as the log check below
        // shows.
        f.write("[Desktop Entry]\nType=Application\n");
    }
    TaskClientCall::setReconnectIntervalForTest(200);
    const QString logPath = QDir::temp().filePath("taskmanage-start.log");
    QFile::remove(logPath);
    SetLogfile(logPath.toLocal8Bit().constData());
    // The daemon it starts is a real one: it is told to quit however the test ends.
    auto quitDaemon = qScopeGuard([] {
        TaskWireClient quit;
        if (quit.connectTo(TaskDaemonPaths::socketPath()))
            quit.request(QStringLiteral("daemon.quit"));
    });
    TaskManage* tm = TaskManage::instance();
    // Still false: the connect does not wait for the daemon to come up.
    QVERIFY(!tm->connectXPCServer());
    // The daemon beside the program comes up and the program registers with it.
    QTRY_VERIFY_WITH_TIMEOUT(tm->isConnected(), 15000);
    QFile file(logPath);
    const QString log = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    LogResetForTest();
    // The attempts go on every 200 ms while the daemon is coming up, and none of them may start it
    // again.
    QCOMPARE(log.count("task daemon installed but not running"), 1);
    QVERIFY(log.contains(QCoreApplication::applicationDirPath() + "/VEZAdozAduzor started"));
    // Left behind, the entry would make the daemon look installed to later cases that expect none.
    QFile::remove(entry);
}

void TaskManageTest::startRequest_refusedWhileBusy_reportedForTheOccurrence_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("reason");
    QTest::newRow("recording") << true << "busy-recording";
    QTest::newRow("previewing") << false << "busy-preview";
}

void TaskManageTest::startRequest_refusedWhileBusy_reportedForTheOccurrence()
{
    QFETCH(bool, recording);
    QFETCH(QString, reason);
    FakeTaskDaemon daemon;
    QVERIFY(daemon.listen());
    TaskManage* tm = TaskManage::instance();
    QVERIFY(tm->connectXPCServer());
    RecordParameter::instance()->m_bRecording = recording;
    // One of the two flags is set in each row, so the reason can be told from the flag alone.
    RecordParameter::instance()->m_bPreviewing = !recording;
    QSignalSpy spy(tm, &TaskManage::sigStartRecord);
    // Just the record and the occurrence key this time; the key is all the report needs, and it
    // goes back unchanged.
    daemon.sendToClients("sendPerformTaskRecInfo:", {convertRecInfo(RecordInfo()), "T\n2026-03-02T09:00:00.000"});
    QTRY_COMPARE_WITH_TIMEOUT(daemon.received("taskStartRefused:reason:").size(), 1, 5000);
    // Cleared only after the refusal has arrived. The message is handled in the event loop, so
    // clearing the flags right after sending would let the request be accepted.
    RecordParameter::instance()->m_bRecording = false;
    RecordParameter::instance()->m_bPreviewing = false;
    QCOMPARE(daemon.received("taskStartRefused:reason:").at(0)["args"].toArray(),
             (QJsonArray{"T\n2026-03-02T09:00:00.000", reason}));
    QCOMPARE(spy.size(), 0);
}

void TaskManageTest::missed_oneBoxPerBatch_notOverARecording()
{
    OvTest::setStrict(true);
    // One answer for each of the two boxes expected.
    OvTest::queueAnswers({QMessageBox::Ok, QMessageBox::Ok});
    FakeTaskDaemon daemon;
    daemon.setTasks({wire(task("Standup")), wire(task("Backup"))});
    QVERIFY(daemon.listen());
    TaskManage* tm = TaskManage::instance();
    QVERIFY(tm->connectXPCServer());

    // Set before the batch is sent, so the message arrives during a recording.
    RecordParameter::instance()->m_bRecording = true;
    const QJsonArray batch{
        QJsonObject{{"name", "Standup"}, {"due", "2026-03-02T09:00:00.000"}, {"reason", "busy-recording"}},
        QJsonObject{{"name", "Backup"}, {"due", "2026-03-02T10:30:00.000"}, {"reason", "not-started"},
                    {"finished", true}}};
    // The batch is a single argument and has to stay nested in the argument list. Wrapping it in a
    // QJsonValue makes sure of that; a plain QJsonArray{batch} can be taken as a copy and would
    // send the two objects as two arguments.
    daemon.sendToClients("sendMissedTasks:", QJsonArray{QJsonValue(batch)});
    // The rows know at once; the box waits for the recording to end.
    QTRY_VERIFY_WITH_TIMEOUT(tm->runState("Standup").missedDue.isValid(), 5000);
    QCOMPARE(tm->runState("Standup").missedReason, QStringLiteral("busy-recording"));
    // Comes from "finished" in the message, which only the entry for "Backup" carries.
    QVERIFY(tm->runState("Backup").noLongerDue);
    // Long enough for a box to open if the recording did not hold it back.
    QTest::qWait(300);
    QVERIFY(OvTest::execLog().isEmpty());
    RecordParameter::instance()->m_bRecording = false;
    // The daemon sends nothing more here: the batch was kept and its box opens once the recording
    // flag is gone.
    QTRY_COMPARE_WITH_TIMEOUT(OvTest::execLog().size(), 1, 5000);
    const OvTest::ExecRecord box = OvTest::execLog().at(0);
    QVERIFY(box.answered);
    // Both tasks are looked for in the same box, with the due time month first and the reason code
    // put into words.
    QVERIFY2(box.text.contains("\"Standup\" at 03-02-2026 09:00:00: another recording was running"),
             qPrintable(box.text));
    QVERIFY2(box.text.contains("\"Backup\" at 03-02-2026 10:30:00: the program could not be started"),
             qPrintable(box.text));

    // A second batch is a second box.
    daemon.sendToClients("sendMissedTasks:", QJsonArray{QJsonValue(QJsonArray{batch.at(0)})});
    QTRY_COMPARE_WITH_TIMEOUT(OvTest::execLog().size(), 2, 5000);
    // The first batch is done with its box and must not be listed again in the second one.
    QVERIFY(!OvTest::execLog().at(1).text.contains("Backup"));
}

// The countdown dialog, the status item and the message boxes are widgets, so this test needs a
// full QApplication.
QTEST_MAIN(TaskManageTest)
#include "tst_taskmanage.moc"
