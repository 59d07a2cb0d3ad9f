// The webcam window's form, its two roles, the camera and microphone choice, its size
// and position memory and its events.
#include "mainwindow/cameradlg.h"

#include "capture/cameramanager.h"
#include "capture/devicemanager.h"
#include "capture/dlgsetpermissions.h"
#include "core/osserviceutils.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/utils.h"
#include "mainwindow/systemstatusbar.h"
#include "widgets/formparts.h"
#include "widgets/ovcomboboxviewitemdelegate.h"

#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const char* const kModule = "camera";
// Camera names wider than this are elided in the list; the row keeps the full name.
constexpr int kNameWidth = 150;
// resizeView falls back to this size when no usable overlay size is stored.
const QSize kDefaultViewSize(1047, 745);
const QSize kMinimumViewSize(113, 64);

} // namespace

// Builds parents before children: the client frame fills the dialog and holds the picture
// (frmView) above the settings part (frmSetting). The texts and the slot connections come last
// because both need every widget to exist.
void Ui_CameraDlg::setupUi(QDialog* dialog)
{
    using namespace FormParts;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CameraDlg"));
    dialog->resize(814, 604);
    dialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    verticalLayout_5 = layout<QVBoxLayout>(dialog, "verticalLayout_5");
    ovDialogExClient = frame(dialog, "ovDialogExClient");
    verticalLayout_5->addWidget(ovDialogExClient);
    verticalLayout_3 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_3");

    frmView = frame(ovDialogExClient, "frmView");
    frmView->setBaseSize(814, 457);
    // With stretch 1 against 0 for frmSetting, extra window height goes to the picture while the
    // settings part keeps its preferred height.
    verticalLayout_3->addWidget(frmView, 1);
    verticalLayout_2 = layout<QVBoxLayout>(frmView, "verticalLayout_2");
    wdgRender = new QWidget(frmView);
    wdgRender->setObjectName(QStringLiteral("wdgRender"));
    verticalLayout_2->addWidget(wdgRender, 1);

    frmSetting = frame(ovDialogExClient, "frmSetting");
    frmSetting->setFrameShadow(QFrame::Plain);
    frmSetting->setLineWidth(0);
    verticalLayout_3->addWidget(frmSetting);
    verticalLayout = layout<QVBoxLayout>(frmSetting, "verticalLayout");

    frmTips = frame(frmSetting, "frmTips");
    verticalLayout->addWidget(frmTips);
    horizontalLayout_2 = layout<QHBoxLayout>(frmTips, "horizontalLayout_2");
    frmDevices = frame(frmTips, "frmDevices");
    horizontalLayout_2->addWidget(frmDevices, 1);
    horizontalLayout_9 = layout<QHBoxLayout>(frmDevices, "horizontalLayout_9");
    cmbCamera = new QComboBox(frmDevices);
    cmbCamera->setObjectName(QStringLiteral("cmbCamera"));
    cmbCamera->setFocusPolicy(Qt::NoFocus);
    horizontalLayout_9->addWidget(cmbCamera);
    cmbMicrophone = new QComboBox(frmDevices);
    cmbMicrophone->setObjectName(QStringLiteral("cmbMicrophone"));
    cmbMicrophone->setFocusPolicy(Qt::NoFocus);
    horizontalLayout_9->addWidget(cmbMicrophone);
    lblTip = label(frmDevices, "lblTip", true);
    horizontalLayout_9->addWidget(lblTip, 1);
    horizontalLayout_9->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    frmSize = frame(frmTips, "frmSize");
    horizontalLayout_2->addWidget(frmSize);
    horizontalLayout_3 = layout<QHBoxLayout>(frmSize, "horizontalLayout_3");
    lblLength = label(frmSize, "lblLength");
    horizontalLayout_3->addWidget(lblLength);
    lblSize = label(frmSize, "lblSize");
    horizontalLayout_3->addWidget(lblSize);
    horizontalLayout_3->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    frmOption = frame(frmSetting, "frmOption");
    verticalLayout->addWidget(frmOption);
    horizontalLayout = layout<QHBoxLayout>(frmOption, "horizontalLayout");
    // This expanding spacer and its twin after the last group share the spare width, which keeps
    // the button groups centred.
    horizontalLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Fills the frame and layout members through references, so each group must be made before
    // buttons are put into it. The order of the calls is the order of the groups from left to
    // right.
    auto group = [this](const char* frameName, const char* layoutName, QFrame*& f, QHBoxLayout*& l) {
        f = frame(frmOption, frameName);
        horizontalLayout->addWidget(f);
        l = layout<QHBoxLayout>(f, layoutName);
    };
    group("frmMic", "horizontalLayout_6", frmMic, horizontalLayout_6);
    btnMic = button<QToolButton>(frmMic, "btnMic", horizontalLayout_6);
    btnMicOff = button<QToolButton>(frmMic, "btnMicOff", horizontalLayout_6);
    group("frmPause", "horizontalLayout_7", frmPause, horizontalLayout_7);
    btnPause = button<QToolButton>(frmPause, "btnPause", horizontalLayout_7);
    btnResume = button<QToolButton>(frmPause, "btnResume", horizontalLayout_7);
    group("frmRec", "horizontalLayout_8", frmRec, horizontalLayout_8);
    btnRec = button<QToolButton>(frmRec, "btnRec", horizontalLayout_8);
    btnStop = button<QToolButton>(frmRec, "btnStop", horizontalLayout_8);
    group("frmSnap", "horizontalLayout_5", frmSnap, horizontalLayout_5);
    btnSnapshot = button<QToolButton>(frmSnap, "btnSnapshot", horizontalLayout_5);
    horizontalLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    retranslateUi(dialog);
    // Binds on_btnRec_clicked and on_btnStop_clicked to the buttons by object name. Renaming a
    // button or a slot on one side only drops the connection without a build error.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_CameraDlg::retranslateUi(QDialog* /*dialog*/)
{
    lblTip->setText(CameraDlg::tr("Note: MOV format is only supported for \"Webcam Recorder\". For other formats, "
                                  "you can use \"Video Recorder\" or \"Audio Recorder\"."));
    // Both labels stay empty until a recording runs; onUpdateInfo then writes the elapsed time and
    // the size on its ticks.
    lblLength->setText(QString());
    lblSize->setText(QString());
    btnMic->setToolTip(CameraDlg::tr("Turn on Microphone"));
    btnMicOff->setToolTip(CameraDlg::tr("Turn off Microphone"));
    btnPause->setToolTip(CameraDlg::tr("Pause"));
    btnResume->setToolTip(CameraDlg::tr("Resume"));
    btnRec->setToolTip(QString());
    btnStop->setToolTip(CameraDlg::tr("Stop"));
    btnSnapshot->setToolTip(CameraDlg::tr("Screen  Capture"));
}

CameraDlg::CameraDlg(bool recorderWindow, QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_CameraDlg)
    , m_bRecorderWindow(recorderWindow)
{
    ui->setupUi(this);
    // Applies the style now rather than at the first show, so that font() below measures the
    // camera names in the final font.
    ensurePolished();
    // Hidden for both roles first; setupRecorder shows it again, so the overlay is left with the
    // bare picture.
    ui->frmSetting->hide();

    if (!m_bRecorderWindow) {
        // The window list finds the overlay by this exact title: it is never translated.
        setWindowTitle(QStringLiteral("Webcam Recorder"));
        setWindowFlags(Qt::WindowStaysOnTopHint | Qt::WindowMinMaxButtonsHint);
    } else {
        // Has no parent, so the destructor deletes it. The overlay never gets one and m_pTimer
        // stays null there, hence the null checks elsewhere. It is started by a recording, not
        // here.
        m_pTimer = new QTimer;
        connect(m_pTimer, &QTimer::timeout, this, &CameraDlg::onUpdateInfo);
        setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
        setWindowTitle(tr("Webcam Recorder"));
        // Must come before refreshMicrophones below: it loads the microphone switch, which that
        // call turns off again if no microphone is listed.
        setupRecorder();
    }
    setAttribute(Qt::WA_TranslucentBackground, false);
    ui->cmbCamera->installEventFilter(this);

    const QStringList cameras = CameraManager::instance()->getCameras();
    const QFontMetrics metrics(font());
    for (const QString& name : cameras) {
        const QString text = metrics.boundingRect(name).width() <= kNameWidth
            ? name
            : metrics.elidedText(name, Qt::ElideRight, kNameWidth);
        // The second argument is stored under Qt::UserRole, where onCameraItemChanged(int) reads
        // it. Looking a camera up by the shown text would fail for a shortened name.
        ui->cmbCamera->addItem(text, name);
    }
    refreshMicrophones();
    ui->btnStop->hide();

    // Without a camera the window still opens, with nothing drawn in it.
    if (!cameras.isEmpty())
        CameraManager::instance()->openCamera(ui->wdgRender, m_bRecorderWindow);
    // Connected after the list is filled: filling it would open the first camera once more.
    if (m_bRecorderWindow) {
        // The signal and the slot each have overloads, so QOverload has to pick the int versions.
        connect(ui->cmbCamera, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                QOverload<int>::of(&CameraDlg::onCameraItemChanged));
    }

    SignalsTransfer* hub = SignalsTransfer::instance();
    // Queued, so the slots run from the event loop and the boxes they open do not hold up the code
    // that emitted the signal.
    connect(hub, &SignalsTransfer::cameraRecordError, this, &CameraDlg::onRecordingError, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::cameraRecordFinish, this, &CameraDlg::onRecordingFinish, Qt::QueuedConnection);
    if (m_bRecorderWindow)
        connect(hub, &SignalsTransfer::audioCaptureChange, this, &CameraDlg::refreshMicrophones, Qt::QueuedConnection);
    connect(SystemStatusBar::instance(), &SystemStatusBar::sigShowCamera, this, &QWidget::showNormal);

    ui->cmbMicrophone->hide();
    // A screen recording may be running under the overlay: only the recorder starts idle.
    if (m_bRecorderWindow)
        RecordParameter::instance()->m_bRecording = false;

    postCreateDerivedDialog(m_bRecorderWindow, false, nullptr);
    Utils::setTopWindowLevel(this, false);
    // The popup list of a combo box is a top-level window of its own, so the level set on the
    // dialog does not reach it.
    Utils::setTopWindowLevel(ui->cmbCamera->view()->window(), false);
    Utils::setTopWindowLevel(ui->cmbMicrophone->view()->window(), false);
}

CameraDlg::~CameraDlg()
{
    OvSettings* settings = OvSettings::instance();
    // Only the overlay stores its size, since resizeView reads this key for it; a recorder
    // window's size must not replace it. The position key below is shared by both roles.
    if (!m_bRecorderWindow)
        settings->setApplicationParam(QStringLiteral("CameraSize"), size());
    settings->setApplicationParam(QStringLiteral("CameraPos"), geometry().topLeft());
    // Done while wdgRender, the widget handed to openCamera, still exists: the child widgets are
    // destroyed only after this destructor body, by the QWidget base.
    CameraManager::release();
    if (m_pTimer) {
        m_pTimer->stop();
        delete m_pTimer;
        m_pTimer = nullptr;
    }
    if (m_pDelegate)
        m_pDelegate->deleteLater();
    RecordParameter::instance()->setOnlyRecordCamera(false);
    // Frees only the struct of pointers; the widgets belong to the dialog. Nothing may use ui
    // after this.
    delete ui;
}

// Brings the form into the idle recorder view and restores the microphone switch. Expects the form
// built by setupUi.
void CameraDlg::setupRecorder()
{
    ui->frmSetting->show();
    ui->btnRec->show();
    ui->frmDevices->show();
    ui->frmMic->show();
    ui->btnStop->hide();
    ui->frmSize->hide();
    ui->frmPause->hide();

    m_pDelegate = new OvComboboxViewItemDelegate(ui->cmbCamera);
    applyPopupColours(m_pDelegate);
    ui->cmbCamera->setItemDelegate(m_pDelegate);

    // btnRec and btnStop are missing here on purpose: setupUi has already bound them by name, and
    // a second connection would run their slots twice a click.
    connect(ui->btnSnapshot, &QToolButton::clicked, this, &CameraDlg::snapshot);
    connect(ui->btnMic, &QToolButton::clicked, this, &CameraDlg::changeMicState);
    connect(ui->btnMicOff, &QToolButton::clicked, this, &CameraDlg::changeMicState);
    connect(ui->btnPause, &QToolButton::clicked, this, &CameraDlg::onPause);
    connect(ui->btnResume, &QToolButton::clicked, this, &CameraDlg::onResume);

    DeviceManager* devices = DeviceManager::instance();
    // The stored choice counts only with a microphone present and permission value 2, the value
    // changeMicState also requires. Otherwise the switch shows off but the setting is not
    // rewritten: a stored true with no device gives off now and may give on next time.
    if (devices->getAudioCaptureDeviceCount() > 0 && devices->isPermissionMicrophone() == 2)
        m_bMicOn = OvSettings::instance()->applicationParam(QStringLiteral("CameraMicEnable"), false).toBool();
    else
        m_bMicOn = false;
    // The two buttons are one switch: exactly one is visible, and a click on either calls
    // changeMicState.
    ui->btnMic->setVisible(m_bMicOn);
    ui->btnMicOff->setVisible(!m_bMicOn);
    ui->btnPause->hide();
    ui->btnResume->hide();
}

void CameraDlg::refreshMicrophones()
{
    DeviceManager* devices = DeviceManager::instance();
    // Clearing and refilling makes the first entry current again. The list is hidden and
    // on_btnRec_clicked refreshes it before reading its text, so a recording takes the first
    // microphone listed.
    ui->cmbMicrophone->clear();
    for (int i = 0; i < devices->getAudioCaptureDeviceCount(); ++i)
        ui->cmbMicrophone->addItem(devices->getAudioCaptureDeviceInfo(i));
    // The switch never shows on with nothing to record: the stored choice stays for
    // when a microphone comes back.
    if (m_bMicOn && ui->cmbMicrophone->count() == 0) {
        Log(kModule, 1, "no microphone left, the microphone switch shows off");
        m_bMicOn = false;
        ui->btnMic->setVisible(false);
        ui->btnMicOff->setVisible(true);
    }
}

// Flips the switch, asking for permission only on the way to on. If permission is still refused
// after the guide, it returns early: the buttons were not touched yet and still show off, and
// nothing is stored.
void CameraDlg::changeMicState()
{
    DeviceManager* devices = DeviceManager::instance();
    // The engine's change report may still be on its way: the list is read afresh.
    refreshMicrophones();
    if (ui->cmbMicrophone->count() == 0) {
        ui->btnMic->hide();
        ui->btnMicOff->show();
        m_bMicOn = false;
    } else {
        m_bMicOn = !m_bMicOn;
        // Switching off needs no permission, so 2 is filled in to skip the guide.
        int permission = m_bMicOn ? devices->isPermissionMicrophone() : 2;
        if (permission != 2) {
            DlgSetPermissions guide(this);
            guide.setMainWindow(m_pMainWindowBase);
            guide.setshowGuide(Privacy_Microphone, permission == 0);
            // Set before the guide is shown; exec() keeps a modality already chosen and would
            // otherwise make the guide block the whole application.
            guide.setWindowModality(Qt::WindowModal);
            guide.show();
            guide.exec();
            // exec() returns once the guide is closed, and the user may have granted access
            // meanwhile, so the permission is asked again.
            permission = devices->isPermissionMicrophone();
            if (permission != 2) {
                m_bMicOn = false;
                return;
            }
        }
        ui->btnMic->setVisible(m_bMicOn);
        ui->btnMicOff->setVisible(!m_bMicOn);
    }
    // Reached from both branches, so a click with no microphone listed stores off as well.
    OvSettings::instance()->setApplicationParam(QStringLiteral("CameraMicEnable"), m_bMicOn);
}

void CameraDlg::resizeView()
{
    // A missing or unconvertible entry ends as 1047 x 745. A stored size below the minimum is
    // valid but resize() raises it: 100 x 50 becomes at least 113 x 64, which is why the minimum
    // is set first.
    const QSize stored =
        OvSettings::instance()->applicationParam(QStringLiteral("CameraSize"), kDefaultViewSize).toSize();
    setMinimumSize(kMinimumViewSize);
    ui->frmView->setMinimumSize(kMinimumViewSize);
    resize(stored.isValid() ? stored : kDefaultViewSize);
}

void CameraDlg::onCameraItemChanged(int index)
{
    // An index of -1, an empty selection, has no data and becomes an empty name, which the
    // overload below looks up like any other.
    onCameraItemChanged(ui->cmbCamera->itemData(index, Qt::UserRole).toString());
}

void CameraDlg::onCameraItemChanged(QString name)
{
    // The list is asked again because the camera may have gone since the box was filled; an
    // unknown name leaves the current picture as it is. The match is exact, so the full name is
    // needed.
    if (!CameraManager::instance()->getCameras().contains(name, Qt::CaseSensitive))
        return;
    CameraManager::instance()->openCamera(name, ui->wdgRender, m_bRecorderWindow);
}

// Swaps two sets of controls: record, devices and microphone when idle; stop, size and pause while
// recording. The screenshot button belongs to neither and stays visible.
void CameraDlg::changeStatus(bool idle)
{
    ui->btnRec->setVisible(idle);
    ui->frmDevices->setVisible(idle);
    ui->frmMic->setVisible(idle);
    ui->btnStop->setVisible(!idle);
    ui->frmSize->setVisible(!idle);
    ui->frmPause->setVisible(!idle);
}

void CameraDlg::onMoveSize(QRect rect)
{
    if (!RecordParameter::instance()->isOnlyRecordCamera())
        return;
    // Keeps signals of this window, moved among them, from going out while it follows a given
    // rectangle. The earlier blocking state is restored instead of plain false, so a block set by
    // a caller survives.
    const bool blocked = blockSignals(true);
    resize(rect.size());
    move(rect.topLeft());
    blockSignals(blocked);
}

bool CameraDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->cmbCamera && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), ui->cmbCamera->currentText());
        // Returning true ends the event here, so the box does not also handle it.
        return true;
    }
    return OvDialogBase::eventFilter(watched, event);
}

void CameraDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        emit closes(false);
    // The key still goes to the base class, so Escape gets its handling there as well as the
    // signal.
    OvDialogBase::keyPressEvent(event);
}

// The stop goes through on_btnStop_clicked and respects its lock: a close in the first 4 seconds
// leaves the recording running, yet closes(false) is still emitted. isBusyRecording tells whether
// the window may be deleted yet.
void CameraDlg::closeEvent(QCloseEvent* event)
{
    // The overlay has no recording of its own: a screen recording under it is the
    // control bar's to stop.
    if (m_bRecorderWindow)
        on_btnStop_clicked();
    emit closes(false);
    OvDialogBase::closeEvent(event);
}

void CameraDlg::showEvent(QShowEvent* event)
{
    // Copied at each show, so the popup rows take up colours changed since the last one. In the
    // overlay m_pDelegate is null here.
    applyPopupColours(m_pDelegate);
    OvDialogBase::showEvent(event);
}

void CameraDlg::changeEvent(QEvent* event)
{
    OvDialogBase::changeEvent(event);
    // retranslateUi leaves the window title alone, which the overlay needs because it is found by
    // its fixed title.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
