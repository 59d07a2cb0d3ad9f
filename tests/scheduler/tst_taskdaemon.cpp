// The task daemon as a process, on a socket and store in the test's own folder: when a
// task fires (with the daemon's fake clock), what it keeps, how it survives a damaged
// store, broken frames and a second start, its power requests (dry run) and test hooks.
#include "taskdaemonprocess.h"

#include "scheduler/recordinfo.h"
#include "scheduler/taskformat.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QThread>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The text has no zone and no milliseconds, so a task's start is a whole second of local time. Any
// instant that a test wants to match exactly must be a whole second too.
const QString kDateFormat = QStringLiteral("MM-dd-yyyy hh:mm:ss");
// A Monday far from the machine's own clock, so the real clock never fires a test's task.
const QDateTime kMonday(QDate(2030, 12, 2), QTime(10, 0, 0));

// For a local time this gives text without an offset, such as 2030-12-02T10:00:00.000 for kMonday.
// The daemon's lastFired and due values are compared with it as plain text, so the milliseconds
// have to be there even when they are zero.
QString iso(const QDateTime& at)
{
    return at.toString(Qt::ISODateWithMs);
}

// The result is the text form of a record, which many tests compare whole with what the
// application receives. An invalid stopDate is fine for a record that has no stop time.
QString recinfo(int stop, const QDateTime& stopDate, qint64 length = 180, int completed = 0)
{
    RecordInfo info;
    info.recwhat = RecordInfo::RecAudio;
    info.stop = stop;
    info.date = stopDate;
    info.length = length;
    info.completedtask = completed;
    return convertRecInfo(info);
}

// The order is that of the addTaskName:enable:repeat:week:date:recinfo: selector and must not
// change. The weekday mask, with bit 0 for Sunday, travels as the text that week2Str makes of it.
QJsonArray taskArgs(const QString& name, bool enable, bool repeat, short week, const QString& date,
                    const QString& rec)
{
    return {name, enable, repeat, week2Str(week), date, rec};
}

// A daemon with its own socket, store and log, and a client registered as the application.
struct Daemon
{
    // Members are destroyed in reverse order, so the folder, declared first, is removed last,
    // after the client and the process object that use paths inside it.
    QTemporaryDir dir;
    TaskDaemonProcess process;
    TaskWireClient app;
    QProcessEnvironment env; // the daemon's, when set

    QString socket() const { return dir.filePath(QStringLiteral("sock")); }
    QString store() const { return dir.filePath(QStringLiteral("tasks.json")); }
    QString log() const { return dir.filePath(QStringLiteral("daemon.log")); }

    // It can be called again on the same object after the process has ended. The paths stay the
    // same, so the next daemon finds the store that the last one left. Registration is part of the
    // start because most tests expect fired tasks to arrive at app.
    [[nodiscard]] bool start(const QStringList& options = {"--dry-run-power", "--test-hooks"})
    {
        if (!env.isEmpty())
            process.process().setProcessEnvironment(env);
        if (!process.start(socket(), store(), log(), options)) {
            qWarning("the daemon did not start");
            return false;
        }
        if (!app.connectTo(socket()) || !app.registerAsApplication()) {
            qWarning("could not register with the daemon");
            return false;
        }
        return true;
    }
    // The client is closed first and the process must exit with 0. The new start uses the default
    // options: whatever a test passed to its first start(), such as launchOptions(), does not
    // carry over.
    [[nodiscard]] bool restart()
    {
        app.close();
        if (process.stop() != 0) {
            qWarning("the daemon did not quit cleanly");
            return false;
        }
        return start();
    }
    // One-way means that no reply comes, so a refusal would not show here. Tests make a request on
    // the same connection afterwards, which is handled after the add, before they look at the
    // result.
    void add(const QJsonArray& args) { app.oneWay(QStringLiteral("addTaskName:enable:repeat:week:date:recinfo:"), args); }
    // An invalid date is sent as JSON null. The call waits for the reply, so the new time is in
    // force before the next message goes out; the return value tells whether the daemon accepted
    // it.
    bool setClock(const QDateTime& at)
    {
        bool ok = false;
        app.result(QStringLiteral("test.setClock"), {at.isValid() ? QJsonValue(iso(at)) : QJsonValue()}, &ok);
        return ok;
    }
    // Evaluates the schedule now and returns what was sent to the application meanwhile
    // (the daemon writes a fired task before the tick's reply on the same connection).
    QList<QJsonObject> tick()
    {
        app.result(QStringLiteral("test.tick"));
        return app.takeCalls();
    }
    QJsonArray tasks() { return app.result(QStringLiteral("test.tasks")).toArray(); }
    QString logText() const
    {
        QFile f(log());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// The daemon's options for the tests of a due task without the application: no grace for a
// running one to come back, and this long for a started one to register.
QStringList launchOptions(int launchWaitMs)
{
    return {"--dry-run-power", "--test-hooks", "--client-grace-ms", "0", "--launch-wait-ms",
            QString::number(launchWaitMs)};
}

// A stand-in for the program the daemon starts: it registers with the daemon named in its
// environment (as the program itself under its own path) and writes every call it gets
// to a file, one JSON object a line.
const char kStandInApp[] = R"PY(#!/usr/bin/env python3
import json, os, socket, struct, sys, time
s = socket.socket(socket.AF_UNIX)
s.connect(os.environ["OVTEST_TASK_SOCKET"])
def send(o):
    b = json.dumps(o, separators=(",", ":")).encode()
    s.sendall(struct.pack(">I", len(b)) + b)
send({"id": 1, "sel": "connectUsebundleid:useAppPath:withReply:", "args": ["com.test.recorder", sys.argv[0]]})
s.settimeout(0.2)
buf = b""
end = time.time() + 20
with open(os.environ["OVTEST_APP_OUT"], "a") as out:
    while time.time() < end:
        try:
            data = s.recv(65536)
        except socket.timeout:
            continue
        if not data:
            break
        buf += data
        while len(buf) >= 4:
            n = struct.unpack(">I", buf[:4])[0]
            if len(buf) < 4 + n:
                break
            message = json.loads(buf[4:4 + n])
            buf = buf[4 + n:]
            if "id" not in message:
                out.write(json.dumps(message) + "\n")
                out.flush()
)PY";

QList<QJsonObject> readCalls(const QString& path)
{
    QList<QJsonObject> calls;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.isEmpty())
            calls.append(QJsonDocument::fromJson(line).object());
    }
    return calls;
}

// Keeps the order of arrival. Tests use it where the application may get other calls besides the
// one that matters, so that counts concern a single selector.
QList<QJsonObject> callsOf(const QList<QJsonObject>& calls, const char* selector)
{
    QList<QJsonObject> out;
    for (const QJsonObject& call : calls) {
        if (call.value("sel").toString() == QLatin1String(selector))
            out.append(call);
    }
    return out;
}

// Argument 0 of the call is the record text. The tests below read two further arguments directly:
// 1 names the occurrence and 3 is its due time.
QStringList firedRecinfos(const QList<QJsonObject>& calls)
{
    QStringList out;
    for (const QJsonObject& call : calls) {
        if (call.value("sel").toString() == QLatin1String("sendPerformTaskRecInfo:"))
            out << call.value("args").toArray().at(0).toString();
    }
    return out;
}

} // namespace

// Each test builds its own Daemon, with its own folder, socket and process, so no test depends on
// another's store or clock. A slot ending in _data fills the rows for the slot of the same name,
// which then runs once per row with a fresh daemon.
class TstTaskDaemon : public QObject
{
    Q_OBJECT
private slots:
    void firing_data();
    void firing();
    void firing_neverTwiceForOneInstantButAgainAfterAChange();
    void firing_repeatingStopTimeMovesToTheOccurrence();
    void firing_unreadableDateLoggedOnce();
    void waitTaskStart_withinTheNextTenSeconds();
    void edits_keptByNameAndAcrossRestarts();
    void store_damagedFileRenamedAndStartsEmpty();
    void start_secondDaemonExitsZeroAndStaleSocketIsTakenOver();
    void clientModes_pingAndQuit();
    void frames_brokenOnesCloseOnlyTheirConnection_data();
    void frames_brokenOnesCloseOnlyTheirConnection();
    void frames_randomRunNeverDisturbsTheApplication();
    void power_repliesFirstThenRecordsTheDryRun();
    void hooks_refusedWithoutTestHooks();
    void hooks_checkActiveAndDropClient();
    void noClient_startsTheProgramWhichGetsTheOccurrence();
    void noClient_cannotStartOrNoRegister_missedAndReportedOnce_data();
    void noClient_cannotStartOrNoRegister_missedAndReportedOnce();
    void refusedWhileBusy_storedAsMissed();
    void restart_occurrenceDueMeanwhileIsDelivered();
    void dst_oneOffInTheGapFiresAfterItDailySkips();
    void store_notARegularFileRefusedAtOnce_data();
    void store_notARegularFileRefusedAtOnce();
    void store_elementsThatAreNoTasksKeptInBadCopy();
};

void TstTaskDaemon::firing_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("week");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QDateTime>("clock");
    QTest::addColumn<bool>("fires");

    const QString start = kMonday.toString(kDateFormat);
    // The one-off rows pin down a half-open window: a task fires from its start instant up to, but
    // not including, ten seconds later. So 10:00:09 fires, while 10:00:10 and 09:59:59 do not.
    QTest::newRow("one-off at its instant") << true << false << 0 << start << kMonday << true;
    QTest::newRow("one-off 9 s late") << true << false << 0 << start << kMonday.addSecs(9) << true;
    QTest::newRow("one-off 10 s late: missed") << true << false << 0 << start << kMonday.addSecs(10) << false;
    QTest::newRow("one-off an hour late: missed") << true << false << 0 << start << kMonday.addSecs(3600) << false;
    QTest::newRow("one-off 1 s early") << true << false << 0 << start << kMonday.addSecs(-1) << false;
    QTest::newRow("switched off") << false << false << 0 << start << kMonday << false;
    // Repeating: only the time of day counts, on the weekdays of the mask (bit 0 Sunday).
    const QString longAgo = QStringLiteral("03-15-2021 10:00:00");
    // The mask has one bit per weekday, so 0x02 is Monday and 0x22 is Monday and Friday (bits 1
    // and 5). kMonday plus 4 days is Friday 6 December 2030, and plus 6 days is Sunday the 8th.
    // The date in longAgo gives only the time of day, 10:00:00.
    QTest::newRow("Mondays, on a Monday") << true << true << 0x02 << longAgo << kMonday << true;
    QTest::newRow("Mondays and Fridays, on a Friday") << true << true << 0x22 << longAgo << kMonday.addDays(4).addSecs(5) << true;
    QTest::newRow("Mondays, on a Tuesday") << true << true << 0x02 << longAgo << kMonday.addDays(1) << false;
    QTest::newRow("Sundays, on a Sunday") << true << true << 0x01 << longAgo << kMonday.addDays(6) << true;
    QTest::newRow("every day, 10 s late") << true << true << 0x7f << longAgo << kMonday.addSecs(10) << false;
    QTest::newRow("every day, a minute early") << true << true << 0x7f << longAgo << kMonday.addSecs(-60) << false;
    // Just before midnight, the window runs into the next day.
    QTest::newRow("Mondays 23:59:55, 00:00:02 on Tuesday")
        << true << true << 0x02 << QStringLiteral("03-15-2021 23:59:55")
        << QDateTime(QDate(2030, 12, 3), QTime(0, 0, 2)) << true;
}

void TstTaskDaemon::firing()
{
    QFETCH(bool, enable);
    QFETCH(bool, repeat);
    QFETCH(int, week);
    QFETCH(QString, date);
    QFETCH(QDateTime, clock);
    QFETCH(bool, fires);

    Daemon d;
    QVERIFY(d.start());
    // The clock is set before the task is added. The repeating rows depend only on weekday and
    // time of day, so under the real clock a run shortly after ten in the morning could fire them
    // by itself.
    QVERIFY(d.setClock(clock));
    // The values differ from recinfo()'s defaults, so a field that got lost on the way would show.
    // The stop date must also come back as it is: with StopAfterLength it is not moved, even in
    // the repeating Friday row, where it still says 2 December.
    const QString rec = recinfo(RecordInfo::StopAfterLength, kMonday.addSecs(300), 3, 2);
    d.add(taskArgs(QStringLiteral("task"), enable, repeat, short(week), date, rec));
    const QStringList sent = firedRecinfos(d.tick());
    const QJsonArray tasks = d.tasks();
    QCOMPARE(tasks.size(), 1);
    if (fires) {
        QCOMPARE(sent, QStringList{rec});
        // The mark in the store and the call to the application must agree: a task that was sent
        // has lastFired set, and one that was not sent keeps it null.
        QVERIFY2(!tasks.at(0)["lastFired"].isNull(), "fired but not marked");
    } else {
        QCOMPARE(sent, QStringList());
        QVERIFY(tasks.at(0)["lastFired"].isNull());
    }
}

void TstTaskDaemon::firing_neverTwiceForOneInstantButAgainAfterAChange()
{
    Daemon d;
    QVERIFY(d.start());
    QVERIFY(d.setClock(kMonday.addSecs(1)));
    const QJsonArray task = taskArgs("t", true, false, 0, kMonday.toString(kDateFormat),
                                     recinfo(RecordInfo::StopManually, QDateTime()));
    d.add(task);
    QCOMPARE(firedRecinfos(d.tick()).size(), 1);
    // The mark holds the due instant, not the time of the tick: the clock said 10:00:01, yet
    // lastFired is 10:00:00.000.
    QCOMPARE(d.tasks().at(0)["lastFired"].toString(), iso(kMonday));

    // Later ticks, the clock set back before the instant and forward into the window again.
    QCOMPARE(firedRecinfos(d.tick()).size(), 0);
    QVERIFY(d.setClock(kMonday.addSecs(-3600)));
    QCOMPARE(firedRecinfos(d.tick()).size(), 0);
    // 10:00:05 lies inside the ten-second window again, so only the mark from the first firing
    // keeps the task from being sent a second time.
    QVERIFY(d.setClock(kMonday.addSecs(5)));
    QCOMPARE(firedRecinfos(d.tick()).size(), 0);

    // It survives a restart of the daemon.
    QVERIFY(d.restart());
    // Still inside the window at 10:00:06, so a daemon that had lost the mark with its old process
    // would fire here.
    QVERIFY(d.setClock(kMonday.addSecs(6)));
    QCOMPARE(firedRecinfos(d.tick()).size(), 0);

    // An edit is a new task as far as firing goes.
    QJsonArray change{QStringLiteral("t")};
    // The change call takes the old name followed by the six arguments of an add, seven in all.
    // The values are the same as before, which shows that the edit itself clears the mark, not a
    // different date or record.
    for (const QJsonValue& v : task)
        change.append(v);
    d.app.oneWay(QStringLiteral("changeTaskOldName:newInfoname:enable:repeat:week:date:recinfo:"), change);
    QCOMPARE(firedRecinfos(d.tick()).size(), 1);
    QCOMPARE(d.tasks().at(0)["lastFired"].toString(), iso(kMonday));
}

// For a repeating task that stops at a time of day, the stop date must follow the occurrence. The
// daemon takes the time of day and puts it on the first date that lies after the start: with a
// start at 10:00, a stop at 10:05 falls on 2 December and one at 08:05 on 3 December.
void TstTaskDaemon::firing_repeatingStopTimeMovesToTheOccurrence()
{
    Daemon d;
    QVERIFY(d.start());
    QVERIFY(d.setClock(kMonday));
    const QDateTime longAgo(QDate(2021, 3, 15), QTime(10, 5, 0));
    const QString later = recinfo(RecordInfo::StopAtTime, longAgo);                         // 10:05: same day
    const QString earlier = recinfo(RecordInfo::StopAtTime, longAgo.addSecs(-3600 * 2));    // 08:05: next day
    // This is the same text as in "later", so a different outcome can only come from the task's
    // repeat flag.
    const QString oneOff = recinfo(RecordInfo::StopAtTime, longAgo);
    const QString start = kMonday.toString(kDateFormat);
    d.add(taskArgs("later", true, true, 0x7f, start, later));
    d.add(taskArgs("earlier", true, true, 0x7f, start, earlier));
    d.add(taskArgs("one-off", true, false, 0, start, oneOff));

    const QStringList sent = firedRecinfos(d.tick());
    QCOMPARE(sent.size(), 3); // in list order
    QCOMPARE(parseRecInfo(sent.at(0)).date, QDateTime(kMonday.date(), QTime(10, 5, 0)));
    QCOMPARE(parseRecInfo(sent.at(1)).date, QDateTime(kMonday.date().addDays(1), QTime(8, 5, 0)));
    QCOMPARE(sent.at(2), oneOff); // a one-off task stops when it was told to
    // The rest of the record travels unchanged, and the store keeps the text as it came.
    RecordInfo moved = parseRecInfo(sent.at(0));
    // With the old date put back, the two records must be equal, so a change to any other compared
    // field would show up here.
    moved.date = longAgo;
    QCOMPARE(moved, parseRecInfo(later));
    QCOMPARE(d.tasks().at(0)["recinfo"].toString(), later);
}

void TstTaskDaemon::firing_unreadableDateLoggedOnce()
{
    Daemon d;
    QVERIFY(d.start());
    d.add(taskArgs("bad", true, false, 0, QStringLiteral("tomorrow at ten"), recinfo(0, QDateTime())));
    // The clock is left alone, since a date that cannot be read is never due. The second tick is
    // there for the log: the task is looked at again, but the line must appear only once.
    QVERIFY(d.tick().isEmpty());
    QVERIFY(d.tick().isEmpty());
    QCOMPARE(d.logText().count(QStringLiteral("unreadable start \"tomorrow at ten\" of bad")), 1);
}

void TstTaskDaemon::waitTaskStart_withinTheNextTenSeconds()
{
    Daemon d;
    QVERIFY(d.start());
    d.add(taskArgs("soon", true, false, 0, kMonday.toString(kDateFormat), recinfo(0, QDateTime())));
    // This one is due at 09:59:30. At the last clock setting, 09:59:25, it lies five seconds ahead
    // while "soon" is still 35 seconds away, so an answer of true could come only from the
    // switched-off task.
    d.add(taskArgs("off", false, false, 0, kMonday.addSecs(-30).toString(kDateFormat), recinfo(0, QDateTime())));
    // Both ends count: exactly ten seconds before the start and the start instant itself give
    // true. The -1 row sets the clock to 10:00:01, when the start has passed and nothing is being
    // waited for.
    const struct { int secondsBefore; bool waiting; } rows[] = {{20, false}, {10, true}, {5, true}, {0, true}, {-1, false}};
    for (const auto& row : rows) {
        QVERIFY(d.setClock(kMonday.addSecs(-row.secondsBefore)));
        QCOMPARE(d.app.result(QStringLiteral("getWaitTaskStart:")).toBool(), row.waiting);
    }
    // A switched-off task never counts.
    QVERIFY(d.setClock(kMonday.addSecs(-35)));
    QCOMPARE(d.app.result(QStringLiteral("getWaitTaskStart:")).toBool(), false);
}

// The list ends up as A, C, a. Adding A again replaces its values but keeps index 0, B is renamed
// to C at index 1, a change to an absent name does not create D, and E is added and then removed.
// The same three rows must come back after a restart.
void TstTaskDaemon::edits_keptByNameAndAcrossRestarts()
{
    Daemon d;
    QVERIFY(d.start());
    const QString a1 = recinfo(1, kMonday.addSecs(60)), a2 = recinfo(2, QDateTime(), 42);
    d.add(taskArgs("A", true, false, 0, "12-02-2030 10:00:00", a1));
    d.add(taskArgs("B", false, true, 0x22, "12-02-2030 11:00:00", a1));
    d.add(taskArgs("A", false, false, 0, "12-02-2030 12:00:00", a2)); // replayed: replaces in place
    d.app.oneWay("changeTaskOldName:newInfoname:enable:repeat:week:date:recinfo:",
                 {"B", "C", true, true, week2Str(0x41), "12-02-2030 13:00:00", a2});
    d.app.oneWay("changeTaskOldName:newInfoname:enable:repeat:week:date:recinfo:",
                 {"absent", "D", true, true, week2Str(1), "12-02-2030 13:00:00", a2});
    d.add(taskArgs("a", true, false, 0, "12-02-2030 14:00:00", a1)); // another name: case counts
    d.add(taskArgs("E", true, false, 0, "12-02-2030 15:00:00", a1));
    d.app.oneWay("removeTask:", {"E"});

    // Run once on the live daemon and once on a restarted one, so the second pass reads what the
    // store kept. A failing QCOMPARE returns only from this lambda; the test is still marked as
    // failed, but its next statements run.
    auto check = [&] {
        QCOMPARE(d.app.result("getTaskArrayCount:").toInteger(), qint64(3));
        const QJsonObject first = d.app.result("getTaskInfo:withReply:", {0}).toObject();
        // The whole object is compared, so a field that appears or disappears on the wire fails
        // here. In particular, a task that has missed nothing carries no "missed" key.
        QCOMPARE(first, (QJsonObject{{"name", "A"}, {"enable", false}, {"repeat", false}, {"week", week2Str(0)},
                                     {"date", "12-02-2030 12:00:00"}, {"recinfo", a2}, {"finished", false}}));
        const QJsonObject second = d.app.result("getTaskInfo:withReply:", {1}).toObject();
        QCOMPARE(second["name"].toString(), QStringLiteral("C"));
        QCOMPARE(str2week(second["week"].toString()), short(0x41));
        QCOMPARE(d.app.result("getTaskInfo:withReply:", {2}).toObject()["name"].toString(), QStringLiteral("a"));
        // request() is used in place of result() because the error text is wanted. Index 3 equals
        // the count, the first one past the end, and -1 is the other side of the range.
        QCOMPARE(d.app.request("getTaskInfo:withReply:", {3})["error"].toString(), QStringLiteral("index out of range"));
        QCOMPARE(d.app.request("getTaskInfo:withReply:", {-1})["error"].toString(), QStringLiteral("index out of range"));
        QCOMPARE(d.app.result("getbundleid:").toString(), QStringLiteral("com.test.recorder"));
    };
    check();
    QVERIFY(d.restart());
    check();
}

void TstTaskDaemon::store_damagedFileRenamedAndStartsEmpty()
{
    Daemon d;
    QFile damaged(d.store());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"version\": 1, \"tasks\": [");
    // Closing writes out the buffered bytes, so the daemon finds the whole damaged text when it
    // starts.
    damaged.close();

    QVERIFY(d.start());
    QCOMPARE(d.app.result("getTaskArrayCount:").toInteger(), qint64(0));
    QFile bad(d.store() + ".bad");
    QVERIFY(bad.open(QIODevice::ReadOnly));
    // The renamed file must hold the original bytes, so that whatever was in the damaged store can
    // still be recovered by hand.
    QCOMPARE(bad.readAll(), QByteArray("{\"version\": 1, \"tasks\": ["));
    QVERIFY(d.logText().contains("store unreadable"));

    // The next change writes a good store again.
    d.add(taskArgs("A", true, false, 0, "12-02-2030 10:00:00", recinfo(0, QDateTime())));
    // Besides checking the count, this waits for a reply. The add before it is one-way, and only
    // once the reply is here can the test expect the file to have been written.
    QCOMPARE(d.app.result("getTaskArrayCount:").toInteger(), qint64(1));
    QFile good(d.store());
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(good.readAll()).object();
    QCOMPARE(root["version"].toInt(), 1);
    QCOMPARE(root["tasks"].toArray().at(0)["name"].toString(), QStringLiteral("A"));
    QVERIFY(root["tasks"].toArray().at(0)["lastFired"].isNull());
}

void TstTaskDaemon::start_secondDaemonExitsZeroAndStaleSocketIsTakenOver()
{
    Daemon d;
    QVERIFY(d.start());
    d.add(taskArgs("A", true, false, 0, "12-02-2030 10:00:00", recinfo(0, QDateTime())));
    // The second daemon gets the same socket, store and log. It must notice the first one, say so
    // in the log and leave with 0, so that a needless second start does not count as a failure.
    QCOMPARE(TaskDaemonProcess::run({"--socket", d.socket(), "--store", d.store(), "--log", d.log()}), 0);
    QVERIFY(d.logText().contains("already running"));
    QCOMPARE(d.app.result("getTaskArrayCount:").toInteger(), qint64(1)); // the first one still serves

    // Killed: its socket file and lock stay behind; the next daemon takes both over.
    d.process.kill();
    QVERIFY(QFile::exists(d.socket()));
    // The count that follows is 1 although the first process was killed, so the task had been
    // stored when it was added and not at the daemon's exit.
    QVERIFY(d.start());
    QCOMPARE(d.app.result("getTaskArrayCount:").toInteger(), qint64(1));
}

void TstTaskDaemon::clientModes_pingAndQuit()
{
    Daemon d;
    // The exit codes are what callers rely on: --ping gives 1 when nobody answers and 0 when a
    // daemon does, while --quit gives 0 in both cases, since having nothing to stop is also the
    // state that was asked for.
    QCOMPARE(TaskDaemonProcess::run({"--ping", "--socket", d.socket()}), 1);
    QCOMPARE(TaskDaemonProcess::run({"--quit", "--socket", d.socket()}), 0); // nothing to stop
    QVERIFY(d.start());
    QCOMPARE(TaskDaemonProcess::run({"--ping", "--socket", d.socket()}), 0);
    QCOMPARE(TaskDaemonProcess::run({"--quit", "--socket", d.socket()}), 0);
    // The daemon is this object's child process, so its end and its exit code are read from the
    // process itself and not concluded from the result of --quit.
    QVERIFY(d.process.process().waitForFinished(10000));
    QCOMPARE(d.process.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(d.process.process().exitCode(), 0);
    QCOMPARE(TaskDaemonProcess::run({"--ping", "--socket", d.socket()}), 1);
    // A daemon that quits in an orderly way removes its socket file. One that is killed leaves it
    // behind, as the test for the second start shows.
    QVERIFY(!QFile::exists(d.socket()));
}

void TstTaskDaemon::frames_brokenOnesCloseOnlyTheirConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closes"); // false: the frame is whole but meaningless, and answered or ignored

    // A frame is a length of four bytes, high byte first, followed by that many bytes of JSON. For
    // "[1,2]" that is 00 00 00 05 and then the five characters.
    auto frame = [](const QByteArray& body) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(body.size()), out.data());
        return out + body;
    };
    QByteArray oversized(4, '\0');
    // Only the header is sent, announcing one byte more than the limit. The daemon must close on
    // the length alone, because the body it announces never comes.
    qToBigEndian<quint32>(TaskFrameCodec::kMaxFrameBytes + 1, oversized.data());
    // The rows that close are those where the frame cannot be used at all: a length over the limit
    // or of zero, a body that does not parse, or JSON whose root is not an object. Once the root
    // is an object, bad contents cost only that message and the connection stays open.
    QTest::newRow("oversized") << oversized << true;
    QTest::newRow("empty") << QByteArray(4, '\0') << true;
    QTest::newRow("array") << frame("[1,2]") << true;
    QTest::newRow("not JSON") << frame("{\"id\": 1, ") << true;
    QTest::newRow("string") << frame("\"getVersion:\"") << true;
    QTest::newRow("no selector") << frame("{\"id\": 7}") << false;
    QTest::newRow("arguments of the wrong kind")
        << frame("{\"id\": 7, \"sel\": \"getTaskInfo:withReply:\", \"args\": [\"zero\"]}") << false;
    QTest::newRow("add without arguments") << frame("{\"sel\": \"addTaskName:enable:repeat:week:date:recinfo:\"}") << false;
    QTest::newRow("id zero") << frame("{\"id\": 0, \"sel\": \"getVersion:\"}") << false;
}

void TstTaskDaemon::frames_brokenOnesCloseOnlyTheirConnection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closes);
    Daemon d;
    QVERIFY(d.start());
    TaskWireClient intruder;
    QVERIFY(intruder.connectTo(d.socket()));
    intruder.writeRaw(bytes);
    if (closes) {
        QVERIFY2(intruder.waitForClosed(5000), "a broken frame left its connection open");
    } else {
        // An ordinary request on the same connection shows that the daemon still reads frames from
        // it properly after the meaningless one.
        QCOMPARE(intruder.request("getVersion:").value("result").toString(), QStringLiteral("6.0"));
    }
    // A truncated frame, then its writer goes away.
    TaskWireClient truncated;
    QVERIFY(truncated.connectTo(d.socket()));
    // The header promises 0x64, which is 100 bytes, but only five follow. The daemon is left
    // waiting in the middle of a frame when the connection ends and must simply drop the rest.
    truncated.writeRaw(QByteArray::fromHex("00000064") + "{\"id\"");
    truncated.close();

    QCOMPARE(d.app.result("getVersion:").toString(), QStringLiteral("6.0"));
    // The two extra clients never registered, so neither their errors nor their leaving may cost
    // the real application its place.
    QCOMPARE(d.app.result("test.sendCheckActive").toBool(), true); // still the application
    QVERIFY(d.process.isRunning());
}

void TstTaskDaemon::frames_randomRunNeverDisturbsTheApplication()
{
    Daemon d;
    QVERIFY(d.start());
    QRandomGenerator random(20261213); // fixed: a failure can be replayed
    const QStringList selectors = {"getVersion:", "getTaskInfo:withReply:", "removeTask:", "test.tick",
                                   "addTaskName:enable:repeat:week:date:recinfo:", "nonsense", "test.setClock"};
    // Each round uses a new connection. The selectors include ones that change the clock and the
    // task list, so afterwards nothing is assumed about either: the test only asks whether the
    // daemon runs, answers and still knows its application.
    for (int round = 0; round < 200; ++round) {
        TaskWireClient noise;
        QVERIFY(noise.connectTo(d.socket()));
        QByteArray bytes;
        switch (random.bounded(3)) {
        case 0: // random bytes
            bytes.resize(random.bounded(1, 64));
            for (char& c : bytes)
                c = char(random.bounded(256));
            break;
        // The frame is valid, so the noise gets as far as the handling of selectors. It has 0 to 7
        // arguments of mixed kinds, often the wrong number or type, and in about half the messages
        // an id from -2 to 4, which includes zero and negative ones.
        case 1: { // a well-formed frame with random arguments
            QJsonArray args;
            for (int i = random.bounded(8); i > 0; --i) {
                switch (random.bounded(4)) {
                case 0: args.append(random.bounded(-5, 5)); break;
                case 1: args.append(QString::number(random.generate(), 16)); break;
                case 2: args.append(random.bounded(2) == 1); break;
                default: args.append(QJsonValue()); break;
                }
            }
            QJsonObject message{{"sel", selectors.at(random.bounded(int(selectors.size())))}, {"args", args}};
            if (random.bounded(2))
                message.insert("id", random.bounded(-2, 5));
            bytes = TaskFrameCodec::encode(message);
            break;
        }
        default: { // a frame cut anywhere
            bytes = TaskFrameCodec::encode(QJsonObject{{"id", 1}, {"sel", "getTaskArrayCount:"}, {"args", QJsonArray()}});
            // The upper bound is exclusive, so between 1 and size - 1 bytes are left: the frame is
            // never empty and never whole.
            bytes.truncate(random.bounded(1, int(bytes.size())));
            break;
        }
        }
        noise.writeRaw(bytes);
        // The client leaves without reading, so a reply to one of the valid frames may find nobody
        // there, which the daemon has to survive as well.
        noise.close();
    }
    QCOMPARE(d.app.result("getVersion:").toString(), QStringLiteral("6.0"));
    QCOMPARE(d.app.result("test.sendCheckActive").toBool(), true);
    QVERIFY(d.process.isRunning());
}

void TstTaskDaemon::power_repliesFirstThenRecordsTheDryRun()
{
    Daemon d;
    // The default options contain --dry-run-power. With it the daemon logs a power request and
    // lists it for test.powerRequests, which is what the test reads.
    QVERIFY(d.start());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(d.app.request("systemSleep").contains("result"));
    QCOMPARE(d.app.result("test.powerRequests").toArray(), QJsonArray()); // replied before acting
    // The expression is evaluated anew on every try, so each try is a fresh request to the daemon
    // until the list has its entry.
    QTRY_COMPARE_WITH_TIMEOUT(d.app.result("test.powerRequests").toArray(), QJsonArray{"sleep"}, 10000);
    // The timer was started before the request went out, so a slow round trip can only lengthen
    // the measured time. Less than 900 ms would mean that the daemon acted too soon after its
    // reply.
    QVERIFY(timer.elapsed() >= 900);
    QVERIFY(d.app.request("systemShutdown").contains("result"));
    QTRY_COMPARE_WITH_TIMEOUT(d.app.result("test.powerRequests").toArray(), (QJsonArray{"sleep", "shutdown"}), 10000);
    QVERIFY(d.logText().contains("dry-run: sleep"));
    QVERIFY(d.logText().contains("dry-run: shutdown"));
}

void TstTaskDaemon::hooks_refusedWithoutTestHooks()
{
    Daemon d;
    QVERIFY(d.start({"--dry-run-power"}));
    // The hooks are known but switched off, and that has its own error. The line after the loop
    // shows the different text for a selector that does not exist.
    for (const char* hook : {"test.tasks", "test.tick", "test.powerRequests", "test.setClock"})
        QCOMPARE(d.app.request(hook)["error"].toString(), QStringLiteral("not allowed"));
    QCOMPARE(d.app.request("no.such:selector")["error"].toString(), QStringLiteral("unknown selector"));
    d.app.oneWay("no.such:selector"); // never answered
    QCOMPARE(d.app.result("getVersion:").toString(), QStringLiteral("6.0"));
}

void TstTaskDaemon::hooks_checkActiveAndDropClient()
{
    Daemon d;
    QVERIFY(d.start());
    TaskWireClient other;
    QVERIFY(other.connectTo(d.socket()));
    // Any connection may use the hooks, but the check goes to the registered application, not to
    // the one that asked.
    QCOMPARE(other.result("test.sendCheckActive").toBool(), true);
    // The wait is needed because the reply and the call travel on two different connections, so
    // the reply to other says nothing about whether the call has reached app yet.
    const QList<QJsonObject> calls = d.app.takeCalls(5000);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0), (QJsonObject{{"sel", "checkActive"}, {"args", QJsonArray()}}));

    // A task fired by hand goes to the application, whatever the time.
    const QString rec = recinfo(RecordInfo::StopAfterLength, QDateTime(), 3);
    other.oneWay("addTaskName:enable:repeat:week:date:recinfo:", taskArgs("A", true, false, 0, "01-01-2031 00:00:00", rec));
    QCOMPARE(other.result("test.fireTask", {"A"}).toBool(), true);
    QCOMPARE(firedRecinfos(d.app.takeCalls(5000)), QStringList{rec});
    QCOMPARE(other.result("test.fireTask", {"absent"}).toBool(), false);

    QVERIFY(other.request("test.dropClient").contains("result"));
    QVERIFY(d.app.waitForClosed(5000));
    // With the application gone both hooks return false: there is nobody to send to, although task
    // A is still in the list.
    QCOMPARE(other.result("test.sendCheckActive").toBool(), false);
    QCOMPARE(other.result("test.fireTask", {"A"}).toBool(), false);
    // A new registration takes the place.
    QVERIFY(other.registerAsApplication());
    QCOMPARE(other.result("test.sendCheckActive").toBool(), true);
}


void TstTaskDaemon::noClient_startsTheProgramWhichGetsTheOccurrence()
{
    Daemon d;
    const QString app = d.dir.filePath("app.py");
    const QString out = d.dir.filePath("app-calls.jsonl");
    {
        // The inner block closes the file before the daemon runs it. That writes out its bytes,
        // and Linux refuses to execute a file that is still open for writing.
        QFile f(app);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kStandInApp);
    }
    QVERIFY(QFile::setPermissions(app, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    d.env = QProcessEnvironment::systemEnvironment();
    d.env.insert("OVTEST_TASK_SOCKET", d.socket());
    d.env.insert("OVTEST_APP_OUT", out);
    QVERIFY(d.start(launchOptions(20000)));
    // start() has already registered this connection; registering again replaces the program path
    // with that of the script. This is the path the daemon starts once the application is gone.
    QVERIFY(d.app.registerAsApplication(app));
    const QString rec = recinfo(RecordInfo::StopAfterLength, QDateTime(), 5);
    d.add(taskArgs("closed", true, false, 0, kMonday.toString(kDateFormat), rec));
    QVERIFY(d.setClock(kMonday.addSecs(1)));
    // The program closes; then the task falls due.
    TaskWireClient control;
    // A second connection is needed to drive the daemon, since test.dropClient closes the one that
    // app uses. Drop and tick go over the same connection, so the tick is handled when no
    // application is left.
    QVERIFY(control.connectTo(d.socket()));
    control.result("test.dropClient");
    control.result("test.tick");

    // The script needs time to start, connect and register, so its output file is polled. On a
    // timeout the daemon's log becomes the failure message.
    QTRY_VERIFY2_WITH_TIMEOUT(!callsOf(readCalls(out), "sendPerformTaskRecInfo:").isEmpty(), qPrintable(d.logText()),
                              20000);
    const QList<QJsonObject> fired = callsOf(readCalls(out), "sendPerformTaskRecInfo:");
    QCOMPARE(fired.size(), 1);
    QCOMPARE(fired.at(0)["args"].toArray().at(0).toString(), rec);
    // Sent late (the program had to start first): the due time goes with it, for the
    // task's length to run from.
    QCOMPARE(fired.at(0)["args"].toArray().at(3).toString(), iso(kMonday));
    QVERIFY(d.logText().contains("started the application " + app));
    const QJsonObject task = control.result("test.tasks").toArray().at(0).toObject();
    QCOMPARE(task["lastFired"].toString(), iso(kMonday));
    QVERIFY(task["missed"].isNull());
    // Later ticks send nothing more: the occurrence went once.
    control.result("test.tick");
    QTest::qWait(300);
    QCOMPARE(callsOf(readCalls(out), "sendPerformTaskRecInfo:").size(), 1);
}

void TstTaskDaemon::noClient_cannotStartOrNoRegister_missedAndReportedOnce_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("logged");
    QTest::newRow("no such program") << "/nonexistent/recorder" << "not-started" << "cannot start the application";
    QTest::newRow("a folder") << "/tmp" << "not-started" << "cannot start the application";
    // Starts and ends at once, never registering: the (shortened) wait runs out.
    QTest::newRow("never registers") << "/bin/true" << "no-register" << "did not register within 600 ms";
}

void TstTaskDaemon::noClient_cannotStartOrNoRegister_missedAndReportedOnce()
{
    QFETCH(QString, program);
    QFETCH(QString, reason);
    QFETCH(QString, logged);
    Daemon d;
    // The 600 has to match the text "did not register within 600 ms" in the last data row. The
    // grace of 0 ms makes the daemon try to start the program at once and not wait for the old
    // client to return.
    QVERIFY(d.start(launchOptions(600)));
    QVERIFY(d.app.registerAsApplication(program));
    d.add(taskArgs("lost", true, false, 0, kMonday.toString(kDateFormat), recinfo(0, QDateTime())));
    // A task that is not yet due sits next to the lost one. It must stay unmarked and unfinished,
    // and it must not turn up in the report of missed tasks.
    d.add(taskArgs("later", true, false, 0, kMonday.addDays(1).toString(kDateFormat), recinfo(0, QDateTime())));
    QVERIFY(d.setClock(kMonday.addSecs(2)));
    TaskWireClient control;
    QVERIFY(control.connectTo(d.socket()));
    control.result("test.dropClient");
    control.result("test.tick");

    // The failure becomes known only after the tick has been answered, in the last row after the
    // 600 ms wait, so the store's view is polled until the mark appears.
    QTRY_VERIFY_WITH_TIMEOUT(!control.result("test.tasks").toArray().at(0)["missed"].isNull(), 10000);
    const QJsonObject task = control.result("test.tasks").toArray().at(0).toObject();
    QCOMPARE(task["missed"]["due"].toString(), iso(kMonday));
    QCOMPARE(task["missed"]["reason"].toString(), reason);
    QCOMPARE(task["lastFired"].toString(), iso(kMonday)); // never fired late after this
    QVERIFY(control.result("test.tasks").toArray().at(1)["missed"].isNull());
    QVERIFY(d.logText().contains(logged));

    // The program that registers next hears of it once, with the row's state.
    TaskWireClient next;
    QVERIFY(next.connectTo(d.socket()));
    QVERIFY(next.registerAsApplication(program));
    const QList<QJsonObject> reported = callsOf(next.takeCalls(5000), "sendMissedTasks:");
    QCOMPARE(reported.size(), 1);
    const QJsonArray batch = reported.at(0)["args"].toArray().at(0).toArray();
    QCOMPARE(batch.size(), 1);
    QCOMPARE(batch.at(0)["name"].toString(), QStringLiteral("lost"));
    QCOMPARE(batch.at(0)["due"].toString(), iso(kMonday));
    QCOMPARE(batch.at(0)["reason"].toString(), reason);
    // A one-off task that was missed has no further occurrence, so it counts as finished. The
    // repeating task in the next test is missed too, but stays unfinished.
    QCOMPARE(batch.at(0)["finished"].toBool(), true);
    const QJsonObject wire = next.result("getTaskInfo:withReply:", {0}).toObject();
    QCOMPARE(wire["missed"]["reason"].toString(), reason);
    QCOMPARE(wire["finished"].toBool(), true);
    QCOMPARE(next.result("getTaskInfo:withReply:", {1}).toObject()["finished"].toBool(), false);

    TaskWireClient again;
    QVERIFY(again.connectTo(d.socket()));
    QVERIFY(again.registerAsApplication(program));
    // The report went out with the registration before this one, so here silence is the expected
    // result, and the test has to wait 1.5 s to see that nothing comes.
    QVERIFY(callsOf(again.takeCalls(1500), "sendMissedTasks:").isEmpty());
    // It stays marked across a restart until the task runs again.
    QVERIFY(d.restart());
    QCOMPARE(d.app.result("getTaskInfo:withReply:", {0}).toObject().value("missed").toObject().value("reason").toString(), reason);
}

void TstTaskDaemon::refusedWhileBusy_storedAsMissed()
{
    Daemon d;
    QVERIFY(d.start());
    d.add(taskArgs("busy", true, true, 0x7f, kMonday.toString(kDateFormat), recinfo(0, QDateTime())));
    QVERIFY(d.setClock(kMonday));
    const QList<QJsonObject> sent = callsOf(d.tick(), "sendPerformTaskRecInfo:");
    QCOMPARE(sent.size(), 1);
    // Argument 1 of the start call identifies this one occurrence. The application sends it back
    // unchanged in a refusal, which is how the daemon knows what was refused.
    const QString occurrence = sent.at(0)["args"].toArray().at(1).toString();
    QVERIFY(!occurrence.isEmpty());

    d.app.oneWay("taskStartRefused:reason:", {occurrence, "busy-recording"});
    // Here the application is connected, so the report comes straight away and not at the next
    // registration.
    const QList<QJsonObject> reported = callsOf(d.app.takeCalls(5000), "sendMissedTasks:");
    QCOMPARE(reported.size(), 1);
    const QJsonObject entry = reported.at(0)["args"].toArray().at(0).toArray().at(0).toObject();
    QCOMPARE(entry["name"].toString(), QStringLiteral("busy"));
    QCOMPARE(entry["reason"].toString(), QStringLiteral("busy-recording"));
    QCOMPARE(entry["finished"].toBool(), false); // it repeats: due again tomorrow
    QCOMPARE(d.tasks().at(0)["missed"]["reason"].toString(), QStringLiteral("busy-recording"));
    // A second refusal of the same request, or one of a request never sent, changes nothing.
    d.app.oneWay("taskStartRefused:reason:", {occurrence, "busy-preview"});
    d.app.oneWay("taskStartRefused:reason:", {"unknown", "busy-preview"});
    // The reason is still the first one. A refusal counts once per occurrence, and an unknown
    // identifier matches nothing, so "busy-preview" must not appear.
    QCOMPARE(d.tasks().at(0)["missed"]["reason"].toString(), QStringLiteral("busy-recording"));

    // The next day's occurrence runs, and the mark goes.
    QVERIFY(d.setClock(kMonday.addDays(1)));
    QCOMPARE(firedRecinfos(d.tick()).size(), 1);
    QVERIFY(d.tasks().at(0)["missed"].isNull());
}

void TstTaskDaemon::restart_occurrenceDueMeanwhileIsDelivered()
{
    Daemon d;
    QVERIFY(d.start());
    // Real time: the daemon dies half a second before the due instant and is back two
    // seconds after it, before the program has found it again.
    QDateTime due = QDateTime::currentDateTime().addSecs(3);
    // The date text has no milliseconds, so they are cut off here as well, or the later comparison
    // with lastFired would fail. If it is 12:00:00.700 now, due becomes 12:00:03.000, which is 2.3
    // s ahead; it is always more than two seconds away.
    due.setTime(QTime(due.time().hour(), due.time().minute(), due.time().second()));
    d.add(taskArgs("through a restart", true, false, 0, due.toString(kDateFormat), recinfo(0, QDateTime())));
    QCOMPARE(d.app.result("getTaskArrayCount:").toInteger(), qint64(1)); // stored before the kill
    // The waits are worked out from the current time up to a fixed instant, so time spent on the
    // steps before does not add up. The kill comes before the due instant, leaving the new daemon
    // to find the occurrence by itself.
    QTest::qWait(int(QDateTime::currentDateTime().msecsTo(due.addMSecs(-500))));
    d.process.kill();
    d.app.close();
    QTest::qWait(int(QDateTime::currentDateTime().msecsTo(due.addMSecs(2000))));
    // About two seconds late is well inside the ten-second window. The test neither sets a clock
    // nor asks for a tick, so the call that arrives comes from the daemon's own evaluation of the
    // schedule.
    QVERIFY(d.start()); // the program registers again
    const QStringList fired = firedRecinfos(d.app.takeCalls(5000));
    QCOMPARE(fired.size(), 1);
    QCOMPARE(d.tasks().at(0)["lastFired"].toString(), iso(due));
}

void TstTaskDaemon::dst_oneOffInTheGapFiresAfterItDailySkips()
{
    Daemon d;
    d.env = QProcessEnvironment::systemEnvironment();
    // Only the daemon gets this zone; the test process keeps its own. That works because the clock
    // is sent as text without an offset, and the expected values below are written out as text
    // too.
    d.env.insert("TZ", "Europe/Berlin");
    QVERIFY(d.start());
    // 2026-03-29: Berlin's clocks go from 02:00 to 03:00.
    d.add(taskArgs("one-off", true, false, 0, "03-29-2026 02:30:00", recinfo(0, QDateTime())));
    d.add(taskArgs("daily", true, true, 0x7f, "03-01-2026 02:30:00", recinfo(0, QDateTime())));
    QVERIFY(d.setClock(QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59))));
    QVERIFY(d.tick().isEmpty());
    QVERIFY(d.setClock(QDateTime(QDate(2026, 3, 29), QTime(3, 0, 0))));
    // 02:30 does not exist on this day. The one-off task must not be lost, so it fires at
    // 03:00:00, the first instant after the gap, while the daily one skips the day and logs it.
    // One call in all is therefore right.
    QCOMPARE(firedRecinfos(d.tick()).size(), 1);
    const QJsonArray tasks = d.tasks();
    QCOMPARE(tasks.at(0)["lastFired"].toString(), QStringLiteral("2026-03-29T03:00:00.000"));
    QVERIFY(tasks.at(1)["lastFired"].isNull());
    QVERIFY(!d.logText().contains("unreadable start"));
    QVERIFY(d.logText().contains("daily skipped on 2026-03-29"));
    // The daily task runs again the next day at its time.
    QVERIFY(d.setClock(QDateTime(QDate(2026, 3, 30), QTime(2, 30, 1))));
    // Only the daily task is due now: the one-off carries its mark from the day before and stays
    // silent.
    QCOMPARE(firedRecinfos(d.tick()).size(), 1);
    QCOMPARE(d.tasks().at(1)["lastFired"].toString(), QStringLiteral("2026-03-30T02:30:00.000"));
}

void TstTaskDaemon::store_notARegularFileRefusedAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
}

void TstTaskDaemon::store_notARegularFileRefusedAtOnce()
{
    QFETCH(QString, kind);
    Daemon d;
    // Opening a FIFO for reading normally blocks until somebody writes to it, and /dev/zero never
    // reaches an end. The two rows cover a start that would hang and one that would read forever.
    if (kind == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(d.store()).constData(), 0600), 0);
    else
        QVERIFY(QFile::link("/dev/zero", d.store()));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(d.start());
    // Well under a start that waited for a writer or read an endless device.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(d.app.result("getTaskArrayCount:").toInteger(), qint64(0));
    QVERIFY(d.logText().contains("not a regular file"));
    // Moved aside as it was (the link itself, the FIFO itself), never read.
    const QFileInfo bad(d.store() + ".bad");
    QVERIFY(bad.exists() || bad.isSymLink());
    if (kind == "zero")
        QCOMPARE(bad.symLinkTarget(), QStringLiteral("/dev/zero"));
    // The next change writes a real store.
    d.add(taskArgs("A", true, false, 0, "12-02-2030 10:00:00", recinfo(0, QDateTime())));
    QCOMPARE(d.app.result("getTaskArrayCount:").toInteger(), qint64(1));
    // isFile() follows links, so the second check is needed to make sure that the daemon has not
    // written through a link left at the store's path.
    QVERIFY(QFileInfo(d.store()).isFile() && !QFileInfo(d.store()).isSymLink());
}

void TstTaskDaemon::store_elementsThatAreNoTasksKeptInBadCopy()
{
    Daemon d;
    const QJsonObject a{{"name", "A"}, {"enable", true}, {"repeat", false}, {"week", week2Str(0)},
                        {"date", "12-02-2030 10:00:00"}, {"recinfo", recinfo(0, QDateTime())}, {"lastFired", QJsonValue()}};
    QJsonObject b = a;
    b["name"] = "B";
    // Two real tasks surround three elements of other kinds: a number, a string and an array. The
    // text is kept in a variable because the .bad copy must match it byte for byte, layout
    // included.
    const QByteArray original = QJsonDocument(QJsonObject{
        {"version", 1}, {"bundleId", "x"}, {"appPath", "/opt/test"},
        {"tasks", QJsonArray{a, 5, "not a task", QJsonArray{}, b}}}).toJson();
    {
        QFile f(d.store());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    QVERIFY(d.start());
    const QJsonArray tasks = d.tasks();
    QCOMPARE(tasks.size(), 2);
    // B was element 4 in the file and is now at index 1: the good tasks keep their order and close
    // up. This differs from a store that does not parse, where the list starts empty.
    QCOMPARE(tasks.at(1)["name"].toString(), QStringLiteral("B"));
    QFile bad(d.store() + ".bad");
    QVERIFY(bad.open(QIODevice::ReadOnly));
    QCOMPARE(bad.readAll(), original);
    QFile store(d.store());
    QVERIFY(store.open(QIODevice::ReadOnly));
    // No edit was made, so the start itself has written the cleaned list back. The elements left
    // out exist only in the .bad copy from then on.
    QCOMPARE(QJsonDocument::fromJson(store.readAll()).object()["tasks"].toArray().size(), 2);
    QVERIFY(d.logText().contains("3 elements of the store are no tasks"));
}

// The main function runs a core application without a GUI, so no display is needed. The include
// below is required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TstTaskDaemon)
#include "tst_taskdaemon.moc"
