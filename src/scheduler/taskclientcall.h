// The application's connection to the task daemon: synchronous requests with a deadline,
// one-way messages, and the daemon's calls back into the application ("checkActive",
// "sendPerformTaskRecInfo:"). Owned by TaskManage; main thread only.
#pragma once

#include "scheduler/taskframecodec.h"
#include "scheduler/taskinfo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLocalSocket>
#include <QObject>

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
    QString getbundleid();               // "" on failure or when nobody is registered
    bool getWaitTaskStart();             // false on failure

    // One-way messages; lost when the daemon is not there.
    void addTask(const TaskInfo& info);
    void changeTask(const QString& oldName, const TaskInfo& info);
    void removeTask(const QString& name);

    void systemShutdown();
    void systemSleep();

    // Calls from the daemon.
    void sendPerformTaskRecInfo(const QString& recinfo);
    void checkActive();

    // The most tasks a daemon can hold: as many as one frame could list, each with every
    // text empty.
    static int maxTaskCount();

    // Tests only: the connect and call deadlines (500 ms and 2000 ms otherwise) and the pause
    // before a lost connection is opened again (5 s otherwise). They apply to later calls.
    static void setTimeoutsForTest(int connectMs, int callMs);
    static void setReconnectIntervalForTest(int ms);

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

    // Reads what the socket holds and sorts the frames: the awaited reply, the reply of the
    // background registration, and calls from the daemon.
    void drain();
    void handleMessage(const QJsonObject& message);
    void dispatchCallback(const QJsonObject& message);
    void deliverQueuedCallbacks();
    void scheduleReconnect();
    void dropConnection();

    QLocalSocket* m_socket = nullptr;
    QTimer* m_reconnectTimer = nullptr;
    TaskFrameCodec m_codec;
    qint64 m_nextId = 0;

    qint64 m_waitingId = 0;      // the request a synchronous call waits for, 0 when none
    bool m_hasReply = false;
    QJsonObject m_reply;

    qint64 m_registerId = 0;     // the registration sent after a background reconnect
    bool m_creating = false;     // inside createConnection: it logs its own failure
    bool m_backgroundConnect = false;
    bool m_established = false;  // the socket has been connected since the last loss
    QList<QJsonObject> m_queuedCallbacks;
};
