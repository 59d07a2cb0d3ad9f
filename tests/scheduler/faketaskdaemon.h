// A stand-in for the task daemon in client tests: a QLocalServer on a thread of its own (the
// client's synchronous calls block the main thread, so a server there could never answer),
// speaking the daemon's framing. Every method is called from the test's main thread.
#pragma once

#include "scheduler/taskdaemonpaths.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QThread>

#include <memory>

class FakeTaskDaemonState;
class FakeTaskDaemonWorker;

class FakeTaskDaemon
{
public:
    FakeTaskDaemon();
    ~FakeTaskDaemon();

    // Listens on path (a stale socket file is removed first).
    bool listen(const QString& path = TaskDaemonPaths::socketPath());
    // Stops listening and drops every client: the daemon has gone away.
    void close();

    // What the daemon answers; may change at any time.
    void setTasks(const QList<QJsonObject>& tasks);
    // The count "getTaskArrayCount:" answers from now on, whatever the tasks are.
    void setTaskCount(qint64 count);
    void setVersion(const QString& version);            // "6.0" unless set
    void setRegisterReply(bool accepted);               // true unless set
    void setWaitTaskStart(bool waiting);
    void setError(const QString& selector, const QString& text); // answer with this error
    void setStalled(const QString& selector, bool stalled);      // read it, never answer
    void setHung(bool hung);                            // never answer anything
    void setReplyDelay(int ms);                         // each answer takes this long
    // Before answering selector, first send the call {"sel": callback} to that client.
    void setCallbackBeforeReply(const QString& selector, const QString& callback);

    // Every message received so far, in order; with a selector only those.
    QList<QJsonObject> received(const QString& selector = QString()) const;
    int acceptedConnections() const;

    // Daemon -> application calls and faults, to every connected client.
    void sendToClients(const QString& selector, const QJsonArray& args = QJsonArray());
    void sendRawToClients(const QByteArray& bytes);
    void dropClients();

    // A task as "getTaskInfo:withReply:" returns it.
    static QJsonObject task(const QString& name, bool enable, bool repeat, const QString& week,
                            const QString& date, const QString& recinfo);

private:
    template <typename F> void runOnServerThread(F&& f);

    std::unique_ptr<FakeTaskDaemonState> m_state;
    QThread m_thread;
    FakeTaskDaemonWorker* m_worker = nullptr;
};
