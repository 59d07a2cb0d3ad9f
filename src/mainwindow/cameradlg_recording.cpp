// The webcam window's recording: start, the 500 ms tick with its time, size and stop
// rules, pause and resume, stop, the engine's results and the save through the
// preview-and-trim dialog; and screenshots of the camera picture in both roles.
#include "mainwindow/cameradlg.h"

#include "capture/cameramanager.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/stampclock.h"
#include "core/unsavedrecording.h"
#include "core/utils.h"
#include "feedback/feedbackdialog.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/stoproad.h"
#include "mainwindow/systemstatusbar.h"
#include "scheduler/taskmanage.h"
#include "snapshot/dlgpainttoscreen.h"

#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>

namespace {

const char* const kModule = "camera";
constexpr int kTickMs = 500;
// The stop stays locked this long after the start.
constexpr qint64 kStopLockSeconds = 4;
// At or below this much free space on the temporary folder's disk the recording stops.
constexpr qint64 kMinFreeDisk = 0xFFFFFFFFLL;

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

std::function<qint64(const QString&)> CameraDlg::s_freeDiskSource;

void CameraDlg::setFreeDiskSourceForTest(std::function<qint64(const QString&)> source)
{
    s_freeDiskSource = std::move(source);
}

qint64 CameraDlg::freeDiskSize(const QString& path) const
{
    if (s_freeDiskSource)
        return s_freeDiskSource(path);
    bool ok = false;
    const qint64 free = Utils::freeDiskSize(path, ok);
    // A failing query counts as no free space.
    return ok ? free : 0;
}

bool CameraDlg::isBusyRecording() const
{
    if (!m_bRecorderWindow)
        return false;
    return RecordParameter::instance()->m_bRecording || m_bAwaitingFinish || m_bPreviewOpen || m_bEndActionPending;
}

bool CameraDlg::isOwnRecordingRunning() const
{
    // The recorder window clears the flag when it is made; from then on only its own
    // start sets it. Under the overlay the flag is a screen recording's.
    return m_bRecorderWindow && RecordParameter::instance()->m_bRecording;
}

void CameraDlg::on_btnRec_clicked()
{
    Log(kModule, 1, "start record");
    RecordParameter* rp = RecordParameter::instance();
    if (rp->m_bRecording || rp->m_bPreviewing || m_bAwaitingFinish) {
        Log(kModule, 1, "start record cancel, recording:%d, preview:%d", int(rp->m_bRecording),
            int(rp->m_bPreviewing));
        return;
    }
    QTimer::singleShot(kTickMs, this, [this] {
        if (RecordParameter::instance()->m_bRecording && !RecordParameter::instance()->m_bPaused)
            m_pTimer->start(kTickMs);
    });
    ui->lblLength->setText(QStringLiteral("00:00:00"));
    m_nFreeSize = 0;

    m_strVideoPath = UnsavedRecording::webcamFile();
    Utils::ensureExists(Utils::getRecorderTmpRoot());
    if (QFile::exists(m_strVideoPath))
        QFile::remove(m_strVideoPath);
    // A microphone plugged in or removed since the last report is seen now: the file
    // gets the sound the switch shows, or the switch shows off.
    refreshMicrophones();
    const QString microphone = m_bMicOn ? ui->cmbMicrophone->currentText() : QString();
    OvSettings::instance()->setApplicationParam(QStringLiteral("outputVideo"), m_strVideoPath);

    if (CameraManager::instance()->record(m_strVideoPath, microphone)) {
        UnsavedRecording::mark(UnsavedRecording::Webcam, m_strVideoPath);
        SystemStatusBar::instance()->setSysBarState(SysBarState_Recording);
        rp->m_bRecording = true;
        hide();
        setOnTop(true);
        show();
        rp->m_bPaused = false;
        showRecViewInfo();
        return;
    }
    // Nothing started and the engine reports nothing for it: back to the idle view with
    // the 1001 box at once rather than a recording view that never ends.
    Log(kModule, 2, "start camera recording failed");
    showRecViewInfo();
    onRecordingError();
}

void CameraDlg::showRecViewInfo()
{
    ui->btnPause->show();
    ui->btnResume->hide();
    ui->btnStop->setEnabled(false);
    SystemStatusBar::instance()->setStopEnable(false);
    changeStatus(false);
}

QString CameraDlg::timeCounter() const
{
    const qint64 s = qMax<qint64>(0, qint64(CameraManager::instance()->getVideoDuration()));
    return QStringLiteral("%1:%2:%3").arg(twoDigits(s / 3600), twoDigits((s % 3600) / 60), twoDigits(s % 60));
}

void CameraDlg::onUpdateInfo()
{
    RecordParameter* rp = RecordParameter::instance();
    if (!isOwnRecordingRunning())
        return;
    CameraManager* camera = CameraManager::instance();
    const qint64 size = camera->getVideoFileSize();
    const qint64 s = qMax<qint64>(0, qint64(camera->getVideoDuration()));

    if (s >= kStopLockSeconds) {
        ui->btnStop->setEnabled(true);
        SystemStatusBar::instance()->setStopEnable(true);
    }
    if (s % 5 == 1) {
        m_nFreeSize = freeDiskSize(Utils::getRecorderTmpRoot());
        if (m_nFreeSize <= kMinFreeDisk) {
            Log(kModule, 1, "disk size is full");
            onPause();
            QPointer<CameraDlg> self(this);
            Utils::showMacWindowMessage(
                MsgWarning, this,
                tr("The recording has automatically stopped due to insufficient recording space. If you want to "
                   "record longer videos, please make sure that the temporary directory (which can be changed in "
                   "the Settings) has enough disk space before recording."),
                MsgBtnOk);
            if (self)
                stopRecording();
            return;
        }
    }

    bool stop = false;
    TaskManage* tasks = TaskManage::instance();
    if (tasks->m_bTaskRecording)
        stop = tasks->needStopRecord(s);
    else if (rp->timerEnable())
        stop = rp->needStopRecord(s);
    if (stop)
        on_btnStop_clicked();

    const QString timeText = timeCounter();
    ui->lblLength->setText(timeText);
    const QString sizeText = Utils::sizeOfFreeText(size, m_nFreeSize);
    ui->lblSize->setText(sizeText);
    SystemStatusBar::instance()->setRecordInfo(timeText, sizeText);
}

void CameraDlg::onPause()
{
    // An idle window, or the overlay, has nothing to pause: the status item and the
    // paused flag belong to whatever else records.
    if (!isOwnRecordingRunning())
        return;
    SystemStatusBar::instance()->setSysBarState(SysBarState_Pause);
    ui->btnPause->hide();
    ui->btnResume->show();
    CameraManager* camera = CameraManager::instance();
    if (camera->isCameraRunning()) {
        if (m_pTimer)
            m_pTimer->stop();
        camera->pause();
        RecordParameter::instance()->m_bPaused = true;
    }
}

void CameraDlg::onResume()
{
    if (!isOwnRecordingRunning())
        return;
    SystemStatusBar::instance()->setSysBarState(SysBarState_Recording);
    ui->btnPause->show();
    ui->btnResume->hide();
    CameraManager* camera = CameraManager::instance();
    if (camera->isCameraRunning()) {
        if (m_pTimer)
            m_pTimer->start(kTickMs);
        camera->resume();
        RecordParameter::instance()->m_bPaused = false;
    }
    onUpdateInfo();
}

void CameraDlg::pauseOrResume()
{
    if (RecordParameter::instance()->m_bPaused)
        onResume();
    else
        onPause();
}

void CameraDlg::startOrStop()
{
    Log(kModule, 1, "startOrStop");
    if (!CameraManager::instance()->isCameraRunning() || !RecordParameter::instance()->m_bRecording)
        on_btnRec_clicked();
    else
        on_btnStop_clicked();
}

void CameraDlg::on_btnStop_clicked()
{
    // Every stop request comes here: none ends a recording in its first 4 seconds. The
    // overlay never stops anything: a screen recording under it is not its own.
    if (!m_bRecorderWindow || !ui->btnStop->isEnabled())
        return;
    stopRecording();
}

void CameraDlg::showIdleView()
{
    ui->btnMic->setVisible(m_bMicOn);
    ui->btnMicOff->setVisible(!m_bMicOn);
    changeStatus(true);
}

void CameraDlg::stopRecording()
{
    RecordParameter* rp = RecordParameter::instance();
    rp->m_bPaused = false;
    SystemStatusBar::instance()->setSysBarState(SysBarState_Normal);
    showIdleView();
    if (!rp->m_bRecording)
        return;
    if (m_pTimer)
        m_pTimer->stop();
    if (CameraManager::instance()->stopRecord())
        m_bAwaitingFinish = true;
    else
        Log(kModule, 1, "stop camera recording error!");
    rp->m_bRecording = false;
}

void CameraDlg::showFeedbackBox(const QString& text)
{
    SystemStatusBar* status = SystemStatusBar::instance();
    status->setActionEnable(false);
    FeedBackDialog::offer(this, text);
    status->setActionEnable(true);
}

void CameraDlg::onRecordingError()
{
    // The hub reaches every webcam window; only the one that records answers.
    if (!m_bRecorderWindow)
        return;
    m_bAwaitingFinish = false;
    RecordParameter::instance()->m_bRecording = false;
    // Paused when it failed: the next recording must not start as paused.
    RecordParameter::instance()->m_bPaused = false;
    SystemStatusBar::instance()->setSysBarState(SysBarState_Normal);
    TaskManage::instance()->m_bTaskRecording = false;
    showIdleView();
    if (m_pTimer)
        m_pTimer->stop();
    showFeedbackBox(tr("Webcam recording failed, (error code: 1001), you can click OK to give feedback on this "
                       "issue."));
}

void CameraDlg::onRecordingFinish(bool failed)
{
    if (!m_bRecorderWindow)
        return;
    m_bAwaitingFinish = false;
    RecordParameter* rp = RecordParameter::instance();
    rp->m_bRecording = false;
    TaskManage* tasks = TaskManage::instance();
    if (failed) {
        tasks->m_bTaskRecording = false;
        showFeedbackBox(tr("Failed to save file, (error code: 1002), you can click OK to give feedback on this "
                           "issue."));
        return;
    }
    Log(kModule, 1, "stop camera recording success!");
    hide();
    const bool autoSave = rp->isAutoSave() || tasks->m_bTaskRecording || rp->timerEnable();
    m_bPreviewOpen = true;
    const bool historyAfterSave = !tasks->m_bTaskRecording && !rp->timerEnable();
    StopRoad::previewThenHistory(m_strVideoPath, m_pMainWindowBase, true, autoSave, historyAfterSave, this, [this] {
        m_bPreviewOpen = false;
        setOnTop(false);
        show();
        // Until the end action has run, the window is its ground (the countdown's parent):
        // a close meanwhile waits for it.
        QPointer<CameraDlg> self(this);
        m_bEndActionPending = TaskManage::instance()->runEndActionLater(this, this, kModule, [self] {
            if (self)
                self->m_bEndActionPending = false;
        });
    });
}

void CameraDlg::setOnTop(bool onTop)
{
    Qt::WindowFlags flags = Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint;
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    // New flags make a new native window: the non-activating, non-focus, all-desktops
    // state given at construction is set again, or the window would take the keyboard
    // from the application being recorded and stay on one desktop.
    Utils::setTopWindowLevel(this, false);
}

void CameraDlg::snapshot()
{
    m_bSnapping = true;
    CameraManager* camera = CameraManager::instance();
    if (!camera->isCameraRunning()) {
        m_bSnapping = false;
        return;
    }
    const QString folder = Utils::getSnapshotPath();
    Utils::ensureExists(folder);
    const QString path =
        StampClock::numberedPath(folder, QStringLiteral("Camera_"), QStringLiteral(".jpg"), m_strLastSnapTime, m_nSnapIndex);
    const QImage picture = camera->capture(path) ? QImage(path) : QImage();
    if (picture.isNull()) {
        // Nothing usable was made: no half-written or unreadable file stays behind.
        QFile::remove(path);
        m_bSnapping = false;
        return;
    }

    SignalsTransfer::instance()->addPictureFile(path, picture.size());

    // The picture flies from the window to the screen's top-left corner and vanishes.
    const QRect from = geometry();
    if (!DlgPaintToScreen::flyAway(this, picture, from, QRect(from.bottomRight(), QPoint(0, 0)), size()))
        return;
    m_bSnapping = false;
}
