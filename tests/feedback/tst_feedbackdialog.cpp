// The feedback form, offscreen, with a fake archiver and a fake launcher in
// an injected application folder that record their arguments: one form at a
// time, address cleaning and checking, job numbering, what goes into the
// archive, the 15 MiB limit, and that a failed write or start keeps the form
// and the user's text instead of closing as if it had worked.
#include "feedback/feedbackdialog.h"
#include "feedback/feedbackdialog_ui.h"
#include "feedback/feedbacktask.h"

#include "core/utils.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "logging/ovlog.h"
#include "scheduler/taskdaemonpaths.h"
#include "widgets/customcombox.h"
#include "widgets/customfeedbacklineedit.h"
#include "widgets/customtextedit.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class FeedbackDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showFeedBack_oneFormAtATime();
    void showFeedBack_callerClosedMeanwhile();
    void form_initialState();
    void email_spacesRemovedWhileTyping();
    void email_validity_data();
    void email_validity();
    void submit_numbersJobBesideExistingOnes();
    void submit_archiveArguments_data();
    void submit_archiveArguments();
    void submit_withoutArchive_hasNoLogFileNode();
    void submit_stuckArchiverStoppedAfterItsWait();
    void attachments_upToExactly15MiB();
    void attachments_cancelledPanelAddsNothing();
    void dismiss_writesAndStartsNothing();
    void fault_unwritableFolder_keepsFormAndText();
    void fault_failingLauncher_keepsFormAndRemovesJob();
    void fault_missingLauncher_keepsForm();

private:
    QString feedbackFolder() const { return Utils::getAppDataLocation() + "/feedback"; }
    QStringList recorded(const QString& name) const;
    void writeFile(const QString& path, qint64 size) const;
    void setLauncherExit(int code) const;
    static void fill(FeedBackDialog* dialog, const QString& email, const QString& text);
    static QStringList elementNames(const QByteArray& xml);

    QTemporaryDir m_appDir;
    QTemporaryDir m_files;
};

void FeedbackDialogTest::initTestCase()
{
    QVERIFY(m_appDir.isValid());
    // The archiver records its arguments and makes the archive; the launcher
    // records its arguments and exits with the code in launcher.exit.
    const QString archiver = m_appDir.filePath("7z");
    QFile a(archiver);
    QVERIFY(a.open(QIODevice::WriteOnly));
    a.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/7z.args\"\n: > \"$2\"\n");
    a.close();
    QFile l(m_appDir.filePath("Launcher"));
    QVERIFY(l.open(QIODevice::WriteOnly));
    l.write("#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/launcher.args\"\n"
            "exit $(cat \"$d/launcher.exit\" 2>/dev/null || echo 0)\n");
    l.close();
    for (const QString& name : {QString("7z"), QString("Launcher")})
        QFile::setPermissions(m_appDir.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void FeedbackDialogTest::init()
{
    OvTest::reset();
    OvTest::setStrict(true); // a box nobody answers fails the test instead of hanging
    FeedBackDialog::setApplicationDirForTest(m_appDir.path());
    QFile::remove(m_appDir.filePath("7z.args"));
    QFile::remove(m_appDir.filePath("launcher.args"));
    QFile::remove(m_appDir.filePath("launcher.exit"));
    QDir(feedbackFolder()).removeRecursively();
    QFile::remove(feedbackFolder());
    OvSettings::instance()->setApplicationParam("Recover/attachmentDir", QVariant());
    LogResetForTest();
    SetLogfile(qPrintable(Utils::getAppLogPath()));
}

void FeedbackDialogTest::cleanup()
{
    Utils::setFileDialogHook(nullptr);
    FeedBackDialog::setApplicationDirForTest(QString());
    OvTest::reset();
    LogResetForTest();
}

QStringList FeedbackDialogTest::recorded(const QString& name) const
{
    QFile file(m_appDir.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void FeedbackDialogTest::writeFile(const QString& path, qint64 size) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

void FeedbackDialogTest::setLauncherExit(int code) const
{
    QFile file(m_appDir.filePath("launcher.exit"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(code));
}

void FeedbackDialogTest::fill(FeedBackDialog* dialog, const QString& email, const QString& text)
{
    dialog->form()->leFeedbackEmail->setText(email);
    dialog->form()->txtFeedbackContentsEdit->setPlainText(text);
}

QStringList FeedbackDialogTest::elementNames(const QByteArray& xml)
{
    QStringList names;
    const QRegularExpression tag("\n <([a-z_]+)>");
    for (auto it = tag.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

void FeedbackDialogTest::showFeedBack_oneFormAtATime()
{
    QWidget caller;
    int forms = 0;
    bool nestedReturned = false;
    OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
        if (!qobject_cast<FeedBackDialog*>(dialog))
            return std::nullopt;
        ++forms;
        [&] {
            QCOMPARE(dialog->parentWidget(), forms == 1 ? &caller : nullptr);
            QCOMPARE(dialog->windowModality(), Qt::WindowModal);
            QCOMPARE(dialog->windowTitle(), QString("Feedback"));
            QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        }();
        // A second request while the form is open returns at once.
        FeedBackDialog::showFeedBack(&caller);
        nestedReturned = true;
        return 0;
    });
    FeedBackDialog::showFeedBack(&caller);
    QVERIFY(nestedReturned);
    QCOMPARE(forms, 1);
    QVERIFY(caller.findChildren<FeedBackDialog*>().isEmpty()); // destroyed after the run

    // Once closed, the next request opens a form again.
    FeedBackDialog::showFeedBack(nullptr);
    QCOMPARE(forms, 2);
    QCOMPARE(OvTest::execLog().size(), 2);
}

void FeedbackDialogTest::showFeedBack_callerClosedMeanwhile()
{
    // The window that asked for the form goes away while the form is open
    // (it takes its child form with it): the call returns without touching
    // the dead form, and the next request opens a form again.
    auto* caller = new QWidget;
    QPointer<QDialog> form;
    OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
        if (caller) {
            form = dialog;
            delete caller;
            caller = nullptr;
            return std::nullopt;
        }
        return 0;
    });
    FeedBackDialog::showFeedBack(caller);
    QVERIFY(form.isNull());
    FeedBackDialog::showFeedBack(nullptr);
    QCOMPARE(OvTest::execLog().size(), 2);
}

void FeedbackDialogTest::form_initialState()
{
    FeedBackDialog dialog;
    Ui_FeedBackDialog* ui = dialog.form();
    QCOMPARE(dialog.objectName(), QString("FeedBackDialog"));
    QVERIFY(ui->chkAttachLog->isChecked());
    QCOMPARE(ui->lblLog->text(), QString("log.log"));
    QCOMPARE(ui->leFeedbackEmail->tipText(), QString("Enter your email address here"));
    QVERIFY(ui->txtFeedbackContentsEdit->tipText().startsWith("Tips:\nPlease leave any comment"));
    QVERIFY(ui->lblAddAttach->text().contains("Add attachment"));
    QCOMPARE(ui->btnSubmit->text(), QString("Submit"));
    QCOMPARE(ui->cmbAttachs->count(), 0);

    dialog.show();
    QVERIFY(ui->lblLog->isVisible());
    if (!qEnvironmentVariableIsEmpty("WIDGET_SHOT_DIR")) {
        dialog.grab(); // the first paint places the tip over the empty text field
        QTest::qWait(20);
        dialog.grab().save(qEnvironmentVariable("WIDGET_SHOT_DIR") + "/feedbackdialog.png");
    }
    ui->chkAttachLog->setChecked(false);
    QVERIFY(!ui->lblLog->isVisible());
    dialog.onRadioTechStateChanged(true);
    QVERIFY(ui->chkAttachLog->isChecked());
    QVERIFY(ui->lblLog->isVisible());
    dialog.onRadioStateChanged(false);
    QVERIFY(ui->chkAttachLog->isChecked());
    dialog.onRadioStateChanged(true);
    QVERIFY(!ui->chkAttachLog->isChecked());
}

void FeedbackDialogTest::email_spacesRemovedWhileTyping()
{
    FeedBackDialog dialog;
    dialog.show();
    Ui_FeedBackDialog* ui = dialog.form();
    ui->lblEmailError->setText("Invalid email address!");
    QTest::keyClicks(ui->leFeedbackEmail, "  jo hn @ exa  mple.org ");
    QCOMPARE(ui->leFeedbackEmail->text(), QString("john@example.org"));
    QCOMPARE(ui->lblEmailError->text(), QString());

    // A pasted address with tabs and spaces is cleaned in one edit.
    ui->leFeedbackEmail->clear();
    ui->leFeedbackEmail->insert(" a\tb @c.d ");
    emit ui->leFeedbackEmail->textEdited(ui->leFeedbackEmail->text());
    QCOMPARE(ui->leFeedbackEmail->text(), QString("ab@c.d"));
}

void FeedbackDialogTest::email_validity_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("one before, one after") << "a@b" << true;
    QTest::newRow("plain address") << "name@example.org" << true;
    QTest::newRow("one then two @") << "a@@" << true;
    QTest::newRow("starts with @") << "@ab" << false;
    QTest::newRow("ends with its first @") << "ab@" << false;
    QTest::newRow("no @") << "abc" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("only @") << "@" << false;
}

void FeedbackDialogTest::email_validity()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    FeedBackDialog dialog;
    fill(&dialog, address, "text");
    QCOMPARE(dialog.isEmailValid(), valid);

    dialog.onSubmit();
    if (valid) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo::exists(feedbackFolder() + "/fb.cnf"));
    } else {
        QCOMPARE(dialog.form()->lblEmailError->text(), QString("Invalid email address!"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(QDir(feedbackFolder()).entryList(QDir::Files).isEmpty());
        QVERIFY(recorded("launcher.args").isEmpty());
    }
}

void FeedbackDialogTest::submit_numbersJobBesideExistingOnes()
{
    writeFile(feedbackFolder() + "/fb.cnf", 3);
    writeFile(feedbackFolder() + "/fb_1.cnf", 3);
    FeedBackDialog dialog;
    fill(&dialog, "user@example.org", "It & <it> broke");
    QCOMPARE(dialog.getFeedbackFilePath(), feedbackFolder() + "/fb_2.cnf");
    dialog.onSubmit();

    const QString job = feedbackFolder() + "/fb_2.cnf";
    const QString archive = job + ".log.7z";
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.feedbackFilePath(), job);
    QVERIFY(QFileInfo::exists(archive));
    QCOMPARE(recorded("7z.args").mid(0, 3), QStringList({"a", archive, Utils::getAppLogPath()}));
    QCOMPARE(recorded("launcher.args"),
             QStringList({QDir::toNativeSeparators(m_appDir.filePath("Feedback")), job}));

    QFile file(job);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feedback>\n"));
    QCOMPARE(elementNames(bytes),
             QStringList({"brand_id", "product_id", "product_version", "product_name", "affiliate_id", "os",
                          "type", "level", "email", "content", "log_file", "url"}));
    QVERIFY(bytes.contains(" <os></os>\n"));
    FeedbackTask task;
    QVERIFY(task.loadFrom(bytes));
    QCOMPARE(task.email(), QString("user@example.org"));
    QCOMPARE(task.content(), QString("It & <it> broke"));
    QCOMPARE(task.type(), 3);
    QCOMPARE(task.level(), 2);
    QCOMPARE(task.logFile(), archive);

    const QString log = QString::fromUtf8([] {
        QFile f(Utils::getAppLogPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    QVERIFY(log.contains("[FeedBack] LogFileSeted : " + archive));
    QVERIFY(log.contains("[FeedBack] lst Args:a\n"));
    QVERIFY(log.contains("[FeedBack] startProcess"));
    QVERIFY(log.contains("[FeedBack] startDetached : 1"));
}

void FeedbackDialogTest::submit_archiveArguments_data()
{
    QTest::addColumn<bool>("logBox");
    QTest::addColumn<QStringList>("attachments"); // names under m_files; "gone:" ones are deleted before submit
    QTest::addColumn<QStringList>("expectedTail"); // after "a" and the archive; "LOGS" stands for the log files

    QTest::newRow("logs, no attachment") << true << QStringList() << QStringList({"LOGS"});
    QTest::newRow("logs and one attachment") << true << QStringList({"one.txt"}) << QStringList({"LOGS", "one.txt"});
    QTest::newRow("no logs, one attachment") << false << QStringList({"one.txt"}) << QStringList({"one.txt"});
    QTest::newRow("same attachment twice goes in once")
        << false << QStringList({"one.txt", "two.txt", "one.txt"}) << QStringList({"one.txt", "two.txt"});
    QTest::newRow("attachment gone since left out")
        << true << QStringList({"gone:old.txt", "two.txt"}) << QStringList({"LOGS", "two.txt"});
}

void FeedbackDialogTest::submit_archiveArguments()
{
    QFETCH(bool, logBox);
    QFETCH(QStringList, attachments);
    QFETCH(QStringList, expectedTail);

    // Engine logs 0 and 3 and the daemon's log exist; the others do not.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString engine0 = documents + "/Log Files/Zizidezeve0.txt";
    const QString engine3 = documents + "/Log Files/Zizidezeve3.txt";
    writeFile(engine0, 10);
    writeFile(engine3, 10);
    QFile::remove(documents + "/Log Files/Zizidezeve1.txt");
    writeFile(TaskDaemonPaths::logPath(), 10);

    FeedBackDialog dialog;
    fill(&dialog, "a@b.c", "text");
    dialog.form()->chkAttachLog->setChecked(logBox);
    QStringList gone;
    for (QString name : attachments) {
        const bool isGone = name.startsWith("gone:");
        name.remove("gone:");
        writeFile(m_files.filePath(name), 5);
        dialog.form()->cmbAttachs->addText(name, m_files.filePath(name));
        if (isGone)
            gone << m_files.filePath(name);
    }
    for (const QString& path : gone)
        QFile::remove(path);

    dialog.onSubmit();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    QStringList expected = {"a", feedbackFolder() + "/fb.cnf.log.7z"};
    for (const QString& item : expectedTail) {
        if (item == "LOGS")
            expected << Utils::getAppLogPath() << engine0 << engine3 << TaskDaemonPaths::logPath();
        else
            expected << m_files.filePath(item);
    }
    QCOMPARE(recorded("7z.args"), expected);
}

void FeedbackDialogTest::submit_withoutArchive_hasNoLogFileNode()
{
    FeedBackDialog dialog;
    fill(&dialog, "a@b.c", "text");
    dialog.form()->chkAttachLog->setChecked(false);
    dialog.onSubmit();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(recorded("7z.args").isEmpty());
    QVERIFY(!QFileInfo::exists(feedbackFolder() + "/fb.cnf.log.7z"));
    QFile file(feedbackFolder() + "/fb.cnf");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList names = elementNames(file.readAll());
    QVERIFY(!names.contains("log_file"));
    QCOMPARE(names.last(), QString("url"));
    QCOMPARE(recorded("launcher.args").value(1), feedbackFolder() + "/fb.cnf");
}

void FeedbackDialogTest::submit_stuckArchiverStoppedAfterItsWait()
{
    // An archiver that hangs after starting its archive: the form waits its
    // time, stops it, drops the half-made archive and still sends the job.
    QTemporaryDir slowDir;
    QFile slow(slowDir.filePath("7z"));
    QVERIFY(slow.open(QIODevice::WriteOnly));
    slow.write("#!/bin/sh\necho partial > \"$2\"\nexec sleep 30\n");
    slow.close();
    slow.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::link(m_appDir.filePath("Launcher"), slowDir.filePath("Launcher"));
    FeedBackDialog::setApplicationDirForTest(slowDir.path());
    FeedBackDialog::setArchiverTimeoutForTest(300);

    FeedBackDialog dialog;
    fill(&dialog, "a@b.c", "text");
    QElapsedTimer timer;
    timer.start();
    dialog.onSubmit();
    FeedBackDialog::setArchiverTimeoutForTest(0);
    QVERIFY2(timer.elapsed() < 10000, "the form waited for the archiver past its time");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!QFileInfo::exists(feedbackFolder() + "/fb.cnf.log.7z"));
    QVERIFY(QFileInfo::exists(feedbackFolder() + "/fb.cnf"));
}

void FeedbackDialogTest::attachments_upToExactly15MiB()
{
    const qint64 limit = 15728640;
    writeFile(m_files.filePath("listed.bin"), 1000);
    writeFile(m_files.filePath("big.bin"), limit - 1000 - 24);
    writeFile(m_files.filePath("small.bin"), 24);
    writeFile(m_files.filePath("one-more.bin"), 1);
    writeFile(m_files.filePath("sub/other.bin"), 1);

    QStringList nextChoice;
    QString panelFolder;
    Utils::setFileDialogHook([&](QFileDialog* panel, QStringList& chosen) {
        panelFolder = panel->directory().absolutePath();
        chosen = nextChoice;
        return !chosen.isEmpty();
    });

    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    FeedBackDialog dialog;
    CustomCombox* list = dialog.form()->cmbAttachs;
    // The first panel opens in Documents.
    nextChoice = {m_files.filePath("listed.bin")};
    dialog.onAddAttachment();
    QCOMPARE(panelFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QCOMPARE(list->count(), 1);

    // Listed plus chosen is exactly 15 MiB: accepted, in the order chosen.
    nextChoice = {m_files.filePath("small.bin"), m_files.filePath("big.bin")};
    dialog.onAddAttachment();
    QCOMPARE(list->getAllText(), QStringList({"listed.bin", "small.bin", "big.bin"}));
    QCOMPARE(list->getAllTextData().value(2).toString(), m_files.filePath("big.bin"));
    QVERIFY(OvTest::execLog().isEmpty());

    // One byte more is refused whole, with the size message over the form;
    // the folder is remembered all the same.
    OvTest::queueAnswers({0x400});
    nextChoice = {m_files.filePath("sub/other.bin"), m_files.filePath("one-more.bin")};
    dialog.onAddAttachment();
    QCOMPARE(list->count(), 3);
    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(OvTest::execLog().first().text,
             QString("The maximum size of the attachment is 15MB. Your file size is larger than 15 MB."));
    QCOMPARE(OvTest::execLog().first().icon, 1);
    QVERIFY(OvTest::execLog().first().answered);
    QCOMPARE(OvSettings::instance()->applicationParam("Recover/attachmentDir").toString(),
             m_files.filePath("sub"));

    // A listed file that is gone counts 0, so the byte fits now.
    QFile::remove(m_files.filePath("listed.bin"));
    nextChoice = {m_files.filePath("one-more.bin"), m_files.filePath("one-more.bin")};
    dialog.onAddAttachment();
    QCOMPARE(list->getAllText().mid(3), QStringList({"one-more.bin", "one-more.bin"}));
    QCOMPARE(panelFolder, m_files.filePath("sub")); // the folder of the refused choice was kept
}

void FeedbackDialogTest::attachments_cancelledPanelAddsNothing()
{
    OvSettings::instance()->setApplicationParam("Recover/attachmentDir", "/kept/folder");
    Utils::setFileDialogHook([](QFileDialog*, QStringList&) { return false; });
    FeedBackDialog dialog;
    dialog.onAddAttachment();
    QCOMPARE(dialog.form()->cmbAttachs->count(), 0);
    QCOMPARE(OvSettings::instance()->applicationParam("Recover/attachmentDir").toString(), QString("/kept/folder"));
}

void FeedbackDialogTest::dismiss_writesAndStartsNothing()
{
    OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
        if (auto* form = qobject_cast<FeedBackDialog*>(dialog)) {
            fill(form, "a@b.c", "never sent");
            form->close(); // the window's close button
        }
        return std::nullopt;
    });
    FeedBackDialog::showFeedBack(nullptr);
    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(OvTest::execLog().first().answer, 0);
    QVERIFY(QDir(feedbackFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(recorded("7z.args").isEmpty());
    QVERIFY(recorded("launcher.args").isEmpty());
}

void FeedbackDialogTest::fault_unwritableFolder_keepsFormAndText()
{
    // A plain file where the feedback folder should be: nothing can be written there.
    writeFile(feedbackFolder(), 1);
    bool stayedOpen = false;
    OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
        auto* form = qobject_cast<FeedBackDialog*>(dialog);
        if (!form)
            return 0x400; // the message box: OK
        fill(form, "a@b.c", "my long report");
        form->form()->btnSubmit->click();
        stayedOpen = form->isVisible() && form->form()->txtFeedbackContentsEdit->toPlainText() == "my long report"
                     && form->form()->leFeedbackEmail->text() == "a@b.c";
        // Submit again once the folder can be written: now it goes through.
        QFile::remove(feedbackFolder());
        form->form()->btnSubmit->click();
        return std::nullopt;
    });
    FeedBackDialog::showFeedBack(nullptr);
    QVERIFY(stayedOpen);
    const QList<OvTest::ExecRecord> runs = OvTest::execLog();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.at(1).className, QString("OvMessageBox"));
    QVERIFY(runs.at(1).text.contains("could not be saved"));
    QCOMPARE(runs.at(1).icon, 2);
    QCOMPARE(runs.at(0).answer, 1); // the second submission accepted the form
    QVERIFY(runs.at(0).answered);
    QCOMPARE(recorded("launcher.args").value(1), feedbackFolder() + "/fb.cnf");
    QVERIFY(QFileInfo::exists(feedbackFolder() + "/fb.cnf"));
}

void FeedbackDialogTest::fault_failingLauncher_keepsFormAndRemovesJob()
{
    setLauncherExit(1);
    FeedBackDialog dialog;
    fill(&dialog, "a@b.c", "please keep me");
    OvTest::queueAnswers({0x400});
    dialog.onSubmit();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.form()->txtFeedbackContentsEdit->toPlainText(), QString("please keep me"));
    QCOMPARE(OvTest::execLog().size(), 1);
    QVERIFY(OvTest::execLog().first().text.contains("uploader did not start"));
    // Nothing is left for a job nobody uploads.
    QVERIFY(!recorded("launcher.args").isEmpty());
    QVERIFY(QDir(feedbackFolder()).entryList(QDir::Files).isEmpty());

    // Trying again once the launcher works writes the job as fb.cnf.
    setLauncherExit(0);
    dialog.onSubmit();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(QDir(feedbackFolder()).entryList(QDir::Files), QStringList({"fb.cnf", "fb.cnf.log.7z"}));
}

void FeedbackDialogTest::fault_missingLauncher_keepsForm()
{
    QTemporaryDir empty;
    FeedBackDialog::setApplicationDirForTest(empty.path());
    FeedBackDialog dialog;
    fill(&dialog, "a@b.c", "text");
    dialog.form()->chkAttachLog->setChecked(false);
    OvTest::queueAnswers({0x400});
    dialog.onSubmit();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(OvTest::execLog().size(), 1);
    QVERIFY(QDir(feedbackFolder()).entryList(QDir::Files).isEmpty());
    QFile log(Utils::getAppLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("[FeedBack] startDetached : 0"));
}

QTEST_MAIN(FeedbackDialogTest)
#include "tst_feedbackdialog.moc"
