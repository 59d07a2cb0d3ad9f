#include "scheduler/taskmanage.h"

#include "core/recordparameter.h"
#include "logging/ovlog.h"
#include "mainwindow/systemstatusbar.h"
#include "scheduler/dlgautoshutdowntips.h"
#include "scheduler/taskclientcall.h"
#include "scheduler/taskformat.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

// The one daemon client, owned by the task manager.
TaskClientCall* _tcall = nullptr;

// A start request older than this is not started any more: the main window queues it for a
// moment, and a request that waited longer (a blocked main thread) has missed its time.
constexpr qint64 kStartRequestLifeSeconds = 4;

} // namespace

TaskManage* TaskManage::m_pInstance = nullptr;

TaskManage* TaskManage::instance()
{
    if (!m_pInstance)
        m_pInstance = new TaskManage();
    return m_pInstance;
}

void TaskManage::release()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

TaskManage::TaskManage() = default;

TaskManage::~TaskManage()
{
    delete _tcall;
    _tcall = nullptr;
}

bool TaskManage::connectXPCServer()
{
    delete _tcall; // a second connect replaces the client instead of leaking it
    _tcall = new TaskClientCall(this);
    _tcall->createConnection();
    const bool connected = _tcall->doConnecting();
    m_lstTaskInfo.clear();
    if (connected)
        initTaskInfoList();
    return connected;
}

bool TaskManage::reConnectXPCServer()
{
    Log("TaskManage", 1, "reConnectXPCServer");
    delete _tcall;
    _tcall = nullptr;
    return connectXPCServer();
}

void TaskManage::initTaskInfoList()
{
    const int count = _tcall ? _tcall->getTaskArrayCount() : 0;
    Log("TaskManage", 1, "initTaskInfoList task count: %d", count);
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const TaskInfo info = _tcall->getTaskInfo(i, &ok);
        if (!ok) {
            // A daemon that fails one task fails the next ones too (gone, hung, or its
            // store changed under the count): asking on would repeat the error and its log
            // line for every task it claimed.
            Log("TaskManage", 1, "initTaskInfoList stopped at task %d of %d", i, count);
            break;
        }
        m_lstTaskInfo.append(info);
    }
}

bool TaskManage::isConnected()
{
    return _tcall && _tcall->isConnecting() && _tcall->checkVersion();
}

bool TaskManage::isOpenTask()
{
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

QString TaskManage::getNoRepeatName(const QString& name, int n) const
{
    for (;; ++n) {
        const QString candidate = n == 0 ? name : name + QStringLiteral("(%1)").arg(n);
        if (!existRepeatName(candidate))
            return candidate;
    }
}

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
    m_lastTaskInfo = TaskInfo();
    m_lastTaskInfo.name = name;

    const QList<TaskInfo> snapshot = m_lstTaskInfo;
    for (const TaskInfo& info : snapshot) {
        if (info.name != name)
            continue;
        m_lstTaskInfo.removeOne(info);
        if (_tcall)
            _tcall->removeTask(name);
    }
}

void TaskManage::changeTaskInfo(const QString& oldName, const TaskInfo& info)
{
    m_nLastOperate = OperateChange;
    m_lastOldName = oldName;
    m_lastTaskInfo = info;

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
    m_nLastOperate = OperateNone;
}

void TaskManage::sendPerformTaskRecInfo(const QString& recinfo)
{
    RecordParameter* rp = RecordParameter::instance();
    const bool recording = rp->m_bRecording;
    const bool previewing = rp->m_bPreviewing;
    Log("TaskManage", 1, "sendPerformTaskRecInfo isRecording:%d,isPreviewing:%d", int(recording), int(previewing));
    if (recording || previewing)
        return;
    acceptStartRequest(recinfo);
}

void TaskManage::acceptStartRequest(const QString& recinfo)
{
    m_startTime = now();
    m_curRecInfo = parseRecInfo(recinfo);
    emit sigStartRecord(m_curRecInfo.recwhat);
}

bool TaskManage::isOutOfDate() const
{
    if (!m_startTime.isValid())
        return true; // no request has arrived: nothing to start
    return now().toSecsSinceEpoch() - m_startTime.toSecsSinceEpoch() > kStartRequestLifeSeconds;
}

bool TaskManage::needStopRecord(qint64 elapsedSeconds) const
{
    int way = 0;
    switch (m_curRecInfo.stop) {
    case RecordInfo::StopAfterLength:
        if (m_curRecInfo.length <= elapsedSeconds)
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
    if (tips.exec() == QDialog::Accepted) {
        if (action == REC_STOP_SLEEP) {
            Log("TaskManage", 1, "taskCompleted systemSleep");
            if (_tcall)
                _tcall->systemSleep();
        } else if (action == REC_STOP_EXIT) {
            Log("TaskManage", 1, "taskCompleted exit");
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
    QPointer<QWidget> owner(parent);
    if (m_bTaskRecording) {
        QTimer::singleShot(500, context, [this, owner, done] {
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
    if (!rp->TimerRepeat())
        rp->setTimerEnable(false);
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
    return ::convertRecInfo(info);
}

RecordInfo TaskManage::parseRecInfo(const QString& recinfo)
{
    return ::parseRecInfo(recinfo);
}

void TaskManage::setClockForTest(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QDateTime TaskManage::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}
