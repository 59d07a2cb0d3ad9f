// Process-wide owner of what the application knows about scheduled tasks: the daemon client,
// the mirror of the daemon's task list, the last edit to replay after a reconnect, and the
// start request a task recording runs under. Created on first use; main thread only.
#pragma once

#include "core/recordparameter.h"
#include "scheduler/recordinfo.h"
#include "scheduler/taskinfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class MainWindowBase;
class QDeadlineTimer;
class QJsonArray;
class QJsonObject;
class QWidget;

// What the daemon tells of a task beside its record: the last occurrence that could not
// run (kept until the task runs again), and whether a one-off task is behind it.
struct TaskRunState
{
    QDateTime missedDue;       // invalid: nothing missed since the task last ran
    QString missedReason;      // the daemon's reason code, see TaskManage::missedReasonText
    bool noLongerDue = false;  // a one-off task that ran or was missed

    static TaskRunState fromWire(const QJsonObject& wire);
};

class TaskManage : public QObject
{
    Q_OBJECT
public:
    static TaskManage* instance();
    static void release();

    // Opens the connection to the daemon, registers, and reloads the mirror when that worked.
    // Blocks until the daemon answers or fails: at once without a daemon, at most one call
    // deadline with a hung one; the list gets what is left of one list deadline (2 s from the
    // start of the connect) and the rest fills from the event loop (taskListChanged). A daemon
    // that is not there is looked for again in the background; at the first connect, one that
    // is installed but not running is started once. Returns whether the registration succeeded.
    bool connectXPCServer();
    bool reConnectXPCServer();
    // Reloads the mirror: blocks for at most one list deadline, then fills in the background.
    void initTaskInfoList();
    // Whether the mirror is still being read from the daemon.
    bool isTaskListFilling() const { return m_listFilling; }

    bool isConnected();   // connected and the daemon speaks our version
    bool isOpenTask();    // isConnected and at least one task is switched on
    bool isWaitTaskStart();

    QList<TaskInfo> getLstTaskInfo() const;
    TaskInfo getTaskInfo(const QString& name) const;
    bool existRepeatName(const QString& name) const;
    // The first of name, name(1), name(2), ... that no mirrored task uses.
    QString getNoRepeatName(const QString& name, int n = 0) const;

    // Edits change the mirror and send a one-way message; the last one can be replayed.
    void addTaskInfo(const TaskInfo& info);
    void deleteTaskInfo(const QString& name);
    void changeTaskInfo(const QString& oldName, const TaskInfo& info);
    void reReportInfo();

    // A due task asks for a recording (called by the daemon client). A request that cannot
    // run now (a recording or a preview is on) is reported back for that occurrence, so the
    // daemon records it as missed. The task's row loses its missed mark (it runs), and a
    // one-off task's row shows it no longer due. due is the occurrence's due time: a request
    // that comes later (the daemon had to start the program first) records only what is
    // left of the task's length.
    void sendPerformTaskRecInfo(const QString& recinfo, const QString& occurrence = QString(),
                                const QString& taskName = QString(), const QDateTime& due = QDateTime());

    // The daemon's report of occurrences that could not run ([{"name","due","reason"}]): the
    // rows' marks are updated, and the user is told in one box for the batch as soon as no
    // recording or preview is on.
    void takeMissedTasks(const QJsonArray& missed);
    TaskRunState runState(const QString& name) const { return m_runStates.value(name); }
    // The reason code of a missed occurrence as the user reads it.
    static QString missedReasonText(const QString& reason);

    // More than 4 s since the last accepted start request: too old to start. Counted from
    // when the request came, so a request the daemon sends late is not too old for it.
    bool isOutOfDate() const;
    // The main window did not start the accepted request (too old, or a recording came
    // first): the daemon is told, and keeps the occurrence as missed with reason.
    void reportStartDropped(const QString& reason);
    // The stop test of a task recording, asked once a second with the elapsed whole seconds.
    bool needStopRecord(qint64 elapsedSeconds) const;

    void setMainWidBase(MainWindowBase* window);

    // The end of a recording: the action is event, or the task's own choice while a task
    // recording runs (which this clears). Shut down, sleep and exit run a 30 s countdown
    // over parent first and is done only when the count runs out (Cancel: nothing).
    // Any other value does nothing. Returns when the countdown has closed.
    void taskCompleted(QWidget* parent, RecStopEvent event);
    // What follows a saved recording: a scheduled task's own end action, or the recording
    // timer's stop event (the timer switched off unless it repeats), half a second later
    // and bound to context. module names the log line's module. Returns whether an action
    // was scheduled; then done runs once it has returned (its countdown closed).
    bool runEndActionLater(QObject* context, QWidget* parent, const char* module,
                           std::function<void()> done = {});

    static QString convertRecInfo(const RecordInfo& info);
    static RecordInfo parseRecInfo(const QString& recinfo);

    // Tests only: the clock behind start requests, isOutOfDate and needStopRecord
    // (an empty function restores the local clock).
    void setClockForTest(std::function<QDateTime()> clock);
    // Tests only: the list deadline of connectXPCServer and initTaskInfoList (2000 ms).
    static void setListDeadlineForTest(int ms);

    // Set by the main window while a recording started by a task runs.
    bool m_bTaskRecording = false;

signals:
    void sigStartRecord(int recWhat); // 1 video, 2 audio, 4 webcam; receivers connect queued
    // The mirror or the rows' run states changed outside an edit of ours (a list read that
    // went on after start-up, a daemon found again, a missed occurrence).
    void taskListChanged();

private:
    friend class TaskManageTest;

    // Last list edit, replayed by reReportInfo. Values are append-only in meaning.
    enum LastOperate { OperateNone = 0, OperateAdd = 1, OperateDelete = 2, OperateChange = 3 };

    TaskManage();
    ~TaskManage() override;

    QDateTime now() const;
    // Takes a start request that may run: remembers when it came and what it records, then
    // asks the main window to start.
    void acceptStartRequest(const QString& recinfo, const QDateTime& due = QDateTime());

    // Reads the daemon's list into the mirror through the event loop, waiting for it until
    // deadline.
    void fillTaskList(const QDeadlineTimer& deadline);
    void fetchTask(quint64 generation, int index, int count);
    void finishTaskList(quint64 generation);
    // The daemon accepted us again in the background.
    void onRegistered();
    // At the first connect: a daemon that is installed but not running is started.
    void startInstalledDaemonOnce();
    // Hands this session's display and bus to the user's service manager, for a daemon
    // installed as a service.
    static void importSessionEnvironment();
    // Shows the oldest batch of missed occurrences once nothing is recording or previewing.
    void showMissedTasks();

    static TaskManage* m_pInstance;

    QList<TaskInfo> m_lstTaskInfo;
    MainWindowBase* m_pMainWidBase = nullptr;
    int m_nLastOperate = OperateNone;
    TaskInfo m_lastTaskInfo;
    QString m_lastOldName;
    RecordInfo m_curRecInfo;
    QDateTime m_startTime;
    QString m_curOccurrence;   // the daemon's name for the accepted request's occurrence
    qint64 m_lateSeconds = 0;  // whole seconds between its due time and its acceptance
    std::function<QDateTime()> m_clock;

    QHash<QString, TaskRunState> m_runStates;
    quint64 m_listGeneration = 0;
    bool m_listFilling = false;
    bool m_daemonStartTried = false;
    QList<QList<QStringList>> m_missedBatches; // each: name, due text, reason text
    bool m_missedShowing = false;
};
