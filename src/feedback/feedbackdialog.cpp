#include "feedback/feedbackdialog.h"

#include "feedback/feedbackdialog_ui.h"
#include "feedback/feedbacktask.h"

#include "core/utils.h"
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
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// True while a form opened by showFeedBack is on screen.
bool feedbackShowing = false;

constexpr int kArchiverWaitMs = 30000;
// The launcher exits as soon as the uploader runs; this only bounds a stuck start.
constexpr int kLauncherWaitMs = 10000;

QString g_applicationDirForTest;
int g_archiverTimeoutForTest = 0;

const char kModule[] = "FeedBack";

} // namespace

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
    delete dialog.data();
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

    connect(ui->leFeedbackEmail, &QLineEdit::textEdited, this, &FeedBackDialog::onEmailChanged);
    connect(ui->lblAddAttach, &QLabel::linkActivated, this, &FeedBackDialog::onAddAttachment);
    connect(ui->btnSubmit, &QPushButton::clicked, this, &FeedBackDialog::onSubmit);
    connect(ui->chkAttachLog, &QCheckBox::stateChanged, this, &FeedBackDialog::onLogStateChanged);
    m_task = new FeedbackTask;
    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
}

FeedBackDialog::~FeedBackDialog()
{
    delete m_archiver;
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
    OvSettings::instance()->setApplicationParam(QStringLiteral("Recover/attachmentDir"),
                                                QFileInfo(chosen.first()).absolutePath());

    qint64 total = 0;
    for (const QVariant& listed : ui->cmbAttachs->getAllTextData())
        total += QFileInfo(listed.toString()).size(); // a file gone since counts 0
    for (const QString& path : std::as_const(chosen))
        total += QFileInfo(path).size();

    if (total > FeedbackTask::kMaxFileBytes) {
        Utils::showMacWindowMessage(
            MsgInformation, this,
            tr("The maximum size of the attachment is 15MB. Your file size is larger than 15 MB."), MsgBtnOk);
        return;
    }
    for (const QString& path : std::as_const(chosen))
        ui->cmbAttachs->addText(QFileInfo(path).fileName(), path);
}

void FeedBackDialog::onSubmit()
{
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

void FeedBackDialog::onRadioStateChanged(bool checked)
{
    if (checked)
        ui->chkAttachLog->setChecked(false);
}

void FeedBackDialog::onLogStateChanged(int state)
{
    ui->lblLog->setVisible(state == Qt::Checked);
}

void FeedBackDialog::submit()
{
    // A fresh job each time, so a submission tried again after a failure
    // carries nothing of the first attempt.
    *m_task = FeedbackTask();
    const OvProductInfo* product = OvProductInfo::instance();
    m_task->setFeedbackUrl(product->extendParam(QStringLiteral("feedbackUrl"), QString()));
    m_task->setBrandName(product->brand());
    bool idOk = false;
    const int productId = product->productID().toInt(&idOk, 10);
    m_task->setProduct(idOk ? productId : 0);
    m_task->setProductName(product->productName(QString()));
    m_task->setProducVersion(product->productVersion(QString()));
    m_task->setAffiliateId(product->affiliateID());
    m_task->setType(3);
    m_task->setLevel(2);
    m_task->setEmail(ui->leFeedbackEmail->text());
    m_task->setContent(ui->txtFeedbackContentsEdit->toPlainText());

    QList<QString> nodes = {QStringLiteral("brand_id"),     QStringLiteral("product_id"),
                            QStringLiteral("product_version"), QStringLiteral("product_name"),
                            QStringLiteral("affiliate_id"), QStringLiteral("os"),
                            QStringLiteral("type"),         QStringLiteral("level"),
                            QStringLiteral("email"),        QStringLiteral("content")};

    m_feedbackFilePath = getFeedbackFilePath();

    QString archivePath;
    if (ui->chkAttachLog->isChecked() || ui->cmbAttachs->count() > 0) {
        archivePath = m_feedbackFilePath + QStringLiteral(".log.7z");
        make7zFile(archivePath);
        m_task->setLogFile(archivePath);
        nodes.append(QStringLiteral("log_file"));
        Log(kModule, 1, "LogFileSeted : %s", qUtf8Printable(archivePath));
    }

    m_task->setNeedSendNodes(nodes);
    QByteArray bytes;
    m_task->saveTo(bytes);

    QFile job(m_feedbackFilePath);
    const bool written = job.open(QIODevice::WriteOnly | QIODevice::Truncate) && job.write(bytes) == bytes.size()
                         && job.flush();
    const QString error = job.errorString();
    job.close();
    if (!written) {
        Log(kModule, 2, "cannot write the feedback job %s: %s", qUtf8Printable(m_feedbackFilePath),
            qUtf8Printable(error));
        abandonSubmission(archivePath, tr("Your feedback could not be saved in \"%1\". Please make sure that "
                                          "the folder can be written and try again.")
                                           .arg(QFileInfo(m_feedbackFilePath).absolutePath()));
        return;
    }

    Log(kModule, 1, "startProcess");
    if (!startProcess()) {
        abandonSubmission(archivePath, tr("The feedback could not be sent because the uploader did not start. "
                                          "Please try again."));
        return;
    }
    accept();
}

void FeedBackDialog::abandonSubmission(const QString& archivePath, const QString& message)
{
    // Nothing will upload this job: leave no job or archive behind for a
    // later attempt to trip over, and keep the form with the user's text.
    QFile::remove(m_feedbackFilePath);
    if (!archivePath.isEmpty())
        QFile::remove(archivePath);
    Utils::showMacWindowMessage(MsgWarning, this, message, MsgBtnOk);
}

QString FeedBackDialog::getFeedbackFilePath() const
{
    const QString folder = Utils::getAppDataLocation() + QStringLiteral("/feedback");
    Utils::ensureExists(folder);
    QString candidate = folder + QStringLiteral("/fb.cnf");
    for (qint64 n = 1; QFileInfo::exists(candidate); ++n)
        candidate = folder + QStringLiteral("/fb_") + QString::number(n) + QStringLiteral(".cnf");
    return candidate;
}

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
        if (QFileInfo::exists(path) && !args.contains(path))
            args.append(path);
    }
    for (const QString& arg : std::as_const(args))
        Log(kModule, 1, "lst Args:%s", qUtf8Printable(arg));

    delete m_archiver;
    m_archiver = new QProcess;
    m_archiver->setStandardInputFile(QProcess::nullDevice());
    m_archiver->setStandardOutputFile(QProcess::nullDevice());
    m_archiver->setStandardErrorFile(QProcess::nullDevice());
    m_archiver->start(program, args);
    const int wait = g_archiverTimeoutForTest > 0 ? g_archiverTimeoutForTest : kArchiverWaitMs;
    if (!m_archiver->waitForFinished(wait) && m_archiver->state() != QProcess::NotRunning) {
        // A half-written archive is worse than none: the uploader skips a missing one.
        Log(kModule, 2, "archiver did not finish within %d ms", wait);
        m_archiver->kill();
        m_archiver->waitForFinished(1000);
        QFile::remove(archivePath);
    }
}

bool FeedBackDialog::startProcess()
{
    const QString launcher = QDir::toNativeSeparators(applicationDir() + QStringLiteral("/Launcher"));
    const QString uploader = QDir::toNativeSeparators(applicationDir() + QStringLiteral("/Feedback"));

    // The launcher detaches the uploader into its own session and exits at
    // once, 0 when the uploader runs; its exit code is what tells success.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(launcher, {uploader, m_feedbackFilePath});
    const bool started = process.waitForFinished(kLauncherWaitMs) && process.exitStatus() == QProcess::NormalExit
                         && process.exitCode() == 0;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    Log(kModule, 1, "startDetached : %d", started ? 1 : 0);
    return started;
}
