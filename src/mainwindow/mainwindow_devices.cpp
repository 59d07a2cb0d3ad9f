// The sound and camera switches of the recorder panel, the camera list and the
// privacy-permission guide they show.
#include "mainwindow/mainwindow.h"

#include "mainwindow/cameradlg.h"
#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/recordhistorytool.h"
#include "watermark/dlgwatermarkmanage/dlgwatermarkmanage.h"

#include "capture/cameramanager.h"
#include "capture/devicemanager.h"
#include "capture/dlgsetpermissions.h"
#include "capture/screenregion.h"
#include "core/recordparameter.h"
#include "core/utils.h"
#include "widgets/custommenu.h"
#include "widgets/ffmenu.h"
#include "widgets/ffswitchbutton.h"

#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Turns each switch of the panel into three things kept in step: a stored recording parameter, the
// look of its labels, and whether the record frame is enabled through onCheckCanRec. A permission
// value of 2 is the go-ahead; on other values the guide is shown and the permission is read again.
// The webcam window is made by openCamera and deleted by closeCamera, and m_pCameraDlg is null
// between the two. A close may be put off, so callers that need the window gone must test that
// pointer afterwards. The role of the window, overlay or recorder, is read from RecordParameter
// when it is built.
const char* const kModule = "MainWindow";
// A webcam switch change waits this long for a screenshot of the webcam window.
constexpr int kSnapshotRetryMs = 100;
// A close of the webcam window is retried in these steps while it may not close yet.
constexpr int kCloseRetryMs = 1000;
// Applied to the webcam window only in its recorder role; the overlay takes its size from
// resizeView.
const QSize kRecorderWindowSize(1047, 745);

} // namespace

void MainWindow::onSetSysAudioEnable(bool on)
{
    // Holds what was achieved rather than what was asked: on with no driver after checkAudioDriver
    // ends as false, and everything below follows this value.
    bool value = on;
    if (on && !checkAudioDriver()) {
        ui->btnUseAudio->setBtnOnlyOff();
        value = false;
    }
    RecordParameter::instance()->setSysAudioEnable(value);
    ui->lblAudio->setVisible(value);
    ui->lblAudioName->setEnabled(value);
    ui->lblAudioNotUse->setVisible(!value);
    // Comes after the parameter is stored, because onCheckCanRec reads the parameters: in mode 2
    // with the microphone off, switching system audio off disables the frame.
    ui->frameRecord->setEnabled(onCheckCanRec());
}

void MainWindow::onSetMicEnable(bool on)
{
    bool value = on;
    if (on) {
        DeviceManager* devices = DeviceManager::instance();
        int permission = devices->isPermissionMicrophone();
        if (permission != 2) {
            showPermissionsTips(Privacy_Microphone, permission);
            // The guide runs modally and the user may grant access meanwhile, so the earlier
            // answer is stale.
            permission = devices->isPermissionMicrophone();
        }
        // Permission alone is not enough: the capture device must also report status 0, or the
        // switch goes back to off.
        if (permission != 2 || devices->getdAudioCaptureDeviceStatus() != 0) {
            ui->btnUseMic->setBtnOnlyOff();
            value = false;
        }
    }
    RecordParameter::instance()->setMicEnable(value);
    ui->lblMicName->setEnabled(value);
    ui->lblMicorphone->setVisible(value);
    ui->lblMicorphoneNotUsed->setVisible(!value);
    ui->frameRecord->setEnabled(onCheckCanRec());
}

void MainWindow::onSetCameraEnable(bool on)
{
    if (m_pCameraDlg && m_pCameraDlg->isSanping()) {
        // Nothing has been changed yet at this point; the retry carries the requested value and
        // repeats until the screenshot is over.
        QTimer::singleShot(kSnapshotRetryMs, this, [this, on] { onSetCameraEnable(on); });
        return;
    }
    RecordParameter* rp = RecordParameter::instance();
    rp->setCamerastream(on);
    bool value = on;
    if (on) {
        DeviceManager* devices = DeviceManager::instance();
        int permission = devices->isPermissionCamera();
        if (permission != 2) {
            showPermissionsTips(Privacy_Camera, permission);
            permission = devices->isPermissionCamera();
        }
        if (permission != 2) {
            ui->btnUseCamera->setBtnOnlyOff();
            rp->setCamerastream(false);
            value = false;
        } else {
            // Remembers that the webcam is wanted, so that onWindowSelectClose can bring it back
            // after the window chooser.
            m_bCameraOpened = true;
            openCamera();
        }
    } else {
        m_bCameraOpened = false;
        // The window may outlive this call while it is busy, yet the controls below are disabled
        // at once.
        closeCamera();
    }
    ui->LblCamera->setEnabled(value);
    ui->btnCamera->setEnabled(value);
    ui->btnTakePhoto->setEnabled(value);
    ui->frameRecord->setEnabled(onCheckCanRec());
}

void MainWindow::onCameraChange()
{
    // The menu and its list are rebuilt from scratch on each call. deleteLater leaves the old
    // objects alive until control returns to the event loop, so a handler of theirs still running
    // is not cut off.
    if (m_pCameraMenu) {
        m_pCameraMenu->hide();
        m_pCameraMenu->deleteLater();
        m_pCameraMenu = nullptr;
    }
    if (m_pCameraList) {
        m_pCameraList->deleteLater();
        m_pCameraList = nullptr;
    }
    m_pCameraMenu = new CustomMenu(nullptr);
    m_pCameraList = new FfMenu(nullptr);
    auto* action = new QWidgetAction(m_pCameraMenu);
    // The action takes ownership of the list, and the menu owns the action.
    action->setDefaultWidget(m_pCameraList);
    m_pCameraMenu->addAction(action);
    ui->btnCamera->setMenu(m_pCameraMenu);

    const QStringList cameras = CameraManager::instance()->getCameras();
    if (cameras.isEmpty()) {
        RecordParameter::instance()->setCamerastream(false);
        ui->frameCamera->setEnabled(false);
        ui->btnCameraNotUse->show();
        ui->btnCamera->hide();
    } else {
        const QFontMetrics metrics(font());
        for (int i = 0; i < cameras.size(); ++i) {
            auto* button = new QRadioButton;
            button->setProperty("Index", i);
            button->setToolTip(cameras.at(i));
            const QString& name = cameras.at(i);
            // Measured in pixels with the main window's font: a name 150 wide stays whole, one 151
            // wide is elided to fit 150. The tool tip keeps the full name that onCameraMenu passes
            // on.
            button->setText(metrics.horizontalAdvance(name) >= 151 ? metrics.elidedText(name, Qt::ElideRight, 150)
                                                                   : name);
            button->setChecked(i == 0);
            m_pCameraList->addButton(button);
        }
        ui->frameCamera->setEnabled(true);
        ui->btnCameraNotUse->hide();
        ui->btnCamera->show();
    }
    connect(m_pCameraList, &FfMenu::buttonClicked, this, &MainWindow::onCameraMenu);
    connect(m_pCameraList, &FfMenu::manageClicked, this, &MainWindow::onCamerManager);
    m_pCameraList->setManagerBtnVisable(false);
}

void MainWindow::onCameraMenu(QAbstractButton* button)
{
    // A click on a widget inside a QWidgetAction does not close the menu by itself.
    if (m_pCameraMenu)
        m_pCameraMenu->hide();
    // The tool tip holds the full name; the text may be elided.
    if (m_pCameraDlg && button)
        m_pCameraDlg->onCameraItemChanged(button->toolTip());
}

void MainWindow::onCamerManager()
{
    // The camera list has no manager; its button stays hidden.
}

CameraDlg* MainWindow::webcamRecorder() const
{
    return m_pCameraDlg && m_pCameraDlg->isRecorderWindow() ? m_pCameraDlg : nullptr;
}

void MainWindow::closeCamera()
{
    if (!m_pCameraDlg) {
        // With no window left there is nothing for a waiting close to do.
        m_bCameraClosePending = false;
        return;
    }
    RecordParameter* rp = RecordParameter::instance();
    // Deleting the window now would close the preview's or the history's ground, cut
    // its recording, lose the file the engine is still finishing, or pull the picture
    // from under its screenshot's animation.
    if (rp->m_bPreviewing || ui->recordHistory->isShowHistory() || m_pCameraDlg->isBusyRecording()
        || m_pCameraDlg->isSanping()) {
        // One timer serves repeated close requests.
        if (!m_bCameraClosePending) {
            m_bCameraClosePending = true;
            // Bound to the window: a retry never closes a window opened later.
            QTimer::singleShot(kCloseRetryMs, m_pCameraDlg, [this] {
                if (!m_bCameraClosePending)
                    return;
                // Cleared before the new attempt so that it can arm the next timer. A window busy
                // for 2.5 s is tried after 1, 2 and 3 s and closes on the third try.
                m_bCameraClosePending = false;
                closeCamera();
            });
        }
        return;
    }
    m_bCameraClosePending = false;

    // Only the webcam-only recorder stands for mode 4: closing an overlay leaves a
    // recorder that replaced it in its mode.
    const bool recorder = m_pCameraDlg->isRecorderWindow();
    // Entered from mode 1, the recorder leaves 4 for 1 again; a scheduled start stored 0, so it
    // leads back to the home page.
    if (recorder && chooseWhat == 4)
        chooseWhat = lastChooseWhat;
    ui->recordHistory->setChooseWhat(chooseWhat);
    // Only the recorder role owns these flags here: closing an overlay must not end the state of a
    // screen recording.
    if (recorder) {
        rp->m_bRecording = false;
        rp->m_bPreviewing = false;
        ui->recordHistory->onCheckDurationState(true);
        onShowWindowAndRegion();
    }

    disconnect(m_pCameraDlg, &CameraDlg::closes, ui->btnUseCamera, &FfSwitchButton::setBtnChecked);
    disconnect(m_pCameraDlg, &CameraDlg::moved, this, &MainWindow::onEndSelectRegion);
    // The member is cleared before the delete, so code reached during destruction finds no window
    // instead of a half-destroyed one.
    CameraDlg* window = m_pCameraDlg;
    m_pCameraDlg = nullptr;
    delete window;
}

void MainWindow::openCamera()
{
    RecordParameter* rp = RecordParameter::instance();
    if (DeviceManager::instance()->isPermissionCamera() != 2) {
        rp->setOnlyRecordCamera(false);
        return;
    }
    // The window is wanted again: a close still waiting is withdrawn.
    m_bCameraClosePending = false;
    // An existing window is kept in whatever role it has, which is why onCameraRedord closes it
    // before asking for the recorder.
    if (m_pCameraDlg)
        return;

    m_pCameraDlg = new CameraDlg(rp->isOnlyRecordCamera(), m_pMainWindowBase);
    m_pCameraDlg->setMainWindowBase(m_pMainWindowBase);
    onCameraChange();
    // Queued, so the switch reacts after the window's emitting handler has returned; a reaction
    // that deletes the window would otherwise pull it from under that handler.
    connect(m_pCameraDlg, &CameraDlg::closes, ui->btnUseCamera, &FfSwitchButton::setBtnChecked,
            Qt::QueuedConnection);
    connect(m_pCameraDlg, &CameraDlg::moved, this, &MainWindow::onEndSelectRegion);
    m_pCameraDlg->show();

    QPoint centred;
    if (m_pMainWindowBase) {
        const QRect frame = m_pMainWindowBase->geometry();
        // Used only when no position is stored. A main window centred at (600, 400) and a 320 by
        // 240 webcam window give (440, 280).
        centred = frame.center() - QPoint(m_pCameraDlg->width() / 2, m_pCameraDlg->height() / 2);
    }
    m_pCameraDlg->move(OvSettings::instance()->applicationParam(QStringLiteral("CameraPos"), centred).toPoint());
    if (m_pCameraDlg->isRecorderWindow())
        m_pCameraDlg->resize(kRecorderWindowSize);
    else
        m_pCameraDlg->resizeView();
}

void MainWindow::onCameraRedord()
{
    if (CameraManager::instance()->getCameras().isEmpty()) {
        // exec runs a nested event loop, from which another request can arrive; it must not stack
        // a second box.
        if (m_bNoCameraBoxShowing)
            return;
        m_bNoCameraBoxShowing = true;
        OvMessageBox box(m_pMainWindowBase);
        Utils::setTopWindowLevel(&box, false);
        box.setMsgTitle(OvProductInfo::instance()->productName());
        box.setIcon(2);
        box.setLabelInfo(tr("No camera devices detected. Please make sure your camera is connected and available."));
        box.setButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        m_bNoCameraBoxShowing = false;
        return;
    }
    DeviceManager* devices = DeviceManager::instance();
    int permission = devices->isPermissionCamera();
    if (permission != 2) {
        showPermissionsTips(Privacy_Camera, permission);
        if (devices->isPermissionCamera() != 2)
            return;
    }
    if (m_pCameraDlg) {
        closeCamera();
        if (m_pCameraDlg) {
            // The open window may not close yet: come back when its close has run.
            Log(kModule, 1, "webcam window busy, webcam recorder waits");
            // The retry runs the whole method again, including the camera and permission checks,
            // whose answers may have changed by then.
            QTimer::singleShot(kCloseRetryMs, this, &MainWindow::onCameraRedord);
            return;
        }
    }
    hideMainWindowBase();
    ScreenRegion::instance()->hideRegionBox();
    // Must precede openCamera, which reads this flag to choose the window's role.
    RecordParameter::instance()->setOnlyRecordCamera(true);
    openCamera();
}

void MainWindow::showPermissionsTips(int kind, int result)
{
    ScreenRegion::instance()->hideRegionBox();
    if (!isWindowChooserOpen() && m_pMainWindowBase) {
        m_pMainWindowBase->saveWindowPos();
        m_pMainWindowBase->hide();
    }
    DlgSetPermissions dialog(nullptr);
    dialog.setMainWindow(m_pMainWindowBase);
    dialog.setshowGuide(toPrivacySetting(kind), result == 0);
    // The main window, hidden above, returns here only when the guide is rejected.
    connect(&dialog, &QDialog::rejected, this, [this] {
        if (m_pMainWindowBase)
            m_pMainWindowBase->show();
    });
    dialog.exec();
}

void MainWindow::initDeviceList()
{
    onCameraChange();
    onDisplayChange();
}
