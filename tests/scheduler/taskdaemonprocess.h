// The real task daemon (bin/VEZAdozAduzor) for process tests: starting it on a socket and
// store of the test's own, and a plain client speaking its framing with blocking waits
// (the tests' main thread has nothing else to do meanwhile). Main thread only.
#pragma once

#include "scheduler/taskframecodec.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>

class TaskDaemonProcess
{
public:
    static QString program();

    // Starts the daemon with these paths (each empty: the daemon's own default from the
    // XDG variables) and extra options; waits until it accepts a connection.
    bool start(const QString& socketPath, const QString& storePath, const QString& logPath,
               const QStringList& extra = {"--dry-run-power", "--test-hooks"});
    // Ends it: asks it to quit, kills it when it does not. Returns its exit code, or -1
    // when it had to be killed or had crashed.
    int stop();
    void kill();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QProcess& process() { return m_process; }
    ~TaskDaemonProcess();

    // Runs the daemon's program with these arguments and returns its exit code.
    static int run(const QStringList& args, int timeoutMs = 15000);

private:
    QProcess m_process;
    QString m_socketPath;
};

class TaskWireClient
{
public:
    bool connectTo(const QString& socketPath);
    void close();
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

    // A request; the reply object ({"id","result"} or {"id","error"}), empty when none came
    // within the deadline. Calls from the daemon that arrive first are kept for takeCalls().
    QJsonObject request(const QString& selector, const QJsonArray& args = {}, int timeoutMs = 5000);
    // The result of a request that must succeed; QFAIL-style callers check ok.
    QJsonValue result(const QString& selector, const QJsonArray& args = {}, bool* ok = nullptr);
    void oneWay(const QString& selector, const QJsonArray& args = {});
    void writeRaw(const QByteArray& bytes);

    // Registers as the application, so the daemon fires at this client; appPath is what
    // the daemon starts when a task falls due without one.
    bool registerAsApplication(const QString& appPath = QStringLiteral("/opt/test"));

    // Calls from the daemon received so far (and within waitMs more when none is there yet).
    QList<QJsonObject> takeCalls(int waitMs = 0);
    // Waits until the daemon closes this connection.
    bool waitForClosed(int timeoutMs);

private:
    bool readSome(int timeoutMs);

    QLocalSocket m_socket;
    TaskFrameCodec m_codec;
    qint64 m_nextId = 0;
    QList<QJsonObject> m_calls;
};
