/*
 * Keeps the user's scheduled tasks, serves them over a local socket and tells the registered
 * application when one is due. Bytes go from onReadyRead() through a codec per connection to
 * handleMessage() and perform(). A timer runs tick(), which queues due occurrences in m_waiting;
 * deliverWaiting() sends them to m_client, or starts the application and waits for it to register.
 * Occurrences given up are marked missed in m_store and told to the application once one is
 * registered. It all runs on one event loop, so a blocking call holds up clients and timers alike.
 */
#include "taskdaemon/taskdaemon.h"

#include "logging/ovlog.h"
#include "platform/poweractions.h"
#include "taskdaemon/taskschedule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace {

const char* const kModule = "TaskDaemon";
// The --ping mode in main.cpp compares the answer with its own copy of this text, so both have to
// change together.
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
            // JSON has one number type, so whole numbers are told by value: 3 passes, while 3.5
            // makes toInteger() return 0 and fails the comparison.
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
    // first is the index of the task's name: 0 for an add, 1 for a change, whose argument 0 is the
    // old name. The types are not checked here, so argsAre() has to run before.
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

// Start requests the application may still refuse are kept this long.
constexpr qint64 kDeliveredKeepSeconds = 3600;
// A refusal's reason is a short code of the application's.
constexpr int kMaxReasonLength = 64;

// The session's part of the environment that a started application needs to reach the
// user's display, sound and desktop bus.
const char* const kSessionVariables[] = {"DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"};

} // namespace

// Only creates and connects the timers; start() sets them going once the socket listens. Dry-run
// power is set here, before a client can ask for a shutdown.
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
        // abort() can emit disconnected, which would run dropConnection() and schedule a second
        // deletion of the socket.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    m_connections.clear();
}

bool TaskDaemon::start(QString* error)
{
    m_store.load(m_options.storePath);

    // A daemon that died can leave its socket file behind, and listen() would then fail. Removing
    // it is right only while the caller holds the lock that main() takes; without it this would
    // cut off a live daemon.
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
    // Has to start before tick(), because deliverWaiting() measures the grace period from here.
    // The direct tick() handles what is already due without waiting a second.
    m_running.start();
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

// Feeds the connection's codec and handles each complete frame. A frame split over two reads stays
// in the codec as NeedMore until the second read; several frames in one read are handled in turn.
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

// Forgets a socket, and does nothing the second time it is called for the same one. When it was
// the registered application's, no calls go out until an application registers again.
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
    // This may run inside a signal of the socket or inside onReadyRead(), so the deletion waits
    // for the event loop.
    socket->deleteLater();
}

// A message with an id is a request, answered under that id with either result or error. Without
// an id it is a call: it is performed just the same, but a failure is only logged.
void TaskDaemon::handleMessage(QLocalSocket* socket, const QJsonObject& message)
{
    const QString selector = message.value(QStringLiteral("sel")).toString();
    const QJsonArray args = message.value(QStringLiteral("args")).toArray();
    const QJsonValue idValue = message.value(QStringLiteral("id"));
    const bool request = !idValue.isUndefined();
    const qint64 id = idValue.toInteger(0);
    // toInteger() gives 0 for text and fractions, so "abc", 1.5, 0 and -1 are all turned away here
    // before anything is performed.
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
        // Posted, not called directly: frames left from this read are handled before the loop
        // ends.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    } else if (selector == QLatin1String("test.stall") && done) {
        // A hung daemon: after its answer it neither reads nor answers for a while.
        QThread::msleep(qBound(0, args.at(0).toInt(), kMaxStallMs));
    }
}

// Runs one selector. Returns false with error set when it refuses; otherwise result holds the
// answer, null where a selector has nothing to tell. Work that must come after the reply is posted
// with a timer or left to handleMessage().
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
        // The last registration wins: an earlier application's connection stays open and may still
        // ask, but calls go to the new one.
        m_client = socket;
        m_store.setRegistration(args.at(0).toString(), args.at(1).toString());
        Log(kModule, 1, "client registered: %s", qUtf8Printable(args.at(0).toString()));
        *result = true;
        // After the reply: what waited for the application goes to it then.
        QTimer::singleShot(0, this, &TaskDaemon::onClientRegistered);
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
    } else if (selector == QLatin1String("taskStartRefused:reason:")) {
        if (!argsAre(args, "ss"))
            return refuse(kBadArguments);
        onStartRefused(args.at(0).toString(), args.at(1).toString().left(kMaxReasonLength));
    } else if (selector == QLatin1String("getWaitTaskStart:")) {
        *result = waitTaskStart();
    } else if (selector == QLatin1String("systemShutdown")) {
        Log(kModule, 1, "systemShutdown");
        // Bound to this, so the timer dies with the daemon: one that quits within the second does
        // not power off.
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
        // Sends straight to the application, past m_waiting, setRan() and m_delivered, so the task
        // is not recorded as run. The result is false when there is no such task or no
        // application.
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
        // An invalid m_fakeNow means the system clock. A set clock stands still until it is set
        // again, while the grace and launch waits go on in real time.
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
    // Pushed out now, because after the reply to test.stall the event loop does not run for a
    // while and the bytes would stay in the buffer.
    socket->flush();
}

// True means an application was registered, not that it received the call. The message has no id,
// which is how request() in main.cpp tells it from an answer.
bool TaskDaemon::sendToClient(const QString& selector, const QJsonArray& args)
{
    if (!m_client)
        return false;
    send(m_client, QJsonObject{{QStringLiteral("sel"), selector}, {QStringLiteral("args"), args}});
    return true;
}

// Identifies one occurrence to the application, which hands it back in taskStartRefused:reason:.
// Name and instant together keep two dates of a repeating task apart.
QString TaskDaemon::Occurrence::token() const
{
    return name + QLatin1Char('\n') + due.toString(Qt::ISODateWithMs);
}

// Queues the occurrences that are due, then tries to deliver the queue. The clock is read once, so
// all tasks of a pass are compared with the same instant.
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
            // Logged once for a name and date, not every second; an edited date makes a new key
            // and is reported again if it is unreadable too.
            if (!m_reportedBadDates.contains(key)) {
                m_reportedBadDates.insert(key);
                Log(kModule, 2, "unreadable start \"%s\" of %s: never fires", qUtf8Printable(task.date),
                    qUtf8Printable(task.name));
            }
            continue;
        }
        const QDate gap = TaskSchedule::skippedInGap(task, current);
        if (gap.isValid()) {
            const QString key = task.name + QLatin1Char('\n') + gap.toString(Qt::ISODate);
            if (!m_reportedGaps.contains(key)) {
                m_reportedGaps.insert(key);
                Log(kModule, 1, "%s skipped on %s: %s does not exist that day (daylight-saving change)",
                    qUtf8Printable(task.name), qUtf8Printable(gap.toString(Qt::ISODate)),
                    qUtf8Printable(start.time().toString(QStringLiteral("hh:mm:ss"))));
            }
        }
        const QDateTime due = TaskSchedule::dueToFire(task, current);
        if (due.isValid())
            fire(i, due);
    }
    // Runs even when nothing new is due, because the end of the grace period and the launch
    // timeout are noticed in there.
    deliverWaiting();
}

void TaskDaemon::fire(int index, const QDateTime& due)
{
    const StoredTask& task = m_store.tasks().at(index);
    // Ticks can keep finding an occurrence due until it is recorded as sent, so one that waits 20
    // seconds for the application would otherwise be queued about 20 times.
    for (const Occurrence& waiting : std::as_const(m_waiting)) {
        if (waiting.name == task.name && waiting.due == due)
            return;
    }
    // Kept until it is delivered or given up as missed: never dropped, never sent twice
    // (once sent, lastFired holds it back).
    m_waiting.append(Occurrence{task.name, due});
    if (!m_client)
        Log(kModule, 1, "fire waits for the application: %s", qUtf8Printable(task.name));
}

// Decides what happens to the queue: send it when an application is registered, else wait for one
// being started, else start one once the grace period is over. m_launching is valid while a
// started application has yet to register.
void TaskDaemon::deliverWaiting()
{
    if (m_waiting.isEmpty()) {
        m_launching.invalidate();
        return;
    }
    if (m_client) {
        m_launching.invalidate();
        const QList<Occurrence> waiting = std::exchange(m_waiting, {});
        for (const Occurrence& occurrence : waiting)
            deliver(occurrence);
        return;
    }
    if (m_launching.isValid()) {
        // The wait belongs to the start, not to the task. With launchWaitMs at 30000, an
        // occurrence that joins 25 seconds after the start has 5 seconds left, and then the whole
        // queue is marked missed.
        if (m_launching.elapsed() >= m_options.launchWaitMs) {
            Log(kModule, 2, "the application did not register within %d ms", m_options.launchWaitMs);
            m_launching.invalidate();
            missWaiting(QStringLiteral("no-register"));
        }
        return;
    }
    // A program that runs finds a restarted daemon again by itself within seconds; only
    // after that is it taken to be closed.
    if (m_running.elapsed() < m_options.clientGraceMs)
        return;
    launchApplication();
}

// Sends one occurrence, or drops it if the task was removed, switched off or already run while it
// waited. The task is looked up by name because indexes may have moved since.
bool TaskDaemon::deliver(const Occurrence& occurrence)
{
    const int index = m_store.indexOf(occurrence.name);
    if (index < 0) {
        Log(kModule, 1, "fire dropped (task removed): %s", qUtf8Printable(occurrence.name));
        return false;
    }
    const StoredTask task = m_store.tasks().at(index);
    if (!task.enable || (task.lastFired.isValid() && task.lastFired >= occurrence.due)) {
        Log(kModule, 1, "fire dropped (task switched off or changed): %s", qUtf8Printable(occurrence.name));
        return false;
    }
    sendToClient(QStringLiteral("sendPerformTaskRecInfo:"),
                 QJsonArray{TaskSchedule::recinfoForOccurrence(task, occurrence.due), occurrence.token(), task.name,
                            occurrence.due.toString(Qt::ISODateWithMs)});
    Log(kModule, 1, "fire %s", qUtf8Printable(task.name));
    m_store.setRan(index, occurrence.due);

    // Old entries are cleared before the new one goes in: at 10:00:00 one due at 08:59:59 is
    // removed and one due at 09:00:00 stays. An occurrence delivered over an hour late is thus
    // still there for a refusal.
    const QDateTime oldest = now().addSecs(-kDeliveredKeepSeconds);
    m_delivered.removeIf([&](QHash<QString, Occurrence>::iterator it) { return it.value().due < oldest; });
    m_delivered.insert(occurrence.token(), occurrence);
    return true;
}

// Starts the program that m_store.appPath() names. Success here says only that a process was
// started; the application counts as up when it registers, and m_launching times that. A failed
// start marks the whole queue missed.
void TaskDaemon::launchApplication()
{
    const QString program = m_store.appPath();
    const QFileInfo info(program);
    QStringList names;
    for (const Occurrence& occurrence : std::as_const(m_waiting))
        names << occurrence.name;
    if (program.isEmpty() || !info.isFile() || !info.isExecutable()) {
        Log(kModule, 2, "cannot start the application \"%s\" for %s: no such program", qUtf8Printable(program),
            qUtf8Printable(names.join(QStringLiteral(", "))));
        missWaiting(QStringLiteral("not-started"));
        return;
    }
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(applicationEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        Log(kModule, 2, "cannot start the application %s for %s: %s", qUtf8Printable(program),
            qUtf8Printable(names.join(QStringLiteral(", "))), qUtf8Printable(process.errorString()));
        missWaiting(QStringLiteral("not-started"));
        return;
    }
    Log(kModule, 1, "started the application %s (pid %lld) for %s", qUtf8Printable(program), (long long)pid,
        qUtf8Printable(names.join(QStringLiteral(", "))));
    m_launching.start();
}

QProcessEnvironment TaskDaemon::applicationEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("INVOCATION_ID")))
        return env; // started in the session (autostart): its environment is the session's
    // A systemd user service starts with the manager's environment, into which the install
    // script and the application import the session's display and bus.
    QProcess show;
    show.start(QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("show-environment")});
    // False for a missing systemctl as well as for one that takes over 2 seconds. This wait blocks
    // the whole daemon.
    if (!show.waitForFinished(2000) || show.exitCode() != 0) {
        show.kill();
        Log(kModule, 2, "systemctl --user show-environment failed: the application gets the daemon's environment");
        return env;
    }
    const QList<QByteArray> lines = show.readAllStandardOutput().split('\n');
    for (const char* name : kSessionVariables) {
        // The '=' keeps a longer name that begins alike from matching. The line DISPLAY=:0 sets
        // DISPLAY to :0; a variable without a line keeps the daemon's value.
        const QByteArray prefix = QByteArray(name) + '=';
        for (const QByteArray& line : lines) {
            if (line.startsWith(prefix))
                env.insert(QLatin1String(name), QString::fromLocal8Bit(line.mid(prefix.size())));
        }
    }
    return env;
}

void TaskDaemon::missWaiting(const QString& reason)
{
    const QList<Occurrence> waiting = std::exchange(m_waiting, {});
    for (const Occurrence& occurrence : waiting)
        markMissed(occurrence.name, occurrence.due, reason);
    reportMissed();
}

// Stores the miss only; callers follow with reportMissed(). A task removed in the meantime is
// passed over.
void TaskDaemon::markMissed(const QString& name, const QDateTime& due, const QString& reason)
{
    const int index = m_store.indexOf(name);
    if (index < 0)
        return;
    m_store.setMissed(index, due, reason);
    Log(kModule, 1, "missed %s due %s: %s", qUtf8Printable(name), qUtf8Printable(due.toString(Qt::ISODate)),
        qUtf8Printable(reason));
}

// Tells the application about stored misses it has not heard of. Without an application they stay
// in the store, unreported, and go out when one registers.
void TaskDaemon::reportMissed()
{
    if (!m_client)
        return; // told when the application registers
    QJsonArray missed;
    QList<int> told;
    for (int i = 0; i < m_store.tasks().size(); ++i) {
        const StoredTask& task = m_store.tasks().at(i);
        if (!task.missedDue.isValid() || task.missedReported)
            continue;
        missed.append(QJsonObject{{QStringLiteral("name"), task.name},
                                  {QStringLiteral("due"), task.missedDue.toString(Qt::ISODateWithMs)},
                                  {QStringLiteral("reason"), task.missedReason},
                                  {QStringLiteral("finished"), task.finished()}});
        told.append(i);
    }
    if (missed.isEmpty())
        return;
    // The QJsonValue keeps the list as a single argument; bare braces around an array can be taken
    // as a copy of it.
    sendToClient(QStringLiteral("sendMissedTasks:"), QJsonArray{QJsonValue(missed)});
    for (int index : std::as_const(told))
        m_store.setMissedReported(index);
}

// Posted by the registration, so the client may be gone by now. Start requests go out before the
// list of misses.
void TaskDaemon::onClientRegistered()
{
    if (!m_client)
        return;
    deliverWaiting();
    reportMissed();
}

// Handles a start request the application turned down. The token finds the occurrence, which then
// goes from delivered to missed and is reported back.
void TaskDaemon::onStartRefused(const QString& token, const QString& reason)
{
    const auto it = m_delivered.constFind(token);
    if (it == m_delivered.constEnd()) {
        Log(kModule, 1, "refusal of an unknown start request ignored");
        return;
    }
    // Copied because erase() ends the iterator. Once erased, a repeated refusal with the same
    // token counts as unknown.
    const Occurrence occurrence = it.value();
    m_delivered.erase(it);
    const int index = m_store.indexOf(occurrence.name);
    // Only while the task is the one that was sent: an edit since makes it another.
    if (index < 0 || m_store.tasks().at(index).lastFired != occurrence.due)
        return;
    Log(kModule, 1, "start request refused by the application: %s", qUtf8Printable(occurrence.name));
    markMissed(occurrence.name, occurrence.due, reason);
    reportMissed();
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

// The clock behind ticks, deliveries and waitTaskStart(), so test.setClock moves them together.
QDateTime TaskDaemon::now() const
{
    return m_fakeNow.isValid() ? m_fakeNow : QDateTime::currentDateTime();
}
