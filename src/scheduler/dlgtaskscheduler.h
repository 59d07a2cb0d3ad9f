// The "Task Schedule" window: the list of scheduled tasks, the editor of one task, and the
// page that installs, checks and uninstalls the task daemon. Every change goes through
// TaskManage; the window holds no task data beyond its rows and editor fields. The tool
// bar builds it for one modal run. Main thread only.
//
// Split by concern: dlgtaskscheduler.cpp (form, construction, list),
// dlgtaskscheduler_editor.cpp (editing, saving, switching, deleting),
// dlgtaskscheduler_daemon.cpp (install, check, uninstall).
#pragma once

#include "framework/ovdialogbase.h"
#include "scheduler/taskinfo.h"
#include "widgets/ovcomboboxviewitemdelegate.h"

#include <QColor>
#include <QDateTime>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;

class Ui_dlgTaskScheduler {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QStackedWidget* stackedWidget = nullptr;

    // 0: no tasks
    QWidget* pageAdd = nullptr;
    QToolButton* btnAdd = nullptr;
    QLabel* label = nullptr;

    // 1: the list
    QWidget* pageList = nullptr;
    QLabel* label_5 = nullptr;
    QLabel* label_8 = nullptr;
    QLabel* label_11 = nullptr;
    QLabel* label_6 = nullptr;
    QLabel* label_10 = nullptr;
    QListWidget* taskList = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnDelele = nullptr;
    QLabel* lblCheckXPC = nullptr;
    QPushButton* btnSaveAndBack = nullptr;

    // 2: the editor
    QWidget* pageSetting = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* edtName = nullptr;
    QLabel* label_4 = nullptr;
    QComboBox* cmbRecSet = nullptr;
    QGroupBox* gbStart = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* lblNextRun = nullptr; // a repeating task's next occurrence
    QDateTimeEdit* dtEdtStartTime = nullptr;
    QCheckBox* chbRepeat = nullptr;
    QFrame* frmDay = nullptr;
    QCheckBox* chbSun = nullptr;
    QCheckBox* chbMon = nullptr;
    QCheckBox* chbTues = nullptr;
    QCheckBox* chbWed = nullptr;
    QCheckBox* chbThur = nullptr;
    QCheckBox* chbFri = nullptr;
    QCheckBox* chbSat = nullptr;
    QGroupBox* gbStop = nullptr;
    QRadioButton* rdbManually = nullptr;
    QRadioButton* rdbDuration = nullptr;
    QTimeEdit* dtEdtStopDuraion = nullptr;
    QCheckBox* chbLoop = nullptr;
    QSpinBox* sbLoop = nullptr;
    QRadioButton* rdbTime = nullptr;
    QDateTimeEdit* dtEdtStopTime = nullptr;
    QRadioButton* rdbSize = nullptr;
    QSpinBox* spbStopSize = nullptr;
    QLabel* label_21 = nullptr;
    QLabel* lblCompleted = nullptr;
    QComboBox* cbTaskStopEvent = nullptr;
    QLabel* label_7 = nullptr;
    QPushButton* btnOK = nullptr;

    // 3: the daemon's state
    QWidget* pageConnect = nullptr;
    QStackedWidget* stkConnect = nullptr;
    QWidget* pageCntWaitting = nullptr;
    QLabel* lblWaitting = nullptr;
    QLabel* label_13 = nullptr;
    QWidget* pageCntInvalid = nullptr;
    QLabel* label_9 = nullptr;
    QLabel* label12 = nullptr;
    QPushButton* btnReInstall = nullptr;
    QPushButton* btnFeedback = nullptr;
    QWidget* pageCntWorking = nullptr;
    QLabel* label_16 = nullptr;
    QLabel* label_15 = nullptr;
    QPushButton* btnConnectOk = nullptr;
    QLabel* lblReInstall = nullptr;
    QLabel* lblUninstall = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class dlgTaskScheduler : public OvDialogBase, public PopupRowColours
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorHover READ colorHover WRITE setColorHover)
    Q_PROPERTY(QColor ColorNormal READ colorNormal WRITE setColorNormal)
    Q_PROPERTY(QColor ColorBacHover READ colorBacHover WRITE setColorBacHover)
    Q_PROPERTY(QColor ColorBacNormal READ colorBacNormal WRITE setColorBacNormal)
    Q_PROPERTY(QString waitImg MEMBER m_waitImg)
    Q_PROPERTY(QString urlColor MEMBER m_urlColor)

public:
    // Pages of stackedWidget and of stkConnect.
    enum Page { PageAdd = 0, PageList = 1, PageSetting = 2, PageConnect = 3 };
    enum ConnectPage { ConnectWaiting = 0, ConnectInvalid = 1, ConnectWorking = 2 };

    explicit dlgTaskScheduler(QWidget* parent = nullptr);
    ~dlgTaskScheduler() override;

    Ui_dlgTaskScheduler* form() const { return ui; }

    void onAddNewTask();
    void onDeleteTask();
    void onSaveTaskInfo();

public slots:
    void onChangeStop(QAbstractButton* button);
    void onEdit(QString taskname);
    void onUrl(const QString& url);
    void onSetTaskEnable(bool b, QString taskname);
    void onInstallXPC();
    void onUninstallXPC();
    void onCheckXPC();
    void onXPCBack();
    void onFeedback();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setDaily(bool on);
    void setLoopEnable(int state);
    void setMinimumStopTime(const QDateTime& start);
    void initTaskList();
    void addTaskItem(const TaskInfo& task);
    void onCheckItem(const QString& name, const TaskInfo& task);
    void deleteTask(bool ask);
    TaskInfo getCurrenntInfo(const QString& oldName);
    void initTaskInfo(const TaskInfo& task);
    void setWeekily(short mask);
    bool isEdited();
    bool askSaveing();

    // Both date-time editors show the time of day only (a repeating task) or the whole
    // date; their ranges are set again each time (see the source).
    void setDateDisplay(bool timeOnly);
    // Runs the install (1) or uninstall (0) script, then checks the daemon.
    void runDaemonScript(int install);
    QString currentTaskName() const;
    // The rows again from the mirror, unless the editor or the daemon page is shown.
    void refreshTaskList();
    // Shows when a repeating task in the editor runs next (nothing for a one-off task).
    void updateNextRun();
    // A one-off start that has passed: false after telling the user.
    bool checkStartNotPassed();

    Ui_dlgTaskScheduler* ui;
    QButtonGroup* m_stopGroup = nullptr;
    bool m_isNew = false;
    OvComboboxViewItemDelegate* m_recSetDelegate = nullptr;
    OvComboboxViewItemDelegate* m_stopEventDelegate = nullptr;
    QString m_waitImg;
    QString m_urlColor;
};
