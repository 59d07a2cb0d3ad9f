/*
 * Shows the feedback form and turns what the user entered into a job file that a separate uploader
 * program sends. A submission runs through m_stage: Packing while 7z builds the archive, Launching
 * while the launcher starts the uploader, then Idle again. Both programs run asynchronously and
 * share one timer; their handlers ignore any report that arrives outside their own stage, so each
 * step ends once. Job, archive and lock lie side by side under names derived from the job path.
 * Jobs still in the folder are offered again at the next submission.
 */
#include "feedback/feedbackdialog.h"

#include "feedback/feedbackdialog_ui.h"
#include "feedback/feedbacktask.h"

#include "core/utils.h"
#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"
#include "scheduler/taskdaemonpaths.h"
#include "widgets/customcombox.h"
#include "widgets/customfeedbacklineedit.h"
#include "widgets/customtextedit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace {

// True while a form opened by showFeedBack is on screen.
bool feedbackShowing = false;

constexpr int kArchiverWaitMs = 30000;
// The launcher exits as soon as the uploader runs; this only bounds a stuck start.
constexpr int kLauncherWaitMs = 10000;

// Values set by tests; an empty folder or a time of zero or less selects the real one.
QString g_applicationDirForTest;
int g_archiverTimeoutForTest = 0;
int g_launcherTimeoutForTest = 0;

const char kModule[] = "FeedBack";

// The application data folder is ensured by this call, the feedback folder below it is not;
// getFeedbackFilePath does that before a job is written.
QString feedbackFolder()
{
    return Utils::getAppDataLocation() + QStringLiteral("/feedback");
}

// Trimmed, so an address made of blanks counts as no address.
QString feedbackUrl()
{
    return OvProductInfo::instance()->extendParam(QStringLiteral("feedbackUrl"), QString()).trimmed();
}

// The archive the form makes for a job, and the lock the uploader holds on a
// job while it sends it.
QString archiveOf(const QString& jobPath)
{
    // For "fb.cnf" this is "fb.cnf.log.7z". Neither it nor the lock name ends in ".cnf", so
    // unsentJobs does not take them for jobs.
    return jobPath + QStringLiteral(".log.7z");
}

QString uploadLockOf(const QString& jobPath)
{
    return jobPath + QStringLiteral(".lock");
}

QString launcherPath()
{
    return QDir::toNativeSeparators(FeedBackDialog::applicationDir() + QStringLiteral("/Launcher"));
}

QString uploaderPath()
{
    return QDir::toNativeSeparators(FeedBackDialog::applicationDir() + QStringLiteral("/Feedback"));
}

// A program run without input, its output thrown away.
QProcess* quietProcess()
{
    // With null devices there is no pipe that could fill up and stall the program. The process has
    // no parent, so whoever asks for it must delete it.
    auto* process = new QProcess;
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    return process;
}

// An earlier job is sent to the address the product has now: a job kept
// without one would otherwise fail again.
void pointJobAt(const QString& jobPath, const QString& url)
{
    QFile file(jobPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    FeedbackTask job;
    // A file that does not parse as a job is left as it is, and one that already has this address
    // is not rewritten.
    if (!job.loadFrom(file.readAll()) || job.feedbackUrl() == url)
        return;
    // The file is open for reading and has to be closed before it can be opened again for writing.
    file.close();
    job.setFeedbackUrl(url);
    QByteArray bytes;
    job.saveTo(bytes);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

// Blocks until the form closes. A second call made meanwhile, from the form's nested event loop,
// returns at once instead of opening another form.
void FeedBackDialog::showFeedBack(QWidget* parent)
{
    if (feedbackShowing)
        return;
    feedbackShowing = true;

    // On the heap behind a guard: a parent closed meanwhile takes the form with it.
    QPointer<FeedBackDialog> dialog = new FeedBackDialog(parent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    dialog->exec();

    feedbackShowing = false;
    // If the parent took the form with it, the guard is null here and the delete does nothing.
    delete dialog.data();
}

void FeedBackDialog::offer(QWidget* parent, const QString& text)
{
    // The message box runs an event loop in which the parent may go away; the form then opens
    // without a parent instead of on a dangling pointer.
    QPointer<QWidget> over(parent);
    const int answer = OvMessageBox::information(parent, OvProductInfo::instance()->productName(), text,
                                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                                                 QMessageBox::Cancel);
    if (answer == QMessageBox::Ok)
        showFeedBack(over);
}

FeedBackDialog::FeedBackDialog(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_FeedBackDialog)
    , m_task(nullptr)
{
    ui->setupUi(this);
    ui->leFeedbackEmail->setAttribute(Qt::WA_MacShowFocusRect, false);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

    ui->chkAttachLog->setChecked(true);
    ui->lblLog->setText(QStringLiteral("log.log"));
    ui->lblAddAttach->setText(QStringLiteral("<a href=\"attach\">%1</a>").arg(tr("Add attachment")));
    ui->leFeedbackEmail->setTipText(tr("Enter your email address here"));
    ui->txtFeedbackContentsEdit->setTipText(
        tr("Tips:") + QLatin1Char('\n')
        + tr("Please leave any comment, suggestion or error you encountered here. The more information you "
             "provide, the more likely we will solve the problem."));

    // Connected after the starting values are set, so filling in the form runs no handler.
    // textEdited reports typing and not setText, which lets onEmailChanged rewrite the field
    // without calling itself.
    connect(ui->leFeedbackEmail, &QLineEdit::textEdited, this, &FeedBackDialog::onEmailChanged);
    connect(ui->lblAddAttach, &QLabel::linkActivated, this, &FeedBackDialog::onAddAttachment);
    connect(ui->btnSubmit, &QPushButton::clicked, this, &FeedBackDialog::onSubmit);
    connect(ui->chkAttachLog, &QCheckBox::stateChanged, this, &FeedBackDialog::onLogStateChanged);
    m_task = new FeedbackTask;
    // One timer is enough because packing and launching never overlap; the stage at timeout tells
    // which program is late.
    m_wait = new QTimer(this);
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, [this] {
        if (m_stage == Packing) {
            // A half-written archive is worse than none: the uploader skips a missing one.
            Log(kModule, 2, "archiver did not finish within %d ms", m_wait->interval());
            // Cut off before the kill, which would otherwise raise finished and report the same
            // run again; onArchiverDone is called directly instead.
            disconnect(m_archiver, nullptr, this, nullptr);
            m_archiver->kill();
            QFile::remove(m_archivePath);
            onArchiverDone();
        } else if (m_stage == Launching) {
            Log(kModule, 2, "the launcher did not answer within %d ms", m_wait->interval());
            // A late launcher is treated like a failed one: the job is withdrawn and the user is
            // asked to try again.
            onLauncherDone(false);
        }
    });
    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
}

FeedBackDialog::~FeedBackDialog()
{
    // Signals are cut first so that a dying process cannot call into a form being destroyed. A
    // running one is killed and given up to a second to end before its object is deleted; a
    // pointer still null means that step was never reached.
    for (QProcess* process : {m_archiver, m_launcher}) {
        if (!process)
            continue;
        disconnect(process, nullptr, this, nullptr);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
        delete process;
    }
    delete m_task;
    delete ui;
}

void FeedBackDialog::setApplicationDirForTest(const QString& dir)
{
    g_applicationDirForTest = dir;
}

void FeedBackDialog::setArchiverTimeoutForTest(int ms)
{
    g_archiverTimeoutForTest = ms;
}

void FeedBackDialog::setLauncherTimeoutForTest(int ms)
{
    g_launcherTimeoutForTest = ms;
}

QString FeedBackDialog::applicationDir()
{
    return g_applicationDirForTest.isEmpty() ? QCoreApplication::applicationDirPath() : g_applicationDirForTest;
}

void FeedBackDialog::onEmailChanged(const QString& text)
{
    QString cleaned = text.simplified();
    cleaned.remove(QLatin1Char(' '));
    if (cleaned != text)
        ui->leFeedbackEmail->setText(cleaned);
    ui->lblEmailError->setText(QString());
}

bool FeedBackDialog::isEmailValid() const
{
    const QString text = ui->leFeedbackEmail->text();
    const int at = text.indexOf(QLatin1Char('@'));
    // Asks for at least one character on each side of the first @: "a@b" has it at 1 of length 3
    // and passes, "@b" (0), "a@" (1, not below 1) and text without one (-1) fail.
    return at >= 1 && at < text.length() - 1;
}

void FeedBackDialog::onAddAttachment()
{
    QString startDir = OvSettings::instance()->applicationParam(QStringLiteral("Recover/attachmentDir")).toString();
    if (startDir.isEmpty())
        startDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QList<QString> chosen;
    Utils::showNativeFileDialogGetFiles(startDir, chosen, tr("Attach File(s)."), this);
    if (chosen.isEmpty())
        return;
    // Remembered before the size check, so the next panel opens in this folder even when the picks
    // are refused.
    OvSettings::instance()->setApplicationParam(QStringLiteral("Recover/attachmentDir"),
                                                QFileInfo(chosen.first()).absolutePath());

    // The limit applies to the listed files and the new picks together, not to each file.
    qint64 total = 0;
    for (const QVariant& listed : ui->cmbAttachs->getAllTextData())
        total += QFileInfo(listed.toString()).size(); // a file gone since counts 0
    for (const QString& path : std::as_const(chosen))
        total += QFileInfo(path).size();

    // A total over the limit refuses the whole pick and leaves the list as it was; a total exactly
    // at the limit is accepted.
    if (total > FeedbackTask::kMaxFileBytes) {
        Utils::showMacWindowMessage(
            MsgInformation, this,
            tr("The maximum size of the attachment is 15MB. Your file size is larger than 15 MB."), MsgBtnOk);
        return;
    }
    // The list shows the bare file name and keeps the full path as data; the size check and
    // make7zFile read that path back.
    for (const QString& path : std::as_const(chosen))
        ui->cmbAttachs->addText(QFileInfo(path).fileName(), path);
}

void FeedBackDialog::onSubmit()
{
    if (isWorking())
        return;
    if (!isEmailValid()) {
        ui->lblEmailError->setText(tr("Invalid email address!"));
        return;
    }
    submit();
}

void FeedBackDialog::onRadioTechStateChanged(bool checked)
{
    ui->chkAttachLog->setChecked(checked);
}

// Turning this choice on clears the log box; turning it off does not tick the box again.
void FeedBackDialog::onRadioStateChanged(bool checked)
{
    if (checked)
        ui->chkAttachLog->setChecked(false);
}

void FeedBackDialog::onLogStateChanged(int state)
{
    ui->lblLog->setVisible(state == Qt::Checked);
}

// Starts a submission and returns while it is still running: with something to pack it continues
// in onArchiverDone, otherwise it writes the job right away.
void FeedBackDialog::submit()
{
    if (isWorking())
        return;
    // Asked before the new job gets its path, so the new job is not among those offered and the
    // name of a removed one is free again.
    offerUnsentJobs();

    // A fresh job each time, so a submission tried again after a failure
    // carries nothing of the first attempt.
    *m_task = FeedbackTask();
    const OvProductInfo* product = OvProductInfo::instance();
    m_task->setFeedbackUrl(product->extendParam(QStringLiteral("feedbackUrl"), QString()));
    m_task->setBrandName(product->brand());
    bool idOk = false;
    const int productId = product->productID().toInt(&idOk, 10);
    // A product id that is not a decimal number is sent as 0.
    m_task->setProduct(idOk ? productId : 0);
    m_task->setProductName(product->productName(QString()));
    m_task->setProducVersion(product->productVersion(QString()));
    m_task->setAffiliateId(product->affiliateID());
    m_task->setType(3);
    m_task->setLevel(2);
    m_task->setEmail(ui->leFeedbackEmail->text());
    m_task->setContent(ui->txtFeedbackContentsEdit->toPlainText());

    // Names of the fields the uploader is to send, handed to the job in writeJobAndSend. log_file
    // is added below only when an archive is planned, so a plain report does not announce one.
    m_nodes = {QStringLiteral("brand_id"),     QStringLiteral("product_id"),
               QStringLiteral("product_version"), QStringLiteral("product_name"),
               QStringLiteral("affiliate_id"), QStringLiteral("os"),
               QStringLiteral("type"),         QStringLiteral("level"),
               QStringLiteral("email"),        QStringLiteral("content")};

    m_feedbackFilePath = getFeedbackFilePath();
    // An empty path means this submission has no archive; the clean-up and the messages test for
    // that.
    m_archivePath.clear();
    m_closeRequested = false;
    // Set before the archiver starts, because onArchiverDone drops any report that comes outside
    // Packing.
    setWorking(Packing);

    if (ui->chkAttachLog->isChecked() || ui->cmbAttachs->count() > 0) {
        m_archivePath = archiveOf(m_feedbackFilePath);
        m_task->setLogFile(m_archivePath);
        m_nodes.append(QStringLiteral("log_file"));
        Log(kModule, 1, "LogFileSeted : %s", qUtf8Printable(m_archivePath));
        make7zFile(m_archivePath);
        return;
    }
    writeJobAndSend();
}

// Asks what to do with jobs left from earlier. Send Again points them at the current address and
// notes them in m_resend, Remove deletes them with their archives, and Keep changes nothing, so
// they are offered again next time.
void FeedBackDialog::offerUnsentJobs()
{
    const QStringList jobs = unsentJobs();
    if (jobs.isEmpty())
        return;
    const QString url = feedbackUrl();
    OvMessageBox box(this);
    box.setWindowModality(Qt::WindowModal);
    box.setIcon(4);
    box.setText((jobs.size() == 1 ? tr("An earlier report could not be sent.")
                                  : tr("%1 earlier reports could not be sent.").arg(jobs.size()))
                + QLatin1Char(' ')
                + tr("They are kept in \"%1\".").arg(QDir::toNativeSeparators(feedbackFolder())));
    box.setInformativeText(url.isEmpty() ? tr("There is no address to send reports to. Remove them, or keep them?")
                                         : tr("Send them again with this report, remove them, or keep them?"));
    box.setButtons(QMessageBox::NoButton);
    // Without an address, sending again could not succeed, so the button is left out and Keep
    // becomes the default.
    if (!url.isEmpty())
        box.addButton(tr("Send Again"), QMessageBox::Retry);
    box.addButton(tr("Remove"), QMessageBox::Discard);
    box.addButton(tr("Keep"), QMessageBox::Cancel);
    box.setDefaultButton(url.isEmpty() ? QMessageBox::Cancel : QMessageBox::Retry);
    // Closing the box with Escape must not delete anything, so it counts as Keep.
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = box.exec();
    if (answer == QMessageBox::Retry && !url.isEmpty()) {
        for (const QString& job : jobs)
            pointJobAt(job, url);
        // Noted here but started in onLauncherDone, once the launcher has proved to work with the
        // new job.
        m_resend = jobs;
    } else if (answer == QMessageBox::Discard) {
        for (const QString& job : jobs) {
            removeJob(job);
            Log(kModule, 1, "unsent job %s removed", qUtf8Printable(job));
        }
    }
}

// Lists the jobs that no uploader is sending at the moment, which are the ones the form may resend
// or delete.
QStringList FeedBackDialog::unsentJobs()
{
    static const QRegularExpression jobName(QStringLiteral("^fb(?:_([0-9]+))?\\.cnf$"));
    // In the order they were written: fb.cnf, fb_1.cnf, fb_2.cnf...
    QMap<qint64, QString> numbered;
    for (const QFileInfo& entry : QDir(feedbackFolder()).entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch match = jobName.match(entry.fileName());
        // The key is the number, not the name: fb.cnf has no digits and sorts as 0, and fb_10
        // comes after fb_2, which sorting by name would reverse.
        if (match.hasMatch())
            numbered.insert(match.captured(1).toLongLong(), entry.absoluteFilePath());
    }
    QStringList jobs;
    for (const QString& job : std::as_const(numbered)) {
        // An uploader holds the lock while it sends the job; a lock of one that
        // died is stale and taken over here.
        QLockFile upload(uploadLockOf(job));
        // A wait of 0 keeps the form from blocking: a job whose lock is held is left to its
        // uploader.
        if (!upload.tryLock(0))
            continue;
        // The lock served as a test; it is given back so that an uploader started for this job can
        // take it.
        upload.unlock();
        jobs.append(job);
    }
    return jobs;
}

void FeedBackDialog::removeJob(const QString& jobPath)
{
    QFile::remove(jobPath);
    // Only the form's own archive, never what a link in its place points to.
    const QFileInfo archive(archiveOf(jobPath));
    // isFile follows links, so a dangling link or one to a folder is caught by isSymLink alone;
    // removing it deletes the link itself. A real folder under this name is left.
    if (archive.isSymLink() || archive.isFile())
        QFile::remove(archive.absoluteFilePath());
}

// Reached when the archiver finishes, fails to start or runs out of time; the stage check lets the
// first of these through and drops the rest.
void FeedBackDialog::onArchiverDone()
{
    if (m_stage != Packing)
        return;
    // The timer has to stop here, since it would otherwise run on into the next stage and count
    // against the launcher.
    m_wait->stop();
    disconnect(m_archiver, nullptr, this, nullptr);
    writeJobAndSend();
}

void FeedBackDialog::writeJobAndSend()
{
    m_task->setNeedSendNodes(m_nodes);
    QByteArray bytes;
    m_task->saveTo(bytes);

    QFile job(m_feedbackFilePath);
    // A short write or a failed flush counts as failure too; the flush brings out errors such as a
    // full disk that buffering would hide until the close.
    const bool written = job.open(QIODevice::WriteOnly | QIODevice::Truncate) && job.write(bytes) == bytes.size()
                         && job.flush();
    // Read before close, which resets the error text.
    const QString error = job.errorString();
    job.close();
    if (!written) {
        Log(kModule, 2, "cannot write the feedback job %s: %s", qUtf8Printable(m_feedbackFilePath),
            qUtf8Printable(error));
        abandonSubmission(tr("Your feedback could not be saved in \"%1\". Please make sure that "
                             "the folder can be written and try again.")
                              .arg(QFileInfo(m_feedbackFilePath).absolutePath()));
        finishCloseRequest();
        return;
    }

    // The job is already saved at this point, so it stays in the folder and the next submission
    // offers it again.
    if (m_task->feedbackUrl().trimmed().isEmpty()) {
        // Nothing can take the report anywhere: say so, and where it is.
        Log(kModule, 2, "no feedback address is set up; the job %s is kept", qUtf8Printable(m_feedbackFilePath));
        setWorking(Idle);
        QString text = tr("Your report could not be sent: no address to send reports to is set up.") + QLatin1Char(' ');
        // The archive is mentioned only if it is really there, because packing may have failed or
        // been cut short.
        if (!m_archivePath.isEmpty() && QFileInfo::exists(m_archivePath))
            text += tr("The report was kept in \"%1\", with its logs and attachments in the archive \"%2\".")
                        .arg(QDir::toNativeSeparators(m_feedbackFilePath), QDir::toNativeSeparators(m_archivePath));
        else
            text += tr("The report was kept in \"%1\".").arg(QDir::toNativeSeparators(m_feedbackFilePath));
        Utils::showMacWindowMessage(MsgWarning, this, text, MsgBtnOk);
        accept();
        return;
    }

    Log(kModule, 1, "startProcess");
    startProcess();
}

// Undoes a submission that failed: removes its job and archive, forgets the resend list and
// unlocks the form. The earlier jobs themselves stay on disk and will be offered again.
void FeedBackDialog::abandonSubmission(const QString& message)
{
    // Nothing will upload this job: leave no job or archive behind for a
    // later attempt to trip over, and keep the form with the user's text.
    QFile::remove(m_feedbackFilePath);
    if (!m_archivePath.isEmpty())
        QFile::remove(m_archivePath);
    m_resend.clear();
    setWorking(Idle);
    Utils::showMacWindowMessage(MsgWarning, this, message, MsgBtnOk);
}

// Carries out a close that reject put off during Launching. It goes to the base class directly, as
// there is no stage left to wind up.
void FeedBackDialog::finishCloseRequest()
{
    if (m_closeRequested && m_stage == Idle) {
        m_closeRequested = false;
        OvDialogBase::reject();
    }
}

// Changes the stage and the input fields together, so the user cannot alter the form while a
// submission is using it.
void FeedBackDialog::setWorking(Stage stage)
{
    m_stage = stage;
    const bool idle = stage == Idle;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->leFeedbackEmail, ui->txtFeedbackContentsEdit,
                                                      ui->chkAttachLog, ui->lblAddAttach, ui->cmbAttachs,
                                                      ui->btnSubmit})
        w->setEnabled(idle);
    ui->btnSubmit->setText(idle ? tr("Submit") : tr("Sending..."));
}

// What closing does depends on the stage: Idle closes, Packing cancels the submission and then
// closes, Launching postpones the close.
void FeedBackDialog::reject()
{
    if (m_stage == Packing) {
        // Nothing is written yet: the submission ends here, as if not made.
        Log(kModule, 1, "submission cancelled while packing");
        m_wait->stop();
        disconnect(m_archiver, nullptr, this, nullptr);
        m_archiver->kill();
        // Waits for the process to end, up to a second, so that it is no longer writing the
        // archive when the file is removed.
        m_archiver->waitForFinished(1000);
        if (!m_archivePath.isEmpty())
            QFile::remove(m_archivePath);
        m_resend.clear();
        setWorking(Idle);
    } else if (m_stage == Launching) {
        // The uploader may be on its way with the job: its answer decides.
        m_closeRequested = true;
        // The form stays open for now: onLauncherDone closes it on success, and finishCloseRequest
        // does so after a failure.
        return;
    }
    OvDialogBase::reject();
}

// Gives the first free name: with fb.cnf and fb_1.cnf present it is fb_2.cnf. Nothing is created
// yet, but the archive name is derived from this path, so it has to be fixed before packing.
QString FeedBackDialog::getFeedbackFilePath() const
{
    const QString folder = feedbackFolder();
    Utils::ensureExists(folder);
    QString candidate = folder + QStringLiteral("/fb.cnf");
    for (qint64 n = 1; QFileInfo::exists(candidate); ++n)
        candidate = folder + QStringLiteral("/fb_") + QString::number(n) + QStringLiteral(".cnf");
    return candidate;
}

// Collects the logs, if ticked, and the attachments, then starts the archiver and returns; the
// submission goes on in onArchiverDone.
void FeedBackDialog::make7zFile(const QString& archivePath)
{
    // The application's own link to the archiver; without it, the one on PATH.
    QString program = applicationDir() + QStringLiteral("/7z");
    if (!QFileInfo::exists(program))
        program = QStringLiteral("7z");

    QStringList args = {QStringLiteral("a"), archivePath};
    if (ui->chkAttachLog->isChecked()) {
        args.append(Utils::getAppLogPath());
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Numbers 0 to 9 are tried and those found are taken; a gap does not end the search.
        for (int i = 0; i < 10; ++i) {
            const QString engineLog = documents + QStringLiteral("/Log Files/Zizidezeve%1.txt").arg(i);
            if (QFileInfo::exists(engineLog))
                args.append(engineLog);
        }
        const QString daemonLog = TaskDaemonPaths::logPath();
        if (QFileInfo::exists(daemonLog))
            args.append(daemonLog);
    }
    for (const QVariant& data : ui->cmbAttachs->getAllTextData()) {
        const QString path = data.toString();
        // Attachments deleted since they were picked are skipped, and one that is already listed,
        // such as the application log, is not passed twice.
        if (QFileInfo::exists(path) && !args.contains(path))
            args.append(path);
    }
    for (const QString& arg : std::as_const(args))
        Log(kModule, 1, "lst Args:%s", qUtf8Printable(arg));

    // The process of an earlier attempt is deleted later, from the event loop, so that it is not
    // destroyed while one of its own signals may still be running.
    if (m_archiver)
        m_archiver->deleteLater();
    m_archiver = quietProcess();
    // Whatever the archiver made, or failed to make, the job goes on; the
    // uploader leaves out an archive that is not there.
    connect(m_archiver, &QProcess::finished, this, &FeedBackDialog::onArchiverDone);
    // A program that never started emits no finished, so this case is handled here. A crash is
    // left alone because finished follows it.
    connect(m_archiver, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            Log(kModule, 2, "the archiver did not start");
            onArchiverDone();
        }
    });
    // Started before the process, so a start failure reported at once finds a running timer to
    // stop; in the other order the timer would be started after the step had ended.
    m_wait->start(g_archiverTimeoutForTest > 0 ? g_archiverTimeoutForTest : kArchiverWaitMs);
    m_archiver->start(program, args);
}

void FeedBackDialog::startProcess()
{
    setWorking(Launching);
    // The launcher detaches the uploader into its own session and exits at
    // once, 0 when the uploader runs; its exit code is what tells success.
    if (m_launcher)
        m_launcher->deleteLater();
    m_launcher = quietProcess();
    // Counts as started only on a normal exit with code 0; a crash or any other code takes the
    // failure path.
    connect(m_launcher, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        onLauncherDone(status == QProcess::NormalExit && code == 0);
    });
    connect(m_launcher, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onLauncherDone(false);
    });
    // The launcher exits as soon as the uploader runs; the wait only bounds a stuck start.
    m_wait->start(g_launcherTimeoutForTest > 0 ? g_launcherTimeoutForTest : kLauncherWaitMs);
    m_launcher->start(launcherPath(), {uploaderPath(), m_feedbackFilePath});
}

// Gets its answer from the exit code, a failed start or the timer, and handles only the first,
// since each way out leaves the Launching stage.
void FeedBackDialog::onLauncherDone(bool started)
{
    if (m_stage != Launching)
        return;
    m_wait->stop();
    disconnect(m_launcher, nullptr, this, nullptr);
    // Still running only when the timer gave up on it; it is stopped so that it does not start an
    // uploader for a job about to be removed.
    if (m_launcher->state() != QProcess::NotRunning)
        m_launcher->kill();
    Log(kModule, 1, "startDetached : %d", started ? 1 : 0);
    if (!started) {
        abandonSubmission(tr("The feedback could not be sent because the uploader did not start. "
                             "Please try again."));
        finishCloseRequest();
        return;
    }
    // The earlier jobs the user wants sent again go the same way, each with
    // an uploader of its own.
    for (const QString& job : std::as_const(m_resend)) {
        // These starts are not waited for: the result says whether the launcher could be started,
        // goes to the log, and does not change the outcome of the new report.
        const bool resent = QProcess::startDetached(launcherPath(), {uploaderPath(), job});
        Log(kModule, 1, "resend %s : %d", qUtf8Printable(job), resent ? 1 : 0);
    }
    m_resend.clear();
    setWorking(Idle);
    // Also settles a close the user asked for during Launching, as accepting closes the form.
    accept();
}
