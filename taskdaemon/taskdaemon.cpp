#include "taskdaemon/taskdaemon.h"

#include "logging/ovlog.h"
#include "platform/poweractions.h"
#include "taskdaemon/taskschedule.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

namespace {

const char* const kModule = "TaskDaemon";
const char* const kVersion = "6.0";

constexpr int kTickMs = 1000;          // due instants are whole seconds
constexpr int kCheckActiveMs = 30000;  // lets the application see that the daemon is alive
constexpr int kPowerDelayMs = 1000;    // the reply reaches the application before the machine goes
constexpr int kMaxStallMs = 60000;     // a test's hung daemon, never for good

// Checks the argument types: 's' string, 'b' bool, 'i' integer, one letter per argument.
bool argsAre(const QJsonArray& args, const char* types)
{
    const qsizetype count = qsizetype(qstrlen(types));
    if (args.size() != count)
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonValue value = args.at(i);
        switch (types[i]) {
        case 's':
            if (!value.isString())
                return false;
            break;
        case 'b':
            if (!value.isBool())
                return false;
            break;
        case 'i':
            if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

// A task from the six values of an add, or of a change after its old name.
StoredTask taskFrom(const QJsonArray& args, int first)
{
    StoredTask task;
    task.name = args.at(first).toString();
    task.enable = args.at(first + 1).toBool();
    task.repeat = args.at(first + 2).toBool();
    task.week = args.at(first + 3).toString();
    task.date = args.at(first + 4).toString();
    task.recinfo = args.at(first + 5).toString();
    return task;
}

const QString kBadArguments = QStringLiteral("bad arguments");

} // namespace

TaskDaemon::TaskDaemon(const TaskDaemonOptions& options, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_tickTimer(new QTimer(this))
    , m_checkActiveTimer(new QTimer(this))
{
    PowerActions::setDryRun(options.dryRunPower);
    m_tickTimer->setTimerType(Qt::CoarseTimer);
    connect(m_tickTimer, &QTimer::timeout, this, &TaskDaemon::tick);
    connect(m_checkActiveTimer, &QTimer::timeout, this,
            [this] { sendToClient(QStringLiteral("checkActive"), QJsonArray()); });
}

TaskDaemon::~TaskDaemon()
{
    // Sockets first, so none of their signals reaches a half-destroyed daemon.
    const auto sockets = m_connections.keys();
    for (QLocalSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    m_connections.clear();
}

bool TaskDaemon::start(QString* error)
{
    m_store.load(m_options.storePath);

    QLocalServer::removeServer(m_options.socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TaskDaemon::onNewConnection);
    if (!m_server->listen(m_options.socketPath)) {
        *error = m_server->errorString();
        return false;
    }
    Log(kModule, 1, "listening on %s%s%s", qUtf8Printable(m_options.socketPath),
        m_options.dryRunPower ? ", dry-run power" : "", m_options.testHooks ? ", test hooks" : "");
    m_tickTimer->start(kTickMs);
    m_checkActiveTimer->start(kCheckActiveMs);
    tick();
    return true;
}

void TaskDaemon::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        m_connections.insert(socket, TaskFrameCodec());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { dropConnection(socket); });
        // Bytes that came with the connection itself.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TaskDaemon::onReadyRead(QLocalSocket* socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->append(socket->readAll());
    for (;;) {
        // Looked up again each time: a message may have closed this connection.
        it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        QJsonObject message;
        QString error;
        const TaskFrameCodec::Result result = it->next(&message, &error);
        if (result == TaskFrameCodec::Result::NeedMore)
            return;
        if (result == TaskFrameCodec::Result::Bad) {
            // Only this connection is closed; other clients never notice.
            Log(kModule, 2, "bad frame, connection closed: %s", qUtf8Printable(error));
            dropConnection(socket);
            return;
        }
        handleMessage(socket, message);
    }
}

void TaskDaemon::dropConnection(QLocalSocket* socket)
{
    if (!m_connections.remove(socket))
        return;
    if (m_client == socket) {
        Log(kModule, 1, "client gone");
        m_client = nullptr;
    }
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void TaskDaemon::handleMessage(QLocalSocket* socket, const QJsonObject& message)
{
    const QString selector = message.value(QStringLiteral("sel")).toString();
    const QJsonArray args = message.value(QStringLiteral("args")).toArray();
    const QJsonValue idValue = message.value(QStringLiteral("id"));
    const bool request = !idValue.isUndefined();
    const qint64 id = idValue.toInteger(0);
    if (request && (id < 1 || idValue.toDouble() != double(id))) {
        Log(kModule, 2, "request with a bad id ignored: %s", qUtf8Printable(selector));
        return;
    }

    QJsonValue result;
    QString error;
    const bool done = perform(socket, selector, args, &result, &error);
    if (!request) {
        if (!done)
            Log(kModule, 2, "%s: %s", qUtf8Printable(selector), qUtf8Printable(error));
        return;
    }
    if (!m_connections.contains(socket))
        return; // the call closed its own connection (test.dropClient)
    QJsonObject reply{{QStringLiteral("id"), id}};
    if (done)
        reply.insert(QStringLiteral("result"), result);
    else
        reply.insert(QStringLiteral("error"), error);
    send(socket, reply);

    if (selector == QLatin1String("daemon.quit") && done) {
        Log(kModule, 1, "quit");
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    } else if (selector == QLatin1String("test.stall") && done) {
        // A hung daemon: after its answer it neither reads nor answers for a while.
        QThread::msleep(qBound(0, args.at(0).toInt(), kMaxStallMs));
    }
}

bool TaskDaemon::perform(QLocalSocket* socket, const QString& selector, const QJsonArray& args,
                         QJsonValue* result, QString* error)
{
    *result = QJsonValue(QJsonValue::Null);
    auto refuse = [&](const QString& why) {
        *error = why;
        return false;
    };

    if (selector == QLatin1String("getVersion:")) {
        *result = QLatin1String(kVersion);
    } else if (selector == QLatin1String("connectUsebundleid:useAppPath:withReply:")) {
        if (!argsAre(args, "ss"))
            return refuse(kBadArguments);
        m_client = socket;
        m_store.setRegistration(args.at(0).toString(), args.at(1).toString());
        Log(kModule, 1, "client registered: %s", qUtf8Printable(args.at(0).toString()));
        *result = true;
    } else if (selector == QLatin1String("getbundleid:")) {
        if (!m_store.bundleId().isEmpty())
            *result = m_store.bundleId();
    } else if (selector == QLatin1String("getTaskArrayCount:")) {
        *result = qint64(m_store.tasks().size());
    } else if (selector == QLatin1String("getTaskInfo:withReply:")) {
        if (!argsAre(args, "i"))
            return refuse(kBadArguments);
        const qint64 index = args.at(0).toInteger();
        if (index < 0 || index >= m_store.tasks().size())
            return refuse(QStringLiteral("index out of range"));
        *result = m_store.tasks().at(index).toWire();
    } else if (selector == QLatin1String("removeTask:")) {
        if (!argsAre(args, "s"))
            return refuse(kBadArguments);
        m_store.remove(args.at(0).toString());
        Log(kModule, 1, "remove %s", qUtf8Printable(args.at(0).toString()));
    } else if (selector == QLatin1String("addTaskName:enable:repeat:week:date:recinfo:")) {
        if (!argsAre(args, "sbbsss"))
            return refuse(kBadArguments);
        m_store.add(taskFrom(args, 0));
        Log(kModule, 1, "add %s", qUtf8Printable(args.at(0).toString()));
    } else if (selector == QLatin1String("changeTaskOldName:newInfoname:enable:repeat:week:date:recinfo:")) {
        if (!argsAre(args, "ssbbsss"))
            return refuse(kBadArguments);
        m_store.change(args.at(0).toString(), taskFrom(args, 1));
        Log(kModule, 1, "change %s to %s", qUtf8Printable(args.at(0).toString()),
            qUtf8Printable(args.at(1).toString()));
    } else if (selector == QLatin1String("getWaitTaskStart:")) {
        *result = waitTaskStart();
    } else if (selector == QLatin1String("systemShutdown")) {
        Log(kModule, 1, "systemShutdown");
        QTimer::singleShot(kPowerDelayMs, this, [] { PowerActions::powerOff(); });
    } else if (selector == QLatin1String("systemSleep")) {
        Log(kModule, 1, "systemSleep");
        QTimer::singleShot(kPowerDelayMs, this, [] { PowerActions::suspend(); });
    } else if (selector == QLatin1String("daemon.quit")) {
        // Answered first; handleMessage ends the event loop after the reply.
    } else if (selector.startsWith(QLatin1String("test."))) {
        if (!m_options.testHooks)
            return refuse(QStringLiteral("not allowed"));
        return performTestHook(selector, args, result, error);
    } else {
        return refuse(QStringLiteral("unknown selector"));
    }
    return true;
}

bool TaskDaemon::performTestHook(const QString& selector, const QJsonArray& args,
                                 QJsonValue* result, QString* error)
{
    if (selector == QLatin1String("test.fireTask")) {
        if (!argsAre(args, "s")) {
            *error = kBadArguments;
            return false;
        }
        const QString name = args.at(0).toString();
        for (const StoredTask& task : m_store.tasks()) {
            if (task.name == name) {
                *result = sendToClient(QStringLiteral("sendPerformTaskRecInfo:"),
                                       QJsonArray{TaskSchedule::recinfoForOccurrence(task, now())});
                return true;
            }
        }
        *result = false;
    } else if (selector == QLatin1String("test.setClock")) {
        if (args.size() != 1 || !(args.at(0).isNull() || args.at(0).isString())) {
            *error = kBadArguments;
            return false;
        }
        if (args.at(0).isNull()) {
            m_fakeNow = QDateTime();
        } else {
            const QDateTime at = QDateTime::fromString(args.at(0).toString(), Qt::ISODateWithMs);
            if (!at.isValid()) {
                *error = kBadArguments;
                return false;
            }
            m_fakeNow = at;
        }
    } else if (selector == QLatin1String("test.tick")) {
        tick();
    } else if (selector == QLatin1String("test.dropClient")) {
        if (m_client)
            dropConnection(m_client);
    } else if (selector == QLatin1String("test.sendCheckActive")) {
        *result = sendToClient(QStringLiteral("checkActive"), QJsonArray());
    } else if (selector == QLatin1String("test.stall")) {
        if (!argsAre(args, "i")) {
            *error = kBadArguments;
            return false;
        }
    } else if (selector == QLatin1String("test.powerRequests")) {
        *result = QJsonArray::fromStringList(PowerActions::dryRunRequests());
    } else if (selector == QLatin1String("test.tasks")) {
        QJsonArray tasks;
        for (const StoredTask& task : m_store.tasks())
            tasks.append(task.toStored());
        *result = tasks;
    } else {
        *error = QStringLiteral("unknown selector");
        return false;
    }
    return true;
}

void TaskDaemon::send(QLocalSocket* socket, const QJsonObject& message)
{
    const QByteArray frame = TaskFrameCodec::encode(message);
    if (frame.isEmpty()) {
        Log(kModule, 2, "message too large, not sent");
        return;
    }
    socket->write(frame);
    socket->flush();
}

bool TaskDaemon::sendToClient(const QString& selector, const QJsonArray& args)
{
    if (!m_client)
        return false;
    send(m_client, QJsonObject{{QStringLiteral("sel"), selector}, {QStringLiteral("args"), args}});
    return true;
}

void TaskDaemon::tick()
{
    const QDateTime current = now();
    // By index: firing saves the store but never adds or removes a task.
    for (int i = 0; i < m_store.tasks().size(); ++i) {
        const StoredTask& task = m_store.tasks().at(i);
        if (!task.enable)
            continue;
        QDateTime start;
        if (!TaskSchedule::parseStart(task, &start)) {
            const QString key = task.name + QLatin1Char('\n') + task.date;
            if (!m_reportedBadDates.contains(key)) {
                m_reportedBadDates.insert(key);
                Log(kModule, 2, "unreadable start \"%s\" of %s: never fires", qUtf8Printable(task.date),
                    qUtf8Printable(task.name));
            }
            continue;
        }
        const QDateTime due = TaskSchedule::dueToFire(task, current);
        if (due.isValid())
            fire(i, due);
    }
}

void TaskDaemon::fire(int index, const QDateTime& due)
{
    const StoredTask task = m_store.tasks().at(index);
    if (sendToClient(QStringLiteral("sendPerformTaskRecInfo:"),
                     QJsonArray{TaskSchedule::recinfoForOccurrence(task, due)}))
        Log(kModule, 1, "fire %s", qUtf8Printable(task.name));
    else
        Log(kModule, 1, "fire dropped (no client): %s", qUtf8Printable(task.name));
    // Marked either way: an occurrence is never sent twice, nor late.
    m_store.setLastFired(index, due);
}

bool TaskDaemon::waitTaskStart() const
{
    const QDateTime current = now();
    for (const StoredTask& task : m_store.tasks()) {
        if (TaskSchedule::startsSoon(task, current))
            return true;
    }
    return false;
}

QDateTime TaskDaemon::now() const
{
    return m_fakeNow.isValid() ? m_fakeNow : QDateTime::currentDateTime();
}
