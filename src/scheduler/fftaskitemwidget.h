// One row of the scheduler's task list: the task's name, start and stop, an on/off switch
// and an edit button. Shows a task and reports the two actions by the task's name; it
// changes nothing itself. Main thread only.
#pragma once

#include "scheduler/taskinfo.h"

struct TaskRunState;

#include <QWidget>

class FfSwitchButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;

class Ui_FfTaskItemWidget {
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frmItemBg = nullptr;
    QHBoxLayout* rowLayout = nullptr;
    QLabel* lblTaskName = nullptr;
    QFrame* frmStartTime = nullptr;
    QLabel* lblStartTime = nullptr;
    QLabel* labRepeat = nullptr;
    QLabel* lblStop = nullptr;
    QFrame* frmSwichBg = nullptr;
    FfSwitchButton* frmSwichButton = nullptr;
    QFrame* frmBtnEditBg = nullptr;
    QToolButton* btnEdit = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class FfTaskItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FfTaskItemWidget(QWidget* parent = nullptr);
    ~FfTaskItemWidget() override;

    // Shows the task. Setting the switch emits checked(enable, name) once, to whatever
    // is connected at that moment.
    void setTaskInfo(const TaskInfo& task);
    // Marks the row of a task whose last occurrence was missed (until it runs again), or of
    // a one-off task that has nothing more to do. setTaskInfo clears the mark.
    void setRunState(const TaskRunState& state);
    void changeChecked();
    bool isChecked() const;

    Ui_FfTaskItemWidget* form() const { return ui; }

signals:
    void checked(bool b, QString taskname);
    void edited(QString taskname);

private:
    Ui_FfTaskItemWidget* ui;
    QString m_strTaskName;
    QString m_startText;
};
