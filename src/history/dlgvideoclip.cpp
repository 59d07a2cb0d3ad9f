/*
 * Previews a finished recording and lets the user trim, save or discard it. onSave takes one of
 * three routes: a trimmed video is exported, an untrimmed one goes straight to the copy, and audio
 * is converted. Engine reports arrive as queued signals; after a successful export or conversion,
 * sigSave hands the result to a SelectSavePath on m_copyThread. onCompleted adds the saved file to
 * the history and accepts, while failures offer feedback or a fallback. m_exportFile is the file
 * to be saved next, and m_copying selects the source of the progress figure.
 */
#include "history/dlgvideoclip.h"

#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/unsavedrecording.h"
#include "core/utils.h"
#include "feedback/feedbackdialog.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "history/avclipmanager.h"
#include "history/dlgvideoclip_ui.h"
#include "history/selectsavepath.h"
#include "logging/ovlog.h"
#include "mainwindow/systemstatusbar.h"
#include "widgets/dlgrerecord.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMovie>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>

namespace {

constexpr const char* kModule = "DlgVideoClip";
// The answer of showMacWindowMessage that counts as consent; any other value is taken as a
// refusal.
constexpr int kStandardOk = 1024;

// Holds the replacement set by setFeedbackOpenerForTest. It is returned by reference so the setter
// can assign to it, and while it is empty offerFeedback opens the real dialog.
std::function<void(QWidget*)>& feedbackOpener()
{
    static std::function<void(QWidget*)> opener;
    return opener;
}

// 3725.5 seconds become 3725500 ms and, with "hh:mm:ss.zzz", the text "01:02:05.500". Zero and
// negative lengths are shown as zero.
QString timeText(double seconds, const char* format)
{
    const int ms = seconds > 0 ? static_cast<int>(seconds * 1000) : 0;
    return QTime(0, 0, 0, 0).addMSecs(ms).toString(QLatin1String(format));
}

QTime timeOf(double seconds)
{
    const int ms = seconds > 0 ? static_cast<int>(seconds * 1000) : 0;
    return QTime(0, 0, 0, 0).addMSecs(ms);
}

} // namespace

// Uses the time of day and ignores the date: 00:01:02.500 gives 60 + 2 + 0.5 = 62.5.
double DateTimeToSecond(QDateTime time)
{
    const QTime t = time.time();
    return t.hour() * 3600 + t.minute() * 60 + t.second() + t.msec() / 1000.0;
}

void DlgVideoClip::setFeedbackOpenerForTest(std::function<void(QWidget*)> opener)
{
    feedbackOpener() = std::move(opener);
}

DlgVideoClip::DlgVideoClip(QString file, MainWindowBase* mainWindow, QWidget* parent, bool isVideo, bool autoSave)
    : OvDialogBase(parent), ui(new Ui_DlgVideoClip), m_file(file), m_mainWindow(mainWindow), m_isVideo(isVideo),
      m_autoSave(autoSave)
{
    ui->setupUi(this);
    // Has to run before m_progressImg is read at the end of this constructor.
    ensurePolished();   // the skin sets progressImg
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);

    // Stays set for the whole life of the dialog; the destructor clears it.
    RecordParameter::instance()->m_bPreviewing = true;

    const QFileInfo info(m_file);
    // A video "rec.mp4" gets the export name "rec_clip.mp4" in the same folder. For audio the name
    // stops at the dot, because AudioExport appends the extension of the chosen format.
    m_exportFile = m_isVideo ? info.path() + QLatin1Char('/') + info.baseName() + QStringLiteral("_clip.")
                                   + info.suffix()
                             : m_file + QStringLiteral("_clip.");

    for (QDateTimeEdit* edit : {ui->dteStart, ui->dteEnd}) {
        edit->setCurrentSection(QDateTimeEdit::MSecSection);
        edit->setEnabled(false);
    }

    m_clipManager = new AVClipManager;
    // Audio needs its player even when saving automatically, because AudioExport starts nothing
    // without one. An automatically saved video is only copied, so no player is made for it.
    if (!m_isVideo)
        m_clipManager->createAudioPlayer(ui->wdgRender);
    else if (!m_autoSave)
        m_clipManager->createVideoPlayer(m_file, ui->wdgRender);
    m_clipManager->setControlsStyle(contralsStyle(2));

    connect(ui->btnSave, &QPushButton::clicked, this, &DlgVideoClip::onSave);
    connect(ui->btnClip, &QPushButton::clicked, this, &DlgVideoClip::onClip);
    connect(ui->btnReRecord, &QPushButton::clicked, this, &DlgVideoClip::onReRecord);

    SignalsTransfer* hub = SignalsTransfer::instance();
    // The engine emits these from its own threads. The queued connection moves the work to the
    // dialog's thread, where widgets may be touched, and lets a running slot such as onSave finish
    // first.
    connect(hub, &SignalsTransfer::OnTrimOK, this, &DlgVideoClip::onTrimOK, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::OnExportCompleted, this, &DlgVideoClip::onExportCompleted, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::OnTrimCancel, this, &DlgVideoClip::onTrimCancel, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::OnStatueChanged, this, &DlgVideoClip::onStatueChanged, Qt::QueuedConnection);
    connect(SystemStatusBar::instance(), &SystemStatusBar::sigShowPreview, this, [this] {
        if (isHidden() || isMinimized())
            showNormal();
    }, Qt::QueuedConnection);

    initCopyThread();
    initEditTimeData();

    m_progressTimer = new QTimer;
    connect(m_progressTimer, &QTimer::timeout, this, &DlgVideoClip::onUpdateProgressBar);

    if (m_autoSave) {
        // Saving starts from the event loop, after the constructor has finished. With this as the
        // context, the call is dropped if the dialog is destroyed before then.
        QTimer::singleShot(50, this, &DlgVideoClip::onSave);
        ui->stackedWidget->setCurrentWidget(ui->pageWaiting);
    } else {
        ui->stackedWidget->setCurrentWidget(ui->pageClip);
    }

    if (!m_progressImg.isEmpty()) {
        auto* movie = new QMovie(m_progressImg, QByteArray(), this);
        ui->lblProgress->setMovie(movie);
        movie->start();
    }

    postCreateDerivedDialog(true);
}

DlgVideoClip::~DlgVideoClip()
{
    if (QMovie* movie = ui->lblProgress->movie())
        movie->stop();
    // Called directly from this thread: a queued request would have to wait behind a running
    // saveWork, and wait() below blocks until that work returns.
    if (m_saver)
        m_saver->cancel();
    m_copyThread.quit();
    m_copyThread.wait();
    // Deleted only after its thread has ended, so no slot of it can still be running.
    delete m_saver;
    delete m_clipManager;
    delete m_progressTimer;
    delete ui;
    UnsavedRecording::clear();
    RecordParameter::instance()->m_bPreviewing = false;
}

void DlgVideoClip::done(int result)
{
    // Runs for saved and discarded recordings alike; the destructor repeats it for a dialog that
    // is destroyed without being finished.
    UnsavedRecording::clear();
    OvDialogBase::done(result);
}

void DlgVideoClip::initCopyThread()
{
    Log(kModule, 1, "onCopyThread save");
    m_saver = new SelectSavePath;
    // The saver has no parent, because Qt does not move an object with a parent to another thread.
    // From here on sigSave is delivered on the copy thread and the saver's own signals come back
    // queued, so the window stays responsive during a copy.
    m_saver->moveToThread(&m_copyThread);
    connect(this, &DlgVideoClip::sigSave, m_saver, &SelectSavePath::saveWork);
    connect(m_saver, &SelectSavePath::completed, this, &DlgVideoClip::onCompleted);
    connect(m_saver, &SelectSavePath::sigPathFailed, this, &DlgVideoClip::onPathFailed);
    connect(m_saver, &SelectSavePath::sigSourceMissing, this, &DlgVideoClip::onSourceMissing);
    m_copyThread.start(QThread::InheritPriority);
}

void DlgVideoClip::initEditTimeData()
{
    m_duration = m_isVideo ? Utils::getMediaDuration(m_file) : Utils::getAudioDuration();
    // Both lengths start equal, which isTrimmed reads as an untrimmed recording.
    m_clipLength = m_duration;
    for (QDateTimeEdit* edit : {ui->dteStart, ui->dteEnd}) {
        edit->setMinimumTime(QTime(0, 0, 0, 0));
        edit->setMaximumTime(timeOf(m_duration));
    }
    {
        // Signals are blocked so that filling in the initial end time is not reported as an edit.
        const QSignalBlocker blocker(ui->dteEnd);
        ui->dteEnd->setTime(timeOf(m_duration));
    }
    setDuration(m_duration);
}

void DlgVideoClip::setDuration(double seconds)
{
    ui->lblDuration->setText(timeText(seconds, "hh:mm:ss.zzz"));
}

void DlgVideoClip::setStartTime(int ms, bool)
{
    // Only shows the value: signals are blocked, so the change is not taken for an edit by the
    // user, and the field stays disabled. setEndTime works the same way.
    const QSignalBlocker blocker(ui->dteStart);
    ui->dteStart->setTime(QTime(0, 0, 0, 0).addMSecs(ms));
    ui->dteStart->setEnabled(false);
}

void DlgVideoClip::setEndTime(int ms, bool)
{
    const QSignalBlocker blocker(ui->dteEnd);
    ui->dteEnd->setTime(QTime(0, 0, 0, 0).addMSecs(ms));
    ui->dteEnd->setEnabled(false);
}

void DlgVideoClip::showClipLength()
{
    setDuration(m_clipLength);
}

bool DlgVideoClip::isTrimmed() const
{
    // Relative tolerance: a trim of any length differs, equal lengths are equal.
    const double scale = std::max(std::fabs(m_clipLength), std::fabs(m_duration));
    // For a 60 s recording the threshold is 6e-11: a cut of one millisecond is far above it, while
    // rounding noise in the last digits stays below. Two zero lengths compare 0 > 0 and count as
    // untrimmed.
    return std::fabs(m_clipLength - m_duration) > 1e-12 * scale;
}

void DlgVideoClip::onStatueChanged(int status)
{
    // 1 means the player is ready, which onClip requires; 2 means it failed. Other values are
    // ignored.
    if (status == 1) {
        m_ready = true;
        return;
    }
    if (status != 2)
        return;
    m_ready = false;
    // One failure, one answer: a repeated report must not ask again while the user is
    // still choosing, or after the save began.
    if (m_previewFailed)
        return;
    m_previewFailed = true;
    offerFeedback(tr("Previewing error! (Error code: 5001), you can click OK to give feedback on this issue."));
    // A file the player cannot open may still be a good recording: nothing is given up
    // before the user chose whether to keep it as it is.
    if (saveAsIsAfterPreviewError())
        return;
    reject();
}

bool DlgVideoClip::saveAsIsAfterPreviewError()
{
    const int answer = Utils::showMacWindowMessage(
        MsgQuestion, this,
        tr("The recording cannot be previewed. You can click OK to save it as it is, without trimming."),
        MsgBtnOkCancel);
    if (answer != kStandardOk)
        return false;
    // The whole recording: a trim chosen before the failure is dropped (the audio
    // conversion reads the engine's range, so that goes back to the whole length too).
    m_trimming = false;
    m_clipLength = m_duration;
    m_clipManager->setTrimmBegin(0);
    m_clipManager->setTrimmEnd(m_duration);
    // With both lengths equal again, onSave takes the copy route for a video instead of an export
    // that would need the failed player.
    onSave();
    return true;
}

void DlgVideoClip::onClip()
{
    if (!m_ready)
        return;
    // Disabled while the trimming controls are open, so trimming cannot be begun twice; onTrimOK
    // and onTrimCancel enable it again.
    ui->btnClip->setEnabled(false);
    m_trimming = m_clipManager->beginTrimming();
}

// Takes over the range the user confirmed. A trim from 2.5 to 10.0 shows 00:00:02.500 and
// 00:00:10.000 and gives a kept length of 7.5 s, which makes isTrimmed true for a longer
// recording.
void DlgVideoClip::onTrimOK(double trimBegin, double trimEnd)
{
    ui->btnClip->setEnabled(true);
    m_clipManager->Seek(trimBegin);
    m_clipLength = trimEnd - trimBegin;
    setStartTime(static_cast<int>(trimBegin * 1000), false);
    setEndTime(static_cast<int>(trimEnd * 1000), false);
    showClipLength();
    m_trimming = false;
}

void DlgVideoClip::onTrimCancel()
{
    // m_clipLength is not touched, so a range confirmed earlier remains in force.
    m_trimming = false;
    ui->btnClip->setEnabled(true);
    ui->dteStart->setEnabled(false);
    ui->dteEnd->setEnabled(false);
}

void DlgVideoClip::onSetStart(QDateTime start)
{
    // Keeps the end from being set before the new start; onSetEnd limits the start in the same
    // way, so the kept length does not become negative.
    ui->dteEnd->setMinimumDateTime(start);
    m_clipManager->setTrimmBegin(DateTimeToSecond(start));
    m_clipLength = DateTimeToSecond(ui->dteEnd->dateTime()) - DateTimeToSecond(start);
    showClipLength();
}

void DlgVideoClip::onSetEnd(QDateTime end)
{
    ui->dteStart->setMaximumDateTime(end);
    m_clipManager->setTrimmEnd(DateTimeToSecond(end));
    m_clipLength = DateTimeToSecond(end) - DateTimeToSecond(ui->dteStart->dateTime());
    showClipLength();
}

void DlgVideoClip::startCopy(const QString& source)
{
    // Recorded here because onPathFailed sends m_exportFile again with another folder, so it has
    // to name the file being copied and not an export that was never made.
    m_exportFile = source;
    m_copying = true;
    m_progressTimer->start(500);
    emit sigSave(m_exportFile, Utils::getVideoOutputPath());
}

// Starts one of the three routes and returns at once. The dialog is closed later, by onCompleted
// after a successful save or by one of the failure handlers.
void DlgVideoClip::onSave()
{
    m_clipManager->pause();
    ui->stackedWidget->setCurrentWidget(ui->pageWaiting);
    onUpdateProgressBar();

    if (m_isVideo && isTrimmed()) {
        // Clears a leftover of the same name before the export writes there.
        QFile::remove(m_exportFile);
        m_progressTimer->start(100);
        m_exportWasTrim = true;
        if (!m_clipManager->exportToFile(m_exportFile)) {
            // Nothing started, so no completion will come: end it here.
            Log(kModule, 2, "export did not start");
            // Sent through the event loop like a real engine report, so the failure is handled
            // after onSave has returned and by the same code.
            QMetaObject::invokeMethod(this, "onExportCompleted", Qt::QueuedConnection, Q_ARG(bool, false));
            return;
        }
        Log(kModule, 1, "begin to export");
        return;
    }
    if (m_isVideo) {
        m_clipManager->exportCancel();   // lets go of the file before it is moved
        // Checked before the copy starts, so a recording that was deleted meanwhile gets its own
        // message and not a question about the output folder.
        if (!QFile::exists(m_file)) {
            onSourceMissing(m_file);
            return;
        }
        startCopy(m_file);
        return;
    }
    // Stores the length that is kept, not the length of the whole recording.
    OvSettings::instance()->setApplicationParam(QStringLiteral("audio/duration"),
                                                timeText(m_clipLength, "hh:mm:ss"));
    m_progressTimer->start(500);
    Log(kModule, 1, "Audio to Export");
    // Turns the name ending in a dot into the full output path. A conversion that finishes very
    // quickly does no harm: its signal is queued, so onExportCompleted sees the path already
    // assigned.
    m_exportFile = m_clipManager->AudioExport(m_exportFile);
    if (m_exportFile.isEmpty()) {
        Log(kModule, 2, "conversion did not start");
        QMetaObject::invokeMethod(this, "onExportCompleted", Qt::QueuedConnection, Q_ARG(bool, false));
    }
}

void DlgVideoClip::onExportCompleted(bool bSuccessed)
{
    // The recording's fate is decided now, so an open question about recording again is dismissed.
    // Setting the pointer to null tells onReRecord, which is still inside exec(), that it must not
    // go on.
    if (m_reRecord) {
        m_reRecord->reject();
        m_reRecord->deleteLater();
        m_reRecord = nullptr;
    }
    // Releases the player or converter before the file is handed over, so the engine no longer
    // holds what the copy thread is about to take. Calling it again is harmless.
    m_clipManager->exportCancel();
    if (!bSuccessed) {
        Log(kModule, 2, "Export Completed is failure");
        exportFailed();
        return;
    }
    Log(kModule, 1, "Export Completed is Successeful");
    // The timer from onSave is still running; this flag switches its display from the export's
    // progress to that of the copy.
    m_copying = true;
    emit sigSave(m_exportFile, Utils::getVideoOutputPath());
}

void DlgVideoClip::exportFailed()
{
    m_progressTimer->stop();
    if (m_isVideo && m_exportWasTrim) {
        // Removes what a failed export may have left behind. The recording itself, m_file, is not
        // touched.
        QFile::remove(m_exportFile);
        const int answer = Utils::showMacWindowMessage(
            MsgQuestion, this,
            tr("Failed to export the trimmed part, (error code: 5002). You can click OK to save the whole recording "
               "instead."),
            MsgBtnOkCancel);
        // The file is looked for after the question was answered, since it may have disappeared
        // while the message was open.
        if (answer == kStandardOk && QFile::exists(m_file)) {
            m_exportWasTrim = false;
            startCopy(m_file);
            return;
        }
        offerFeedback(tr("Failed to export the trimmed part, (error code: 5002), you can click OK to give feedback "
                         "on this issue."));
    } else {
        offerFeedback(tr("Failed to convert the audio recording, (error code: 5003), you can click OK to give "
                         "feedback on this issue."));
    }
    // Reached when there is nothing left to save or the user declined the whole recording.
    reject();
}

void DlgVideoClip::offerFeedback(const QString& text)
{
    const int answer = Utils::showMacWindowMessage(MsgInformation, this, text, MsgBtnOkCancel);
    if (answer != kStandardOk)
        return;
    if (feedbackOpener())
        feedbackOpener()(this);
    else
        FeedBackDialog::showFeedBack(this);
}

void DlgVideoClip::onUpdateProgressBar()
{
    double value = 0;
    // The copy and the video export report fractions, so 0.425 is shown as 42.5; the audio
    // conversion's figure is used as it is.
    if (m_copying)
        value = m_saver ? m_saver->getUpdateProgress() * 100 : 0;
    else if (m_isVideo)
        value = m_clipManager->getExportProgress() * 100;
    else
        value = m_clipManager->getAudioConvertProgress();
    ui->lblInfo->setText(tr("Saving please wait %1%").arg(QString::number(value, 'f', 1)));
}

void DlgVideoClip::onCompleted(const QString& strFile, int nType, const QString& resolution,
                               const QString& duration, const QString& size)
{
    SignalsTransfer::instance()->addHistoryFile(strFile, nType, resolution, duration, size);
    m_copying = false;
    // The temporary files are removed only after this point, when the saver has reported the
    // finished file. deleteTempFile still works although the engine state is already gone.
    m_progressTimer->stop();
    Utils::removeTempRoot();
    m_clipManager->deleteTempFile();
    accept();
}

void DlgVideoClip::onPathFailed(const QString& err)
{
    Utils::showMacWindowMessage(MsgWarning, this, err);
    QString folder = Utils::getVideoOutputPath();
    Utils::showNativeFileDialogGetDir(folder, tr("Select Output Folder"), this);
    // Without a chosen folder the save is not given up: it goes to the company's folder below
    // Documents, which is created if needed.
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
                 + OvProductInfo::instance()->companyFullName();
        Utils::ensureExists(folder);
    }
    // Sends the same file again. m_copying and the timer were left on, so the progress display
    // simply continues.
    emit sigSave(m_exportFile, folder);
}

void DlgVideoClip::onSourceMissing(const QString& source)
{
    m_copying = false;
    m_progressTimer->stop();
    Utils::showMacWindowMessage(MsgWarning, this,
                                tr("The recording \"%1\" no longer exists and cannot be saved.").arg(source));
    reject();
}

void DlgVideoClip::onReRecord()
{
    // A value other than 0 skips the question and discards at once.
    const int dontAsk = OvSettings::instance()->applicationParam(DlgReRecord::registerKey(), 0).toInt();
    if (dontAsk == 0) {
        if (!m_reRecord)
            m_reRecord = new DlgReRecord(this);
        m_reRecord->setWindowModality(Qt::WindowModal);
        const int answer = m_reRecord->exec();
        // An export that ended meanwhile dismissed the question (m_reRecord is then null).
        if (answer != 1 || !m_reRecord)
            return;
    }
    SignalsTransfer* hub = SignalsTransfer::instance();
    // Export and status reports emitted from now on must not start a save or show an error for a
    // recording that is being given up.
    disconnect(hub, &SignalsTransfer::OnExportCompleted, this, &DlgVideoClip::onExportCompleted);
    disconnect(hub, &SignalsTransfer::OnStatueChanged, this, &DlgVideoClip::onStatueChanged);
    delete m_reRecord;
    m_clipManager->pause();
    if (m_trimming)
        m_clipManager->exportCancel();
    reject();
}

void DlgVideoClip::onCancelExport()
{
    m_progressTimer->stop();
    if (m_trimming)
        m_clipManager->exportCancel();
    ui->stackedWidget->setCurrentWidget(ui->pageClip);
}

void DlgVideoClip::closeEvent(QCloseEvent* event)
{
    // The window's close button does not close directly; it asks the same question as the
    // re-record button, and only a confirmed answer rejects the dialog.
    event->ignore();
    onReRecord();
}

void DlgVideoClip::showEvent(QShowEvent* event)
{
    OvDialogBase::showEvent(event);
    if (!RecordParameter::instance()->isOnlyRecordCamera())
        Utils::setTopWindowLevel(this, false);
}

void DlgVideoClip::keyPressEvent(QKeyEvent* event)
{
    // The base class is deliberately not called: QDialog would turn Escape into reject() and so
    // discard the recording, and Enter would press the default button. Escape only brings the
    // window back to its normal size.
    if (event->key() == Qt::Key_Escape)
        showNormal();
    event->accept();
}
