// The application's connection to the task daemon: synchronous requests with a deadline,
// one-way messages, and the daemon's calls back into the application ("checkActive",
// "sendPerformTaskRecInfo:"). Owned by TaskManage; main thread only.
#pragma once

#include "scheduler/taskframecodec.h"
#include "scheduler/taskinfo.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLocalSocket>
#include <QObject>

#include <functional>

class QDeadlineTimer;
class QTimer;

class TaskClientCall : public QObject
{
    Q_OBJECT
public:
    explicit TaskClientCall(QObject* parent = nullptr);
    ~TaskClientCall() override;

    // Opens the socket (waits at most the connect deadline). A missing daemon fails at once;
    // failure is logged and leaves the connected flag false.
    void createConnection();

    // Registers this application with the daemon, which then sends its calls here. Returns the
    // connected flag afterwards.
    bool doConnecting();

    // The process-wide connected flag: the last exchange with the daemon succeeded.
    bool isConnecting() const;

    bool checkVersion();                 // the daemon answers "6.0"
    // 0 on failure; a count below 0 or above maxTaskCount() is refused (0, logged).
    int getTaskArrayCount();
    // A default task on failure, with *ok false when ok is given.
    TaskInfo getTaskInfo(int index, bool* ok = nullptr);
    // The same two through the event loop (as callAsync), for a list read after start-up.
    void getTaskArrayCountAsync(std::function<void(int count)> done);
    void getTaskInfoAsync(int index, std::function<void(bool ok, const QJsonObject& wire)> done);
    // A task as "getTaskInfo:withReply:" answers it.
    static TaskInfo taskFromWire(const QJsonObject& wire);
    QString getbundleid();               // "" on failure or when nobody is registered
    bool getWaitTaskStart();             // false on failure

    // One-way messages; lost when the daemon is not there.
    void addTask(const TaskInfo& info);
    void changeTask(const QString& oldName, const TaskInfo& info);
    void removeTask(const QString& name);

    void systemShutdown();
    void systemSleep();

    // A request whose reply comes back through the event loop: reply runs once, with ok false
    // and the error text when the daemon refuses, the connection goes or no answer comes
    // within the call deadline (a hung daemon: the connection is then dropped and found again
    // later). Never runs inside a synchronous call; dropped unrun with the client.
    using Reply = std::function<void(bool ok, const QJsonValue& result, const QString& error)>;
    void callAsync(const char* selector, const QJsonArray& args, Reply reply);
    // Blocks, without an event loop, until no request of callAsync waits for its reply or the
    // deadline passes; replies that come meanwhile run their callbacks here.
    void waitForAsyncReplies(const QDeadlineTimer& deadline);

    // Tells the daemon that the start request of an occurrence was not taken, and why.
    void reportStartRefused(const QString& occurrence, const QString& reason);

    // Calls from the daemon. occurrence names the due instant a start request is for, so a
    // refusal can be reported against it; due is that instant, for a request sent late.
    void sendPerformTaskRecInfo(const QString& recinfo, const QString& occurrence = QString(),
                                const QString& taskName = QString(), const QDateTime& due = QDateTime());
    void checkActive();
    void sendMissedTasks(const QJsonArray& missed);

    // The most tasks a daemon can hold: as many as one frame could list, each with every
    // text empty.
    static int maxTaskCount();

    // Tests only: the connect and call deadlines (500 ms and 2000 ms otherwise) and the pause
    // before a lost connection is opened again (5 s otherwise). They apply to later calls.
    static void setTimeoutsForTest(int connectMs, int callMs);
    static void setReconnectIntervalForTest(int ms);

signals:
    // The daemon accepted this application again after it had been away (or was not there
    // when the program started): the mirror of its tasks is stale.
    void registered();

private:
    // Sends a request and waits for its reply without running an event loop. On failure
    // returns false with the error text, clears the connected flag, and after a timeout drops
    // the connection (so no late reply is taken for another) and starts the reconnect.
    bool call(const char* selector, const QJsonArray& args, QJsonValue* result, QString* error);
    bool sendOneWay(const char* selector, const QJsonArray& args);

    void onReadyRead();
    void onConnected();
    void onDisconnected();
    void onSocketError(QLocalSocket::LocalSocketError error);
    void onReconnectTimer();
    void onPendingTimeout();
    int countFromReply(bool ok, const QJsonValue& result, const QString& error);

    // Reads what the socket holds and sorts the frames: the awaited reply, the reply of the
    // background registration, and calls from the daemon.
    void drain();
    void handleMessage(const QJsonObject& message);
    void dispatchCallback(const QJsonObject& message);
    void deliverQueuedCallbacks();
    void queueMessage(const QJsonObject& message);
    void scheduleReconnect();
    void dropConnection();
    // Runs the callbacks of every request still waiting, as failed with this error.
    void failPendingReplies(const QString& error);
    void registerInBackground();

    QLocalSocket* m_socket = nullptr;
    QTimer* m_reconnectTimer = nullptr;
    TaskFrameCodec m_codec;
    qint64 m_nextId = 0;

    qint64 m_waitingId = 0;      // the request a synchronous call waits for, 0 when none
    bool m_hasReply = false;
    QJsonObject m_reply;

    QHash<qint64, Reply> m_pending; // requests of callAsync waiting for their replies
    QTimer* m_pendingTimer = nullptr; // no reply to them for a call deadline: the daemon hangs
    bool m_creating = false;     // inside createConnection: it logs its own failure
    bool m_backgroundConnect = false;
    bool m_established = false;  // the socket has been connected since the last loss
    bool m_inAsyncWait = false;  // inside waitForAsyncReplies
    QList<QJsonObject> m_queuedCallbacks;
};
