// The programs of the feedback path, run for real: Launcher detaches a
// program into its own session and reports whether it started; the form,
// the real 7z, Launcher and Feedback together post a job to a loopback
// endpoint, the job and its archive are removed only after a success, and a
// job whose upload failed is offered at the next submission and sent then.
#include "feedback/feedbackdialog.h"
#include "feedback/feedbackdialog_ui.h"
#include "feedback/feedbacktask.h"
#include "loopbackserver.h"
#include "productfile.h"

#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "framework/ovtesthooks.h"
#include "logging/ovlog.h"
#include "widgets/customcombox.h"
#include "widgets/customfeedbacklineedit.h"
#include "widgets/customtextedit.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

// Each test starts real programs from the test's own folder and judges them by exit code, by the
// files they leave, by the shared log file and by what the loopback server received. The server
// lives in the test's thread, so waits for an upload must run the event loop (the QTRY macros); a
// blocking wait would keep the server from answering. `m_dir` lasts for the whole run, so files of
// one test are still there in the next.
class FeedbackProgramsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void launcher_missingProgramExits1();
    void launcher_noProgramGivenExits1();
    void launcher_returnsAtOnceProgramRunsInOwnSession();
    void uploader_badArgumentsOrJobExit1();
    void uploader_removesOnlyItsOwnArchive_data();
    void uploader_removesOnlyItsOwnArchive();
    void endToEnd_postedArchiveAndCleanup_data();
    void endToEnd_postedArchiveAndCleanup();
    void endToEnd_failedJobSentAgainAtNextSubmission();

private:
    QString program(const QString& name) const { return QCoreApplication::applicationDirPath() + "/" + name; }
    QString feedbackFolder() const { return Utils::getAppDataLocation() + "/feedback"; }
    void useEndpoint(const QString& url);
    QTemporaryDir m_dir;
};

void FeedbackProgramsTest::initTestCase()
{
    // The folders of the application, as the uploader takes them from the product file.
    QCoreApplication::setOrganizationName(OvProductInfo::instance()->organizationName());
    QCoreApplication::setApplicationName(OvProductInfo::instance()->applicationName());
    // Checked once up front: a failure here skips all the tests instead of letting each fail in
    // its own way.
    for (const QString& name : {QString("Launcher"), QString("Feedback"), QString("7z")})
        QVERIFY2(QFileInfo(program(name)).isExecutable(), qPrintable(program(name)));
}

void FeedbackProgramsTest::init()
{
    OvTest::reset();
    OvTest::setStrict(true);
    // Jobs left by an earlier test would be offered again and would take the name fb.cnf that the
    // tests expect. The row with status 500, for one, leaves its job and archive behind on
    // purpose.
    QDir(feedbackFolder()).removeRecursively();
    LogResetForTest();
    SetLogfile(qPrintable(Utils::getAppLogPath()));
}

void FeedbackProgramsTest::cleanup()
{
    OvTest::reset();
    LogResetForTest();
}

// The shipped product file with the upload address pointing at the test's endpoint.
void FeedbackProgramsTest::useEndpoint(const QString& url)
{
    QVERIFY(ProductFile::useExtendValues(m_dir.path(), {{"feedbackUrl", url}}));
}

void FeedbackProgramsTest::launcher_missingProgramExits1()
{
    QProcess launcher;
    launcher.start(program("Launcher"), {m_dir.filePath("no-such-program"), "x"});
    QVERIFY(launcher.waitForFinished(10000));
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launcher.exitCode(), 1);
    QVERIFY(launcher.readAllStandardError().contains("cannot start"));
}

void FeedbackProgramsTest::launcher_noProgramGivenExits1()
{
    // execute() gives -2 for a program that cannot start and -1 for a crash, so 1 can only be
    // Launcher's own exit code.
    QCOMPARE(QProcess::execute(program("Launcher"), {}), 1);
}

void FeedbackProgramsTest::launcher_returnsAtOnceProgramRunsInOwnSession()
{
    const QString pidFile = m_dir.filePath("sleeper.pid");
    // A file from an earlier run would end the wait for the pid below too soon.
    QFile::remove(pidFile);
    QElapsedTimer timer;
    timer.start();
    QProcess launcher;
    // The shell takes "sh" as $0 and the file as $1. It writes its own pid and then becomes sleep
    // through exec, so the pid in the file is that of the running program.
    launcher.start(program("Launcher"), {"/bin/sh", "-c", "echo $$ > \"$1\"; exec sleep 60", "sh", pidFile});
    QVERIFY(launcher.waitForFinished(10000));
    QCOMPARE(launcher.exitCode(), 0);
    // The program runs for 60 s, so a Launcher that waited for it could not be back within 8 s.
    QVERIFY2(timer.elapsed() < 8000, "Launcher waited for the program");

    // The shell creates the file empty before echo fills it, so the size is waited for, not the
    // mere existence.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 10000);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const pid_t pid = file.readAll().trimmed().toInt();
    // Guards the kill calls below: unreadable text converts to 0, and kill() with pid 0 would
    // signal the test's own process group.
    QVERIFY(pid > 0);
    // Signal 0 delivers nothing and only tells whether the process exists.
    QCOMPARE(::kill(pid, 0), 0); // still running after Launcher ended
    QCOMPARE(getsid(pid), pid); // the leader of a session of its own
    QVERIFY(getsid(pid) != getsid(0));
    ::kill(pid, SIGKILL);
}

// Three ways to fail before anything is posted: no argument, a job file that does not exist and
// one that is not well-formed XML. Each must end with exit code 1, and the broken job must stay on
// the disk.
void FeedbackProgramsTest::uploader_badArgumentsOrJobExit1()
{
    QCOMPARE(QProcess::execute(program("Feedback"), {}), 1);
    QCOMPARE(QProcess::execute(program("Feedback"), {m_dir.filePath("missing.cnf")}), 1);
    QFile broken(m_dir.filePath("broken.cnf"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Both elements stay open, so the parser reaches the end of the file inside them.
    broken.write("<feedback><email>");
    broken.close();
    QCOMPARE(QProcess::execute(program("Feedback"), {broken.fileName()}), 1);
    QVERIFY(QFileInfo::exists(broken.fileName()));
    QFile log(Utils::getAppLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The uploader is another process; its message is found here because it writes to the same log
    // path.
    QVERIFY(log.readAll().contains("E [FEEDBACK] XML file analysis error !!!"));
}

void FeedbackProgramsTest::uploader_removesOnlyItsOwnArchive_data()
{
    QTest::addColumn<QString>("logName"); // what the job names as its log, in the job's folder
    QTest::addColumn<bool>("linkToPrecious"); // the log is a link to the user's file
    QTest::addColumn<bool>("logRemoved");
    // The archive's name is the job's name with ".log.7z" added; the test names its job fb_7, so
    // only this file counts as made for it.
    QTest::newRow("the archive the form made beside the job") << "fb_7.log.7z" << false << true;
    QTest::newRow("another file of the user's") << "precious.txt" << false << false;
    // The name is right here, but what stands under it is a link, which must survive together with
    // its target.
    QTest::newRow("a link in the archive's place") << "fb_7.log.7z" << true << false;
}

// A job file names its log; after a good post only the form's own archive for that job
// goes, never whatever else a job file names.
void FeedbackProgramsTest::uploader_removesOnlyItsOwnArchive()
{
    QFETCH(QString, logName);
    QFETCH(bool, linkToPrecious);
    QFETCH(bool, logRemoved);
    LoopbackServer server;
    QVERIFY(server.listen());
    QDir folder(m_dir.filePath("jobs"));
    // init() does not clear `m_dir`, so each row empties the folder itself. A file left under the
    // log's name would make QFile::link() fail in the last row.
    QVERIFY(folder.removeRecursively());
    QVERIFY(QDir().mkpath(folder.path()));
    const QString precious = folder.filePath("precious.txt");
    QFile file(precious);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("the user's own file");
    file.close();
    const QString log = folder.filePath(logName);
    // Three cases: a link to the precious file, a separate archive, or nothing to create because
    // the log is the precious file itself. Opening it for writing in that last case would empty
    // it.
    if (linkToPrecious)
        QVERIFY(QFile::link(precious, log));
    else if (log != precious) {
        QFile archive(log);
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write("7z archive");
    }

    FeedbackTask task;
    task.setFeedbackUrl(server.url());
    task.setEmail("tester@example.org");
    task.setLogFile(log);
    task.setNeedSendNodes({ "email", "log_file" });
    QByteArray data;
    QVERIFY(task.saveTo(data));
    const QString job = folder.filePath("fb_7");
    QFile jobFile(job);
    QVERIFY(jobFile.open(QIODevice::WriteOnly));
    jobFile.write(data);
    jobFile.close();

    QProcess uploader;
    uploader.start(program("Feedback"), { job });
    // The uploader waits for an answer from the server in this very thread.
    // QProcess::waitForFinished() would block the event loop and neither side would get on.
    QTRY_VERIFY_WITH_TIMEOUT(uploader.state() == QProcess::NotRunning, 30000);
    // A log that is left alone is no error: the post succeeded in every row, so the exit code is 0
    // and the job is gone in all three.
    QCOMPARE(uploader.exitCode(), 0);
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(!QFileInfo::exists(job));
    // exists() follows links and is false for a link whose target is gone, so isSymLink() is asked
    // as well. In the link row the left side must be true, as `logRemoved` is false.
    QCOMPARE(QFileInfo::exists(log) || QFileInfo(log).isSymLink(), !logRemoved);
    QFile kept(precious);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Comparing the content also catches a file that was emptied or overwritten and not just
    // deleted.
    QCOMPARE(kept.readAll(), QByteArray("the user's own file"));
}

void FeedbackProgramsTest::endToEnd_postedArchiveAndCleanup_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("removed");
    QTest::newRow("accepted: job and archive removed") << 200 << true;
    QTest::newRow("server error: both kept") << 500 << false;
}

// Follows one report from the filled form to the server: the form packs log and attachment and
// closes, the detached uploader posts the job, and the test opens the archive it received. The
// status decides the ending: after 200 both files must go, after 500 both must stay.
void FeedbackProgramsTest::endToEnd_postedArchiveAndCleanup()
{
    QFETCH(int, status);
    QFETCH(bool, removed);

    LoopbackServer server;
    server.setStatus(status);
    QVERIFY(server.listen());
    useEndpoint(server.url());
    Log("MAIN", 1, "a line of the application's log");

    const QString attachment = m_dir.filePath("what-i-saw.txt");
    QFile file(attachment);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("the picture froze after ten seconds\n");
    file.close();

    FeedBackDialog dialog;
    dialog.form()->leFeedbackEmail->setText("tester@example.org");
    dialog.form()->txtFeedbackContentsEdit->setPlainText("The recording stopped.");
    dialog.form()->cmbAttachs->addText("what-i-saw.txt", attachment);
    // The test does not tick the box itself: attaching the log has to be the form's default.
    QVERIFY(dialog.form()->chkAttachLog->isChecked());
    dialog.onSubmit();
    // onSubmit() returns while the work is still going on, so the end is polled with the event
    // loop running.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isWorking(), 40000);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // The name a first job gets in the folder that init() emptied.
    const QString job = feedbackFolder() + "/fb.cnf";
    const QString archive = job + ".log.7z";
    // The dialog is done before the upload is: the post comes from a program of its own, and this
    // wait also lets the server take it in.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 30000);
    const RecordedRequest request = server.requests.first();
    QByteArray posted;
    QHash<QByteArray, QByteArray> values;
    for (const RecordedPart& part : request.parts) {
        values.insert(part.name, part.data);
        if (part.name == "log_file[]") {
            // Only the bare file name may be sent, without the folder it lies in.
            QCOMPARE(part.fileName, QByteArray("fb.cnf.log.7z"));
            posted = part.data;
        }
    }
    QCOMPARE(values.value("email"), QByteArray("tester@example.org"));
    QCOMPARE(values.value("content"), QByteArray("The recording stopped."));
    QCOMPARE(values.value("type"), QByteArray("3"));
    QVERIFY(!posted.isEmpty());

    // The posted archive is a real 7z archive holding the log and the attachment.
    QFile copy(m_dir.filePath("posted.7z"));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(posted);
    copy.close();
    QProcess list;
    list.start(program("7z"), {"l", copy.fileName()});
    // A blocking wait is fine here, since 7z needs nothing from this thread.
    QVERIFY(list.waitForFinished(30000));
    QCOMPARE(list.exitCode(), 0);
    const QByteArray listing = list.readAllStandardOutput();
    QVERIFY2(listing.contains("qz.log"), listing.constData());
    QVERIFY2(listing.contains("what-i-saw.txt"), listing.constData());

    if (removed) {
        // The uploader removes its files only after it has the answer, so the job may outlive the
        // recorded request for a moment. The archive is then checked without a wait: it must be
        // gone by the time the job is.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(job), 20000);
        QVERIFY(!QFileInfo::exists(archive));
    } else {
        // The uploader has written its failure before it ends.
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                // Opened anew at each poll, so lines added by the uploader in the meantime are
                // seen. The 500 at the end of the text is the status the server was told to
                // answer.
                QFile log(Utils::getAppLogPath());
                return log.open(QIODevice::ReadOnly) && log.readAll().contains("send feedback fail: 0 0 500");
            }(),
            20000);
        // Leaves time for a wrong removal after the log line to show; checking at once could pass
        // too early.
        QTest::qWait(300);
        QVERIFY(QFileInfo::exists(job));
        QVERIFY(QFileInfo::exists(archive));
    }
    QFile log(Utils::getAppLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.contains("[FeedBack] startDetached : 1"));
    QVERIFY(text.contains("I [Feedback] send feedback Url: " + server.url().toUtf8()));
}

// The server refuses the first report and accepts from then on. The second submission is answered
// with Retry, so it has to bring both reports: three requests in all, of which the last two carry
// the two texts.
void FeedbackProgramsTest::endToEnd_failedJobSentAgainAtNextSubmission()
{
    LoopbackServer server;
    server.setStatus(500);
    QVERIFY(server.listen());
    useEndpoint(server.url());
    const auto submit = [](const QString& text) {
        FeedBackDialog dialog;
        dialog.form()->leFeedbackEmail->setText("tester@example.org");
        dialog.form()->txtFeedbackContentsEdit->setPlainText(text);
        dialog.onSubmit();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isWorking(), 40000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    };
    // An unreadable log gives an empty array, so the polling below simply goes on.
    const auto log = [] {
        QFile f(Utils::getAppLogPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    submit("first, refused by the server");
    // A failed check inside the lambda returns only from the lambda, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 30000);
    // The uploader has given up on it and let the job go.
    QTRY_VERIFY_WITH_TIMEOUT(log().contains("send feedback fail: 0 0 500"), 20000);
    const QString first = feedbackFolder() + "/fb.cnf";
    // The job must be listed as unsent before the second form is submitted, as the offer to send
    // it again depends on it.
    QTRY_COMPARE_WITH_TIMEOUT(FeedBackDialog::unsentJobs(), QStringList{first}, 20000);

    server.setStatus(200);
    // Queued before the submission, since nobody is there to press a button when the question
    // comes up.
    OvTest::queueAnswers({QMessageBox::Retry});
    submit("second");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(OvTest::execLog().size(), 1);
    QVERIFY(OvTest::execLog().first().text.startsWith("An earlier report could not be sent."));
    // The refused post counts too: 1 from the first submission and 2 from the second.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 3, 30000);
    QStringList contents;
    // Starts at 1 to skip the refused request, which holds the first text as well.
    for (int i = 1; i < 3; ++i)
        for (const RecordedPart& part : server.requests.at(i).parts)
            if (part.name == "content")
                contents << QString::fromUtf8(part.data);
    // The two reports may arrive in either order; sorting makes the comparison independent of it.
    contents.sort();
    QCOMPARE(contents, (QStringList{"first, refused by the server", "second"}));
    // No file at all may remain, so this covers the archives of both jobs as well as the job
    // files.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(feedbackFolder()).entryList(QDir::Files).isEmpty(), 20000);
    QVERIFY(FeedBackDialog::unsentJobs().isEmpty());
}

// Supplies main() with the application object that the dialogs and applicationDirPath() need.
QTEST_MAIN(FeedbackProgramsTest)
#include "tst_feedbackprograms.moc"
