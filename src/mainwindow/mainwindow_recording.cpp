// The road of one screen or audio recording: the checks, the start request and its
// aborts, the countdown, the start failure and the stop road back to the main window.
#include "mainwindow/mainwindow.h"

#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/recordhistorytool.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/stoproad.h"
#include "mainwindow/systemstatusbar.h"
#include "mainwindow/videorecctlwdg.h"

#include "capture/audiodrivermanager.h"
#include "capture/devicemanager.h"
#include "capture/dlgsetpermissions.h"
#include "capture/screenrecorder.h"
#include "capture/screenregion.h"
#include "capture/showpicture.h"
#include "capture/windowlistmanger.h"
#include "core/osserviceutils.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/unsavedrecording.h"
#include "core/utils.h"
#include "feedback/feedbackdialog.h"
#include "preferences/dlghotkeymessage.h"
#include "scheduler/taskmanage.h"
#include "widgets/customspin.h"
#include "widgets/ffswitchbutton.h"

#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"
#include "platform/windowstate.h"

#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
const char* const kModule = "MainWindow";
const char* const kRecModule = "REC";
// How long the recording waits for the control bar to come on the screen: a window
// manager that never maps it must not hold the recording back for longer.
constexpr int kBarOnScreenWaitMs = 1000;
} // namespace

bool MainWindow::onCheckCanRec()
{
    RecordParameter* rp = RecordParameter::instance();
    bool can = false;
    switch (chooseWhat) {
    case 3:
        can = true;
        break;
    case 1:
        can = rp->getVideoEnable() || rp->getMicEnable() || rp->getSysAudioEnable() || rp->getCamerastream();
        break;
    case 2:
        can = rp->getMicEnable() || rp->getSysAudioEnable();
        break;
    default:
        break;
    }
    SystemStatusBar::instance()->setCanRec(can);
    return can;
}

void MainWindow::reUpdateMainData()
{
    DeviceManager* devices = DeviceManager::instance();
    RecordParameter* rp = RecordParameter::instance();
    const bool taskStart = TaskManage::instance()->m_bTaskRecording;

    auto guide = [this](int permission, Privacy_Setting kind) {
        DlgSetPermissions dialog(nullptr);
        dialog.setMainWindow(m_pMainWindowBase);
        dialog.setshowGuide(kind, permission == 0);
        dialog.exec();
    };
    if (ui->btnUseMic->isChecked() && devices->isPermissionMicrophone() != 2 && !taskStart) {
        guide(devices->isPermissionMicrophone(), Privacy_Microphone);
        if (devices->isPermissionMicrophone() != 2)
            ui->btnUseMic->setBtnOnlyOff();
    }
    if (ui->btnUseCamera->isChecked() && devices->isPermissionCamera() != 2 && !taskStart) {
        guide(devices->isPermissionCamera(), Privacy_Camera);
        if (devices->isPermissionCamera() != 2)
            ui->btnUseCamera->setBtnOnlyOff();
    }

    rp->setMicEnable(ui->btnUseMic->isChecked());
    rp->setSysAudioEnable(ui->btnUseAudio->isChecked());
    // The audio recorder shows both switches off; storing them would turn the video
    // and the webcam of the video recorder off for good.
    if (chooseWhat != 2) {
        rp->setVideoEnable(ui->btnUseDisplay->isChecked());
        rp->setCamerastream(ui->btnUseCamera->isChecked());
    }

    ScreenRegion::instance()->hideRegionBox();
    const QRect stored = rp->getVideoRect();
    if (ui->editWidth->value() != stored.width() || ui->editHeight->value() != stored.height())
        setCustomRegionBox(ui->editWidth->value(), ui->editHeight->value(), false);
}

bool MainWindow::checkAudioDriver()
{
    DeviceManager* devices = DeviceManager::instance();
    if (devices->checkVirtualAudioDriver())
        return true;
    AudioDriverManager dialog(this, 0);
    if (m_pMainWindowBase) {
        QRect area = dialog.geometry();
        area.moveCenter(m_pMainWindowBase->geometry().center());
        dialog.move(area.topLeft());
    }
    dialog.exec();
    return devices->checkVirtualAudioDriver();
}

void MainWindow::checkAccessibily()
{
    // Asked once per run: each later video-switch change would otherwise hide and
    // show the window again.
    if (m_bAccessibilityChecked)
        return;
    m_bAccessibilityChecked = true;
    if (DeviceManager::instance()->isPermissionMouseEvent() == 2)
        return;
    if (m_pMainWindowBase)
        m_pMainWindowBase->hide();
    DlgSetPermissions dialog(nullptr);
    dialog.setMainWindow(m_pMainWindowBase);
    dialog.setshowGuide(Privacy_Accessibility, true);
    dialog.exec();
    if (m_pMainWindowBase)
        m_pMainWindowBase->show();
}

void MainWindow::hideMainWindowBase()
{
    if (isWindowChooserOpen() || !m_pMainWindowBase)
        return;
    m_pMainWindowBase->saveWindowPos();
    m_pMainWindowBase->hide();
}

void MainWindow::abortStart(bool accepted)
{
    RecordParameter* rp = RecordParameter::instance();
    TaskManage::instance()->m_bTaskRecording = false;
    // The follow and around-mouse choice belongs to this attempt only.
    rp->setFollowMouse(false);
    rp->setAroundMouse(false);
    if (accepted)
        rp->m_bRecording = false;
    SystemStatusBar::instance()->setActionEnable(true);
}

void MainWindow::onBtnRecClicked()
{
    RecordParameter* rp = RecordParameter::instance();
    TaskManage* tasks = TaskManage::instance();

    SystemStatusBar::instance()->setActionEnable(false);
    reUpdateMainData();

    if (tasks->m_bTaskRecording && !onCheckCanRec()) {
        const QString text = chooseWhat == 2
            ? tr("The microphone and speaker for the current audio recording are not enabled. It fails to start "
                 "recording with Task Schedule. Please reconfigure!")
            : tr("The current video recording settings are invalid. It fails to start recording with Task "
                 "Schedule. Please reconfigure!");
        OvMessageBox::warning(m_pMainWindowBase, OvProductInfo::instance()->productName(), text, QMessageBox::Ok,
                              QMessageBox::NoButton, QMessageBox::Cancel);
        abortStart(false);
        return;
    }

    if (m_pVideoRecCtl || rp->m_bRecording || rp->m_bPreviewing || !onCheckCanRec()) {
        Log(kModule, 1, "start record cancel, recording:%d, preview:%d, canrec:%d ", int(rp->m_bRecording),
            int(rp->m_bPreviewing), onCheckCanRec() ? 0 : 1);
        abortStart(false);
        return;
    }

    rp->m_bRecording = true;

    if (chooseWhat == 3) {
        const bool single = rp->getWindowModle() == WINDOW_MODLE_ONE;
        if (WindowListManger::instance()->chechWindowVisible(rp->getWindowList(), single)) {
            if (single)
                ui->btnUseCamera->setBtnChecked(false);
        } else {
            rp->setWindowList({});
            rp->setVideoEnable(true);
            rp->setWindowRecord(false);
            OvMessageBox box(m_pMainWindowBase);
            Utils::setTopWindowLevel(&box, false);
            box.setMsgTitle(OvProductInfo::instance()->productName());
            box.setIcon(2);
            box.setButtons(QMessageBox::Ok);
            box.button(QMessageBox::Ok)->setText(tr("Re-select"));
            box.addButton(tr("Continue"), QMessageBox::RejectRole);
            box.setDefaultButton(QMessageBox::Ok);
            box.setLabelInfo(tr("If there is no valid window to record, please click Re-select to choose a valid "
                                "window. Click Continue, the recording will start with the default settings."));
            box.adjustSize();
            box.show();
            if (box.exec() == QMessageBox::Ok) {
                abortStart(true);
                onWindowSelect();
                return;
            }
        }
    }

    if (rp->getVideoEnable() || rp->isWindowRecord()) {
        OvProductInfo* info = OvProductInfo::instance();
        if (info->extendParam(QStringLiteral("ExcludeProgress"), QString()).toInt(nullptr, 10) != 0
            && OSServiceUtils::isRunningProcess(info->extendParam(QStringLiteral("ExcludeProgressName"), QString()))) {
            OvMessageBox::warning(nullptr, info->productName(),
                                  tr("Golden Lion player does not allow program recording, please close the Golden "
                                     "Lion player before continuing to record other content."),
                                  QMessageBox::Ok);
            abortStart(true);
            return;
        }
    }

    if (rp->getSysAudioEnable() && !checkAudioDriver()) {
        ui->btnUseAudio->setBtnOnlyOff();
        rp->setSysAudioEnable(false);
        ui->lblAudio->hide();
        ui->lblAudioName->setEnabled(false);
        ui->lblAudioNotUse->show();
        ui->frameRecord->setEnabled(onCheckCanRec());
    }

    hideMainWindowBase();

    const bool taskStart = tasks->m_bTaskRecording;
    if (!OvSettings::instance()->applicationParam(QStringLiteral("HotkeyRemind"), false).toBool() && !taskStart) {
        m_bHotkeyMsgShowing = true;
        // The reminder becomes the new holder of the global hotkeys.
        delete m_pDlgHotKeyMessage;
        m_pDlgHotKeyMessage = new DlgHotKeyMessage(m_pMainWindowBase);
        m_pDlgHotKeyMessage->setWindowTitle(OvProductInfo::instance()->productName());
        m_bHotkeyEable = false;
        m_pDlgHotKeyMessage->show();
        m_pDlgHotKeyMessage->exec();
        m_bHotkeyEable = true;
        Log(kRecModule, 1, "DlgHotkeyMessage has been exited");
        m_bHotkeyMsgShowing = false;
    }

    ScreenRegion::instance()->hideRegionBox();
    if (rp->isHideTaskbar())
        OSServiceUtils::setDockHide(false);
    if (rp->isHideDesktop())
        OSServiceUtils::setHideDesktopIcon(false);
    ui->actionOptions->setEnabled(false);
    hideMainWindowBase();

    m_pVideoRecCtl = new VideoRecCtlWdg(nullptr);
    m_pVideoRecCtl->setMainWindowBase(m_pMainWindowBase);
    if (!m_pVideoRecCtl->initRecord()) {
        onCreateRecordError();
        return;
    }

    if (rp->isCountDown() && !taskStart) {
        Log(kRecModule, 1, "Show count Picture");
        m_bHotkeyEable = false;
        m_pShowPicture = new ShowPicture(nullptr);
        connect(m_pShowPicture, &ShowPicture::showPicEnd, this, &MainWindow::releaseShowPic);
        m_pShowPicture->start();
        return;
    }

    QEventLoop loop;
    QTimer::singleShot(500, this, [&loop] { loop.quit(); });
    loop.exec();
    startRec();
}

void MainWindow::releaseShowPic()
{
    if (m_pShowPicture) {
        m_pShowPicture->deleteLater();
        m_pShowPicture = nullptr;
    }
    m_bHotkeyEable = true;
    startRec();
}

void MainWindow::startRec()
{
    // The bar is gone when the recording ended during the wait (an engine error, a
    // failed start): nothing to start then.
    if (!m_pVideoRecCtl)
        return;
    SystemStatusBar::instance()->setSysBarState(SysBarState_Recording);
    hideMainWindowBase();

    // The bar is on the screen before the recording starts, and the recording starts
    // as soon as it is. Shown after the start, it came up behind what the start makes
    // on this thread (the engine's boundary and drawing canvas, the canvas's first
    // paint over the whole region): 0.3 s after the recording's first frame on a quiet
    // machine, a second or more on a busy one, and the user read a time shorter than
    // what was recorded.
    RecordParameter* rp = RecordParameter::instance();
    if (rp->getVideoEnable() || rp->isWindowRecord())
        moveVideoCtlBar(Utils::DisplayRectToScreen(rp->getUseDisplayIndex(), rp->getVideoRect()));
    if (!rp->isHideFloat())
        m_pVideoRecCtl->show();
    QPointer<VideoRecCtlWdg> bar = m_pVideoRecCtl;
    WindowState::whenOnScreen(bar, kBarOnScreenWaitMs, this, [this, bar] {
        // Gone meanwhile (a failed start), or another start's bar: nothing to start.
        if (!bar || bar != m_pVideoRecCtl)
            return;
        SystemStatusBar::instance()->setActionEnable(true);
        bar->start();
        if (RecordParameter::instance()->isBeep())
            OSServiceUtils::beep();
    });
}

void MainWindow::onCreateRecordError()
{
    if (m_pVideoRecCtl) {
        m_pVideoRecCtl->deleteLater();
        m_pVideoRecCtl = nullptr;
    }
    abortStart(true);
    SystemStatusBar::instance()->setSysBarState(SysBarState_Normal);
    // Undo what the start road changed, as the stop road does.
    OSServiceUtils::setDockHide(true);
    OSServiceUtils::setHideDesktopIcon(true);
    ui->actionOptions->setEnabled(true);
    if (m_pMainWindowBase)
        m_pMainWindowBase->show();
    FeedBackDialog::offer(m_pMainWindowBase, tr("Failed to start recording, (error code: 4001), you can click OK to give feedback on this issue."));
    onShowRegionBox();
}

void MainWindow::onDealRecordStopUI()
{
    if (m_pVideoRecCtl) {
        // The stop may have come from inside one of the bar's own nested loops.
        m_pVideoRecCtl->deleteLater();
        m_pVideoRecCtl = nullptr;
    }
    RecordParameter* rp = RecordParameter::instance();
    const QString path = ScreenRecorder::instance()->getTmpFilePath();
    Log(kModule, 1, "temp path: %s", qUtf8Printable(path));
    const bool isVideo = rp->getVideoEnable() || rp->isOnlyRecordCamera() || rp->isWindowRecord();
    Log(kModule, 1, "video enable: %d , Only Camrea: %d, window: %d", int(rp->getVideoEnable()),
        int(rp->isOnlyRecordCamera()), int(rp->isWindowRecord()));
    const bool autoSave = QFileInfo(path).suffix() == QLatin1String("gif") || rp->isAutoSave() || rp->timerEnable()
        || TaskManage::instance()->m_bTaskRecording;
    const bool timerOrTask = rp->timerEnable() || TaskManage::instance()->m_bTaskRecording;

    if (isVideo && !QFileInfo(path).isFile()) {
        // The engine leaves no file when not one picture could be read: there is nothing
        // to preview or save, and the user is told so instead of being shown a preview of
        // nothing that offers to save a file that does not exist.
        Log(kModule, 2, "recording failed: no file at %s", qUtf8Printable(path));
        UnsavedRecording::clear();
        emit SignalsTransfer::instance()->recordStop();
        SystemStatusBar::instance()->setSysBarState(SysBarState_Normal);
        FeedBackDialog::offer(m_pMainWindowBase, tr("Failed to save file, (error code: 1002), you can click OK to give feedback on this issue."));
        return;
    }

    onChildeDlgShow(false);
    StopRoad::previewThenHistory(path, m_pMainWindowBase, isVideo, autoSave, !timerOrTask, this, [this] {
        onChildeDlgShow(true);
        emit SignalsTransfer::instance()->recordStop();
    });
}

void MainWindow::onRecordStop()
{
    if (m_bHotkeyMsgShowing)
        return;
    if (m_pVideoRecCtl) {
        m_pVideoRecCtl->deleteLater();
        m_pVideoRecCtl = nullptr;
    }
    TaskManage::instance()->runEndActionLater(this, m_pMainWindowBase, kModule);
    ui->recordHistory->onCheckDurationState(true);
    onShowWindowAndRegion();
    OSServiceUtils::setDockHide(true);
    OSServiceUtils::setHideDesktopIcon(true);
}

void MainWindow::onShowRegionBox()
{
    RecordParameter* rp = RecordParameter::instance();
    Log(kModule, 1, "choose %d, video %d, window%d, dlg%p", chooseWhat, int(rp->getVideoEnable()),
        int(rp->getWindowModle()), static_cast<void*>(nullptr));
    if (chooseWhat == 1 && rp->getVideoEnable()) {
        ScreenRegion::instance()->showRegionBox(rp->getVideoRect());
        if (rp->getCamerastream())
            openCamera();
    } else if (chooseWhat == 3) {
        if (isWindowChooserOpen())
            ScreenRegion::instance()->showRegionBox(rp->getVideoRect());
        else if (rp->getCamerastream())
            openCamera();
    }
}

void MainWindow::onHideRegionBox()
{
    if (RecordParameter::instance()->getVideoEnable() || chooseWhat == 3)
        ScreenRegion::instance()->hideRegionBox();
}
