// The sound and camera switches of the recorder panel, the camera list and the
// privacy-permission guide they show.
#include "mainwindow/mainwindow.h"

#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/mainwindowbase.h"

#include "capture/cameramanager.h"
#include "capture/devicemanager.h"
#include "capture/dlgsetpermissions.h"
#include "capture/screenregion.h"
#include "core/recordparameter.h"
#include "widgets/custommenu.h"
#include "widgets/ffmenu.h"
#include "widgets/ffswitchbutton.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWidgetAction>

void MainWindow::onSetSysAudioEnable(bool on)
{
    bool value = on;
    if (on && !checkAudioDriver()) {
        ui->btnUseAudio->setBtnOnlyOff();
        value = false;
    }
    RecordParameter::instance()->setSysAudioEnable(value);
    ui->lblAudio->setVisible(value);
    ui->lblAudioName->setEnabled(value);
    ui->lblAudioNotUse->setVisible(!value);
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
            permission = devices->isPermissionMicrophone();
        }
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
            m_bCameraOpened = true;
            openCamera();
        }
    } else {
        m_bCameraOpened = false;
        closeCamera();
    }
    ui->LblCamera->setEnabled(value);
    ui->btnCamera->setEnabled(value);
    ui->btnTakePhoto->setEnabled(value);
    ui->frameRecord->setEnabled(onCheckCanRec());
}

void MainWindow::onCameraChange()
{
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

void MainWindow::onCameraMenu(QAbstractButton* /*button*/)
{
    if (m_pCameraMenu)
        m_pCameraMenu->hide();
}

void MainWindow::onCamerManager()
{
    // The camera list has no manager; its button stays hidden.
}

void MainWindow::closeCamera()
{
}

void MainWindow::openCamera()
{
}

void MainWindow::onCameraRedord()
{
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
