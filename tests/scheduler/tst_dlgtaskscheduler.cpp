// The scheduler window offscreen against the real task daemon (on the sandbox's socket):
// creating, editing, renaming, switching and deleting tasks, the editor's rules (names,
// repeat display, minimum stop time and length), saving with the daemon gone and its
// replay, the install check, and the list row's texts.
#include "taskdaemonprocess.h"

#include "framework/ovinputdialog.h"
#include "framework/ovmessagebox.h"
#include "framework/ovtesthooks.h"
#include "scheduler/dlgtaskscheduler.h"
#include "scheduler/fftaskitemwidget.h"
#include "scheduler/taskclientcall.h"
#include "scheduler/taskdaemonpaths.h"
#include "scheduler/taskformat.h"
#include "scheduler/taskmanage.h"
#include "widgets/ffswitchbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include <deque>

namespace {

// Without an AM/PM marker, hh counts 0 to 23. makeTask writes its dates in this form, the editor
// is checked against it when Repeat is off, and the next-run label is parsed with it, so the three
// have to change together.
const QString kDateFormat = QStringLiteral("MM-dd-yyyy hh:mm:ss");

// Builds a valid task that stops after 60 seconds; tests alter the fields they care about. In
// week, Sunday is bit 0 and Saturday bit 6, so 0x22 (bits 1 and 5) means Monday and Friday, and
// 0x7f means every day.
TaskInfo makeTask(const QString& name, bool repeat = false, short week = 0)
{
    TaskInfo t;
    t.name = name;
    t.enable = true;
    t.repeat = repeat;
    t.week = week;
    // The date has to lie in the future, because the editor refuses to save a one-off task whose
    // start has passed. The stop date below is the same day, half an hour later.
    t.date = QStringLiteral("06-15-2031 10:00:00");
    t.recInfo.recwhat = RecordInfo::RecAudio;
    t.recInfo.stop = RecordInfo::StopAfterLength;
    t.recInfo.length = 60;
    t.recInfo.date = QDateTime(QDate(2031, 6, 15), QTime(10, 30, 0));
    t.recInfo.completedtask = 2;
    return t;
}

// Fetch the row widget again at each use instead of keeping the pointer: the window rebuilds its
// rows, and a pointer from before would dangle. A row that does not exist gives null, which
// callers do not check.
FfTaskItemWidget* rowWidget(dlgTaskScheduler& dlg, int row)
{
    QListWidget* list = dlg.form()->taskList;
    return qobject_cast<FfTaskItemWidget*>(list->itemWidget(list->item(row)));
}

// Reads the name stored with each item, which stays whole even where the row's label shows it
// shortened, and keeps the order of the rows.
QStringList rowNames(dlgTaskScheduler& dlg)
{
    QStringList names;
    for (int i = 0; i < dlg.form()->taskList->count(); ++i)
        names << dlg.form()->taskList->item(i)->data(Qt::UserRole).toString();
    return names;
}

// Stands in for a click on a label, which has no click() of its own. Just the release is sent,
// without a press. sendEvent delivers it directly, so the handler has finished when this returns
// and its effects can be checked on the next line.
void release(QWidget* label)
{
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &up);
}

} // namespace

// Lets a TaskInfo travel in a QVariant, which the test data column in row_texts_data and its
// QFETCH need. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TaskInfo)

class TstDlgTaskScheduler : public QObject
{
    Q_OBJECT

private:
    // Holds the daemon's log, the stub scripts and their marks. It is declared before m_daemon so
    // that it is destroyed after it, and the folder outlives the process that logs into it.
    QTemporaryDir m_tmp;
    // Null whenever a test plays a missing daemon, and between tests.
    std::unique_ptr<TaskDaemonProcess> m_daemon;
    std::deque<QString> m_inputs;   // what the name prompts are answered with ("" cancels)
    std::deque<int> m_answers;      // message box answers, in order

    // Also serves to restart the daemon within a test. The assignment destroys an earlier process
    // object before start() runs, so two never compete for the socket. The store file is deleted
    // in init() and not here, so a restart does not wipe it.
    bool startDaemon()
    {
        m_daemon = std::make_unique<TaskDaemonProcess>();
        return m_daemon->start(QString(), QString(), m_tmp.filePath("daemon.log"));
    }
    void stopDaemon() { m_daemon.reset(); }

    // The daemon's tasks as it stores them. A round trip on the window's own connection
    // first, so every one-way edit sent before has been handled.
    QJsonArray stored()
    {
        TaskManage::instance()->isConnected();
        TaskWireClient client;
        // A failed connection gives an empty array, just as an empty store does.
        if (!client.connectTo(TaskDaemonPaths::socketPath()))
            return {};
        // Asked over a separate connection, so the answer is the daemon's own state and not the
        // mirror that TaskManage keeps.
        return client.result("test.tasks").toArray();
    }
    static QStringList names(const QJsonArray& tasks)
    {
        QStringList out;
        for (const QJsonValue& t : tasks)
            out << t["name"].toString();
        return out;
    }
    // Stores tasks in the daemon as the application would, then connects the manager.
    void seed(const QList<TaskInfo>& tasks)
    {
        TaskManage* tm = TaskManage::instance();
        // The manager needs its connection before the edits below can be sent. A QVERIFY that
        // fails in this helper marks the test as failed but returns from the helper alone, so the
        // calling test runs on.
        QVERIFY(tm->connectXPCServer());
        for (const TaskInfo& t : tasks)
            tm->addTaskInfo(t);
        QVERIFY(tm->connectXPCServer()); // the mirror as the daemon now holds it
        // Holds because init() removed the store, so the daemon has no tasks besides these. Call
        // seed() before creating the window, whose first page and rows depend on what the manager
        // holds at that moment.
        QCOMPARE(tm->getLstTaskInfo().size(), tasks.size());
    }
    // Texts of the dialogs run since the last reset, in order, so the last entry belongs to the
    // latest one. Name prompts count as well as message boxes.
    QStringList shownTexts() const
    {
        QStringList out;
        for (const OvTest::ExecRecord& r : OvTest::execLog())
            out << r.text;
        return out;
    }

private slots:
    void initTestCase()
    {
        // Install and uninstall scripts that only leave a mark; the real ones are
        // tested with the daemon's own test.
        const QString dir = m_tmp.filePath("res/TaskXPC");
        QVERIFY(QDir().mkpath(dir));
        for (const char* name : {"install_TaskXPC.sh", "uninstall_TaskXPC.sh"}) {
            QFile f(dir + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The shell fills in the names when the script runs, so each run appends one line with
            // the script's name and its first argument, such as "install_TaskXPC.sh|" followed by
            // the application folder.
            f.write("echo \"$(basename \"$0\")|$1\" >> \"$OVTEST_MARKS\"\n");
        }
        // Set in this process's environment, from which the scripts inherit it when the window
        // starts them.
        qputenv("OVTEST_MARKS", m_tmp.filePath("marks").toLocal8Bit());
        OvTest::setResourcesPath(m_tmp.filePath("res"));
    }

    // Gives each test an empty store, no marks, empty answer queues and a fresh daemon. If a check
    // here fails, Qt Test skips the test function itself.
    void init()
    {
        TaskClientCall::setTimeoutsForTest(500, 2000);
        OvTest::reset();
        OvTest::setResourcesPath(m_tmp.filePath("res"));
        OvTest::setStrict(true);
        // Answers left over from a test that stopped early would otherwise be given to the next
        // test's dialogs and shift every later answer.
        m_inputs.clear();
        m_answers.clear();
        // Answers a dialog in place of the user, with the value its exec() is to return: 0 rejects
        // and 1 accepts an input dialog, and a message box returns the queued button. An empty
        // result means that no answer was queued for this dialog.
        OvTest::setExecHandler([this](QDialog* d) -> std::optional<int> {
            if (auto* input = qobject_cast<OvInputDialog*>(d)) {
                if (m_inputs.empty())
                    return std::nullopt;
                const QString text = m_inputs.front();
                m_inputs.pop_front();
                // The test is for a null string, so QString() cancels the prompt, while a string
                // of blanks is typed in and accepted. The blank-name test depends on that
                // difference.
                if (text.isNull())
                    return 0;
                // The text has to be in the dialog before it is accepted, since the window reads
                // it once exec() has returned.
                input->setTextValue(text);
                return 1;
            }
            if (qobject_cast<OvMessageBox*>(d) && !m_answers.empty()) {
                const int answer = m_answers.front();
                m_answers.pop_front();
                return answer;
            }
            return std::nullopt;
        });
        QFile::remove(m_tmp.filePath("marks"));
        // Has to happen before the daemon starts, or it could load the tasks of the previous test.
        QFile::remove(TaskDaemonPaths::storePath());
        QVERIFY(startDaemon());
    }

    // Runs after a failed test too. The test's window is a local variable and is already gone, so
    // no window is using the manager when it is released. Releasing it keeps the mirror and unsent
    // edits out of the next test.
    void cleanup()
    {
        stopDaemon();
        TaskManage::release();
        OvTest::reset();
    }

    void newTask_answeredNo_removesTheRowAndSendsNothing()
    {
        seed({});
        dlgTaskScheduler dlg;
        QCOMPARE(dlg.form()->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageAdd));
        m_inputs.push_back(QStringLiteral("New task")); // the suggestion, accepted
        // The click runs the name prompt to its end before it returns, which is why the answer is
        // queued first. The same holds for the message box answers in the other tests.
        dlg.form()->btnAdd->click();
        QCOMPARE(dlg.form()->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageSetting));
        QCOMPARE(rowNames(dlg), QStringList{"New task"});
        QCOMPARE(dlg.form()->edtName->text(), QStringLiteral("New task"));
        // A new task starts in three minutes and stops three minutes after that.
        const QDateTime start = dlg.form()->dtEdtStartTime->dateTime();
        // The window read the clock during the click and the test reads it now, so a difference of
        // up to two seconds is allowed.
        QVERIFY(qAbs(start.secsTo(QDateTime::currentDateTime().addSecs(180))) <= 2);
        QCOMPARE(dlg.form()->dtEdtStopTime->dateTime(), start.addSecs(180));

        m_answers.push_back(QMessageBox::No);
        // While the editor is open, closing the window first asks about the unsaved task.
        // Answering No leads back to the list page and takes away the row, which existed in the
        // window alone, as the empty store below confirms.
        dlg.close();
        QCOMPARE(shownTexts().constLast(), QStringLiteral("Do you want to save this Task?"));
        QCOMPARE(dlg.form()->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageList));
        QCOMPARE(rowNames(dlg), QStringList());
        QCOMPARE(stored(), QJsonArray());
    }

    void newTask_answeredCancel_staysInTheEditor()
    {
        seed({});
        dlgTaskScheduler dlg;
        // The window has to be shown here, because the test checks that it is still visible after
        // the refused close.
        dlg.show();
        m_inputs.push_back(QStringLiteral("Mine"));
        dlg.form()->btnAdd->click();
        m_answers.push_back(QMessageBox::Cancel);
        QVERIFY(!dlg.close());
        QCOMPARE(dlg.form()->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageSetting));
        QVERIFY(dlg.isVisible());
        QCOMPARE(rowNames(dlg), QStringList{"Mine"});
        // Escape asks the same.
        m_answers.push_back(QMessageBox::Cancel);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        // The three are the name prompt, the question on closing and the question on Escape.
        QCOMPARE(OvTest::execLog().size(), 3);
    }

    void newTask_nameRules()
    {
        seed({makeTask("New task")});
        dlgTaskScheduler dlg;
        // Cancelled, or blank: nothing is added.
        m_inputs.push_back(QString());
        dlg.form()->btnNew->click();
        m_inputs.push_back(QStringLiteral("   "));
        // This prompt is accepted, unlike the cancelled one before it, but a name of nothing but
        // spaces counts as no name.
        dlg.form()->btnNew->click();
        QCOMPARE(rowNames(dlg), QStringList{"New task"});
        // The prompt suggests a free name, and a taken name typed becomes that suggestion.
        m_inputs.push_back(QStringLiteral("New task"));
        dlg.form()->btnNew->click();
        QCOMPARE(rowNames(dlg), (QStringList{"New task", "New task(1)"}));
        // Index 2 is the third prompt; the cancelled and the blank one were logged as well.
        QCOMPARE(OvTest::execLog().at(2).text, QStringLiteral("Please enter the new task schedule name:"));
    }

    // Follows each editor field into the daemon's stored form. Nothing is sent until OK, so the
    // daemon never learns the name Morning.
    void save_newTaskAsEdited_reachesTheDaemon()
    {
        seed({});
        dlgTaskScheduler dlg;
        m_inputs.push_back(QStringLiteral("Morning"));
        dlg.form()->btnAdd->click();
        Ui_dlgTaskScheduler* f = dlg.form();
        f->edtName->setText(QStringLiteral("Evening"));   // renamed before the first save
        f->cmbRecSet->setCurrentIndex(1);
        f->rdbDuration->click();
        // One minute and five seconds, which is stored as 65 seconds and shown in the row as
        // 00:01:05.
        f->dtEdtStopDuraion->setTime(QTime(0, 1, 5));
        f->cbTaskStopEvent->setCurrentIndex(3);
        f->chbRepeat->click();                            // every day, then Tuesday off
        f->chbTues->click();
        f->btnOK->click();

        QCOMPARE(f->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageList));
        QCOMPARE(rowNames(dlg), QStringList{"Evening"});
        const QJsonArray tasks = stored();
        QCOMPARE(names(tasks), QStringList{"Evening"});
        QCOMPARE(tasks.at(0)["enable"].toBool(), true);
        QCOMPARE(tasks.at(0)["repeat"].toBool(), true);
        // Tuesday is bit 2, with the value 4, so all days without it give 127 - 4 = 123.
        QCOMPARE(str2week(tasks.at(0)["week"].toString()), short(0x7f & ~4));
        const RecordInfo rec = parseRecInfo(tasks.at(0)["recinfo"].toString());
        // The recording choice is stored one higher than its list index, so index 1 becomes 2,
        // whereas the stop event chosen at index 3 is stored as 3 unchanged.
        QCOMPARE(rec.recwhat, 2);
        QCOMPARE(rec.stop, 2);
        QCOMPARE(rec.length, qint64(65));
        QCOMPARE(rec.completedtask, 3);
        QCOMPARE(rowWidget(dlg, 0)->form()->lblStop->text(), QStringLiteral("00:01:05"));

        // Opened again unchanged, it leaves without asking.
        rowWidget(dlg, 0)->form()->btnEdit->click();
        QCOMPARE(f->edtName->text(), QStringLiteral("Evening"));
        QCOMPARE(f->chbTues->isChecked(), false);
        // Comparing the number of dialogs before and after the close shows that no question was
        // asked. This also proves that loading a task into the editor does not count as a change.
        const int asked = OvTest::execLog().size();
        dlg.close();
        QCOMPARE(OvTest::execLog().size(), asked);
        QCOMPARE(f->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageList));
    }

    void edit_renameKeepsTheNewName_takenOrBlankNamesRefused()
    {
        seed({makeTask("A"), makeTask("B")});
        dlgTaskScheduler dlg;
        QCOMPARE(rowNames(dlg), (QStringList{"A", "B"}));
        Ui_dlgTaskScheduler* f = dlg.form();

        rowWidget(dlg, 1)->form()->btnEdit->click();
        f->edtName->setText(QStringLiteral("C"));
        f->btnOK->click();
        QCOMPARE(rowNames(dlg), (QStringList{"A", "C"}));
        // The label may shorten a long name, so the tool tip is where the whole name can be
        // checked.
        QCOMPARE(rowWidget(dlg, 1)->form()->lblTaskName->toolTip(), QStringLiteral("C"));
        QCOMPARE(names(stored()), (QStringList{"A", "C"}));
        // A later edit of the row finds the task under its new name.
        rowWidget(dlg, 1)->form()->btnEdit->click();
        QCOMPARE(f->edtName->text(), QStringLiteral("C"));
        QCOMPARE(f->cmbRecSet->currentIndex(), 1);

        // A is taken by the other row; the other two are empty and blank. Each pass needs the
        // editor open at its start, so the row is opened again at the end of the pass.
        for (const QString& refused : {QStringLiteral("A"), QString(), QStringLiteral("  ")}) {
            f->edtName->setText(refused);
            f->dtEdtStopDuraion->setTime(QTime(0, 2, 0));
            f->btnOK->click();
            QCOMPARE(rowNames(dlg), (QStringList{"A", "C"}));
            QCOMPARE(names(stored()), (QStringList{"A", "C"}));
            rowWidget(dlg, 1)->form()->btnEdit->click();
        }
        // The length went from 60 to 120 seconds although the names were refused: a bad name keeps
        // the old name, and the rest of the edit is still saved.
        QCOMPARE(parseRecInfo(stored().at(1)["recinfo"].toString()).length, qint64(120));
    }

    void editor_repeatShowsTimeOnly_andOneOffDatesAreFree()
    {
        seed({makeTask("weekly", true, 0x22), makeTask("once")});
        dlgTaskScheduler dlg;
        Ui_dlgTaskScheduler* f = dlg.form();
        rowWidget(dlg, 0)->form()->btnEdit->click();
        QCOMPARE(f->chbRepeat->isChecked(), true);
        QVERIFY(f->frmDay->isEnabled());
        QCOMPARE(f->chbMon->isChecked(), true);
        QCOMPARE(f->chbFri->isChecked(), true);
        QCOMPARE(f->chbSun->isChecked(), false);
        // A repeating task takes its day from the ticked weekdays, so just the time of day is left
        // to edit.
        QCOMPARE(f->dtEdtStartTime->displayFormat(), QStringLiteral("HH:mm:ss"));
        QCOMPARE(f->dtEdtStopTime->displayFormat(), QStringLiteral("HH:mm:ss"));

        // Repeat off: the whole date again, and the start may move to any day.
        f->chbRepeat->click();
        QCOMPARE(f->dtEdtStartTime->displayFormat(), kDateFormat);
        QCOMPARE(f->dtEdtStartTime->maximumDateTime(), QDateTime(QDate(7999, 12, 31), QTime(23, 59, 59)));
        // (A time-only display pins the editor to the day it showed: 06-15-2031.)
        for (const QDateTime& other : {QDateTime(QDate(2031, 6, 1), QTime(7, 0, 0)),
                                       QDateTime(QDate(2032, 2, 29), QTime(7, 0, 0))}) {
            // One date lies before the day the editor was pinned to and one after it, so both ends
            // of the allowed range are tested. The start is moved before the stop, because the
            // earliest allowed stop follows the start.
            f->dtEdtStartTime->setDateTime(other);
            QCOMPARE(f->dtEdtStartTime->dateTime(), other);
            f->dtEdtStopTime->setDateTime(other.addDays(1));
            QCOMPARE(f->dtEdtStopTime->dateTime(), other.addDays(1));
        }

        // Every day unticked while Repeat stays ticked: a one-off task.
        f->chbRepeat->click();
        // setChecked(false) clears a day whatever its state, whereas click() would tick a day that
        // was off.
        for (QCheckBox* day : {f->chbSun, f->chbMon, f->chbTues, f->chbWed, f->chbThur, f->chbFri, f->chbSat})
            day->setChecked(false);
        QVERIFY(f->chbRepeat->isChecked());
        // The start is still 02-29-2032 from the loop above. It lies in the future, so saving as a
        // one-off task is not refused.
        f->btnOK->click();
        const QJsonObject weekly = stored().at(0).toObject();
        QCOMPARE(weekly["repeat"].toBool(), false);
        QCOMPARE(str2week(weekly["week"].toString()), short(0));
    }

    void editor_stopTimeAndLengthHaveMinimums()
    {
        seed({makeTask("A")});
        dlgTaskScheduler dlg;
        Ui_dlgTaskScheduler* f = dlg.form();
        rowWidget(dlg, 0)->form()->btnEdit->click();
        const QDateTime start(QDate(2031, 7, 1), QTime(12, 0, 0));
        f->dtEdtStartTime->setDateTime(start);
        // The earliest stop is three seconds after the start and moves with it. Asking for
        // 12:00:01 therefore gives 12:00:03, and a length of one second likewise becomes three.
        QCOMPARE(f->dtEdtStopTime->minimumDateTime(), start.addSecs(3));
        f->dtEdtStopTime->setDateTime(start.addSecs(1));
        QCOMPARE(f->dtEdtStopTime->dateTime(), start.addSecs(3));
        f->dtEdtStopDuraion->setTime(QTime(0, 0, 1));
        QCOMPARE(f->dtEdtStopDuraion->time(), QTime(0, 0, 3));
        // Only the chosen rule's field can be edited.
        f->rdbTime->click();
        QVERIFY(f->dtEdtStopTime->isEnabled());
        QVERIFY(!f->dtEdtStopDuraion->isEnabled());
        f->rdbManually->click();
        QVERIFY(!f->dtEdtStopTime->isEnabled());
    }

    void switchAndDelete_reachTheDaemon()
    {
        seed({makeTask("A"), makeTask("B")});
        dlgTaskScheduler dlg;
        // The switch in a row takes effect at once, without the editor or OK.
        rowWidget(dlg, 0)->form()->frmSwichButton->setBtnChecked(false);
        QCOMPARE(stored().at(0)["enable"].toBool(), false);
        QVERIFY(!TaskManage::instance()->isOpenTask() || TaskManage::instance()->getTaskInfo("B").enable);

        // Delete acts on the current row, so it has to be selected first.
        dlg.form()->taskList->setCurrentRow(0);
        m_answers.push_back(QMessageBox::No);
        dlg.form()->btnDelele->click();
        QCOMPARE(names(stored()), (QStringList{"A", "B"}));
        m_answers.push_back(QMessageBox::Yes);
        dlg.form()->btnDelele->click();
        QCOMPARE(shownTexts().constLast(), QStringLiteral("Are you sure to delete this task schedule?"));
        QCOMPARE(rowNames(dlg), QStringList{"B"});
        QCOMPARE(names(stored()), QStringList{"B"});
        QCOMPARE(dlg.form()->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageList));
    }

    void daemonGone_saveSwitchDelete_leadToTheCheckAndAreReplayed_data()
    {
        QTest::addColumn<int>("action"); // 0 save, 1 switch off, 2 delete
        QTest::addColumn<QStringList>("names");
        // Checked when the first remaining task is A or A2. After the delete B comes first, so the
        // value in that row is not used.
        QTest::addColumn<bool>("enabledA");
        QTest::newRow("save") << 0 << QStringList{"A2", "B"} << true;
        QTest::newRow("switch") << 1 << QStringList{"A", "B"} << false;
        QTest::newRow("delete") << 2 << QStringList{"B"} << true;
    }
    // Each action is tried with the daemon stopped. The window has to show the connection page,
    // keep the edit, and send it once a new daemon answers.
    void daemonGone_saveSwitchDelete_leadToTheCheckAndAreReplayed()
    {
        QFETCH(int, action);
        QFETCH(QStringList, names);
        QFETCH(bool, enabledA);
        seed({makeTask("A"), makeTask("B")});
        dlgTaskScheduler dlg;
        Ui_dlgTaskScheduler* f = dlg.form();
        if (action == 0) {
            // The editor is opened while the daemon still runs, so that the save is the step that
            // meets the lost connection.
            rowWidget(dlg, 0)->form()->btnEdit->click();
            f->edtName->setText(QStringLiteral("A2"));
        }
        stopDaemon();
        f->taskList->setCurrentRow(0);
        if (action == 0) {
            f->btnOK->click();
        } else if (action == 1) {
            rowWidget(dlg, 0)->form()->frmSwichButton->setBtnChecked(false);
        } else {
            m_answers.push_back(QMessageBox::Yes);
            f->btnDelele->click();
            QCOMPARE(rowNames(dlg).size(), 2); // the row stays until the daemon has it
        }
        QCOMPARE(f->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageConnect));
        QCOMPARE(f->stkConnect->currentIndex(), int(dlgTaskScheduler::ConnectInvalid));

        QVERIFY(startDaemon());
        // Finding the daemon again also sends the edits that failed. No waiting is needed, since
        // the check runs inside the event handler.
        release(f->lblCheckXPC); // "Detect the status" from the list, as the user would
        QCOMPARE(f->stkConnect->currentIndex(), int(dlgTaskScheduler::ConnectWorking));
        const QJsonArray tasks = stored();
        // The fetched list called names hides the member function, so the function needs this->.
        QCOMPARE(this->names(tasks), names);
        if (!names.isEmpty() && names.first().startsWith('A'))
            QCOMPARE(tasks.at(0)["enable"].toBool(), enabledA);
        f->btnConnectOk->click();
        QCOMPARE(rowNames(dlg), names);
        QCOMPARE(f->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageList));
    }

    void noDaemon_installRunsAtOnce_reinstallAndUninstall()
    {
        stopDaemon();
        // The attempt finds no daemon, and its result is ignored. It comes before the window is
        // created, so the window opens on the connection page.
        TaskManage::instance()->connectXPCServer();
        dlgTaskScheduler dlg;
        Ui_dlgTaskScheduler* f = dlg.form();
        QCOMPARE(f->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageConnect));
        QCOMPARE(f->stkConnect->currentIndex(), int(dlgTaskScheduler::ConnectWaiting));
        // The stub script starts no daemon, so the check after the install fails. The script runs
        // alongside the window, so the test keeps the event loop going until the page changes.
        QTRY_COMPARE(f->stkConnect->currentIndex(), int(dlgTaskScheduler::ConnectInvalid));
        const QString marks = m_tmp.filePath("marks");
        // Reads the file afresh at each call and gives one entry per script run. A file that is
        // not there yet gives an empty list, meaning that no script has run.
        auto readMarks = [&] {
            QFile m(marks);
            return m.open(QIODevice::ReadOnly) ? QString::fromUtf8(m.readAll()).split('\n', Qt::SkipEmptyParts)
                                               : QStringList();
        };
        const QString appDir = QCoreApplication::applicationDirPath();
        QCOMPARE(readMarks(), QStringList{"install_TaskXPC.sh|" + appDir});

        QVERIFY(startDaemon()); // as a working script would
        f->btnReInstall->click();
        QCOMPARE(f->stkConnect->currentIndex(), int(dlgTaskScheduler::ConnectWaiting));
        QTRY_COMPARE(f->stkConnect->currentIndex(), int(dlgTaskScheduler::ConnectWorking));
        // One line from the first install and one from the reinstall: each attempt ran its script
        // once.
        QCOMPARE(readMarks().size(), 2);
        f->btnConnectOk->click();
        // The store is empty, so leaving the connection page leads to the page that offers a first
        // task instead of the list.
        QCOMPARE(f->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageAdd));

        // The connection page was left above, so it is brought back by hand to reach the uninstall
        // label in its working state.
        f->stackedWidget->setCurrentIndex(dlgTaskScheduler::PageConnect);
        f->stkConnect->setCurrentIndex(dlgTaskScheduler::ConnectWorking);
        release(f->lblUninstall);
        QTRY_COMPARE(readMarks().size(), 3);
        QCOMPARE(readMarks().constLast(), "uninstall_TaskXPC.sh|" + appDir);
    }

    void row_texts_data()
    {
        QTest::addColumn<TaskInfo>("task");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("days");   // the repeat marker's tool tip, "" when hidden
        QTest::addColumn<QString>("stop");
        TaskInfo t = makeTask("weekly", true, 0x22);
        // 3725 = 3600 + 2 * 60 + 5, which is shown as 01:02:05.
        t.recInfo.length = 3725;
        QTest::newRow("Mon and Fri, 3725 s") << t << "10:00:00" << "Mon, Fri" << "01:02:05";
        t.week = 127;
        // 90000 seconds are 25 hours. The text is a time of day, so a full day of 86400 drops out
        // and the remaining 3600 show as 01:00:00.
        t.recInfo.length = 90000;
        QTest::newRow("every day, 25 h wraps") << t << "10:00:00" << "Sun, Mon, Tues, Wed, Thur, Fri, Sat" << "01:00:00";
        // Starts from a fresh task, so that the weekdays and the length set above do not carry
        // over.
        t = makeTask("once");
        t.recInfo.stop = RecordInfo::StopManually;
        QTest::newRow("one-off, manual stop") << t << "06-15-2031 10:00:00" << "" << "Stop manually";
        t.recInfo.stop = RecordInfo::StopAtTime;
        QTest::newRow("one-off, stop time") << t << "06-15-2031 10:00:00" << "" << "06-15-2031 10:30:00";
    }
    void row_texts()
    {
        QFETCH(TaskInfo, task);
        QFETCH(QString, start);
        QFETCH(QString, days);
        QFETCH(QString, stop);
        FfTaskItemWidget row;
        row.resize(700, 40);
        row.show();
        // Has to exist before setTaskInfo, which itself emits the signal once with the task's
        // state and name. Whoever connects to it before filling a row receives that emission too.
        QSignalSpy checked(&row, &FfTaskItemWidget::checked);
        row.setTaskInfo(task);
        QCOMPARE(checked.size(), 1);
        QCOMPARE(checked.at(0).at(0).toBool(), task.enable);
        QCOMPARE(checked.at(0).at(1).toString(), task.name);
        QCOMPARE(row.form()->lblStartTime->text(), start);
        // Asks whether the marker would be visible within its row, so the result does not depend
        // on the row itself being on screen.
        QCOMPARE(row.form()->labRepeat->isVisibleTo(&row), !days.isEmpty());
        QCOMPARE(row.form()->labRepeat->toolTip(), days);
        QCOMPARE(row.form()->lblStop->text(), stop);
        QSignalSpy edited(&row, &FfTaskItemWidget::edited);
        row.form()->btnEdit->click();
        QCOMPARE(edited.size(), 1);
        QCOMPARE(edited.at(0).at(0).toString(), task.name);
    }

    void row_longNameElidedInTheMiddle()
    {
        FfTaskItemWidget row;
        row.resize(500, 40);
        row.show();
        // The name is shortened to the label's width, so the row has to be laid out at its real
        // size before the task is set.
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QString name = QStringLiteral("Start ") + QString(200, 'x') + QStringLiteral(" end");
        row.setTaskInfo(makeTask(name));
        const QString shown = row.form()->lblTaskName->text();
        // 0x2026 is the single ellipsis character. Both ends of the 210-character name have to
        // survive, so that names differing at the end can still be told apart.
        QVERIFY2(shown.startsWith("Start") && shown.endsWith("end") && shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.size() < name.size());
        QCOMPARE(row.form()->lblTaskName->toolTip(), name);
    }

    void editor_pastStartRefusedUnlessItRepeats()
    {
        seed({});
        dlgTaskScheduler dlg;
        m_inputs.push_back(QStringLiteral("Late"));
        dlg.form()->btnAdd->click();
        Ui_dlgTaskScheduler* f = dlg.form();
        const QDateTime past = QDateTime::currentDateTime().addSecs(-120);
        f->dtEdtStartTime->setDateTime(past);
        // isHidden() reads the label's own state. isVisible() would be false in any case, as this
        // window is never shown.
        QVERIFY(f->lblNextRun->isHidden()); // a one-off task has no next occurrence to show
        m_answers.push_back(QMessageBox::Ok);
        f->btnOK->click();
        QCOMPARE(shownTexts().constLast(),
                 QStringLiteral("The start time %1 has already passed. Please choose a start time in the future.")
                     .arg(past.toString(kDateFormat)));
        QCOMPARE(f->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageSetting));
        QCOMPARE(stored(), QJsonArray());

        // Repeating, the same start time of day is fine: the next occurrence is shown.
        f->chbRepeat->click();
        QVERIFY(f->lblNextRun->isVisibleTo(&dlg));
        const QString prefix = QStringLiteral("Next recording: ");
        QVERIFY2(f->lblNextRun->text().startsWith(prefix), qPrintable(f->lblNextRun->text()));
        // Cuts off the fixed words and reads the rest back as a date, so that it can be compared
        // with the clock.
        const QDateTime next = QDateTime::fromString(f->lblNextRun->text().mid(prefix.size()), kDateFormat);
        QVERIFY(next > QDateTime::currentDateTime());
        QVERIFY(next <= QDateTime::currentDateTime().addDays(1)); // every day: tomorrow at the latest
        // The label has whole seconds, while past also carries milliseconds, so the expected time
        // is rebuilt without them.
        QCOMPARE(next.time(), QTime(past.time().hour(), past.time().minute(), past.time().second()));
        const int boxes = OvTest::execLog().size();
        f->btnOK->click();
        QCOMPARE(OvTest::execLog().size(), boxes);
        QCOMPARE(f->stackedWidget->currentIndex(), int(dlgTaskScheduler::PageList));
        QCOMPARE(names(stored()), QStringList{"Late"});
    }

    void row_missedAndNoLongerDueMarksFollowTheDaemon()
    {
        seed({makeTask("Standup", true, 0x7f), makeTask("Once")});
        dlgTaskScheduler dlg;
        QCOMPARE(rowNames(dlg), (QStringList{"Standup", "Once"}));
        QCOMPARE(rowWidget(dlg, 0)->form()->lblStartTime->text(), QStringLiteral("10:00:00"));
        m_answers.push_back(QMessageBox::Ok);
        // Hands the manager a report of missed tasks directly, without waiting for a start time to
        // pass. Standup repeats daily, so its missed run falls a day after its first date; Once is
        // marked as finished.
        TaskManage::instance()->takeMissedTasks(QJsonArray{
            QJsonObject{{"name", "Standup"}, {"due", "2031-06-16T10:00:00.000"}, {"reason", "busy-recording"}},
            QJsonObject{{"name", "Once"}, {"due", "2031-06-15T10:00:00.000"}, {"reason", "no-register"},
                        {"finished", true}}});
        // The rows are rebuilt with the marks at once; the box follows from the event loop.
        QCOMPARE(rowWidget(dlg, 0)->form()->lblStartTime->text(), QStringLiteral("10:00:00\nMissed"));
        // The reason code has been turned into words and the due time into the window's own date
        // form.
        QCOMPARE(rowWidget(dlg, 0)->form()->lblStartTime->toolTip(),
                 QStringLiteral("Missed at 06-16-2031 10:00:00: another recording was running."));
        QCOMPARE(rowWidget(dlg, 1)->form()->lblStartTime->text(), QStringLiteral("06-15-2031 10:00:00\nMissed"));
        // Both missed tasks share one message box. Its answer was queued before the report,
        // because the box opens later, once the event loop runs.
        QTRY_COMPARE(OvTest::execLog().size(), 1);
        QVERIFY(OvTest::execLog().at(0).answered);

        // Saving the task again (a change) is a new task for the daemon: the mark goes.
        dlg.onEdit(QStringLiteral("Standup"));
        dlg.form()->btnOK->click();
        QCOMPARE(rowWidget(dlg, 0)->form()->lblStartTime->text(), QStringLiteral("10:00:00"));
        QVERIFY(rowWidget(dlg, 0)->form()->lblStartTime->toolTip().isEmpty());
    }

    void daemonPage_saysWhatInstallingDoesHere()
    {
        seed({});
        dlgTaskScheduler dlg;
        // The text is read right after the window is created, so it has to be in place without a
        // visit to the connection page.
        const QString text = dlg.form()->label_13->text();
        QVERIFY2(text.contains("service in your own user session") && text.contains("no administrator password"),
                 qPrintable(text));
        QVERIFY(!text.contains("input the password"));
    }
};

// Supplies main() with the application object that the widgets need before any of them is created.
QTEST_MAIN(TstDlgTaskScheduler)
#include "tst_dlgtaskscheduler.moc"
