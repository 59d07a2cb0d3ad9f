// Screenshots and pinned pictures from the main window.
#include "mainwindow/mainwindow.h"

#include "mainwindow/cameradlg.h"
#include "mainwindow/mainwindowbase.h"

#include "capture/devicemanager.h"
#include "capture/screenregion.h"
#include "core/osserviceutils.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/utils.h"
#include "snapshot/dlgpainttoscreen.h"
#include "snapshot/dlgsnapshot.h"

#include "framework/ovfileutils.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QFileInfo>
#include <QImage>

namespace {
// Takes a screenshot through one selection dialog at a time, then saves the picture or pins it on
// the screen. onBtnSnapshot checks the permission, clears the other windows out of the way and
// creates m_pDlgSnapshot, whose signals then lead to saving, pinning or release. That pointer is
// the shared state: while it is set a new screenshot is refused, and releaseSnapshot clears it and
// brings the main window back.
const char* const kModule = "MainWindow";
} // namespace

void MainWindow::onBtnSnapshot()
{
    if (m_pDlgSnapshot)
        return;
    DeviceManager* devices = DeviceManager::instance();
    int permission = devices->isPermissionScreenCapture();
    if (permission != 2) {
        showPermissionsTips(Privacy_ScreenCapture, permission);
        // Read again, since the status may have changed while the tips were up. Even a 2 does not
        // go on if the restart flag is set: this call clears the flag and stops, and a later click
        // can proceed.
        permission = devices->isPermissionScreenCapture();
    }
    OvSettings* settings = OvSettings::instance();
    if (permission != 2 || settings->applicationParam(QStringLiteral("restart"), false).toBool()) {
        settings->setApplicationParam(QStringLiteral("restart"), false);
        return;
    }
    if (RecordParameter::instance()->isHideMainWhenScreenshot()) {
        Log(kModule, 1, "hide mainwindow when snapShot");
        ScreenRegion::instance()->hideRegionBox();
        hideMainWindowBase();
    }
    closeCamera();
    hidePopupDialog();

    m_pDlgSnapshot = new DlgSnapshot(nullptr, false);
    connect(m_pDlgSnapshot, &QDialog::finished, this, &MainWindow::releaseSnapshot);
    connect(m_pDlgSnapshot, &DlgSnapshot::paintToScreen, this, &MainWindow::onPaintToScreen);
    connect(m_pDlgSnapshot, &DlgSnapshot::pictureSave, this, &MainWindow::onSaveSnapPic);
    // Shown and hidden at once, so its native window exists before the selection.
    m_pDlgSnapshot->show();
    m_pDlgSnapshot->hide();
    m_pDlgSnapshot->createImageCapture();
}

void MainWindow::onSaveSnapPic(QString tempPath, QString /*second*/)
{
    const QString name = QFileInfo(tempPath).fileName();
    // An unwritable folder or a failed move leads back to the dialog; a cancelled choice ends the
    // loop without moving the file.
    for (;;) {
        Log(kModule, 1, "show save dialog");
        QString chosen = QString(Utils::getSnapshotPath() + QLatin1Char('/') + name).replace(QLatin1Char('\\'),
                                                                                              QLatin1Char('/'));
        Utils::showNativeFileDialogSaveFile(chosen, name, tr("Save as..."),
                                            tr("png*jpg*jpeg*bmp*gif*tiff*png*jpeg*bmp*gif*tiff"));
        const bool usable = !chosen.isEmpty() && chosen != QLatin1String(".");
        const QString folder = QFileInfo(chosen).absolutePath();
        if (usable && !OvFileUtils::isFolderPathWritable(folder)) {
            Utils::showMacWindowMessage(MsgInformation, nullptr,
                                        tr("\"%1\" is not writable, please select another one.").arg(folder));
            continue;
        }
        // After a failed move the pointer is already null, so the next round does not release
        // twice.
        if (m_pDlgSnapshot)
            releaseSnapshot();
        if (!usable)
            return;
        if (!OSServiceUtils::moveFile(tempPath, chosen)) {
            Utils::showMacWindowMessage(MsgInformation, nullptr,
                                        tr("File exported to \"%1\" failed! Please select another one.").arg(folder));
            continue;
        }
        const QImage picture(chosen);
        // Stored after the move has succeeded, so a failed target does not become the next
        // suggestion. Saving to /a/b.png makes it /a.
        Utils::setSnapshotPath(folder);
        SignalsTransfer::instance()->addPictureFile(chosen, picture.size());
        return;
    }
}

void MainWindow::releaseSnapshot()
{
    onShowRegionBox();
    if (m_pMainWindowBase && m_pMainWindowBase->isHidden())
        m_pMainWindowBase->show();
    if (m_pDlgSnapshot) {
        DlgSnapshot* dialog = m_pDlgSnapshot;
        // Cleared before the deferred delete, so onBtnSnapshot can open a new dialog at once and a
        // second call finds nothing to delete.
        m_pDlgSnapshot = nullptr;
        // It may be the sender of the signal being handled.
        dialog->deleteLater();
    }
}

void MainWindow::onPaintToScreen(QImage image)
{
    // No member keeps the pin, so several can be open together.
    auto* pin = new DlgPaintToScreen(nullptr);
    pin->setImg(image);
    connect(pin, &QDialog::finished, this, &MainWindow::releasePaintToScreen);
    pin->show();
}

void MainWindow::releasePaintToScreen()
{
    // The pin that has just finished. On a direct call, without a signal, sender() is null and
    // nothing is deleted.
    if (QObject* pin = sender())
        pin->deleteLater();
}

void MainWindow::onbtnTakePhotoClicked()
{
    if (RecordParameter::instance()->getCamerastream() && m_pCameraDlg)
        m_pCameraDlg->snapshot();
}
