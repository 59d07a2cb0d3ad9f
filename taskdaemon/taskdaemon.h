// The task daemon: listens on the user's socket, keeps the scheduled tasks, fires a due
// task at the registered application, and shuts the computer down or puts it to sleep
// when the application asks. Everything runs on the one thread of the daemon's event loop.
#pragma once

#include "scheduler/taskframecodec.h"
#include "taskdaemon/taskstore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QProcessEnvironment>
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
    // A due task with no application: how long a program that runs is given to find a
    // restarted daemon before another is started, and how long a started one is given
    // to register.
    int clientGraceMs = 7000;
    int launchWaitMs = 60000;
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

    // An occurrence that is due and not yet delivered: it waits for the application, which
    // is started when it does not come by itself.
    struct Occurrence
    {
        QString name;
        QDateTime due;
        QString token() const;
    };

    void tick();
    void fire(int index, const QDateTime& due);
    // Sends every waiting occurrence to the registered application, or starts the
    // application, or gives them up as missed when it cannot be started or does not come.
    void deliverWaiting();
    bool deliver(const Occurrence& occurrence);
    void launchApplication();
    void missWaiting(const QString& reason);
    void markMissed(const QString& name, const QDateTime& due, const QString& reason);
    // Tells the registered application of missed occurrences it has not heard of yet.
    void reportMissed();
    void onClientRegistered();
    void onStartRefused(const QString& token, const QString& reason);
    // The environment for the started application: the daemon's own, with the session's
    // display and bus taken from the service manager when the daemon runs under it.
    QProcessEnvironment applicationEnvironment() const;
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
    QSet<QString> m_reportedGaps;
    QList<Occurrence> m_waiting;     // due, not yet delivered
    QHash<QString, Occurrence> m_delivered; // by token: start requests the application may refuse
    QElapsedTimer m_running;         // since start(): a running application needs a moment to come back
    QElapsedTimer m_launching;       // valid while a started application is awaited
};
