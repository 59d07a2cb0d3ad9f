#include "scheduler/taskclientcall.h"

#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"
#include "scheduler/taskdaemonpaths.h"
#include "scheduler/taskformat.h"
#include "scheduler/taskmanage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <utility>

namespace {

// The last exchange with the daemon succeeded. Outlives the client objects: a new client starts
// with what the last exchange left. Relaxed order is enough, the flag carries no other data.
std::atomic<bool> _isConnect{false};

void setConnected(bool value)
{
    _isConnect.store(value, std::memory_order_relaxed);
}

const char* const kVersion = "6.0";

int s_connectMs = 500;    // a local socket connects at once or not at all; 500 ms covers a busy daemon
int s_callMs = 2000;      // a daemon slower than this is treated as hung
int s_reconnectMs = 5000; // a restarted daemon is found again within seconds, without busy retries

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// The bundle identifier and what the daemon starts when a task falls due while the program
// is closed: the program file itself.
QJsonArray registrationArgs()
{
    return QJsonArray{OvProductInfo::instance()->bundleIdentifier(), QCoreApplication::applicationFilePath()};
}

} // namespace

TaskClientCall::TaskClientCall(QObject* parent)
    : QObject(parent)
    , m_reconnectTimer(new QTimer(this))
    , m_pendingTimer(new QTimer(this))
{
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, &TaskClientCall::onReconnectTimer);
    m_pendingTimer->setSingleShot(true);
    connect(m_pendingTimer, &QTimer::timeout, this, &TaskClientCall::onPendingTimeout);
}

void TaskClientCall::onPendingTimeout()
{
    setConnected(false);
    // Dropping fails the waiting requests with "connection closed"; they are told the cause.
    failPendingReplies(QStringLiteral("timed out after %1 ms").arg(s_callMs));
    dropConnection();
}

TaskClientCall::~TaskClientCall()
{
    Log("TaskClint", 1, "dealloc");
    m_reconnectTimer->stop();
    m_pending.clear(); // their owners may be going too: never run from here
    if (m_socket) {
        // Cut the handlers first: the closing socket must not clear the flag that a newer
        // client has set in the meantime.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void TaskClientCall::setTimeoutsForTest(int connectMs, int callMs)
{
    s_connectMs = connectMs;
    s_callMs = callMs;
}

void TaskClientCall::setReconnectIntervalForTest(int ms)
{
    s_reconnectMs = ms;
}

void TaskClientCall::createConnection()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_reconnectTimer->stop();
    m_codec.clear();
    m_established = false;
    m_backgroundConnect = false;
    failPendingReplies(QStringLiteral("connection closed"));

    m_socket = new QLocalSocket(this);
    Log("TaskClint", 1, "XPC connection created");

    connect(m_socket, &QLocalSocket::readyRead, this, &TaskClientCall::onReadyRead);
    connect(m_socket, &QLocalSocket::connected, this, &TaskClientCall::onConnected);
    connect(m_socket, &QLocalSocket::disconnected, this, &TaskClientCall::onDisconnected);
    connect(m_socket, &QLocalSocket::errorOccurred, this, &TaskClientCall::onSocketError);
    Log("TaskClint", 1, "XPC interface created");

    m_creating = true;
    m_socket->connectToServer(TaskDaemonPaths::socketPath());
    const bool connected = m_socket->waitForConnected(s_connectMs);
    m_creating = false;

    if (connected) {
        m_established = true;
        Log("TaskClint", 1, "XPC connection resumed");
    } else {
        setConnected(false);
        Log("TaskClint", 1, "XPC connection invalidated");
        m_socket->abort();
        // The daemon may come later (at login the two start side by side): keep looking.
        scheduleReconnect();
    }
}

bool TaskClientCall::doConnecting()
{
    Log("TaskClint", 1, "doConnecting get bid: %s",
        utf8(OvProductInfo::instance()->bundleIdentifier()).constData());

    QJsonValue result;
    QString error;
    if (call("connectUsebundleid:useAppPath:withReply:", registrationArgs(), &result, &error)) {
        Log("TaskClint", 1, "connectUsebundleid: %d", result.toBool() ? 1 : 0);
        setConnected(result.toBool());
    } else {
        Log("TaskClint", 1, "connectUsebundleid err: %s", utf8(error).constData());
    }
    return isConnecting();
}

bool TaskClientCall::isConnecting() const
{
    return _isConnect.load(std::memory_order_relaxed);
}

bool TaskClientCall::checkVersion()
{
    QJsonValue result;
    QString error;
    if (!call("getVersion:", QJsonArray(), &result, &error)) {
        Log("TaskClint", 1, "getVersion err: %s", utf8(error).constData());
        return false;
    }
    const QString version = result.toString();
    Log("TaskClint", 1, "getVersion: %s,  local:%s", utf8(version).constData(), kVersion);
    return version == QLatin1String(kVersion);
}

int TaskClientCall::getTaskArrayCount()
{
    QJsonValue result;
    QString error;
    const bool ok = call("getTaskArrayCount:", QJsonArray(), &result, &error);
    return countFromReply(ok, result, error);
}

void TaskClientCall::getTaskArrayCountAsync(std::function<void(int)> done)
{
    callAsync("getTaskArrayCount:", QJsonArray(),
              [this, done](bool ok, const QJsonValue& result, const QString& error) {
                  done(countFromReply(ok, result, error));
              });
}

int TaskClientCall::countFromReply(bool ok, const QJsonValue& result, const QString& error)
{
    if (!ok) {
        Log("TaskClint", 1, "getTaskArrayCount err: %s", utf8(error).constData());
        return 0;
    }
    setConnected(true);
    // A daemon's store travels in single frames, so a count beyond what one frame could
    // list is no real store: taken at its word, it would have start-up ask for billions
    // of tasks before the main window shows.
    const qint64 count = result.isDouble() ? result.toInteger(-1) : -1;
    if (count < 0 || count > maxTaskCount()) {
        Log("TaskClint", 1, "getTaskArrayCount refused: %s",
            QJsonDocument(QJsonArray{result}).toJson(QJsonDocument::Compact).constData());
        return 0;
    }
    return int(count);
}

int TaskClientCall::maxTaskCount()
{
    static const int max = [] {
        const QJsonObject smallest{{QStringLiteral("name"), QString()},    {QStringLiteral("enable"), false},
                                   {QStringLiteral("repeat"), false},      {QStringLiteral("week"), QString()},
                                   {QStringLiteral("date"), QString()},    {QStringLiteral("recinfo"), QString()}};
        return int(TaskFrameCodec::kMaxFrameBytes / QJsonDocument(smallest).toJson(QJsonDocument::Compact).size());
    }();
    return max;
}

TaskInfo TaskClientCall::getTaskInfo(int index, bool* ok)
{
    QJsonValue result;
    QString error;
    const bool answered = call("getTaskInfo:withReply:", QJsonArray{index}, &result, &error);
    if (ok)
        *ok = answered;
    if (!answered) {
        Log("TaskClint", 1, "getTaskInfo err: %s", utf8(error).constData());
        return TaskInfo();
    }
    setConnected(true);
    return taskFromWire(result.toObject());
}

void TaskClientCall::getTaskInfoAsync(int index, std::function<void(bool, const QJsonObject&)> done)
{
    callAsync("getTaskInfo:withReply:", QJsonArray{index},
              [done](bool ok, const QJsonValue& result, const QString& error) {
                  if (!ok) {
                      Log("TaskClint", 1, "getTaskInfo err: %s", utf8(error).constData());
                      done(false, QJsonObject());
                      return;
                  }
                  setConnected(true);
                  done(true, result.toObject());
              });
}

TaskInfo TaskClientCall::taskFromWire(const QJsonObject& obj)
{
    TaskInfo info;
    info.name = obj.value(QStringLiteral("name")).toString();
    info.enable = obj.value(QStringLiteral("enable")).toBool();
    info.repeat = obj.value(QStringLiteral("repeat")).toBool();
    info.week = str2week(obj.value(QStringLiteral("week")).toString());
    info.date = obj.value(QStringLiteral("date")).toString();
    info.recInfo = parseRecInfo(obj.value(QStringLiteral("recinfo")).toString());
    return info;
}

QString TaskClientCall::getbundleid()
{
    QJsonValue result;
    QString error;
    if (!call("getbundleid:", QJsonArray(), &result, &error)) {
        Log("TaskClint", 1, "getbundleid err: %s", utf8(error).constData());
        return QString();
    }
    setConnected(true);
    return result.toString(); // null (nobody registered) reads as ""
}

bool TaskClientCall::getWaitTaskStart()
{
    bool waiting = false;
    QJsonValue result;
    QString error;
    if (call("getWaitTaskStart:", QJsonArray(), &result, &error)) {
        waiting = result.toBool();
        setConnected(true);
    } else {
        Log("TaskClint", 1, "getWaitTaskStart err: %s", utf8(error).constData());
    }
    Log("TaskClint", 1, "getWaitTaskStart: %d", waiting ? 1 : 0);
    return waiting;
}

void TaskClientCall::addTask(const TaskInfo& info)
{
    sendOneWay("addTaskName:enable:repeat:week:date:recinfo:",
               QJsonArray{info.name, info.enable, info.repeat, week2Str(info.week), info.date,
                          convertRecInfo(info.recInfo)});
}

void TaskClientCall::changeTask(const QString& oldName, const TaskInfo& info)
{
    sendOneWay("changeTaskOldName:newInfoname:enable:repeat:week:date:recinfo:",
               QJsonArray{oldName, info.name, info.enable, info.repeat, week2Str(info.week),
                          info.date, convertRecInfo(info.recInfo)});
}

void TaskClientCall::removeTask(const QString& name)
{
    sendOneWay("removeTask:", QJsonArray{name});
}

void TaskClientCall::systemShutdown()
{
    QJsonValue result;
    QString error;
    if (!call("systemShutdown", QJsonArray(), &result, &error))
        Log("TaskClint", 1, "systemShutdown err: %s", utf8(error).constData());
}

void TaskClientCall::systemSleep()
{
    QJsonValue result;
    QString error;
    if (!call("systemSleep", QJsonArray(), &result, &error))
        Log("TaskClint", 1, "systemSleep err: %s", utf8(error).constData());
}

void TaskClientCall::sendPerformTaskRecInfo(const QString& recinfo, const QString& occurrence,
                                            const QString& taskName, const QDateTime& due)
{
    setConnected(true);
    Log("TaskClint", 1, "sendPerformTaskRecInfo %s", utf8(recinfo).constData());
    TaskManage::instance()->sendPerformTaskRecInfo(recinfo, occurrence, taskName, due);
}

void TaskClientCall::sendMissedTasks(const QJsonArray& missed)
{
    setConnected(true);
    Log("TaskClint", 1, "sendMissedTasks %d", int(missed.size()));
    TaskManage::instance()->takeMissedTasks(missed);
}

void TaskClientCall::reportStartRefused(const QString& occurrence, const QString& reason)
{
    if (occurrence.isEmpty())
        return; // a daemon that names no occurrence cannot be told
    sendOneWay("taskStartRefused:reason:", QJsonArray{occurrence, reason});
}

void TaskClientCall::callAsync(const char* selector, const QJsonArray& args, Reply reply)
{
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState) {
        setConnected(false);
        QMetaObject::invokeMethod(this, [reply] { reply(false, QJsonValue(), QStringLiteral("daemon not running")); },
                                  Qt::QueuedConnection);
        return;
    }
    const qint64 id = ++m_nextId;
    const QByteArray frame = TaskFrameCodec::encode(QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("sel"), QLatin1String(selector)},
        {QStringLiteral("args"), args},
    });
    if (frame.isEmpty() || m_socket->write(frame) != frame.size()) {
        setConnected(false);
        QMetaObject::invokeMethod(this, [reply] { reply(false, QJsonValue(), QStringLiteral("connection closed")); },
                                  Qt::QueuedConnection);
        return;
    }
    m_socket->flush();
    if (m_pending.isEmpty())
        m_pendingTimer->start(s_callMs);
    m_pending.insert(id, std::move(reply));
}

void TaskClientCall::waitForAsyncReplies(const QDeadlineTimer& deadline)
{
    // Calls from the daemon wait for the event loop: at start-up nobody listens for a start
    // request before the main window is up.
    const bool outer = !std::exchange(m_inAsyncWait, true);
    auto restore = qScopeGuard([this, outer] {
        if (outer)
            m_inAsyncWait = false;
    });
    drain();
    while (!m_pending.isEmpty() && m_socket && m_socket->state() == QLocalSocket::ConnectedState) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return;
        // The hang check of the pending replies is a timer, which cannot fire in here.
        const qint64 hung = m_pendingTimer->remainingTime();
        if (hung == 0) {
            onPendingTimeout();
            return;
        }
        const qint64 wait = left < 0 ? hung : (hung < 0 ? left : qMin(left, hung));
        m_socket->waitForReadyRead(int(qMax<qint64>(1, wait)));
        drain();
    }
}

void TaskClientCall::failPendingReplies(const QString& error)
{
    m_pendingTimer->stop();
    const QHash<qint64, Reply> pending = std::exchange(m_pending, {});
    if (pending.isEmpty())
        return;
    // Through the event loop: a failure found inside a synchronous call must not run
    // the callers' code there.
    QMetaObject::invokeMethod(this, [pending, error] {
        for (const Reply& reply : pending)
            reply(false, QJsonValue(), error);
    }, Qt::QueuedConnection);
}

void TaskClientCall::checkActive()
{
    Log("TaskClint", 1, "checkActive");
    setConnected(true);
}

bool TaskClientCall::call(const char* selector, const QJsonArray& args, QJsonValue* result,
                          QString* error)
{
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState) {
        *error = QStringLiteral("daemon not running");
        setConnected(false);
        return false;
    }

    const qint64 id = ++m_nextId;
    const QByteArray frame = TaskFrameCodec::encode(QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("sel"), QLatin1String(selector)},
        {QStringLiteral("args"), args},
    });
    if (frame.isEmpty()) {
        *error = QStringLiteral("request too large");
        setConnected(false);
        return false;
    }

    m_waitingId = id;
    m_hasReply = false;
    m_reply = QJsonObject();

    bool timedOut = false;
    if (m_socket->write(frame) != frame.size()) {
        *error = QStringLiteral("connection closed");
    } else {
        m_socket->flush();
        // No event loop runs here: the caller blocks for the call, never past the deadline.
        // Calls from the daemon that arrive meanwhile are queued by drain().
        const QDeadlineTimer deadline(s_callMs);
        drain();
        while (!m_hasReply) {
            if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState) {
                *error = QStringLiteral("connection closed");
                break;
            }
            const qint64 left = deadline.remainingTime();
            if (left <= 0) {
                timedOut = true;
                *error = QStringLiteral("timed out after %1 ms").arg(s_callMs);
                break;
            }
            m_socket->waitForReadyRead(int(left));
            drain();
        }
    }
    m_waitingId = 0;

    if (!m_hasReply) {
        setConnected(false);
        if (timedOut)
            dropConnection(); // a late reply must never be taken for the next call's answer
        return false;
    }
    m_hasReply = false;

    const QJsonValue daemonError = m_reply.value(QStringLiteral("error"));
    if (!daemonError.isUndefined()) {
        *error = daemonError.toString();
        setConnected(false);
        return false;
    }
    *result = m_reply.value(QStringLiteral("result"));
    return true;
}

bool TaskClientCall::sendOneWay(const char* selector, const QJsonArray& args)
{
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState)
        return false; // the daemon is not there: the message is lost, as callers expect

    const QByteArray frame = TaskFrameCodec::encode(QJsonObject{
        {QStringLiteral("sel"), QLatin1String(selector)},
        {QStringLiteral("args"), args},
    });
    if (frame.isEmpty()) {
        Log("TaskClint", 1, "%s not sent: message too large", selector);
        return false;
    }
    if (m_socket->write(frame) != frame.size()) {
        setConnected(false);
        Log("TaskClint", 1, "XPC connection interrupted");
        return false;
    }
    m_socket->flush();
    return true;
}

void TaskClientCall::onReadyRead()
{
    drain();
}

void TaskClientCall::drain()
{
    if (!m_socket)
        return;
    if (m_socket->bytesAvailable() > 0)
        m_codec.append(m_socket->readAll());

    for (;;) {
        QJsonObject message;
        QString error;
        const TaskFrameCodec::Result r = m_codec.next(&message, &error);
        if (r == TaskFrameCodec::Result::NeedMore)
            return;
        if (r == TaskFrameCodec::Result::Bad) {
            Log("TaskClint", 1, "bad frame from the daemon: %s", utf8(error).constData());
            setConnected(false);
            dropConnection();
            return;
        }
        handleMessage(message);
    }
}

void TaskClientCall::handleMessage(const QJsonObject& message)
{
    const QJsonValue idValue = message.value(QStringLiteral("id"));
    if (idValue.isUndefined()) {
        dispatchCallback(message);
        return;
    }

    const qint64 id = idValue.toInteger();
    if (m_waitingId != 0 && id == m_waitingId) {
        m_reply = message;
        m_hasReply = true;
    } else if (m_pending.contains(id)) {
        if (m_waitingId != 0) {
            // Inside a synchronous call: run it once the call has returned.
            queueMessage(message);
            return;
        }
        const Reply reply = m_pending.take(id);
        if (m_pending.isEmpty())
            m_pendingTimer->stop();
        else
            m_pendingTimer->start(s_callMs); // the daemon is alive: the next reply gets a full deadline
        const QJsonValue error = message.value(QStringLiteral("error"));
        if (!error.isUndefined())
            reply(false, QJsonValue(), error.toString());
        else
            reply(true, message.value(QStringLiteral("result")), QString());
    } else {
        Log("TaskClint", 1, "late reply %lld dropped", (long long)id);
    }
}

void TaskClientCall::queueMessage(const QJsonObject& message)
{
    if (m_queuedCallbacks.isEmpty())
        QMetaObject::invokeMethod(this, &TaskClientCall::deliverQueuedCallbacks, Qt::QueuedConnection);
    m_queuedCallbacks.append(message);
}

void TaskClientCall::dispatchCallback(const QJsonObject& message)
{
    if (m_waitingId != 0 || m_inAsyncWait) {
        // Inside a synchronous call: deliver once the call has returned to the event loop.
        queueMessage(message);
        return;
    }

    const QString selector = message.value(QStringLiteral("sel")).toString();
    const QJsonArray args = message.value(QStringLiteral("args")).toArray();
    if (selector == QLatin1String("checkActive")) {
        checkActive();
    } else if (selector == QLatin1String("sendPerformTaskRecInfo:")) {
        sendPerformTaskRecInfo(args.at(0).toString(), args.at(1).toString(), args.at(2).toString(),
                               QDateTime::fromString(args.at(3).toString(), Qt::ISODateWithMs));
    } else if (selector == QLatin1String("sendMissedTasks:")) {
        sendMissedTasks(args.at(0).toArray());
    } else {
        Log("TaskClint", 1, "unknown call from the daemon: %s", utf8(selector).constData());
    }
}

void TaskClientCall::deliverQueuedCallbacks()
{
    const QList<QJsonObject> pending = std::exchange(m_queuedCallbacks, {});
    for (const QJsonObject& message : pending)
        handleMessage(message);
}

void TaskClientCall::onConnected()
{
    if (!m_backgroundConnect)
        return; // createConnection reports its own result
    m_backgroundConnect = false;
    m_established = true;
    Log("TaskClint", 1, "XPC connection resumed");

    registerInBackground();
}

void TaskClientCall::registerInBackground()
{
    // Register again without blocking; the reply sets the flag, so a restarted daemon (or one
    // that came after the program) can fire tasks before the user opens the scheduler.
    callAsync("connectUsebundleid:useAppPath:withReply:", registrationArgs(),
              [this](bool ok, const QJsonValue& result, const QString& error) {
                  if (!ok) {
                      Log("TaskClint", 1, "connectUsebundleid err: %s", utf8(error).constData());
                      setConnected(false);
                      return;
                  }
                  const bool accepted = result.toBool();
                  Log("TaskClint", 1, "connectUsebundleid: %d", accepted ? 1 : 0);
                  setConnected(accepted);
                  if (accepted)
                      emit registered();
              });
}

void TaskClientCall::onDisconnected()
{
    if (!m_established)
        return; // a failed attempt, or a drop this client made itself
    m_established = false;
    setConnected(false);
    Log("TaskClint", 1, "XPC connection interrupted");
    m_codec.clear();
    failPendingReplies(QStringLiteral("connection closed"));
    scheduleReconnect();
}

void TaskClientCall::onSocketError(QLocalSocket::LocalSocketError error)
{
    if (m_creating)
        return; // createConnection logs its own failure
    if (error == QLocalSocket::SocketTimeoutError)
        return; // a wait in call() ran out; call() handles its deadline
    if (!m_established) {
        if (m_backgroundConnect)
            scheduleReconnect(); // the daemon is still away: try again later, quietly
        return;
    }
    setConnected(false);
    Log("TaskClint", 1, "XPC connection invalidated");
    scheduleReconnect();
}

void TaskClientCall::onReconnectTimer()
{
    if (!m_socket || m_socket->state() == QLocalSocket::ConnectedState)
        return;
    m_socket->abort();
    m_codec.clear();
    m_backgroundConnect = true;
    m_socket->connectToServer(TaskDaemonPaths::socketPath());
}

void TaskClientCall::scheduleReconnect()
{
    m_reconnectTimer->start(s_reconnectMs);
}

void TaskClientCall::dropConnection()
{
    m_established = false;
    m_codec.clear();
    if (m_socket)
        m_socket->abort();
    failPendingReplies(QStringLiteral("connection closed"));
    scheduleReconnect();
}
