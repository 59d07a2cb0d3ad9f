// The global hotkeys, the status item's commands, scheduled starts and the child
// dialogs that must not be covered by the main window, the region box or the webcam.
#include "mainwindow/mainwindow.h"

#include "mainwindow/cameradlg.h"
#include "mainwindow/dlglockwindow.h"
#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/recordhistorytool.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/persetmenu.h"
#include "mainwindow/systemstatusbar.h"
#include "mainwindow/videorecctlwdg.h"

#include "capture/screenregion.h"
#include "core/recordparameter.h"
#include "preferences/dlghotkeymessage.h"
#include "preferences/shortcuttool.h"
#include "scheduler/taskmanage.h"
#include "widgets/ffswitchbutton.h"

#include "framework/ovdialogbase.h"
#include "logging/ovlog.h"

#include <QAction>
#include <QTimer>
#include <QToolButton>

namespace {
// Sends each command to whichever part is in charge of a recording: the control bar first, then
// the webcam-only recorder, and last the panel itself. Scheduled starts pass through the same
// start methods, but first check that nothing else is running and mark themselves in
// m_bTaskRecording. Dialogs shown over the application hide the main window, region box and webcam
// overlay through onChildeDlgShow(false), and bring them back with true. m_bHotkeyEable gates the
// hotkeys meanwhile.
const char* const kModule = "MainWindow";
} // namespace

void MainWindow::onHotKeyPressed(int id)
{
    Log(kModule, 1, "onHotKeyPressed:%d", id);
    if (!m_bHotkeyEable || RecordParameter::instance()->m_bPreviewing) {
        Log(kModule, 1, "m_bHotkeyEable: false");
        return;
    }
    switch (id) {
    case 0:
        onHotkeyPauseOrResume();
        break;
    case 1:
        onHotkeyStartOrStop();
        break;
    case 2:
        onHotkeySnap();
        break;
    case 3:
        // The webcam cannot be toggled while a control bar exists. Otherwise this works in mode 1
        // only, and asks for the opposite of the stored value.
        if (m_pVideoRecCtl)
            Log(kModule, 1, "m_pVideoRecCtl can not change camera");
        else if (chooseWhat == 1 && ui->btnUseCamera->isEnabled())
            ui->btnUseCamera->setBtnChecked(!RecordParameter::instance()->getCamerastream());
        break;
    case 4:
        onHotkeyRecbar();
        break;
    default:
        break;
    }
}

void MainWindow::onHotKeyEnable(bool enable)
{
    m_bHotkeyEable = enable;
}

void MainWindow::onHotkeyStartOrStop()
{
    if (CameraDlg* recorder = webcamRecorder()) {
        recorder->startOrStop();
        return;
    }
    if (chooseWhat != 0) {
        startOrStop();
        return;
    }
    lastChooseWhat = 0;
    enterMode(1, tr("Video Recorder"));
    // The start is delayed because enterMode has only just begun the move to the recorder page.
    QTimer::singleShot(500, this, &MainWindow::startOrStop);
}

void MainWindow::startOrStop()
{
    Log(kModule, 1, "startOrStop");
    // Both are needed for a stop: the flag alone is also set during a start that has no bar yet.
    if (m_pVideoRecCtl && RecordParameter::instance()->m_bRecording) {
        m_pVideoRecCtl->onBtnStopClicked();
        return;
    }
    // Hiding a QDialog also ends its exec loop, so callers waiting on an open dialog return.
    hidePopupDialog();
    onBtnRecClicked();
}

void MainWindow::onHotkeyPauseOrResume()
{
    if (m_pVideoRecCtl)
        m_pVideoRecCtl->pauseOrResume();
    else if (CameraDlg* recorder = webcamRecorder())
        recorder->pauseOrResume();
}

void MainWindow::onHotkeySnap()
{
    // An overlay is not a webcamRecorder, so during a screen recording the bar takes the
    // screenshot; with neither present the panel does.
    if (m_pVideoRecCtl)
        m_pVideoRecCtl->onSnapshot();
    else if (CameraDlg* recorder = webcamRecorder())
        recorder->snapshot();
    else
        onBtnSnapshot();
}

void MainWindow::onHotkeyRecbar()
{
    if (!m_pVideoRecCtl)
        return;
    if (m_pVideoRecCtl->isHidden())
        m_pVideoRecCtl->show();
    else
        m_pVideoRecCtl->hide();
}

void MainWindow::onTaskStartRec(int what)
{
    RecordParameter* rp = RecordParameter::instance();
    TaskManage* tasks = TaskManage::instance();
    if (tasks->m_bTaskRecording || rp->m_bRecording || rp->m_bPreviewing) {
        Log(kModule, 1, "Task start cancel, isTasking:%d, isRecording:%d, isPreview:%d", int(tasks->m_bTaskRecording),
            int(rp->m_bRecording), int(rp->m_bPreviewing));
        // When both flags are set, the preview is the reason reported.
        tasks->reportStartDropped(rp->m_bPreviewing ? QStringLiteral("busy-preview") : QStringLiteral("busy-recording"));
        return;
    }
    if (what == 4) {
        chooseWhat = 4;
        // Closing the recorder will restore this mode, so a scheduled webcam recording ends on the
        // home page.
        lastChooseWhat = 0;
        ui->recordHistory->setChooseWhat(chooseWhat);
        hidePopupDialog();
        onCameraRedord();
        // Checked after onCameraRedord, since its message box or permission guide can block until
        // the task's time has passed.
        if (tasks->isOutOfDate()) {
            Log(kModule, 1, "Task start out of date");
            tasks->reportStartDropped(QStringLiteral("out-of-date"));
            return;
        }
        // No recorder exists if there was no camera, permission was refused, or an overlay was too
        // busy to close.
        if (CameraDlg* recorder = webcamRecorder()) {
            tasks->m_bTaskRecording = true;
            // Bound to the recorder: if it is deleted within the 500 ms, the click is never
            // delivered.
            QTimer::singleShot(500, recorder, &CameraDlg::on_btnRec_clicked);
            return;
        }
        Log(kModule, 1, "camera task start failed: camera state failed");
        tasks->reportStartDropped(QStringLiteral("no-camera"));
        return;
    }

    hidePopupDialog();
    if (chooseWhat != what) {
        QString name;
        if (what == 1) {
            name = tr("Video Recorder");
        } else if (what == 2) {
            name = tr("Audio Recorder");
        } else {
            Log(kModule, 1, "Task start failed: invalid record type");
            return;
        }
        lastChooseWhat = 0;
        enterMode(what, name);
    }
    if (tasks->isOutOfDate()) {
        Log(kModule, 1, "Task start out of date");
        tasks->reportStartDropped(QStringLiteral("out-of-date"));
        return;
    }
    // Set before the delay, so a second task arriving within it is refused as busy.
    // onBtnRecClicked also reads the flag to skip the countdown, the hotkey reminder and the
    // permission guides; abortStart clears it.
    tasks->m_bTaskRecording = true;
    QTimer::singleShot(500, this, &MainWindow::onBtnRecClicked);
}

void MainWindow::onShowOption()
{
    if (RecordParameter::instance()->isOnlyRecordCamera())
        return;
    onOptionDlgShow(3);
}

void MainWindow::onOptionDlgShow(int page)
{
    onChildeDlgShow(false);
    // The preferences dialog records new hotkeys: the old ones must not fire meanwhile.
    delete m_pDlgHotKeyMessage;
    m_pDlgHotKeyMessage = nullptr;
    m_bHotkeyEable = false;
    ui->shortcutTool->showOptionDlg(SETTINGPAGE(page));
}

void MainWindow::onOptionDlgHide()
{
    m_bHotkeyEable = true;
    onChildeDlgShow(true);
    // Replaces the object deleted by onOptionDlgShow; it is created here without being shown.
    if (!m_pDlgHotKeyMessage)
        m_pDlgHotKeyMessage = new DlgHotKeyMessage(m_pMainWindowBase);
}

void MainWindow::onChildeDlgShow(bool show)
{
    // While a screenshot is open, the windows stay as they are, whichever state is asked for.
    if (m_pDlgSnapshot)
        return;
    RecordParameter* rp = RecordParameter::instance();
    // Worked out anew on each call, so the region box follows the mode of that moment: mode 1 with
    // video off has none, nor has mode 3 with a single window.
    const bool regionVisible = (chooseWhat == 1 && rp->getVideoEnable())
        || (chooseWhat == 3 && rp->getWindowModle() != WINDOW_MODLE_ONE);
    // The webcam-only recorder is a window of its own; the overlay goes with the others.
    CameraDlg* overlay = m_pCameraDlg && !rp->isOnlyRecordCamera() ? m_pCameraDlg : nullptr;
    if (show) {
        if (m_pMainWindowBase)
            m_pMainWindowBase->show();
        if (regionVisible)
            ScreenRegion::instance()->showRegionBox(rp->getVideoRect());
        if (overlay)
            overlay->show();
    } else {
        if (regionVisible)
            ScreenRegion::instance()->hideRegionBox();
        if (m_pMainWindowBase)
            m_pMainWindowBase->hide();
        if (overlay)
            overlay->hide();
    }
}

void MainWindow::hidePopupDialog()
{
    if (OvDialogBase::getPopupDialogCount() >= 1) {
        for (QDialog* dialog : OvDialogBase::getAllExecDialogs())
            dialog->hide();
    }
    ui->shortcutTool->hideOptionDlg();
    if (m_pDlgLockWindow) {
        DlgLockWindow* chooser = m_pDlgLockWindow;
        // Cleared before reject: onWindowSelectClose, if reached from it, then returns at once and
        // neither shows the main window nor reopens the webcam.
        m_pDlgLockWindow = nullptr;
        chooser->reject();
        // Later: this may run inside one of the chooser's own handlers.
        chooser->deleteLater();
        // What the chooser disabled comes back, as its own end would have done; the
        // window stays as the caller wants it.
        ui->actionOptions->setEnabled(true);
        SystemStatusBar::instance()->setActionEnable(true);
    }
}

void MainWindow::onWindowSelectClose(int result)
{
    // Inert once the chooser was closed by force.
    if (!m_pDlgLockWindow)
        return;
    // 1 is QDialog::Accepted. This must run before the pointer is cleared, because initWindowState
    // asks the chooser for the window's name.
    if (result == 1)
        initWindowState();
    m_pDlgLockWindow->deleteLater();
    m_pDlgLockWindow = nullptr;
    if (m_bCameraOpened)
        openCamera();
    ui->actionOptions->setEnabled(true);
    SystemStatusBar::instance()->setActionEnable(true);
    if (m_pMainWindowBase)
        m_pMainWindowBase->show();
}

void MainWindow::initWindowState()
{
    switch (RecordParameter::instance()->getWindowModle()) {
    case WINDOW_MODLE_ONLY_CHOSEN:
        setVideoBtnState(BtnWinStateSeveralWindows, tr("Multiple Windows"));
        break;
    case WINDOW_MODLE_ONE: {
        // Without a chooser, or with an untitled window, the name is empty and the general label
        // is used instead.
        const QString name = m_pDlgLockWindow ? m_pDlgLockWindow->getWindowName() : QString();
        setVideoBtnState(BtnWinStateOneWindow, name.isEmpty() ? tr("Window Recorder") : name);
        break;
    }
    default:
        setVideoBtnState(BtnWinStateSeveralWindows, tr("Exclude Windows"));
        break;
    }
}
