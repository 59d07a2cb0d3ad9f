/*
 * Mirrors the daemon's task list, forwards edits to it, and turns its start requests into
 * recordings and end actions. Connecting registers the client, then reads the tasks one by one
 * through asynchronous replies; a generation number makes replies to an abandoned read harmless. A
 * start request passes through sendPerformTaskRecInfo, which refuses it or stores its data and
 * emits sigStartRecord; isOutOfDate, needStopRecord and taskCompleted later work on that stored
 * data. Missed occurrences are queued in batches and shown when nothing records or previews.
 * Everything shares one client pointer, which may be null.
 */
#include "scheduler/taskmanage.h"

#include "core/recordparameter.h"
#include "logging/ovlog.h"
#include "mainwindow/systemstatusbar.h"
#include "scheduler/dlgautoshutdowntips.h"
#include "scheduler/taskclientcall.h"
#include "scheduler/taskformat.h"

#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "mainwindow/mainwindowbase.h"
#include "scheduler/taskdaemonpaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The one daemon client, owned by the task manager.
TaskClientCall* _tcall = nullptr;

// A start request older than this is not started any more: the main window queues it for a
// moment, and a request that waited longer (a blocked main thread) has missed its time.
constexpr qint64 kStartRequestLifeSeconds = 4;

// How long start-up waits for the task list before the main window shows; the rest of a
// slow daemon's list comes in from the event loop.
int s_listDeadlineMs = 2000;

// How a missed occurrence's instant is shown.
const QString kDateFormat = QStringLiteral("MM-dd-yyyy hh:mm:ss");

// Wait between looks whether a missed-task box may show (no recording, no preview).
constexpr int kMissedRetryMs = 1000;

} // namespace

TaskManage* TaskManage::m_pInstance = nullptr;

// Creates the object on first use without a lock, which is enough because it is used from the main
// thread only.
TaskManage* TaskManage::instance()
{
    if (!m_pInstance)
        m_pInstance = new TaskManage();
    return m_pInstance;
}

// Harmless without an instance; a later instance() call builds a new one with an empty mirror.
void TaskManage::release()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

TaskManage::TaskManage() = default;

TaskManage::~TaskManage()
{
    // The client goes first, while the members its callbacks work on still exist.
    delete _tcall;
    _tcall = nullptr;
}

TaskRunState TaskRunState::fromWire(const QJsonObject& wire)
{
    TaskRunState state;
    const QJsonObject missed = wire.value(QStringLiteral("missed")).toObject();
    state.missedDue = QDateTime::fromString(missed.value(QStringLiteral("due")).toString(), Qt::ISODateWithMs);
    // Without a valid due time the reason stays empty, so a reason is never stored without the
    // occurrence it belongs to.
    if (state.missedDue.isValid())
        state.missedReason = missed.value(QStringLiteral("reason")).toString();
    state.noLongerDue = wire.value(QStringLiteral("finished")).toBool();
    return state;
}

bool TaskManage::connectXPCServer()
{
    // The clock starts before the connection is made, so registration eats into the list's time:
    // if it takes 1500 of the 2000 ms, the list is waited for during the remaining 500 ms.
    const QDeadlineTimer listDeadline(s_listDeadlineMs);
    delete _tcall; // a second connect replaces the client instead of leaking it
    _tcall = new TaskClientCall(this);
    // Connected before the connection is opened, so no registration signal can come before there
    // is a receiver.
    connect(_tcall, &TaskClientCall::registered, this, &TaskManage::onRegistered);
    _tcall->createConnection();
    const bool connected = _tcall->doConnecting();
    // From here on, replies to an earlier read no longer match and are ignored, so they cannot add
    // tasks to the mirror cleared below.
    ++m_listGeneration;
    m_lstTaskInfo.clear();
    m_runStates.clear();
    m_listFilling = false;
    if (connected) {
        importSessionEnvironment();
        fillTaskList(listDeadline);
    } else {
        startInstalledDaemonOnce();
    }
    return connected;
}

void TaskManage::importSessionEnvironment()
{
    // A daemon run by the user's service manager starts the program with the manager's
    // environment: it gets this session's display and bus, which may have changed since the
    // install (a new login).
    if (!QFileInfo::exists(TaskDaemonPaths::serviceUnitPath()))
        return;
    // Started detached, so the caller does not wait for systemctl and does not learn its result.
    QProcess::startDetached(QStringLiteral("systemctl"),
                            {QStringLiteral("--user"), QStringLiteral("import-environment"), QStringLiteral("DISPLAY"),
                             QStringLiteral("XAUTHORITY"), QStringLiteral("XDG_RUNTIME_DIR"),
                             QStringLiteral("DBUS_SESSION_BUS_ADDRESS")});
}

void TaskManage::startInstalledDaemonOnce()
{
    // The flag is set even when nothing installed is found below, so later reconnects do not try
    // again.
    if (std::exchange(m_daemonStartTried, true))
        return;
    // Started as the install script starts it; the background reconnect then finds it.
    if (QFileInfo::exists(TaskDaemonPaths::serviceUnitPath())) {
        const QString unit = TaskDaemonPaths::serviceName() + QStringLiteral(".service");
        const bool started = QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("--user"),
                                                                                  QStringLiteral("start"), unit});
        Log("TaskManage", 1, "task daemon installed but not running: systemctl --user start %s %s",
            qUtf8Printable(unit), started ? "started" : "failed");
    } else if (QFileInfo::exists(TaskDaemonPaths::autostartPath())) {
        const QString daemon = QCoreApplication::applicationDirPath() + QStringLiteral("/VEZAdozAduzor");
        QProcess process;
        // setsid gives the daemon a session of its own, so it is not tied to the terminal or
        // session the application was started from.
        process.setProgram(QStringLiteral("setsid"));
        process.setArguments({daemon});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // The executable is checked separately because the process being started is setsid: its
        // start can succeed although the daemon's file is missing.
        const bool started = QFileInfo(daemon).isExecutable() && process.startDetached();
        Log("TaskManage", 1, "task daemon installed but not running: %s %s", qUtf8Printable(daemon),
            started ? "started" : "failed");
    }
}

// Starts over with an empty mirror, as the daemon's list may have changed while it was away. A
// deadline of 0 has already expired, so fillTaskList only sends its request and the event loop
// does the rest.
void TaskManage::onRegistered()
{
    Log("TaskManage", 1, "task daemon found again: reading its tasks");
    importSessionEnvironment();
    ++m_listGeneration;
    m_lstTaskInfo.clear();
    m_runStates.clear();
    fillTaskList(QDeadlineTimer(0));
}

// Starts a chain of requests: the count first, then one task after another through fetchTask. The
// wait only sets how long the caller is held up; when it ends early the chain carries on from the
// event loop, and taskListChanged tells when it is done.
void TaskManage::fillTaskList(const QDeadlineTimer& deadline)
{
    if (!_tcall)
        return;
    const quint64 generation = m_listGeneration;
    m_listFilling = true;
    _tcall->getTaskArrayCountAsync([this, generation](int count) {
        // A newer read has begun since this request was sent; going on would mix two lists.
        if (generation != m_listGeneration)
            return;
        Log("TaskManage", 1, "initTaskInfoList task count: %d", count);
        fetchTask(generation, 0, count);
    });
    if (!deadline.hasExpired())
        _tcall->waitForAsyncReplies(deadline);
    // The flag is still set only if finishTaskList was not reached during the wait.
    if (m_listFilling)
        Log("TaskManage", 1, "initTaskInfoList goes on in the background (%d read)", int(m_lstTaskInfo.size()));
}

// Asks for one task and, from its reply, for the next, so the mirror keeps the daemon's order.
// With a count of 2 it runs for index 0, 1 and 2, the last call ending the read; a count of 0 or
// less ends it at once.
void TaskManage::fetchTask(quint64 generation, int index, int count)
{
    if (index >= count) {
        finishTaskList(generation);
        return;
    }
    _tcall->getTaskInfoAsync(index, [this, generation, index, count](bool ok, const QJsonObject& wire) {
        if (generation != m_listGeneration)
            return;
        if (!ok) {
            // A daemon that fails one task fails the next ones too (gone, hung, or its
            // store changed under the count): asking on would repeat the error and its log
            // line for every task it claimed.
            Log("TaskManage", 1, "initTaskInfoList stopped at task %d of %d", index, count);
            // The tasks read so far stay in the mirror, and listeners are told as after a full
            // read.
            finishTaskList(generation);
            return;
        }
        const TaskInfo info = TaskClientCall::taskFromWire(wire);
        m_lstTaskInfo.append(info);
        // A state that is already there came from a start request or missed report during the
        // read, so it is not replaced by what this reply says.
        if (!m_runStates.contains(info.name))
            m_runStates.insert(info.name, TaskRunState::fromWire(wire));
        fetchTask(generation, index + 1, count);
    });
}

void TaskManage::finishTaskList(quint64 generation)
{
    if (generation != m_listGeneration)
        return;
    m_listFilling = false;
    emit taskListChanged();
}

// Unlike the background reconnect, this drops the client and builds a new one. m_daemonStartTried
// is kept, so a daemon start that was already tried is not repeated.
bool TaskManage::reConnectXPCServer()
{
    Log("TaskManage", 1, "reConnectXPCServer");
    delete _tcall;
    _tcall = nullptr;
    return connectXPCServer();
}

void TaskManage::initTaskInfoList()
{
    // Ends any read still under way: its remaining replies carry the old number and are dropped.
    ++m_listGeneration;
    fillTaskList(QDeadlineTimer(s_listDeadlineMs));
}

bool TaskManage::isConnected()
{
    // The order matters: the version is asked for only once there is a client and it is connected.
    return _tcall && _tcall->isConnecting() && _tcall->checkVersion();
}

bool TaskManage::isOpenTask()
{
    // The mirror outlives a lost connection, so an enabled task in it means nothing until the
    // daemon is known to be there.
    if (!isConnected())
        return false;
    for (const TaskInfo& info : std::as_const(m_lstTaskInfo)) {
        if (info.enable)
            return true;
    }
    return false;
}

bool TaskManage::isWaitTaskStart()
{
    return _tcall && _tcall->getWaitTaskStart();
}

QList<TaskInfo> TaskManage::getLstTaskInfo() const
{
    return m_lstTaskInfo;
}

// An unknown name gives a default task, which is switched off and does not repeat; callers that
// must tell the two apart ask existRepeatName.
TaskInfo TaskManage::getTaskInfo(const QString& name) const
{
    for (const TaskInfo& info : m_lstTaskInfo) {
        if (info.name == name)
            return info;
    }
    return TaskInfo();
}

bool TaskManage::existRepeatName(const QString& name) const
{
    for (const TaskInfo& info : m_lstTaskInfo) {
        if (info.name == name)
            return true;
    }
    return false;
}

// With "A" and "A(1)" taken, the result is "A(2)". A start value n above 0 skips the plain name.
// The loop ends because the mirror holds a finite number of names.
QString TaskManage::getNoRepeatName(const QString& name, int n) const
{
    for (;; ++n) {
        const QString candidate = n == 0 ? name : name + QStringLiteral("(%1)").arg(n);
        if (!existRepeatName(candidate))
            return candidate;
    }
}

// The edit is remembered before it is sent, and the mirror changes even without a client, so
// reReportInfo can send it again after a reconnect. The name is taken as given; getNoRepeatName
// can find a free one beforehand.
void TaskManage::addTaskInfo(const TaskInfo& info)
{
    m_nLastOperate = OperateAdd;
    m_lastTaskInfo = info;
    m_lstTaskInfo.append(info);
    if (_tcall)
        _tcall->addTask(info);
}

void TaskManage::deleteTaskInfo(const QString& name)
{
    m_nLastOperate = OperateDelete;
    // A delete is replayed by name alone, so the other fields are reset rather than left over from
    // an earlier edit.
    m_lastTaskInfo = TaskInfo();
    m_lastTaskInfo.name = name;

    // The loop walks a copy because removeOne changes the list itself.
    const QList<TaskInfo> snapshot = m_lstTaskInfo;
    for (const TaskInfo& info : snapshot) {
        if (info.name != name)
            continue;
        m_lstTaskInfo.removeOne(info);
        if (_tcall)
            _tcall->removeTask(name);
    }
}

// Replaces the task in place, so its position in the list stays the same even when it is renamed.
// A name that is not in the mirror sends nothing, but is still remembered as the last edit.
void TaskManage::changeTaskInfo(const QString& oldName, const TaskInfo& info)
{
    m_nLastOperate = OperateChange;
    m_lastOldName = oldName;
    m_lastTaskInfo = info;
    // The daemon takes a changed task as a new one: no missed mark, due again.
    m_runStates.remove(oldName);

    for (qsizetype i = 0; i < m_lstTaskInfo.size(); ++i) {
        if (m_lstTaskInfo.at(i).name != oldName)
            continue;
        m_lstTaskInfo[i] = info;
        if (_tcall)
            _tcall->changeTask(oldName, info);
    }
}

void TaskManage::reReportInfo()
{
    // Copies: the edit functions overwrite the stored operation.
    const TaskInfo info = m_lastTaskInfo;
    const QString oldName = m_lastOldName;
    switch (m_nLastOperate) {
    case OperateChange:
        changeTaskInfo(oldName, info);
        break;
    case OperateDelete:
        deleteTaskInfo(info.name);
        break;
    case OperateAdd:
        addTaskInfo(info);
        break;
    default:
        break;
    }
    // Must come after the switch: the edit function called there has just stored the operation
    // again, and without this reset the next call would replay it once more.
    m_nLastOperate = OperateNone;
}

void TaskManage::sendPerformTaskRecInfo(const QString& recinfo, const QString& occurrence, const QString& taskName,
                                        const QDateTime& due)
{
    RecordParameter* rp = RecordParameter::instance();
    const bool recording = rp->m_bRecording;
    const bool previewing = rp->m_bPreviewing;
    Log("TaskManage", 1, "sendPerformTaskRecInfo isRecording:%d,isPreviewing:%d", int(recording), int(previewing));
    if (recording || previewing) {
        // Not silently: the daemon keeps the occurrence as missed, and the user hears of it.
        if (_tcall)
            _tcall->reportStartRefused(occurrence, recording ? QStringLiteral("busy-recording")
                                                             : QStringLiteral("busy-preview"));
        return;
    }
    if (!taskName.isEmpty()) {
        TaskRunState ran;
        // For a task that is not in the mirror getTaskInfo returns a default with repeat off,
        // which would look like a one-off; existRepeatName rules that out.
        ran.noLongerDue = !getTaskInfo(taskName).repeat && existRepeatName(taskName);
        // The fresh state replaces the old one whole, which is what removes the missed mark.
        m_runStates.insert(taskName, ran);
        emit taskListChanged();
    }
    // Stored before the signal goes out, so that reportStartDropped can name this occurrence if
    // the start is given up.
    m_curOccurrence = occurrence;
    acceptStartRequest(recinfo, due);
}

QString TaskManage::missedReasonText(const QString& reason)
{
    if (reason == QLatin1String("busy-recording"))
        return tr("another recording was running");
    if (reason == QLatin1String("busy-preview"))
        return tr("a recording was being previewed");
    if (reason == QLatin1String("not-started"))
        return tr("the program could not be started");
    if (reason == QLatin1String("no-register"))
        return tr("the program did not start in time");
    if (reason == QLatin1String("out-of-date"))
        return tr("the program was too busy to start it in time");
    if (reason == QLatin1String("no-camera"))
        return tr("the camera could not be opened");
    // A code without a text here is shown as it came, so the user still sees some reason.
    return reason;
}

void TaskManage::takeMissedTasks(const QJsonArray& missed)
{
    QList<QStringList> batch;
    for (const QJsonValue& value : missed) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QStringLiteral("name")).toString();
        // Creates the entry if the name has none yet. The reference is used only within this turn
        // of the loop, since inserting another name may move the hash's contents.
        TaskRunState& state = m_runStates[name];
        state.missedDue = QDateTime::fromString(entry.value(QStringLiteral("due")).toString(), Qt::ISODateWithMs);
        state.missedReason = entry.value(QStringLiteral("reason")).toString();
        state.noLongerDue = entry.value(QStringLiteral("finished")).toBool();
        Log("TaskManage", 1, "task missed: %s at %s (%s)", qUtf8Printable(name),
            qUtf8Printable(state.missedDue.toString(kDateFormat)), qUtf8Printable(state.missedReason));
        batch.append({name, state.missedDue.toString(kDateFormat), missedReasonText(state.missedReason)});
    }
    if (batch.isEmpty())
        return;
    emit taskListChanged();
    m_missedBatches.append(batch);
    // The box is opened from the event loop, so this call returns to the daemon client first
    // instead of blocking inside it.
    QTimer::singleShot(0, this, &TaskManage::showMissedTasks);
}

void TaskManage::showMissedTasks()
{
    // The message box runs an event loop of its own, in which another timer may call this again;
    // the flag keeps a second box from opening over the first.
    if (m_missedShowing || m_missedBatches.isEmpty())
        return;
    RecordParameter* rp = RecordParameter::instance();
    if (rp->m_bRecording || rp->m_bPreviewing || m_bTaskRecording) {
        // Never over a recording or the preview: asked again until they are over.
        QTimer::singleShot(kMissedRetryMs, this, &TaskManage::showMissedTasks);
        return;
    }
    const QList<QStringList> batch = m_missedBatches.takeFirst();
    QStringList lines;
    // The three values go into one arg() call, so a task name that contains "%2" is not itself
    // filled in.
    for (const QStringList& entry : batch)
        lines << tr("\"%1\" at %2: %3").arg(entry.at(0), entry.at(1), entry.at(2));
    const QString text = tr("These scheduled recordings were missed:") + QStringLiteral("\n\n")
        + lines.join(QLatin1Char('\n'));
    m_missedShowing = true;
    OvMessageBox::warning(m_pMainWidBase, OvProductInfo::instance()->productName(), text);
    m_missedShowing = false;
    // Calls that came while the box was open returned at the top, so batches still waiting need a
    // new timer here.
    if (!m_missedBatches.isEmpty())
        QTimer::singleShot(0, this, &TaskManage::showMissedTasks);
}

void TaskManage::acceptStartRequest(const QString& recinfo, const QDateTime& due)
{
    // Everything isOutOfDate and needStopRecord read is set before sigStartRecord is emitted, as a
    // receiver may ask at once.
    m_startTime = now();
    m_curRecInfo = parseRecInfo(recinfo);
    // The task's length runs from its due time: a recording that starts late (the program
    // had to be started first) ends when it would have ended on time.
    m_lateSeconds = due.isValid() ? std::max<qint64>(0, due.msecsTo(m_startTime) / 1000) : 0;
    if (m_lateSeconds > 0)
        Log("TaskManage", 1, "task start %lld s after its due time", (long long)m_lateSeconds);
    emit sigStartRecord(m_curRecInfo.recwhat);
}

void TaskManage::reportStartDropped(const QString& reason)
{
    if (_tcall)
        _tcall->reportStartRefused(std::exchange(m_curOccurrence, QString()), reason);
}

bool TaskManage::isOutOfDate() const
{
    if (!m_startTime.isValid())
        return true; // no request has arrived: nothing to start
    // Exactly 4 seconds is still in time: a request accepted at 10:00:00 may start at 10:00:04 but
    // not at 10:00:05.
    return now().toSecsSinceEpoch() - m_startTime.toSecsSinceEpoch() > kStartRequestLifeSeconds;
}

bool TaskManage::needStopRecord(qint64 elapsedSeconds) const
{
    // 0 means go on; 2 (length reached) and 1 (stop time reached) both stop and differ only in the
    // log line.
    int way = 0;
    switch (m_curRecInfo.stop) {
    case RecordInfo::StopAfterLength:
        // A task of 600 seconds accepted 7 seconds late stops at 593 elapsed seconds. If the delay
        // is as long as the task, the first check already stops it.
        if (m_curRecInfo.length <= elapsedSeconds + m_lateSeconds)
            way = 2;
        break;
    case RecordInfo::StopAtTime:
        // Whole seconds, so the stop falls on the stop second itself. A task without a valid
        // stop time has nothing to wait for and stops.
        if (!m_curRecInfo.date.isValid()
            || m_curRecInfo.date.toSecsSinceEpoch() - now().toSecsSinceEpoch() < 1)
            way = 1;
        break;
    default:
        break; // stop manually, or a file-size rule that no editor writes
    }
    if (way == 0)
        return false;

    Log("TaskManage", 1, "needStopRecord stop way:%d -- duration: %lld -- stop date:%s", way,
        (long long)elapsedSeconds,
        m_curRecInfo.date.toString(QStringLiteral("MM-dd-yyyy hh:mm:ss")).toUtf8().constData());
    return true;
}

void TaskManage::taskCompleted(QWidget* parent, RecStopEvent event)
{
    int action = event;
    if (m_bTaskRecording) {
        // Cleared before the countdown opens, so the task's own action is used for one recording
        // only and the next one falls back to event.
        m_bTaskRecording = false;
        action = m_curRecInfo.completedtask;   // the task's own choice wins
    }
    if (action == REC_STOP_NOTHING)
        return;
    if (action < REC_STOP_NOTHING || action > REC_STOP_EXIT) {
        // A damaged or unknown record: guessing could power the computer off.
        Log("TaskManage", 1, "taskCompleted unknown action %d ignored", action);
        return;
    }

    // Switched off only after the early returns above, so each path that gets here also reaches
    // the line at the end that switches it on again.
    SystemStatusBar::instance()->setActionEnable(false);
    QString text;
    if (action == REC_STOP_SLEEP)
        text = tr("The recording is completed, and your computer will sleep automatically after 30 seconds. You can "
                  "click the Cancel button to suspend the sleep.");
    else if (action == REC_STOP_EXIT)
        text = tr("The recording is completed, and your computer will exit automatically after 30 seconds. You can "
                  "click the Cancel button to suspend the exit.");
    else
        text = tr("The recording is completed, and your computer will shut down automatically after 30 seconds. You "
                  "can click the Cancel button to suspend.");
    DlgAutoShutdownTips tips(text, parent);
    tips.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    tips.setAttribute(Qt::WA_TranslucentBackground);
    // exec() blocks in a nested event loop until the countdown closes; Accepted means it ran out,
    // and any other result skips the action.
    if (tips.exec() == QDialog::Accepted) {
        if (action == REC_STOP_SLEEP) {
            Log("TaskManage", 1, "taskCompleted systemSleep");
            if (_tcall)
                _tcall->systemSleep();
        } else if (action == REC_STOP_EXIT) {
            Log("TaskManage", 1, "taskCompleted exit");
            // Delayed through a timer so that this function first returns, with the status bar
            // enabled again and the caller's done callback run, before the application's event
            // loop is told to quit.
            QTimer::singleShot(1, this, [] { QCoreApplication::exit(0); });
        } else {
            Log("TaskManage", 1, "taskCompleted systemShutdown");
            if (_tcall)
                _tcall->systemShutdown();
        }
    }
    SystemStatusBar::instance()->setActionEnable(true);
}

bool TaskManage::runEndActionLater(QObject* context, QWidget* parent, const char* module,
                                   std::function<void()> done)
{
    // The parent may be destroyed during the half second; the guarded pointer then gives null
    // instead of a dangling address. If context is destroyed, the timer is dropped and done does
    // not run.
    QPointer<QWidget> owner(parent);
    if (m_bTaskRecording) {
        QTimer::singleShot(500, context, [this, owner, done] {
            // REC_STOP_NOTHING is only a filler: m_bTaskRecording is expected to be still set, and
            // taskCompleted then takes the task's own choice. This branch leaves the recording
            // timer's settings untouched.
            taskCompleted(owner, REC_STOP_NOTHING);
            if (done)
                done();
        });
        return true;
    }
    RecordParameter* rp = RecordParameter::instance();
    if (!rp->timerEnable())
        return false;
    Log(module, 1, "timerEnable:%d stopway:%d,repeat:%d", int(rp->timerEnable()), int(rp->timerStopEvent()),
        int(rp->TimerRepeat()));
    // Done before the event is looked at, so a timer that does not repeat is switched off even
    // when it has no end action.
    if (!rp->TimerRepeat())
        rp->setTimerEnable(false);
    // Read now and captured by value, so a change of the setting during the half second does not
    // alter this action.
    const RecStopEvent event = rp->timerStopEvent();
    if (event == REC_STOP_NOTHING)
        return false;
    QTimer::singleShot(500, context, [this, owner, event, done] {
        taskCompleted(owner, event);
        if (done)
            done();
    });
    return true;
}

void TaskManage::setMainWidBase(MainWindowBase* window)
{
    m_pMainWidBase = window;
}

QString TaskManage::convertRecInfo(const RecordInfo& info)
{
    // The leading :: picks the free function; without it the name would find this member and call
    // itself without end.
    return ::convertRecInfo(info);
}

RecordInfo TaskManage::parseRecInfo(const QString& recinfo)
{
    return ::parseRecInfo(recinfo);
}

void TaskManage::setListDeadlineForTest(int ms)
{
    // The value is shared by the whole process and outlives release(), so a test that changes it
    // has to put it back.
    s_listDeadlineMs = ms;
}

void TaskManage::setClockForTest(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QDateTime TaskManage::now() const
{
    // The code here takes its time from this one place, so a test clock moves request age,
    // lateness and stop time together.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}
