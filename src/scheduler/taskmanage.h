// Process-wide owner of what the application knows about scheduled tasks: the daemon client,
// the mirror of the daemon's task list, the last edit to replay after a reconnect, and the
// start request a task recording runs under. Created on first use; main thread only.
#pragma once

#include "core/recordparameter.h"
#include "scheduler/recordinfo.h"
#include "scheduler/taskinfo.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class MainWindowBase;
class QWidget;

class TaskManage : public QObject
{
    Q_OBJECT
public:
    static TaskManage* instance();
    static void release();

    // Opens the connection to the daemon, registers, and reloads the mirror when that worked.
    // Blocks until the daemon answers or fails: at once without a daemon, at most one call
    // deadline with a hung one. Returns whether the registration succeeded.
    bool connectXPCServer();
    bool reConnectXPCServer();
    void initTaskInfoList();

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

    // A due task asks for a recording (called by the daemon client).
    void sendPerformTaskRecInfo(const QString& recinfo);

    // More than 4 s since the last accepted start request: too old to start.
    bool isOutOfDate() const;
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

    // Set by the main window while a recording started by a task runs.
    bool m_bTaskRecording = false;

signals:
    void sigStartRecord(int recWhat); // 1 video, 2 audio, 4 webcam; receivers connect queued

private:
    friend class TaskManageTest;

    // Last list edit, replayed by reReportInfo. Values are append-only in meaning.
    enum LastOperate { OperateNone = 0, OperateAdd = 1, OperateDelete = 2, OperateChange = 3 };

    TaskManage();
    ~TaskManage() override;

    QDateTime now() const;
    // Takes a start request that may run: remembers when it came and what it records, then
    // asks the main window to start.
    void acceptStartRequest(const QString& recinfo);

    static TaskManage* m_pInstance;

    QList<TaskInfo> m_lstTaskInfo;
    MainWindowBase* m_pMainWidBase = nullptr;
    int m_nLastOperate = OperateNone;
    TaskInfo m_lastTaskInfo;
    QString m_lastOldName;
    RecordInfo m_curRecInfo;
    QDateTime m_startTime;
    std::function<QDateTime()> m_clock;
};
