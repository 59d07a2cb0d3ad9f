/*
 * Starts the daemon's program as a child process and talks to it over its local socket with
 * blocking calls, without an event loop. A start counts as done once a probe connection gets
 * through, and a stop asks over a short-lived client before it uses force. The client gives each
 * request a fresh id and reads until that id comes back; messages without an id met on the way are
 * queued for takeCalls(). connectTo() comes first, as it resets the socket, the decoder and the
 * queue.
 */
#include "taskdaemonprocess.h"

#include "scheduler/taskdaemonpaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

QString TaskDaemonProcess::program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/VEZAdozAduzor");
}

bool TaskDaemonProcess::start(const QString& socketPath, const QString& storePath,
                              const QString& logPath, const QStringList& extra)
{
    QStringList args = extra;
    if (!socketPath.isEmpty())
        args << QStringLiteral("--socket") << socketPath;
    if (!storePath.isEmpty())
        args << QStringLiteral("--store") << storePath;
    if (!logPath.isEmpty())
        args << QStringLiteral("--log") << logPath;
    // Kept for the probe below and for stop(), which must reach the same socket even when the
    // daemon chose its default.
    m_socketPath = socketPath.isEmpty() ? TaskDaemonPaths::socketPath() : socketPath;
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(program(), args);
    if (!m_process.waitForStarted(10000))
        return false;
    // Accepting connections is the sign it is ready; a start under load may take a while.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        // A new socket each round, closed when the round ends, so the daemon sees at least one
        // short connection before the test's own.
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(20);
    }
    return false;
}

int TaskDaemonProcess::stop()
{
    // A second stop(), such as the destructor's after an explicit one, just reports the stored
    // exit again.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    TaskWireClient client;
    // The reply is ignored; whether the process ends is what counts, so a failed connection also
    // leads to the wait and then to kill().
    if (client.connectTo(m_socketPath))
        client.request(QStringLiteral("daemon.quit"));
    if (!m_process.waitForFinished(10000)) {
        kill();
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void TaskDaemonProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

TaskDaemonProcess::~TaskDaemonProcess()
{
    stop();
}

int TaskDaemonProcess::run(const QStringList& args, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program(), args);
    // Also false when the program could not be started, so -1 stands for a failed start, a timeout
    // or a crash.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool TaskWireClient::connectTo(const QString& socketPath)
{
    m_socket.abort();
    // Half a frame left from the old connection would otherwise be joined to the first bytes of
    // the new one. m_nextId runs on, so ids are not reused.
    m_codec.clear();
    m_calls.clear();
    m_socket.connectToServer(socketPath);
    return m_socket.waitForConnected(5000);
}

void TaskWireClient::close()
{
    m_socket.abort();
}

QJsonObject TaskWireClient::request(const QString& selector, const QJsonArray& args, int timeoutMs)
{
    const qint64 id = ++m_nextId;
    writeRaw(TaskFrameCodec::encode(QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("sel"), selector}, {QStringLiteral("args"), args}}));
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QJsonObject message;
        // Frames left over from an earlier read are used up before the socket is waited on. A
        // reply with another id is dropped: if request 4 timed out and its answer arrives during
        // request 5, it is not taken for the answer to 5.
        while (m_codec.next(&message) == TaskFrameCodec::Result::Frame) {
            if (!message.contains(QStringLiteral("id")))
                m_calls.append(message);
            else if (message.value(QStringLiteral("id")).toInteger() == id)
                return message;
        }
        if (deadline.hasExpired() || !readSome(int(deadline.remainingTime())))
            return QJsonObject();
    }
}

QJsonValue TaskWireClient::result(const QString& selector, const QJsonArray& args, bool* ok)
{
    const QJsonObject reply = request(selector, args);
    // The key decides, not its value, so a null or false result is still a success.
    const bool good = reply.contains(QStringLiteral("result"));
    if (!good)
        qWarning("%s failed: %s", qUtf8Printable(selector),
                 reply.isEmpty() ? "no reply" : qUtf8Printable(reply.value(QStringLiteral("error")).toString()));
    if (ok)
        *ok = good;
    return reply.value(QStringLiteral("result"));
}

void TaskWireClient::oneWay(const QString& selector, const QJsonArray& args)
{
    writeRaw(TaskFrameCodec::encode(QJsonObject{{QStringLiteral("sel"), selector}, {QStringLiteral("args"), args}}));
}

void TaskWireClient::writeRaw(const QByteArray& bytes)
{
    m_socket.write(bytes);
    // No event loop runs here, so this wait is what pushes the bytes out.
    m_socket.waitForBytesWritten(5000);
}

bool TaskWireClient::registerAsApplication(const QString& appPath)
{
    // An error reply or a timeout has no "result" and so also reads as false.
    return request(QStringLiteral("connectUsebundleid:useAppPath:withReply:"),
                   {QStringLiteral("com.test.recorder"), appPath})
               .value(QStringLiteral("result"))
               .toBool();
}

QList<QJsonObject> TaskWireClient::takeCalls(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        QJsonObject message;
        // Replies met here belong to requests no longer waited for and are discarded.
        while (m_codec.next(&message) == TaskFrameCodec::Result::Frame) {
            if (!message.contains(QStringLiteral("id")))
                m_calls.append(message);
        }
        // Waits only while the queue is empty. The first call ends the wait, so later ones may
        // need another takeCalls().
        if (!m_calls.isEmpty() || deadline.hasExpired() || !readSome(int(deadline.remainingTime())))
            break;
    }
    return std::exchange(m_calls, {});
}

bool TaskWireClient::waitForClosed(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        // Bytes that arrive before the close go to the decoder, so takeCalls() can still return
        // those last calls.
        if (m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            m_codec.append(m_socket.readAll());
    }
    return m_socket.state() != QLocalSocket::ConnectedState;
}

bool TaskWireClient::readSome(int timeoutMs)
{
    // waitForReadyRead() waits for new data and would overlook bytes already buffered, hence the
    // check first. A negative timeout would mean waiting forever, so it is raised to 0.
    if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(qMax(0, timeoutMs)))
        return false;
    m_codec.append(m_socket.readAll());
    return true;
}
