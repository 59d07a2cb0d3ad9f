// The application's side of the task daemon connection against a fake daemon on its own
// thread: failing fast without a daemon, deadlines with a hung one, the connected flag, the
// daemon's calls back, and finding a restarted daemon again.
#include "faketaskdaemon.h"

#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"
#include "scheduler/taskclientcall.h"
#include "scheduler/taskformat.h"

#include <QElapsedTimer>
#include <QtTest>

#include <functional>

using ClientCall = std::function<void(TaskClientCall&)>;

// The client's waits in most cases. A call that "fails at once" is checked against the
// shortest wait it could have made instead: a busy machine may take tens of
// milliseconds over nothing, but not the length of a timeout.
constexpr int kDefaultConnectMs = 500;
// The wait for an answer is longer than the connect wait, so a case that finishes within
// kDefaultConnectMs has sat out neither of them.
constexpr int kDefaultCallMs = 2000;

// A failed getTaskInfo returns a fresh default task (its stop date is "now", so compare the rest).
static bool isDefaultTask(const TaskInfo& t)
{
    // Compared field by field with a freshly constructed record, so the check follows RecordInfo's
    // own defaults rather than numbers copied here.
    const RecordInfo d;
    return t.name.isEmpty() && t.date.isEmpty() && !t.enable && !t.repeat && t.week == 0
        && t.recInfo.recwhat == d.recwhat && t.recInfo.stop == d.stop
        && t.recInfo.length == d.length && t.recInfo.loop == d.loop
        && t.recInfo.nloop == d.nloop && t.recInfo.completedtask == d.completedtask;
}

// Where most cases start: the daemon listening and a client registered with it. Says
// which step failed, as the caller's QVERIFY only sees false.
[[nodiscard]] static bool listenAndRegister(FakeTaskDaemon& daemon, TaskClientCall& client)
{
    // The daemon listens first, so the client finds it on its first attempt. The order matters
    // because init() sets the reconnect interval to 5000 ms, and a case that relied on a retry
    // would be slow.
    if (!daemon.listen()) {
        qWarning("the fake daemon does not listen");
        return false;
    }
    client.createConnection();
    if (!client.doConnecting()) {
        qWarning("the client did not register with the daemon");
        return false;
    }
    return true;
}

// A file that cannot be opened reads as empty text. The check that a line is absent would pass on
// that, so it counts only together with the checks for lines that must be present.
static QString readLog(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
// QTest::addColumn and QFETCH carry the column's values through QVariant, which needs the
// std::function type declared as a metatype before its first use.
Q_DECLARE_METATYPE(ClientCall)

class TstTaskClientCall : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function, and again before each data row.
    void init();

    void noDaemon_everyCallFailsAtOnce();
    void register_sendsBundleIdAndAppFolder();
    void checkVersion_onlyExactVersion_data();
    void checkVersion_onlyExactVersion();
    void getTaskInfo_readsWeekAndRecInfo();
    void getTaskInfo_outOfRangeGivesDefaultAndClearsFlag();
    void oneWayCalls_sendTheTaskTexts();
    void hungDaemon_callEndsAtDeadline_data();
    void hungDaemon_callEndsAtDeadline();
    void hungDaemon_laterCallsFailAtOnce();
    void checkActive_setsFlagAgainAfterAFailure();
    void callbackDuringCall_deliveredAfterTheCall();
    void sendPerformTaskRecInfo_setsFlag();
    void lostConnection_reconnectsAndRegistersInBackground();
    void restartedDaemon_isFoundAgain();
    void badFrameFromDaemon_dropsConnection();
    void deletedClient_neverClearsFlagOfItsSuccessor();
};

// The timeouts and the interval are set through static functions and outlive a single client.
// Setting them again here keeps the short values of one case from reaching the next.
void TstTaskClientCall::init()
{
    TaskClientCall::setTimeoutsForTest(kDefaultConnectMs, kDefaultCallMs);
    TaskClientCall::setReconnectIntervalForTest(5000);
}

void TstTaskClientCall::noDaemon_everyCallFailsAtOnce()
{
    const QString logPath = QDir::temp().filePath("taskclient.log");
    // Set before the client exists, because the lines about creating the connection and the
    // interface are among those looked for below.
    SetLogfile(logPath.toLocal8Bit().constData());
    QElapsedTimer timer;
    timer.start();
    TaskClientCall client;
    QVERIFY_THROWS_NO_EXCEPTION(client.createConnection());
    QCOMPARE(client.doConnecting(), false);
    QCOMPARE(client.checkVersion(), false);
    QCOMPARE(client.getTaskArrayCount(), 0);
    QVERIFY(isDefaultTask(client.getTaskInfo(0)));
    QCOMPARE(client.getbundleid(), QString());
    QCOMPARE(client.getWaitTaskStart(), false);
    client.addTask(TaskInfo());          // lost, without harm
    client.removeTask(QStringLiteral("x"));
    client.systemSleep();
    QCOMPARE(client.isConnecting(), false);
    // One timer covers all the calls above, so together they must take less than a single connect
    // wait. If just one of them waited its full 500 ms, this would fail.
    QVERIFY2(timer.elapsed() < kDefaultConnectMs, qPrintable(QString::number(timer.elapsed())));

    // Each failure is in the log under the client's module.
    const QString log = readLog(logPath);
    // Comes before the checks, since a failing QVERIFY2 returns from the function at once and
    // would skip it.
    LogResetForTest();
    for (const char* line : {"XPC connection created", "XPC interface created",
                             "XPC connection invalidated",
                             "connectUsebundleid err: daemon not running",
                             "getVersion err: daemon not running",
                             "getTaskArrayCount err: daemon not running",
                             "getWaitTaskStart err: daemon not running",
                             "getWaitTaskStart: 0", "systemSleep err: daemon not running"}) {
        // The expected text doubles as the failure message, so a failure names the log line that
        // was not found.
        QVERIFY2(log.contains(QLatin1String(line)), line);
    }
    // This is the module name as the log spells it; the search has to match it letter for letter.
    QVERIFY(log.contains("TaskClint"));
    QVERIFY(!log.contains("XPC connection resumed"));
}

void TstTaskClientCall::register_sendsBundleIdAndAppFolder()
{
    FakeTaskDaemon daemon;
    QVERIFY(daemon.listen());
    TaskClientCall client;
    client.createConnection();
    // Creating the connection does not set the flag, even with a daemon listening; only the
    // accepted registration below does.
    QCOMPARE(client.isConnecting(), false);
    QCOMPARE(client.doConnecting(), true);
    QCOMPARE(client.isConnecting(), true);

    const QList<QJsonObject> reg = daemon.received("connectUsebundleid:useAppPath:withReply:");
    QCOMPARE(reg.size(), 1);
    const QString bundleId = OvProductInfo::instance()->bundleIdentifier();
    QVERIFY(!bundleId.isEmpty());
    QCOMPARE(reg.first().value("args").toArray(),
             (QJsonArray{bundleId, QCoreApplication::applicationFilePath()}));
    // A request that expects an answer carries a positive id. A message without the field would
    // read as 0 here and fail.
    QVERIFY(reg.first().value("id").toInteger() >= 1);
    QCOMPARE(client.getbundleid(), bundleId);

    // The daemon may turn the application down.
    daemon.setRegisterReply(false);
    // Registers again on a client whose flag is already set, which shows that a refusal clears the
    // flag and not just that it fails to set it.
    QCOMPARE(client.doConnecting(), false);
    QCOMPARE(client.isConnecting(), false);
}

void TstTaskClientCall::checkVersion_onlyExactVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same") << "6.0" << true;
    // Begins with the accepted version, so a comparison by prefix would wrongly let it through.
    QTest::newRow("longer") << "6.0.1" << false;
    QTest::newRow("older") << "5.9" << false;
    QTest::newRow("empty") << "" << false;
}

void TstTaskClientCall::checkVersion_onlyExactVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, accepted);
    FakeTaskDaemon daemon;
    // Set before the client registers, so the version is in place whenever the client asks for it.
    daemon.setVersion(version);
    TaskClientCall client;
    QVERIFY(listenAndRegister(daemon, client));
    QCOMPARE(client.checkVersion(), accepted);
    QCOMPARE(client.isConnecting(), true); // a version mismatch is not a lost connection
}

void TstTaskClientCall::getTaskInfo_readsWeekAndRecInfo()
{
    RecordInfo rec;
    rec.recwhat = 2;
    rec.stop = 2;
    rec.length = 90;
    rec.completedtask = 3;
    FakeTaskDaemon daemon;
    // The week travels as seven comma-separated digits, and the digit at position n becomes bit n.
    // Here positions 1, 3 and 5 are set, giving 2 + 8 + 32 = 42 in the check below.
    daemon.setTasks({FakeTaskDaemon::task("Morning", true, true, "0,1,0,1,0,1,0",
                                          "01-02-2026 07:30:00", convertRecInfo(rec))});
    TaskClientCall client;
    QVERIFY(listenAndRegister(daemon, client));

    QCOMPARE(client.getTaskArrayCount(), 1);
    const TaskInfo t = client.getTaskInfo(0);
    QCOMPARE(t.name, QStringLiteral("Morning"));
    QCOMPARE(t.enable, true);
    QCOMPARE(t.repeat, true);
    QCOMPARE(int(t.week), 2 | 8 | 32); // Monday, Wednesday, Friday
    QCOMPARE(t.date, QStringLiteral("01-02-2026 07:30:00"));
    // The record was turned into text by convertRecInfo and read back by the client, so equality
    // covers both directions of the format.
    QCOMPARE(t.recInfo, rec);
    QCOMPARE(daemon.received("getTaskInfo:withReply:").first().value("args").toArray(),
             QJsonArray{0});
}

void TstTaskClientCall::getTaskInfo_outOfRangeGivesDefaultAndClearsFlag()
{
    FakeTaskDaemon daemon;
    TaskClientCall client;
    QVERIFY(listenAndRegister(daemon, client));
    // No tasks were given to the daemon, so index 3 lies past the end. The caller gets a default
    // task rather than an error, and the cleared flag is what tells the two apart.
    QVERIFY(isDefaultTask(client.getTaskInfo(3)));
    QCOMPARE(client.isConnecting(), false);
}

void TstTaskClientCall::oneWayCalls_sendTheTaskTexts()
{
    FakeTaskDaemon daemon;
    TaskClientCall client;
    QVERIFY(listenAndRegister(daemon, client));

    TaskInfo t;
    // The accented first letter checks that a name outside ASCII reaches the daemon unchanged.
    t.name = QStringLiteral("Évening");
    t.enable = true;
    t.repeat = false;
    // Bit 6 alone, so only the seventh digit of the week text is 1.
    t.week = 64;
    t.date = QStringLiteral("03-04-2026 21:00:00");
    t.recInfo.stop = 2;
    t.recInfo.length = 3600;
    client.addTask(t);
    client.changeTask(QStringLiteral("Old"), t);
    client.removeTask(QStringLiteral("Old"));

    const QJsonArray taskArgs{t.name, true, false, "0,0,0,0,0,0,1", t.date,
                              convertRecInfo(t.recInfo)};
    // One-way calls do not wait for an answer, so the messages may still be under way when they
    // return. The four are the registration at index 0 and then the three task calls in the order
    // they were made.
    QTRY_COMPARE(daemon.received().size(), 4);
    const QList<QJsonObject> got = daemon.received();
    QCOMPARE(got.at(1).value("sel").toString(), "addTaskName:enable:repeat:week:date:recinfo:");
    QCOMPARE(got.at(1).value("args").toArray(), taskArgs);
    QVERIFY(!got.at(1).contains("id")); // one-way: never answered

    QJsonArray changeArgs = taskArgs;
    // A change sends the old name first, followed by the same six arguments as an addition.
    changeArgs.prepend("Old");
    QCOMPARE(got.at(2).value("sel").toString(),
             "changeTaskOldName:newInfoname:enable:repeat:week:date:recinfo:");
    QCOMPARE(got.at(2).value("args").toArray(), changeArgs);
    QCOMPARE(got.at(3).value("sel").toString(), "removeTask:");
    QCOMPARE(got.at(3).value("args").toArray(), QJsonArray{"Old"});
    QVERIFY(client.isConnecting());
}

// Each row makes one call and checks the value it falls back to. A failing check inside a lambda
// returns only from the lambda, so the timing checks of the test still run. The two power calls
// return nothing and are judged by their duration and the flag alone.
void TstTaskClientCall::hungDaemon_callEndsAtDeadline_data()
{
    QTest::addColumn<ClientCall>("callIt");
    QTest::newRow("doConnecting") << ClientCall([](TaskClientCall& c) { QVERIFY(!c.doConnecting()); });
    QTest::newRow("checkVersion") << ClientCall([](TaskClientCall& c) { QVERIFY(!c.checkVersion()); });
    QTest::newRow("getTaskArrayCount")
        << ClientCall([](TaskClientCall& c) { QCOMPARE(c.getTaskArrayCount(), 0); });
    QTest::newRow("getTaskInfo")
        << ClientCall([](TaskClientCall& c) { QVERIFY(isDefaultTask(c.getTaskInfo(0))); });
    QTest::newRow("getbundleid")
        << ClientCall([](TaskClientCall& c) { QCOMPARE(c.getbundleid(), QString()); });
    QTest::newRow("getWaitTaskStart")
        << ClientCall([](TaskClientCall& c) { QVERIFY(!c.getWaitTaskStart()); });
    QTest::newRow("systemSleep") << ClientCall([](TaskClientCall& c) { c.systemSleep(); });
    QTest::newRow("systemShutdown") << ClientCall([](TaskClientCall& c) { c.systemShutdown(); });
}

void TstTaskClientCall::hungDaemon_callEndsAtDeadline()
{
    QFETCH(ClientCall, callIt);
    constexpr int kCallMs = 300;
    TaskClientCall::setTimeoutsForTest(200, kCallMs);
    FakeTaskDaemon daemon;
    TaskClientCall client;
    // Registers while the daemon still answers. With the connection already up, the time measured
    // below is the wait for the answer and not the wait to connect.
    QVERIFY(listenAndRegister(daemon, client));
    daemon.setHung(true);

    QElapsedTimer timer;
    timer.start();
    callIt(client);
    const qint64 elapsed = timer.elapsed();
    // With a 300 ms deadline the call must take from 280 ms to just under 550 ms. The lower bound
    // shows that it really waited for the daemon, the upper one that it gave up at the shortened
    // deadline and not at the default 2000 ms.
    QVERIFY2(elapsed >= kCallMs - 20 && elapsed < kCallMs + 250,
             qPrintable(QString::number(elapsed)));
    QCOMPARE(client.isConnecting(), false);
}

void TstTaskClientCall::hungDaemon_laterCallsFailAtOnce()
{
    TaskClientCall::setTimeoutsForTest(200, 300);
    FakeTaskDaemon daemon;
    // Hung from the start, unlike in the case above, so the registration itself is the call that
    // times out.
    daemon.setHung(true);
    QVERIFY(daemon.listen());
    TaskClientCall client;
    client.createConnection();
    QVERIFY(!client.doConnecting());

    // The timed-out connection is dropped, so the next call cannot wait for a daemon that
    // already failed once, nor take the late answer for its own.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(client.getTaskArrayCount(), 0);
    QCOMPARE(client.getWaitTaskStart(), false);
    QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));   // under either wait
}

void TstTaskClientCall::checkActive_setsFlagAgainAfterAFailure()
{
    FakeTaskDaemon daemon;
    TaskClientCall client;
    QVERIFY(listenAndRegister(daemon, client));

    // The daemon answers this call with an error while the connection stays up, so the flag can
    // drop without a lost connection.
    daemon.setError("getTaskArrayCount:", "store unreadable");
    QCOMPARE(client.getTaskArrayCount(), 0);
    QCOMPARE(client.isConnecting(), false);

    daemon.sendToClients("checkActive");
    // The daemon's message is handled in the event loop, which QTRY_VERIFY runs while it waits; a
    // plain check right after sending could come too early.
    QTRY_VERIFY(client.isConnecting());
}

void TstTaskClientCall::callbackDuringCall_deliveredAfterTheCall()
{
    FakeTaskDaemon daemon;
    TaskClientCall client;
    QVERIFY(listenAndRegister(daemon, client));

    // The daemon calls "checkActive" and then fails the request: a callback run inside the
    // call would be overwritten by the failure; delivered afterwards, it wins.
    daemon.setCallbackBeforeReply("getTaskArrayCount:", "checkActive");
    daemon.setError("getTaskArrayCount:", "busy");
    QCOMPARE(client.getTaskArrayCount(), 0);
    // Must follow the call directly, with nothing between that runs the event loop. Otherwise the
    // callback could already have been delivered and the flag set again.
    QCOMPARE(client.isConnecting(), false);
    QTRY_VERIFY(client.isConnecting());
}

void TstTaskClientCall::sendPerformTaskRecInfo_setsFlag()
{
    FakeTaskDaemon daemon;
    TaskClientCall client;
    QVERIFY(listenAndRegister(daemon, client));
    // An error reply clears the flag first, so that the daemon's call below has something to
    // change.
    daemon.setError("getWaitTaskStart:", "busy");
    QVERIFY(!client.getWaitTaskStart());
    QVERIFY(!client.isConnecting());

    daemon.sendToClients("sendPerformTaskRecInfo:", QJsonArray{convertRecInfo(RecordInfo())});
    QTRY_VERIFY(client.isConnecting());
}

void TstTaskClientCall::lostConnection_reconnectsAndRegistersInBackground()
{
    // Short enough for a background retry to fall well inside the default wait of the QTRY macros,
    // which is five seconds, the same as the interval init() sets.
    TaskClientCall::setReconnectIntervalForTest(100);
    FakeTaskDaemon daemon;
    TaskClientCall client;
    QVERIFY(listenAndRegister(daemon, client));
    QCOMPARE(daemon.acceptedConnections(), 1);

    daemon.dropClients();
    QTRY_VERIFY(!client.isConnecting());
    // Registered again without anyone calling doConnecting.
    QTRY_COMPARE(daemon.acceptedConnections(), 2);
    QTRY_VERIFY(client.isConnecting());
    // One registration came from listenAndRegister and the second from the client's own reconnect.
    QCOMPARE(daemon.received("connectUsebundleid:useAppPath:withReply:").size(), 2);
    QCOMPARE(client.getTaskArrayCount(), 0); // and the new connection answers calls
    QVERIFY(client.isConnecting());
}

void TstTaskClientCall::restartedDaemon_isFoundAgain()
{
    TaskClientCall::setReconnectIntervalForTest(100);
    FakeTaskDaemon daemon;
    TaskClientCall client;
    QVERIFY(listenAndRegister(daemon, client));

    daemon.close();
    QTRY_VERIFY(!client.isConnecting());
    // At one retry every 100 ms, 350 ms leaves room for about three failed attempts. The client
    // must keep trying after them, or the daemon's return below would go unnoticed.
    QTest::qWait(350); // several retries find nobody
    QVERIFY(!client.isConnecting());
    QCOMPARE(client.getWaitTaskStart(), false);

    QVERIFY(daemon.listen());
    QTRY_VERIFY(client.isConnecting());
    // The count carries on over the daemon's close and second listen. The retries made in between
    // reached nobody and add nothing, so exactly one new connection brings it to 2.
    QCOMPARE(daemon.acceptedConnections(), 2);
}

void TstTaskClientCall::badFrameFromDaemon_dropsConnection()
{
    FakeTaskDaemon daemon;
    TaskClientCall client;
    QVERIFY(listenAndRegister(daemon, client));

    // A frame starts with a four-byte length, highest byte first, so 7f 00 00 00 announces
    // 2,130,706,432 bytes. No body follows, and a client that accepted the length would go on
    // waiting for it.
    QByteArray oversize(4, '\0');
    oversize[0] = char(0x7f); // a length of about 2 GiB
    daemon.sendRawToClients(oversize);
    QTRY_VERIFY(!client.isConnecting());
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(client.getTaskArrayCount(), 0); // the stream is closed, not waited on
    QVERIFY2(timer.elapsed() < kDefaultConnectMs, qPrintable(QString::number(timer.elapsed())));
}

void TstTaskClientCall::deletedClient_neverClearsFlagOfItsSuccessor()
{
    FakeTaskDaemon daemon;
    QVERIFY(daemon.listen());
    // Held by pointer so that it can be destroyed in the middle of the test, while its successor
    // is already registered.
    auto* old = new TaskClientCall;
    old->createConnection();
    QVERIFY(old->doConnecting());

    TaskClientCall fresh;
    fresh.createConnection();
    QVERIFY(fresh.doConnecting());
    delete old; // its socket closes: none of its handlers may run any more
    // Runs the event loop long enough for a late handler or a queued event of the deleted client
    // to show its effect. Without this wait the check below would pass before anything had a
    // chance to happen.
    QTest::qWait(100);
    QVERIFY(fresh.isConnecting());
}

// Supplies the application object that the registration's applicationFilePath() and the event loop
// behind the sockets and retries depend on.
QTEST_MAIN(TstTaskClientCall)
#include "tst_taskclientcall.moc"
