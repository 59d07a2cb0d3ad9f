// The feedback form, offscreen, with a fake archiver and a fake launcher in
// an injected application folder that record their arguments: one form at a
// time, address cleaning and checking, job numbering, what goes into the
// archive, the 15 MiB limit, that a failed write or start keeps the form
// and the user's text instead of closing as if it had worked, that without
// an address the report is kept and the user told where, that the waits for
// the archiver and the launcher leave the form working and answerable, and
// that jobs left unsent are offered again, removed or kept.
#include "feedback/feedbackdialog.h"
#include "feedback/feedbackdialog_ui.h"
#include "feedback/feedbacktask.h"

#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "logging/ovlog.h"
#include "productfile.h"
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
#include <QLockFile>
#include <QMessageBox>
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
    void noAddress_reportKeptAndUserToldWhere_data();
    void noAddress_reportKeptAndUserToldWhere();
    void waits_formWorksAndAnswersMeanwhile();
    void closeWhileWorking_data();
    void closeWhileWorking();
    void stuckLauncher_stoppedAfterItsWait();
    void unsentJobs_offeredAtNextSubmission_data();
    void unsentJobs_offeredAtNextSubmission();

private:
    QString feedbackFolder() const { return Utils::getAppDataLocation() + "/feedback"; }
    QStringList recorded(const QString& name) const;
    void writeFile(const QString& path, qint64 size) const;
    void setLauncherExit(int code) const;
    static void fill(FeedBackDialog* dialog, const QString& email, const QString& text);
    static QStringList elementNames(const QByteArray& xml);
    // The shipped product file with "feedbackUrl" set to url.
    void useFeedbackUrl(const QString& url);
    // A program in a folder of its own, beside links to the fake archiver and
    // launcher, that waits until the file "gate" exists in that folder; the
    // form then runs it in place of name.
    void useGated(QTemporaryDir& dir, const QString& name) const;
    static void waitIdle(FeedBackDialog* dialog);
    static QString logText();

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
    a.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$(readlink -f \"$0\")\")/7z.args\"\n: > \"$2\"\n");
    a.close();
    QFile l(m_appDir.filePath("Launcher"));
    QVERIFY(l.open(QIODevice::WriteOnly));
    // Every start is also appended to launcher.calls, one line each.
    l.write("#!/bin/sh\nd=$(dirname \"$(readlink -f \"$0\")\")\nprintf '%s\\n' \"$@\" > \"$d/launcher.args\"\n"
            "echo \"$*\" >> \"$d/launcher.calls\"\n"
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
    QFile::remove(m_appDir.filePath("launcher.calls"));
    useFeedbackUrl("https://feedback.invalid/post");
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
    FeedBackDialog::setArchiverTimeoutForTest(0);
    FeedBackDialog::setLauncherTimeoutForTest(0);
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

void FeedbackDialogTest::useFeedbackUrl(const QString& url)
{
    QVERIFY(ProductFile::useExtendValues(m_appDir.path(), {{"feedbackUrl", url}}));
    QCOMPARE(OvProductInfo::instance()->extendParam("feedbackUrl", QString()), url);
}

void FeedbackDialogTest::useGated(QTemporaryDir& dir, const QString& name) const
{
    QFile gated(dir.filePath(name));
    QVERIFY(gated.open(QIODevice::WriteOnly));
    // Records that it runs, then waits for the gate (at most a minute) and
    // does what the fake it stands for does.
    gated.write(QString("#!/bin/sh\nd=$(dirname \"$0\")\n: > \"$d/%1.running\"\n"
                        "i=0; while [ ! -e \"$d/gate\" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                        "exec \"%2\" \"$@\"\n")
                    .arg(name, m_appDir.filePath(name))
                    .toUtf8());
    gated.close();
    gated.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& other : {QString("7z"), QString("Launcher")})
        if (other != name)
            QVERIFY(QFile::link(m_appDir.filePath(other), dir.filePath(other)));
    FeedBackDialog::setApplicationDirForTest(dir.path());
}

void FeedbackDialogTest::waitIdle(FeedBackDialog* dialog)
{
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isWorking(), 20000);
}

QString FeedbackDialogTest::logText()
{
    QFile f(Utils::getAppLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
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
    waitIdle(&dialog);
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
    OvTest::queueAnswers({QMessageBox::Cancel}); // the two earlier ones are kept
    dialog.onSubmit();
    waitIdle(&dialog);
    QCOMPARE(OvTest::execLog().size(), 1);
    QVERIFY(OvTest::execLog().first().text.startsWith("2 earlier reports could not be sent."));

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
    waitIdle(&dialog);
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
    waitIdle(&dialog);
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
    waitIdle(&dialog);
    QVERIFY2(timer.elapsed() < 10000, "the form waited for the archiver past its time");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(logText().contains("E [FeedBack] archiver did not finish within 300 ms"));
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
        waitIdle(form);
        stayedOpen = form->isVisible() && form->form()->txtFeedbackContentsEdit->toPlainText() == "my long report"
                     && form->form()->leFeedbackEmail->text() == "a@b.c" && form->form()->btnSubmit->isEnabled();
        // Submit again once the folder can be written: now it goes through.
        QFile::remove(feedbackFolder());
        form->form()->btnSubmit->click();
        waitIdle(form);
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
    waitIdle(&dialog);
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
    waitIdle(&dialog);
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
    waitIdle(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(OvTest::execLog().size(), 1);
    QVERIFY(QDir(feedbackFolder()).entryList(QDir::Files).isEmpty());
    QFile log(Utils::getAppLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("[FeedBack] startDetached : 0"));
}

void FeedbackDialogTest::noAddress_reportKeptAndUserToldWhere_data()
{
    QTest::addColumn<bool>("logBox");
    QTest::newRow("with the logs") << true;
    QTest::newRow("text only") << false;
}

// The product file ships no address: the form must not pretend. It starts no
// uploader, keeps the job (and its archive) and says so, naming where.
void FeedbackDialogTest::noAddress_reportKeptAndUserToldWhere()
{
    QFETCH(bool, logBox);
    useFeedbackUrl("");
    FeedBackDialog dialog;
    fill(&dialog, "a@b.c", "the report");
    dialog.form()->chkAttachLog->setChecked(logBox);
    OvTest::queueAnswers({QMessageBox::Ok});
    dialog.onSubmit();
    waitIdle(&dialog);

    const QString job = feedbackFolder() + "/fb.cnf";
    const QString archive = job + ".log.7z";
    QVERIFY(recorded("launcher.args").isEmpty());
    QCOMPARE(OvTest::execLog().size(), 1);
    const OvTest::ExecRecord told = OvTest::execLog().first();
    QVERIFY2(told.text.startsWith("Your report could not be sent: no address to send reports to is set up."),
             qPrintable(told.text));
    QVERIFY2(told.text.contains("\"" + job + "\""), qPrintable(told.text));
    QCOMPARE(told.text.contains("\"" + archive + "\""), logBox);
    QCOMPARE(told.icon, 2);
    QVERIFY(QFileInfo::exists(job));
    QCOMPARE(QFileInfo::exists(archive), logBox);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(logText().contains("E [FeedBack] no feedback address is set up; the job " + job + " is kept"));
    // The kept job is what the next submission offers.
    QCOMPARE(FeedBackDialog::unsentJobs(), QStringList{job});
}

// The archiver and the launcher each get their full wait, but the event loop
// goes on meanwhile: onSubmit returns at once, the form shows that it works
// and takes no second submission, and it finishes when each program ends.
void FeedbackDialogTest::waits_formWorksAndAnswersMeanwhile()
{
    for (const QString& program : {QString("7z"), QString("Launcher")}) {
        QTemporaryDir gatedDir;
        useGated(gatedDir, program);
        QFile::remove(m_appDir.filePath("launcher.args"));
        QDir(feedbackFolder()).removeRecursively();
        FeedBackDialog dialog;
        dialog.show();
        fill(&dialog, "a@b.c", "text");
        dialog.onSubmit();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(gatedDir.filePath(program + ".running")), 20000);
        // Still waiting for the program, and the loop turns: a timer fires.
        bool fired = false;
        QTimer::singleShot(0, &dialog, [&fired] { fired = true; });
        QTRY_VERIFY(fired);
        QVERIFY2(dialog.isWorking(), qPrintable(program));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected)); // not done yet
        QVERIFY(!dialog.form()->btnSubmit->isEnabled());
        QCOMPARE(dialog.form()->btnSubmit->text(), QString("Sending..."));
        QVERIFY(!dialog.form()->txtFeedbackContentsEdit->isEnabled());
        dialog.onSubmit(); // ignored while working
        QVERIFY(recorded("launcher.args").isEmpty());

        QFile(gatedDir.filePath("gate")).open(QIODevice::WriteOnly);
        waitIdle(&dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(recorded("launcher.args").value(1), feedbackFolder() + "/fb.cnf");
        QCOMPARE(dialog.form()->btnSubmit->text(), QString("Submit"));
        QVERIFY(dialog.form()->btnSubmit->isEnabled());
    }
}

void FeedbackDialogTest::closeWhileWorking_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("packing: the submission is cancelled") << "7z";
    QTest::newRow("launching: closes once the launcher answered") << "Launcher";
}

// Closing the form while the archiver packs ends the submission: the archiver
// is stopped and nothing is written or started. While the launcher is asked,
// the job may already be on its way: the close waits for its answer.
void FeedbackDialogTest::closeWhileWorking()
{
    QFETCH(QString, program);
    const bool packing = program == "7z";
    QTemporaryDir gatedDir;
    useGated(gatedDir, program);
    FeedBackDialog dialog;
    dialog.show();
    fill(&dialog, "a@b.c", "text");
    dialog.onSubmit();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(gatedDir.filePath(program + ".running")), 20000);
    dialog.close();
    QCOMPARE(dialog.isWorking(), !packing);
    QCOMPARE(dialog.isVisible(), !packing);
    // Opening the gate now lets a live program go on.
    QFile(gatedDir.filePath("gate")).open(QIODevice::WriteOnly);
    waitIdle(&dialog);
    QVERIFY(!dialog.isVisible());
    if (packing) {
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QTest::qWait(500); // time enough for a surviving archiver to write its arguments
        QVERIFY(recorded("7z.args").isEmpty());
        QVERIFY(recorded("launcher.args").isEmpty());
        QVERIFY(QDir(feedbackFolder()).entryList(QDir::Files).isEmpty());
        QVERIFY(logText().contains("submission cancelled while packing"));
    } else {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(recorded("launcher.args").value(1), feedbackFolder() + "/fb.cnf");
    }
}

// A launcher that never answers is given its wait and then counts as failed:
// the user is told, the form and its text stay, and no job is left behind.
void FeedbackDialogTest::stuckLauncher_stoppedAfterItsWait()
{
    QTemporaryDir gatedDir;
    useGated(gatedDir, "Launcher");
    FeedBackDialog::setLauncherTimeoutForTest(300);
    FeedBackDialog dialog;
    fill(&dialog, "a@b.c", "keep this");
    OvTest::queueAnswers({QMessageBox::Ok});
    dialog.onSubmit();
    waitIdle(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(OvTest::execLog().size(), 1);
    QVERIFY(OvTest::execLog().first().text.contains("uploader did not start"));
    QCOMPARE(dialog.form()->txtFeedbackContentsEdit->toPlainText(), QString("keep this"));
    QVERIFY(QDir(feedbackFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(logText().contains("E [FeedBack] the launcher did not answer within 300 ms"));
    QVERIFY(logText().contains("[FeedBack] startDetached : 0"));
}

void FeedbackDialogTest::unsentJobs_offeredAtNextSubmission_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<int>>("buttons");
    const QList<int> all = {int(QMessageBox::Retry), int(QMessageBox::Cancel), int(QMessageBox::Discard)};
    const QList<int> noSend = {int(QMessageBox::Cancel), int(QMessageBox::Discard)};
    QTest::newRow("send again") << "https://feedback.invalid/post" << int(QMessageBox::Retry) << all;
    QTest::newRow("remove") << "https://feedback.invalid/post" << int(QMessageBox::Discard) << all;
    QTest::newRow("keep") << "https://feedback.invalid/post" << int(QMessageBox::Cancel) << all;
    QTest::newRow("no address: remove") << "" << int(QMessageBox::Discard) << noSend;
}

// Jobs the uploader kept (it failed to send them) or that were kept without
// an address wait in the feedback folder. The next submission offers them:
// sent again with it (to the address the product has now), removed, or kept.
// A job an uploader is sending right now is not offered.
void FeedbackDialogTest::unsentJobs_offeredAtNextSubmission()
{
    QFETCH(QString, url);
    QFETCH(int, answer);
    QFETCH(QList<int>, buttons);
    QDir().mkpath(feedbackFolder());
    const QString first = feedbackFolder() + "/fb.cnf";
    const QString second = feedbackFolder() + "/fb_1.cnf";
    const QString sending = feedbackFolder() + "/fb_2.cnf";
    for (const QString& job : {first, second, sending}) {
        FeedbackTask task;
        task.setEmail("earlier@example.org");
        task.setNeedSendNodes({"email"});
        QByteArray bytes;
        task.saveTo(bytes);
        QFile f(job);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        writeFile(job + ".log.7z", 10);
    }
    QLockFile upload(sending + ".lock"); // an uploader at work on it
    QVERIFY(upload.tryLock(0));
    QCOMPARE(FeedBackDialog::unsentJobs(), (QStringList{first, second}));

    useFeedbackUrl(url);
    FeedBackDialog dialog;
    fill(&dialog, "a@b.c", "the new one");
    dialog.form()->chkAttachLog->setChecked(false);
    OvTest::queueAnswers({answer, QMessageBox::Ok});
    dialog.onSubmit();
    waitIdle(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const OvTest::ExecRecord offer = OvTest::execLog().first();
    QVERIFY2(offer.text.startsWith("2 earlier reports could not be sent."), qPrintable(offer.text));
    QVERIFY(offer.text.contains(feedbackFolder()));
    QCOMPARE(offer.buttons, buttons);
    // Removed, the earlier ones make room: the new job takes the first name.
    const bool kept = answer != QMessageBox::Discard;
    const QString newJob = kept ? feedbackFolder() + "/fb_3.cnf" : first;
    const auto emailOf = [](const QString& job) {
        QFile f(job);
        FeedbackTask task;
        if (f.open(QIODevice::ReadOnly))
            task.loadFrom(f.readAll());
        return task.email();
    };
    QCOMPARE(emailOf(newJob), QString("a@b.c"));
    QCOMPARE(emailOf(first), kept ? QString("earlier@example.org") : QString("a@b.c"));
    QCOMPARE(QFileInfo::exists(second), kept);
    QCOMPARE(QFileInfo::exists(first + ".log.7z"), kept);
    QCOMPARE(QFileInfo::exists(second + ".log.7z"), kept);
    QVERIFY(QFileInfo::exists(sending));
    QVERIFY(QFileInfo::exists(sending + ".log.7z"));

    if (url.isEmpty())
        return;
    const QString uploader = QDir::toNativeSeparators(m_appDir.filePath("Feedback"));
    QStringList expected = {uploader + " " + newJob};
    if (answer == QMessageBox::Retry)
        expected << uploader + " " + first << uploader + " " + second;
    // The new job's launcher has answered before the earlier ones are handed
    // on; those each start on their own, so they may record in either order.
    const auto calls = [this] {
        QStringList lines = recorded("launcher.calls");
        if (lines.size() > 1)
            std::sort(lines.begin() + 1, lines.end());
        return lines;
    };
    QTRY_COMPARE_WITH_TIMEOUT(calls(), expected, 10000);
    if (answer == QMessageBox::Retry) {
        // Sent again to the address the product has now.
        QFile f(first);
        QVERIFY(f.open(QIODevice::ReadOnly));
        FeedbackTask task;
        QVERIFY(task.loadFrom(f.readAll()));
        QCOMPARE(task.feedbackUrl(), url);
        QCOMPARE(task.email(), QString("earlier@example.org"));
    }
}

QTEST_MAIN(FeedbackDialogTest)
#include "tst_feedbackdialog.moc"
