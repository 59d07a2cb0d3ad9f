// The scheduler window's editing: new tasks, the editor's fields to and from a task,
// saving, switching a task on or off, deleting, and asking to save on the way out.
#include "scheduler/dlgtaskscheduler.h"

#include "core/utils.h"
#include "framework/ovinputdialog.h"
#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"
#include "scheduler/fftaskitemwidget.h"
#include "scheduler/taskmanage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

const QString kDateFormat = QStringLiteral("MM-dd-yyyy hh:mm:ss");
constexpr int kNewTaskLeadSeconds = 180;  // a new task starts in three minutes...
constexpr int kMinimumRecordSeconds = 3;  // ...and records at least this long
constexpr int kMaxNameLength = 64;

// The widest range a date-time editor offers: Qt's own lower end, and the end of 7999.
const QDateTime kEditorMinimum(QDate(100, 1, 1), QTime(0, 0, 0));
const QDateTime kEditorMaximum(QDate(7999, 12, 31), QTime(23, 59, 59));

struct DayBox
{
    QCheckBox* Ui_dlgTaskScheduler::*box;
    short bit;
};
const DayBox kDays[] = {
    {&Ui_dlgTaskScheduler::chbSun, 1},   {&Ui_dlgTaskScheduler::chbMon, 2},  {&Ui_dlgTaskScheduler::chbTues, 4},
    {&Ui_dlgTaskScheduler::chbWed, 8},   {&Ui_dlgTaskScheduler::chbThur, 16}, {&Ui_dlgTaskScheduler::chbFri, 32},
    {&Ui_dlgTaskScheduler::chbSat, 64},
};

// The weekday mask of the editor's day boxes (0: a one-off task).
short dayMask(const Ui_dlgTaskScheduler* ui)
{
    short mask = 0;
    for (const DayBox& day : kDays) {
        if ((ui->*day.box)->isChecked())
            mask |= day.bit;
    }
    return mask;
}

OvMessageBox* askBox(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons)
{
    auto* box = new OvMessageBox(parent);
    Utils::setTopWindowLevel(box, false);
    box->setButtons(buttons);
    box->setLabelInfo(text);
    box->setMsgTitle(OvProductInfo::instance()->productName(QString()));
    box->setIcon(2);
    box->adjustSize();
    box->setWindowModality(Qt::WindowModal);
    return box;
}

} // namespace

void dlgTaskScheduler::onAddNewTask()
{
    TaskManage* tasks = TaskManage::instance();
    const QString suggestion = tasks->getNoRepeatName(tr("New task"), 0);
    OvInputDialog input(this);
    input.setLabelText(tr("Please enter the new task schedule name:"));
    input.setTextValue(suggestion);
    input.setMaxInputLength(kMaxNameLength);
    input.setWindowModality(Qt::WindowModal);
    if (input.exec() != QDialog::Accepted)
        return;
    QString name = input.textValue();
    // A name of blanks only could not be told apart in the list, nor typed to find it.
    if (name.trimmed().isEmpty())
        return;
    if (tasks->existRepeatName(name))
        name = tasks->getNoRepeatName(tr("New task"), 0);

    TaskInfo task;
    task.name = name;
    task.enable = true;
    task.repeat = false;
    task.week = 127;
    task.date = QDateTime::currentDateTime().addSecs(kNewTaskLeadSeconds).toString(kDateFormat);
    // The rest as a fresh record: video, stop at a time, 180 s, nothing afterwards.

    addTaskItem(task);
    m_isNew = true;
    ui->stackedWidget->setCurrentIndex(PageSetting);
    onCheckItem(task.name, task);
    ui->scrollArea->verticalScrollBar()->setValue(0);
}

void dlgTaskScheduler::onEdit(QString taskname)
{
    m_isNew = false;
    ui->stackedWidget->setCurrentIndex(PageSetting);
    onCheckItem(taskname, TaskManage::instance()->getTaskInfo(taskname));
    ui->scrollArea->verticalScrollBar()->setValue(0);
}

void dlgTaskScheduler::initTaskInfo(const TaskInfo& task)
{
    ui->edtName->setText(task.name);
    const int recIndex = task.recInfo.recwhat == RecordInfo::RecAudio ? 1
                         : task.recInfo.recwhat == RecordInfo::RecWebcam ? 2 : 0;
    ui->cmbRecSet->setCurrentIndex(recIndex);

    const QDateTime start = QDateTime::fromString(task.date, kDateFormat);
    setWeekily(task.repeat ? task.week : 0);
    ui->dtEdtStartTime->setDateTime(start);

    ui->dtEdtStopDuraion->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    ui->dtEdtStopDuraion->setTime(QTime(0, 0).addSecs(int(task.recInfo.length % 86400)));

    QDateTime stop = task.recInfo.date;
    if (m_isNew)
        stop = start.addSecs(kNewTaskLeadSeconds);
    ui->dtEdtStopTime->setDateTime(stop);

    if (task.recInfo.completedtask >= 0 && task.recInfo.completedtask < ui->cbTaskStopEvent->count())
        ui->cbTaskStopEvent->setCurrentIndex(task.recInfo.completedtask);

    QRadioButton* rule = nullptr;
    switch (task.recInfo.stop) {
    case RecordInfo::StopManually: rule = ui->rdbManually; break;
    case RecordInfo::StopAtTime: rule = ui->rdbTime; break;
    case RecordInfo::StopAfterLength: rule = ui->rdbDuration; break;
    case RecordInfo::StopAtFileSize: rule = ui->rdbSize; break;
    default: break;
    }
    if (rule) {
        rule->setChecked(true);
        onChangeStop(rule);
    }
}

void dlgTaskScheduler::setWeekily(short mask)
{
    ui->chbRepeat->blockSignals(true); // the day boxes are set here, not all at once by setDaily
    ui->chbRepeat->setChecked(mask != 0);
    ui->chbRepeat->blockSignals(false);
    ui->frmDay->setEnabled(mask != 0);
    for (const DayBox& day : kDays)
        (ui->*day.box)->setChecked(mask & day.bit);
    setDateDisplay(mask != 0);
}

void dlgTaskScheduler::setDaily(bool on)
{
    ui->chbRepeat->setChecked(on);
    for (const DayBox& day : kDays)
        (ui->*day.box)->setChecked(on);
    ui->frmDay->setEnabled(on);
    setDateDisplay(on);
}

void dlgTaskScheduler::setDateDisplay(bool timeOnly)
{
    // A time-only format pins an editor's dates to the day it shows; switched back, a
    // one-off start could then not be moved to another day. So the range is set afresh
    // after each switch, and the stop's lower bound (start + 3 s) again on top.
    const QString format = timeOnly ? QStringLiteral("HH:mm:ss") : kDateFormat;
    for (QDateTimeEdit* edit : {ui->dtEdtStartTime, ui->dtEdtStopTime}) {
        const QDateTime value = edit->dateTime();
        edit->setDisplayFormat(format);
        edit->setDateTimeRange(kEditorMinimum, kEditorMaximum);
        edit->setDateTime(value);
    }
    setMinimumStopTime(ui->dtEdtStartTime->dateTime());
}

void dlgTaskScheduler::onChangeStop(QAbstractButton* button)
{
    ui->dtEdtStopDuraion->setEnabled(false);
    ui->dtEdtStopTime->setEnabled(false);
    ui->spbStopSize->setEnabled(false);
    ui->chbLoop->setEnabled(false);
    ui->sbLoop->setEnabled(false);
    if (button == ui->rdbDuration) {
        ui->dtEdtStopDuraion->setEnabled(true);
        ui->chbLoop->setEnabled(true);
        ui->sbLoop->setEnabled(ui->chbLoop->isChecked());
    } else if (button == ui->rdbTime) {
        ui->dtEdtStopTime->setEnabled(true);
    } else if (button == ui->rdbSize) {
        ui->spbStopSize->setEnabled(true);
    }
}

void dlgTaskScheduler::setLoopEnable(int state)
{
    ui->sbLoop->setEnabled(state != 0);
}

void dlgTaskScheduler::setMinimumStopTime(const QDateTime& start)
{
    ui->dtEdtStopTime->setMinimumDateTime(start.addSecs(kMinimumRecordSeconds));
}

TaskInfo dlgTaskScheduler::getCurrenntInfo(const QString& oldName)
{
    const short mask = dayMask(ui);
    TaskManage* tasks = TaskManage::instance();
    TaskInfo task = tasks->getTaskInfo(oldName);

    // A name taken by another task, or left blank, is refused: the old one stays.
    const QString typed = ui->edtName->text();
    task.name = typed;
    if (typed.trimmed().isEmpty() || (typed != oldName && tasks->existRepeatName(typed)))
        task.name = oldName;

    if (m_isNew)
        task.enable = true;
    task.repeat = mask != 0;
    task.date = ui->dtEdtStartTime->dateTime().toString(kDateFormat);
    task.week = mask;

    RecordInfo rec;
    const int recIndex = ui->cmbRecSet->currentIndex();
    rec.recwhat = recIndex == 1 ? RecordInfo::RecAudio : recIndex == 2 ? RecordInfo::RecWebcam : RecordInfo::RecVideo;
    if (ui->rdbManually->isChecked())
        rec.stop = RecordInfo::StopManually;
    else if (ui->rdbDuration->isChecked())
        rec.stop = RecordInfo::StopAfterLength;
    else if (ui->rdbSize->isChecked())
        rec.stop = RecordInfo::StopAtFileSize;
    else
        rec.stop = RecordInfo::StopAtTime;
    rec.date = ui->dtEdtStopTime->dateTime();
    rec.length = QTime(0, 0).secsTo(ui->dtEdtStopDuraion->time());
    rec.loop = false;
    rec.nloop = 1;
    rec.completedtask = ui->cbTaskStopEvent->currentIndex();
    task.recInfo = rec;
    return task;
}

void dlgTaskScheduler::onSaveTaskInfo()
{
    QListWidgetItem* item = ui->taskList->currentItem();
    if (!item)
        return;
    if (!checkStartNotPassed())
        return; // the editor stays open for a new start time
    const QString name = item->data(Qt::UserRole).toString();
    const TaskInfo task = getCurrenntInfo(name);
    auto* row = qobject_cast<FfTaskItemWidget*>(ui->taskList->itemWidget(item));
    // Showing the task sets the row's switch, which reports the task's state at once
    // (onSetTaskEnable) before the save itself.
    if (row)
        row->setTaskInfo(task);

    TaskManage* tasks = TaskManage::instance();
    if (m_isNew)
        tasks->addTaskInfo(task);
    else
        tasks->changeTaskInfo(name, task);
    item->setData(Qt::UserRole, task.name);
    // Saved: the daemon holds it now (or gets it in the replay after a reconnect).
    m_isNew = false;

    if (tasks->isConnected())
        ui->stackedWidget->setCurrentIndex(PageList);
    else
        onCheckXPC();
}

namespace {
// The first instant after now at which a task on the days of mask at time runs.
QDateTime nextOccurrence(short mask, const QTime& time, const QDateTime& now)
{
    for (int offset = 0; offset <= 7; ++offset) {
        const QDate day = now.date().addDays(offset);
        const QDateTime at(day, time); // invalid on a day the clocks skip that time
        if ((mask & (1 << (day.dayOfWeek() % 7))) && at.isValid() && at > now)
            return at;
    }
    return QDateTime();
}
} // namespace

bool dlgTaskScheduler::checkStartNotPassed()
{
    if (dayMask(ui) == 0) { // a repeating task runs at its next occurrence instead
        const QDateTime start = ui->dtEdtStartTime->dateTime();
        if (start <= QDateTime::currentDateTime()) {
            Log("dlgTaskScheduler", 1, "start time %s has passed: not saved",
                qUtf8Printable(start.toString(kDateFormat)));
            OvMessageBox::warning(this, OvProductInfo::instance()->productName(),
                                  tr("The start time %1 has already passed. Please choose a start time in the "
                                     "future.")
                                      .arg(start.toString(kDateFormat)));
            return false;
        }
    }
    return true;
}

void dlgTaskScheduler::updateNextRun()
{
    const short mask = dayMask(ui);
    if (mask == 0) {
        ui->lblNextRun->clear();
        ui->lblNextRun->hide();
        return;
    }
    const QDateTime next = nextOccurrence(mask, ui->dtEdtStartTime->time(), QDateTime::currentDateTime());
    ui->lblNextRun->setText(next.isValid() ? tr("Next recording: %1").arg(next.toString(kDateFormat)) : QString());
    ui->lblNextRun->setVisible(next.isValid());
}

bool dlgTaskScheduler::isEdited()
{
    if (m_isNew)
        return true;
    const QString name = currentTaskName();
    if (!ui->taskList->currentItem())
        return false;
    return TaskManage::instance()->getTaskInfo(name) != getCurrenntInfo(name);
}

bool dlgTaskScheduler::askSaveing()
{
    if (ui->stackedWidget->currentIndex() != PageSetting)
        return false;
    if (!m_isNew && !isEdited()) {
        ui->stackedWidget->setCurrentIndex(PageList);
        return true;
    }
    OvMessageBox* box = askBox(this, tr("Do you want to save this Task?"),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const int answer = box->exec();
    delete box;
    if (answer == QMessageBox::Yes) {
        onSaveTaskInfo(); // shows the list, or the daemon's state when it has gone
    } else if (answer == QMessageBox::No) {
        if (m_isNew)
            deleteTask(false);
        m_isNew = false;
        ui->stackedWidget->setCurrentIndex(PageList);
    }
    return true;
}

void dlgTaskScheduler::onSetTaskEnable(bool b, QString taskname)
{
    TaskManage* tasks = TaskManage::instance();
    // A row of a task not saved yet has nothing stored to switch.
    if (!tasks->existRepeatName(taskname))
        return;
    TaskInfo task = tasks->getTaskInfo(taskname);
    onCheckItem(taskname, task);
    task.enable = b;
    tasks->changeTaskInfo(taskname, task);
    if (!tasks->isConnected())
        onCheckXPC();
}

void dlgTaskScheduler::onDeleteTask()
{
    deleteTask(true);
}

void dlgTaskScheduler::deleteTask(bool ask)
{
    QListWidgetItem* item = ui->taskList->currentItem();
    if (!item)
        return;
    if (ask) {
        OvMessageBox* box = askBox(this, tr("Are you sure to delete this task schedule?"),
                                   QMessageBox::Yes | QMessageBox::No);
        const int answer = box->exec();
        delete box;
        if (answer != QMessageBox::Yes)
            return;
    }
    const QString name = item->data(Qt::UserRole).toString();
    TaskManage* tasks = TaskManage::instance();
    // A new task the daemon never heard of just goes.
    const bool stored = !m_isNew || tasks->existRepeatName(name);
    if (stored) {
        tasks->deleteTaskInfo(name);
        if (!tasks->isConnected()) {
            onCheckXPC();
            return;
        }
    }
    delete ui->taskList->takeItem(ui->taskList->row(item));
}
