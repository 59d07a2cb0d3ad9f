#include "scheduler/taskclientcall.h"

#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"
#include "scheduler/taskdaemonpaths.h"
#include "scheduler/taskformat.h"
#include "scheduler/taskmanage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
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

} // namespace

TaskClientCall::TaskClientCall(QObject* parent)
    : QObject(parent)
    , m_reconnectTimer(new QTimer(this))
{
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, &TaskClientCall::onReconnectTimer);
}

TaskClientCall::~TaskClientCall()
{
    Log("TaskClint", 1, "dealloc");
    m_reconnectTimer->stop();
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
    m_registerId = 0;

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
    }
}

bool TaskClientCall::doConnecting()
{
    const QString bundleId = OvProductInfo::instance()->bundleIdentifier();
    const QString appPath = QCoreApplication::applicationDirPath();
    Log("TaskClint", 1, "doConnecting get bid: %s", utf8(bundleId).constData());

    QJsonValue result;
    QString error;
    if (call("connectUsebundleid:useAppPath:withReply:", QJsonArray{bundleId, appPath}, &result,
             &error)) {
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
    if (!call("getTaskArrayCount:", QJsonArray(), &result, &error)) {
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
    if (ok)
        *ok = false;
    QJsonValue result;
    QString error;
    if (!call("getTaskInfo:withReply:", QJsonArray{index}, &result, &error)) {
        Log("TaskClint", 1, "getTaskInfo err: %s", utf8(error).constData());
        return TaskInfo();
    }
    setConnected(true);
    if (ok)
        *ok = true;

    const QJsonObject obj = result.toObject();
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

void TaskClientCall::sendPerformTaskRecInfo(const QString& recinfo)
{
    setConnected(true);
    Log("TaskClint", 1, "sendPerformTaskRecInfo %s", utf8(recinfo).constData());
    TaskManage::instance()->sendPerformTaskRecInfo(recinfo);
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
    } else if (m_registerId != 0 && id == m_registerId) {
        m_registerId = 0;
        const QJsonValue error = message.value(QStringLiteral("error"));
        if (!error.isUndefined()) {
            Log("TaskClint", 1, "connectUsebundleid err: %s", utf8(error.toString()).constData());
            setConnected(false);
        } else {
            const bool accepted = message.value(QStringLiteral("result")).toBool();
            Log("TaskClint", 1, "connectUsebundleid: %d", accepted ? 1 : 0);
            setConnected(accepted);
        }
    } else {
        Log("TaskClint", 1, "late reply %lld dropped", (long long)id);
    }
}

void TaskClientCall::dispatchCallback(const QJsonObject& message)
{
    if (m_waitingId != 0) {
        // Inside a synchronous call: deliver once the call has returned to the event loop.
        if (m_queuedCallbacks.isEmpty())
            QMetaObject::invokeMethod(this, &TaskClientCall::deliverQueuedCallbacks,
                                      Qt::QueuedConnection);
        m_queuedCallbacks.append(message);
        return;
    }

    const QString selector = message.value(QStringLiteral("sel")).toString();
    const QJsonArray args = message.value(QStringLiteral("args")).toArray();
    if (selector == QLatin1String("checkActive")) {
        checkActive();
    } else if (selector == QLatin1String("sendPerformTaskRecInfo:")) {
        sendPerformTaskRecInfo(args.at(0).toString());
    } else {
        Log("TaskClint", 1, "unknown call from the daemon: %s", utf8(selector).constData());
    }
}

void TaskClientCall::deliverQueuedCallbacks()
{
    const QList<QJsonObject> pending = std::exchange(m_queuedCallbacks, {});
    for (const QJsonObject& message : pending)
        dispatchCallback(message);
}

void TaskClientCall::onConnected()
{
    if (!m_backgroundConnect)
        return; // createConnection reports its own result
    m_backgroundConnect = false;
    m_established = true;
    Log("TaskClint", 1, "XPC connection resumed");

    // Register again without blocking; the reply sets the flag (handleMessage), so a restarted
    // daemon can fire tasks before the user opens the scheduler.
    const qint64 id = ++m_nextId;
    const QByteArray frame = TaskFrameCodec::encode(QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("sel"), QStringLiteral("connectUsebundleid:useAppPath:withReply:")},
        {QStringLiteral("args"),
         QJsonArray{OvProductInfo::instance()->bundleIdentifier(),
                    QCoreApplication::applicationDirPath()}},
    });
    if (m_socket->write(frame) == frame.size()) {
        m_socket->flush();
        m_registerId = id;
    }
}

void TaskClientCall::onDisconnected()
{
    if (!m_established)
        return; // a failed attempt, or a drop this client made itself
    m_established = false;
    setConnected(false);
    Log("TaskClint", 1, "XPC connection interrupted");
    m_codec.clear();
    m_registerId = 0;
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
    m_registerId = 0;
    m_codec.clear();
    if (m_socket)
        m_socket->abort();
    scheduleReconnect();
}
