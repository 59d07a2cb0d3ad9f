/*
 * Runs a scriptable daemon on a thread of its own. A worker object there owns the local server and
 * one frame decoder per client socket, while the front object on the test thread changes settings
 * and reads records. Settings, the request log and the connection count sit in one shared state
 * under a mutex, so a setter counts from the next request handled. Socket work is instead posted
 * to the worker and waited for. Incoming bytes go through the socket's decoder, and every whole
 * message is logged before it is answered or left unanswered.
 */
#include "faketaskdaemon.h"

#include "scheduler/taskframecodec.h"

#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include <optional>

// Shared between the test thread (settings, inspection) and the server thread.
class FakeTaskDaemonState
{
public:
    // Guards every field below. The server thread lets go of it before the reply delay and the
    // socket writes, so a setter does not wait for a slow answer.
    mutable QMutex mutex;
    QList<QJsonObject> tasks;
    std::optional<qint64> taskCount; // unset: the number of tasks
    QString version = QStringLiteral("6.0");
    bool registerReply = true;
    bool waitTaskStart = false;
    bool hung = false;
    int replyDelayMs = 0;
    QHash<QString, QString> errors;
    QSet<QString> stalled;
    QHash<QString, QString> callbackBefore;
    QString bundleId;
    // Tells "never registered" from "registered with an empty id"; nothing here sets it back, so
    // it outlives close() and a new listen().
    bool hasBundleId = false;
    QList<QJsonObject> received;
    int accepted = 0;
};

// Lives on the server thread. Its sockets and m_codecs are touched only there, which is why they
// need no lock; only m_state is shared.
class FakeTaskDaemonWorker : public QObject
{
public:
    explicit FakeTaskDaemonWorker(FakeTaskDaemonState* state) : m_state(state) {}

    bool listen(const QString& path)
    {
        close();
        // On Unix a socket file left by a crashed run would make listen() fail with the address in
        // use.
        QLocalServer::removeServer(path);
        m_server = new QLocalServer(this);
        // Takes effect only when set before listen().
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] { onNewConnection(); });
        return m_server->listen(path);
    }

    void close()
    {
        // Accepted sockets are children of the server and would be deleted with it, so they are
        // cut off from this object before that happens.
        dropClients();
        if (m_server) {
            m_server->close();
            delete m_server;
            m_server = nullptr;
        }
    }

    void dropClients()
    {
        const auto sockets = m_codecs.keys();
        m_codecs.clear();
        for (QLocalSocket* socket : sockets) {
            // abort() emits disconnected; with the connections still in place the lambda from
            // onNewConnection() would run as well.
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
    }

    void sendRaw(const QByteArray& bytes)
    {
        // keys() is a copy, so a client that disconnects during the write and leaves m_codecs does
        // not upset the loop.
        for (QLocalSocket* socket : m_codecs.keys()) {
            socket->write(bytes);
            socket->flush();
        }
    }

private:
    void onNewConnection()
    {
        // One newConnection signal may stand for several waiting clients, so take them until none
        // is left.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            {
                QMutexLocker lock(&m_state->mutex);
                ++m_state->accepted;
            }
            m_codecs.insert(socket, TaskFrameCodec());
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
                m_codecs.remove(socket);
                socket->deleteLater();
            });
            onReadyRead(socket); // bytes may have come with the connection
        }
    }

    void onReadyRead(QLocalSocket* socket)
    {
        auto it = m_codecs.find(socket);
        if (it == m_codecs.end())
            return;
        // One read may hold several frames or part of one. With two and a half messages, the loop
        // handles two, gets NeedMore and leaves the half in the codec until the next readyRead.
        it->append(socket->readAll());
        for (;;) {
            QJsonObject message;
            const TaskFrameCodec::Result r = it->next(&message);
            if (r == TaskFrameCodec::Result::NeedMore)
                return;
            if (r == TaskFrameCodec::Result::Bad) {
                // A broken stream is not resynchronised: the client is cut off, and frames decoded
                // before the bad one have already been handled.
                m_codecs.erase(it);
                socket->disconnect(this);
                socket->abort();
                socket->deleteLater();
                return;
            }
            handle(socket, message);
            // Writing the reply can end in a disconnect that removes the entry, so the old
            // iterator must not be used again.
            it = m_codecs.find(socket);
            if (it == m_codecs.end())
                return;
        }
    }

    void handle(QLocalSocket* socket, const QJsonObject& request)
    {
        const QString sel = request.value(QStringLiteral("sel")).toString();
        const QJsonArray args = request.value(QStringLiteral("args")).toArray();
        const bool hasId = request.contains(QStringLiteral("id"));

        QJsonObject reply;
        QString callback;
        int delayMs = 0;
        {
            QMutexLocker lock(&m_state->mutex);
            // Logged ahead of the early return, so received() also shows one-way messages and
            // requests that are stalled or hung.
            m_state->received.append(request);
            if (!hasId || m_state->hung || m_state->stalled.contains(sel))
                return;
            callback = m_state->callbackBefore.value(sel);
            delayMs = m_state->replyDelayMs;
            reply.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));

            // A configured error wins over every selector below, known or not, and skips its side
            // effects: a refused registration stores no bundle id.
            if (m_state->errors.contains(sel)) {
                reply.insert(QStringLiteral("error"), m_state->errors.value(sel));
            } else if (sel == QLatin1String("getVersion:")) {
                reply.insert(QStringLiteral("result"), m_state->version);
            } else if (sel == QLatin1String("connectUsebundleid:useAppPath:withReply:")) {
                m_state->bundleId = args.at(0).toString();
                m_state->hasBundleId = true;
                reply.insert(QStringLiteral("result"), m_state->registerReply);
            } else if (sel == QLatin1String("getbundleid:")) {
                reply.insert(QStringLiteral("result"), m_state->hasBundleId
                                                           ? QJsonValue(m_state->bundleId)
                                                           : QJsonValue(QJsonValue::Null));
            } else if (sel == QLatin1String("getTaskArrayCount:")) {
                // With three tasks and no override the answer is 3. After setTaskCount(5) it is 5,
                // while indexes 3 and 4 still get the range error below.
                reply.insert(QStringLiteral("result"),
                             m_state->taskCount.value_or(m_state->tasks.size()));
            } else if (sel == QLatin1String("getTaskInfo:withReply:")) {
                // A missing or non-integer index becomes -1 and so ends in the range error.
                const qint64 index = args.at(0).toInteger(-1);
                if (index >= 0 && index < m_state->tasks.size())
                    reply.insert(QStringLiteral("result"), m_state->tasks.at(index));
                else
                    reply.insert(QStringLiteral("error"), QStringLiteral("index out of range"));
            } else if (sel == QLatin1String("getWaitTaskStart:")) {
                reply.insert(QStringLiteral("result"), m_state->waitTaskStart);
            } else if (sel == QLatin1String("systemShutdown") || sel == QLatin1String("systemSleep")) {
                // Nothing is powered off. The null still puts a "result" key in the reply, which
                // marks it as a success.
                reply.insert(QStringLiteral("result"), QJsonValue(QJsonValue::Null));
            } else {
                reply.insert(QStringLiteral("error"), QStringLiteral("unknown selector"));
            }
        }

        // The sleep holds up the whole server thread, for every client and for calls such as
        // close(). At 100 ms, three requests sent together are answered after about 100, 200 and
        // 300 ms.
        if (delayMs > 0)
            QThread::msleep(delayMs); // a slow daemon answers one request after another
        // Goes out on the same socket ahead of the reply, so the client meets a call, recognisable
        // by its missing id, while it still waits for its answer.
        if (!callback.isEmpty())
            socket->write(TaskFrameCodec::encode(QJsonObject{
                {QStringLiteral("sel"), callback}, {QStringLiteral("args"), QJsonArray()}}));
        socket->write(TaskFrameCodec::encode(reply));
        socket->flush();
    }

    // Not owned; FakeTaskDaemon keeps it alive until the thread has ended.
    FakeTaskDaemonState* m_state;
    QLocalServer* m_server = nullptr;
    // One decoder per socket, so partial frames of different clients never mix. Being in this map
    // is also what makes a socket a current client.
    QHash<QLocalSocket*, TaskFrameCodec> m_codecs;
};

FakeTaskDaemon::FakeTaskDaemon()
    : m_state(std::make_unique<FakeTaskDaemonState>())
{
    m_thread.setObjectName(QStringLiteral("FakeTaskDaemon"));
    // Created without a parent, because moveToThread() refuses an object that has one.
    m_worker = new FakeTaskDaemonWorker(m_state.get());
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

FakeTaskDaemon::~FakeTaskDaemon()
{
    runOnServerThread([this] { m_worker->close(); });
    m_thread.quit(); // the worker is deleted on its own thread when it finishes
    // The thread must have ended before the members go: destroying a running QThread aborts the
    // program, and the worker still points into m_state.
    m_thread.wait();
}

template <typename F> void FakeTaskDaemon::runOnServerThread(F&& f)
{
    // Blocks until f has run, which is what lets callers capture locals by reference. Called from
    // the server thread itself it would deadlock.
    QMetaObject::invokeMethod(m_worker, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

bool FakeTaskDaemon::listen(const QString& path)
{
    bool ok = false;
    runOnServerThread([&] { ok = m_worker->listen(path); });
    return ok;
}

void FakeTaskDaemon::close()
{
    runOnServerThread([this] { m_worker->close(); });
}

void FakeTaskDaemon::setTasks(const QList<QJsonObject>& tasks)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->tasks = tasks;
}

void FakeTaskDaemon::setTaskCount(qint64 count)
{
    QMutexLocker lock(&m_state->mutex);
    // Stays in force through later setTasks() calls; no setter goes back to counting the tasks.
    m_state->taskCount = count;
}

void FakeTaskDaemon::setVersion(const QString& version)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->version = version;
}

void FakeTaskDaemon::setRegisterReply(bool accepted)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->registerReply = accepted;
}

void FakeTaskDaemon::setWaitTaskStart(bool waiting)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->waitTaskStart = waiting;
}

void FakeTaskDaemon::setError(const QString& selector, const QString& text)
{
    QMutexLocker lock(&m_state->mutex);
    // An empty text takes the error away, and the selector is answered normally again.
    if (text.isEmpty())
        m_state->errors.remove(selector);
    else
        m_state->errors.insert(selector, text);
}

void FakeTaskDaemon::setStalled(const QString& selector, bool stalled)
{
    QMutexLocker lock(&m_state->mutex);
    if (stalled)
        m_state->stalled.insert(selector);
    else
        m_state->stalled.remove(selector);
}

void FakeTaskDaemon::setHung(bool hung)
{
    QMutexLocker lock(&m_state->mutex);
    // Connections are still accepted and messages still logged; only the answers stop.
    m_state->hung = hung;
}

void FakeTaskDaemon::setReplyDelay(int ms)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->replyDelayMs = ms;
}

void FakeTaskDaemon::setCallbackBeforeReply(const QString& selector, const QString& callback)
{
    QMutexLocker lock(&m_state->mutex);
    // Replaces an earlier callback for the same selector; an empty callback turns it off, since
    // handle() skips empty ones.
    m_state->callbackBefore.insert(selector, callback);
}

QList<QJsonObject> FakeTaskDaemon::received(const QString& selector) const
{
    QMutexLocker lock(&m_state->mutex);
    if (selector.isEmpty())
        return m_state->received;
    QList<QJsonObject> out;
    for (const QJsonObject& message : std::as_const(m_state->received)) {
        if (message.value(QStringLiteral("sel")).toString() == selector)
            out.append(message);
    }
    return out;
}

int FakeTaskDaemon::acceptedConnections() const
{
    QMutexLocker lock(&m_state->mutex);
    // A running total: disconnects do not lower it and a new listen() does not reset it.
    return m_state->accepted;
}

void FakeTaskDaemon::sendToClients(const QString& selector, const QJsonArray& args)
{
    // Carries no id, which marks it as a call rather than a reply.
    const QByteArray frame = TaskFrameCodec::encode(
        QJsonObject{{QStringLiteral("sel"), selector}, {QStringLiteral("args"), args}});
    runOnServerThread([&] { m_worker->sendRaw(frame); });
}

void FakeTaskDaemon::sendRawToClients(const QByteArray& bytes)
{
    // The bytes go out without framing, so a test can send half a frame or a malformed one.
    runOnServerThread([&] { m_worker->sendRaw(bytes); });
}

void FakeTaskDaemon::dropClients()
{
    runOnServerThread([this] { m_worker->dropClients(); });
}

QJsonObject FakeTaskDaemon::task(const QString& name, bool enable, bool repeat,
                                 const QString& week, const QString& date, const QString& recinfo)
{
    return QJsonObject{
        {QStringLiteral("name"), name},       {QStringLiteral("enable"), enable},
        {QStringLiteral("repeat"), repeat},   {QStringLiteral("week"), week},
        {QStringLiteral("date"), date},       {QStringLiteral("recinfo"), recinfo},
    };
}
