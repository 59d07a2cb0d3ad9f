// The task daemon: listens on the user's socket, keeps the scheduled tasks, fires a due
// task at the registered application, and shuts the computer down or puts it to sleep
// when the application asks. Everything runs on the one thread of the daemon's event loop.
#pragma once

#include "scheduler/taskframecodec.h"
#include "taskdaemon/taskstore.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QTimer;

struct TaskDaemonOptions
{
    QString socketPath;
    QString storePath;
    bool dryRunPower = false; // power requests are only logged and listed
    bool testHooks = false;   // the "test." selectors are answered
};

class TaskDaemon : public QObject
{
    Q_OBJECT
public:
    explicit TaskDaemon(const TaskDaemonOptions& options, QObject* parent = nullptr);
    ~TaskDaemon() override;

    // Loads the store and listens (a socket file left by a daemon that died is removed
    // first: the caller holds the lock, so no live daemon owns it).
    bool start(QString* error);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void dropConnection(QLocalSocket* socket);

    void handleMessage(QLocalSocket* socket, const QJsonObject& message);
    // Runs one selector. False with error set when it is refused; result is the reply's value.
    bool perform(QLocalSocket* socket, const QString& selector, const QJsonArray& args,
                 QJsonValue* result, QString* error);
    bool performTestHook(const QString& selector, const QJsonArray& args, QJsonValue* result,
                         QString* error);
    void send(QLocalSocket* socket, const QJsonObject& message);
    bool sendToClient(const QString& selector, const QJsonArray& args);

    void tick();
    void fire(int index, const QDateTime& due);
    bool waitTaskStart() const;
    QDateTime now() const;

    TaskDaemonOptions m_options;
    TaskStore m_store;
    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, TaskFrameCodec> m_connections;
    QPointer<QLocalSocket> m_client; // the registered application
    QTimer* m_tickTimer = nullptr;
    QTimer* m_checkActiveTimer = nullptr;
    QDateTime m_fakeNow;             // test.setClock; invalid: the real clock
    QSet<QString> m_reportedBadDates;
};
