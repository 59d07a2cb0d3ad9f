/*
 * Builds and runs the webcam options dialog. The constructor lays out the form, fills the corner
 * and camera lists and only then connects the signals; the camera opens when the dialog is shown,
 * through onChangeDevice, which also runs when another camera is picked. Cancel and a window close
 * meet in closeEvent, which compares the lists with the stored values and asks before a change is
 * dropped. accept() and reject() release the camera while the dialog is still visible, since
 * releaseCamera does nothing once it is hidden.
 */
#include "mainwindow/dlgwebcamoptions.h"

#include "capture/cameramanager.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/stampclock.h"
#include "core/utils.h"
#include "snapshot/dlgpainttoscreen.h"
#include "widgets/formparts.h"
#include "widgets/nsimageviewwidget.h"

#include "framework/ovmessagebox.h"
#include "framework/ovsettings.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

using namespace FormParts;

namespace {

// Written by accept() and read first by storedPosition(); under another name, corners already
// saved would no longer be found.
const char* const kPositionKey = "CameraDefaultPos";
// A corner's code is its row number, so this count and the order of the texts in retranslateUi
// belong together.
constexpr int kPositions = 5;

// The row of a stored corner code: codes 1 to 4 their own, anything else the first.
int positionRow(int code)
{
    // For example 4 stays 4, while 0, 5 and -1 all give row 0, so the result is a row the list
    // has.
    return code >= 1 && code < kPositions ? code : 0;
}

} // namespace

void Ui_DlgWebcamOptions::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgWebcamOptions"));
    dialog->resize(405, 164);
    verticalLayout = layout<QVBoxLayout>(dialog, "verticalLayout");
    // The namespace is spelled out because the members frame and label hide the FormParts
    // functions of the same names here.
    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout->addWidget(ovDialogExClient);
    verticalLayout_2 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2");

    frmWebcamView = named<NsImageViewWidget>(ovDialogExClient, "frmWebcamView");
    // The stretch of 1 gives spare height to the picture rather than to the rows below it.
    verticalLayout_2->addWidget(frmWebcamView, 1);

    frame = FormParts::frame(ovDialogExClient, "frame");
    verticalLayout_2->addWidget(frame);
    horizontalLayout_2 = layout<QHBoxLayout>(frame, "horizontalLayout_2");
    horizontalLayout_2->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnTakePhoto = named<QPushButton>(frame, "btnTakePhoto");
    horizontalLayout_2->addWidget(btnTakePhoto);
    horizontalLayout_2->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    frmContents = FormParts::frame(ovDialogExClient, "frmContents");
    verticalLayout_2->addWidget(frmContents);
    formLayout = named<QFormLayout>(frmContents, "formLayout");
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setHorizontalSpacing(0);
    formLayout->setVerticalSpacing(0);
    // Fills row n of the form and hands both widgets back through the member pointers passed by
    // reference.
    auto row = [this](int n, const char* labelName, QLabel*& l, const char* listName, QComboBox*& list) {
        l = FormParts::label(frmContents, labelName);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        list = named<QComboBox>(frmContents, listName);
        formLayout->setWidget(n, QFormLayout::LabelRole, l);
        formLayout->setWidget(n, QFormLayout::FieldRole, list);
    };
    row(0, "label", label, "cmbWebcam", cmbWebcam);
    row(1, "label_2", label_2, "cmbResolution", cmbResolution);
    row(2, "label_3", label_3, "cmbPos", cmbPos);
    // The rows start blank: retranslateUi writes their texts by row number, so they must exist
    // before it runs below.
    for (int i = 0; i < kPositions; ++i)
        cmbPos->addItem(QString());
    cmbPos->setCurrentIndex(0);

    frmButtonGroup = FormParts::frame(ovDialogExClient, "frmButtonGroup");
    verticalLayout_2->addWidget(frmButtonGroup);
    horizontalLayout = layout<QHBoxLayout>(frmButtonGroup, "horizontalLayout");
    horizontalLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnOK = named<QPushButton>(frmButtonGroup, "btnOK");
    horizontalLayout->addWidget(btnOK);
    btnCancel = named<QPushButton>(frmButtonGroup, "btnCancel");
    horizontalLayout->addWidget(btnCancel);

    retranslateUi(dialog);
}

// Only replaces texts and adds no rows, so a repeated call keeps the chosen corner.
void Ui_DlgWebcamOptions::retranslateUi(QDialog* /*dialog*/)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("DlgWebcamOptions", text); };
    btnTakePhoto->setText(tr("Take photo"));
    label->setText(tr("Webcam:"));
    label_2->setText(tr("Resolution:"));
    label_3->setText(tr("Position:"));
    // The place in this array is the stored code: "Center" is at 2, so choosing it makes accept()
    // store 2.
    const char* const positions[kPositions] = {"Top-left", "Top-right", "Center", "Bottom-left", "Bottom-right"};
    for (int i = 0; i < kPositions; ++i)
        cmbPos->setItemText(i, tr(positions[i]));
    btnOK->setText(tr("OK"));
    btnCancel->setText(tr("Cancel"));
}

DlgWebcamOptions::DlgWebcamOptions(QWidget* parent) : OvDialogBase(parent), ui(new Ui_DlgWebcamOptions)
{
    ui->setupUi(this);
    setWindowTitle(tr("Webcam"));
    setAttribute(Qt::WA_TranslucentBackground, false);
    // Comes before the connections, so filling the camera list cannot open a camera; showEvent
    // does that.
    initCamera();

    connect(ui->cmbWebcam, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DlgWebcamOptions::onChangeDevice);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->btnOK, &QPushButton::clicked, this, &DlgWebcamOptions::accept);
    connect(ui->btnTakePhoto, &QPushButton::clicked, this, &DlgWebcamOptions::onSnapshot);

    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
    // A combo box's drop-down is a top-level window of its own, so the dialog's level does not
    // reach it and is set here too.
    for (QComboBox* list : {ui->cmbWebcam, ui->cmbResolution, ui->cmbPos})
        Utils::setTopWindowLevel(list->view()->window(), false);
}

DlgWebcamOptions::~DlgWebcamOptions()
{
    // Deleted while shown: the camera must not go on drawing into the picture area.
    releaseCamera();
    // The struct holds plain pointers; deleting it leaves the widgets themselves alone.
    delete ui;
}

int DlgWebcamOptions::storedPosition()
{
    // The invalid default tells a missing key from a stored 0, which is a real corner (top-left).
    const QVariant stored = OvSettings::instance()->applicationParam(QLatin1String(kPositionKey), QVariant());
    return stored.isValid() ? stored.toInt() : int(RecordParameter::instance()->getCameraDefaultPos());
}

void DlgWebcamOptions::initCamera()
{
    for (int i = 0; i < kPositions; ++i)
        ui->cmbPos->setItemData(i, i, Qt::UserRole);
    ui->cmbPos->setCurrentIndex(positionRow(storedPosition()));

    // Matters when this runs after construction: clearing and refilling would otherwise call
    // onChangeDevice for each change of the current row.
    const QSignalBlocker quiet(ui->cmbWebcam);
    ui->cmbWebcam->clear();
    ui->cmbWebcam->addItems(CameraManager::instance()->getCameras());
    RecordParameter* rp = RecordParameter::instance();
    const int index = rp->getCameraIndex();
    // An index from an earlier set of cameras may no longer fit: 2 with two cameras listed falls
    // back to 0. With no cameras the index also becomes 0, while the list's current row stays -1;
    // closeEvent allows for that pair.
    if (index >= 0 && ui->cmbWebcam->count() > index) {
        ui->cmbWebcam->setCurrentIndex(index);
    } else {
        rp->setCameraIndex(0);
        ui->cmbWebcam->setCurrentIndex(0);
    }
}

void DlgWebcamOptions::showEvent(QShowEvent* event)
{
    OvDialogBase::showEvent(event);
    RecordParameter* rp = RecordParameter::instance();
    const int index = rp->getCameraIndex();
    // Checked again because the cameras may have changed between construction and showing.
    if (!(index >= 0 && CameraManager::instance()->getCameras().size() > index))
        rp->setCameraIndex(0);
    onChangeDevice();
}

void DlgWebcamOptions::resizeEvent(QResizeEvent* /*event*/)
{
    CameraManager::instance();
}

void DlgWebcamOptions::onChangeDevice()
{
    // The previous camera is closed first, and the pointer is fetched only afterwards so that none
    // from before the release is used.
    CameraManager::release();
    CameraManager* camera = CameraManager::instance();
    ui->cmbResolution->clear();
    for (int preset = CAMERA_RESOLUTION_FIRST; preset <= CAMERA_RESOLUTION_LAST; ++preset) {
        if (!camera->isSupportPreset(CameraResolution(preset)))
            continue;
        // Rows are padded until the row number equals the preset number. If presets 1 and 3 were
        // the supported ones, rows 0 to 3 would exist and only 1 and 3 would carry data.
        while (ui->cmbResolution->count() <= preset)
            ui->cmbResolution->addItem(QString());
        ui->cmbResolution->setItemData(preset, preset, Qt::UserRole);
    }
    // The chosen camera shows in the picture, and "Take photo" has a camera to use.
    QString name = ui->cmbWebcam->currentText();
    if (!name.isEmpty())
        camera->openCamera(name, ui->frmWebcamView->cocoaView(), true);
}

void DlgWebcamOptions::onSnapshot()
{
    const QString folder = Utils::getSnapshotPath();
    QDir().mkpath(folder);
    QString lastStamp;
    unsigned int index = 0;
    // lastStamp and index start fresh on each call, so no numbering is carried over from an
    // earlier photo.
    const QString path =
        StampClock::numberedPath(folder, QStringLiteral("Snapshot_"), QStringLiteral(".jpg"), lastStamp, index);
    CameraManager* camera = CameraManager::instance();
    // The photo is read back from the file, so a capture that reports success but leaves an
    // unreadable file is treated as a failure too.
    const QImage picture = camera->capture(path) ? QImage(path) : QImage();
    if (picture.isNull()) {
        // Nothing usable was made: no half-written or unreadable file stays behind.
        QFile::remove(path);
        return;
    }
    int width = 0;
    int height = 0;
    camera->getVideoSize(width, height);
    // The history entry takes the camera's video size; if either side is 0 or less, the size of
    // the saved picture stands in.
    SignalsTransfer::instance()->addPictureFile(path, width > 0 && height > 0 ? QSize(width, height) : picture.size());

    const QWidget* view = ui->frmWebcamView;
    // The picture area in screen coordinates, where the animation starts.
    const QRect from(view->mapToGlobal(QPoint(0, 0)), view->size());
    DlgPaintToScreen::flyAway(this, picture, from, QRect(from.bottomRight(), QPoint(0, 0)), view->size());
}

void DlgWebcamOptions::accept()
{
    const int position = ui->cmbPos->currentIndex();
    RecordParameter* rp = RecordParameter::instance();
    rp->setCameraDefaultPos(RP_DefalutPos(position));
    // Both places are written because storedPosition() prefers the setting: with the model alone
    // changed, an older saved corner would win.
    OvSettings::instance()->setApplicationParam(QLatin1String(kPositionKey), position);
    // Kept with the corner: answering Yes to the close question keeps what was chosen.
    if (ui->cmbWebcam->currentIndex() >= 0)
        rp->setCameraIndex(ui->cmbWebcam->currentIndex());
    // Must precede the base call, which hides the dialog; after that releaseCamera would see it as
    // not visible and leave the camera open.
    releaseCamera();
    OvDialogBase::accept();
}

void DlgWebcamOptions::reject()
{
    releaseCamera();
    OvDialogBase::reject();
}

void DlgWebcamOptions::releaseCamera()
{
    // Only the camera this dialog showed: shown, it opened its own.
    if (isVisible())
        CameraManager::release();
}

void DlgWebcamOptions::closeEvent(QCloseEvent* event)
{
    RecordParameter* rp = RecordParameter::instance();
    // With no cameras the list's row is -1 and the index 0, which counts as unchanged; otherwise
    // closing would ask about a choice nobody could make.
    const bool webcamKept = ui->cmbWebcam->currentIndex() == rp->getCameraIndex()
                            || (ui->cmbWebcam->count() == 0 && rp->getCameraIndex() == 0);
    // The stored code goes through positionRow as it did when the list was filled, so an
    // out-of-range 7 shows as row 0 and is not taken for a change.
    if (webcamKept && ui->cmbPos->currentIndex() == positionRow(storedPosition())) {
        reject();
        event->accept();
        return;
    }
    const int answer = OvMessageBox::question(
        this, tr("Preferences"), tr("You have changed some settings. Do you want to save the changes before exiting?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
        accept();
        event->accept();
    } else if (answer == QMessageBox::No) {
        reject();
        event->accept();
    } else {
        // Neither accept() nor reject() has run, so the dialog stays open with its camera still
        // showing.
        event->ignore();
    }
}
