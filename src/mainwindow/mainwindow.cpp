// Construction, the page state machine, the mode tiles and destruction of the main
// window.
#include "mainwindow/mainwindow.h"

#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/persetmenu.h"
#include "mainwindow/recordhistorytool.h"
#include "mainwindow/systemstatusbar.h"
#include "mainwindow/videorecctlwdg.h"

#include "capture/cameramanager.h"
#include "capture/devicemanager.h"
#include "capture/recorderengine.h"
#include "capture/screenregion.h"
#include "capture/showpicture.h"
#include "capture/windowlistmanger.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/utils.h"
#include "preferences/dlghotkeymessage.h"
#include "preferences/shortcuttool.h"
#include "scheduler/taskmanage.h"
#include "snapshot/dlgsnapshot.h"
#include "widgets/custommenu.h"
#include "widgets/customspin.h"
#include "widgets/ffbuttongifbg.h"
#include "widgets/ffmenu.h"
#include "widgets/ffswitchbutton.h"

#include "logging/ovlog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalTransition>
#include <QState>
#include <QStateMachine>
#include <QStyle>
#include <QToolButton>

// Builds the form, connects widgets, hub and status item to the handlers, and starts the page
// machine. Starting the engine and setting the limits of the size fields are left to initCore.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
{
    ui->setupUi(this);
    // Applies the style to the window and its children now instead of at first show, so the steps
    // below work on styled widgets.
    ensurePolished();

    // While the holder exists the global hotkeys are registered.
    m_pDlgHotKeyMessage = new DlgHotKeyMessage(m_pMainWindowBase);

    SignalsTransfer* hub = SignalsTransfer::instance();
    RecordParameter* rp = RecordParameter::instance();

    connect(ui->frmGif, &FfButtonGifBg::clicked, this, &MainWindow::onBtnRecClicked);
    initCustomMenu();
    initAroundMouseMenu();
    connect(ui->btnFull, &QToolButton::clicked, this, &MainWindow::onSetFullRegionBox);
    connect(ui->btnCustom, &QToolButton::clicked, this, &MainWindow::showCustomMenu);
    ui->btnFull->setChecked(true);
    ui->btnCustom->setChecked(false);
    connect(ui->editWidth, QOverload<int>::of(&QSpinBox::valueChanged), this, &MainWindow::onSizeChange);
    connect(ui->editHeight, QOverload<int>::of(&QSpinBox::valueChanged), this, &MainWindow::onSizeChange);
    // Queued, so the handler runs in a later event-loop turn, after the emitter has finished its
    // own work; the other queued connections here behave alike.
    connect(hub, &SignalsTransfer::toHideMainWindow, this, &MainWindow::onHideMainWindow, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::toSetVideoEnable, this, [this](bool on) { ui->btnUseDisplay->setBtnChecked(on); });
    connect(ui->btnUseDisplay, &FfSwitchButton::clicked, this, &MainWindow::onSetVideoEnable);
    connect(ui->btnUseAudio, &FfSwitchButton::clicked, this, &MainWindow::onSetSysAudioEnable);
    connect(ui->btnUseMic, &FfSwitchButton::clicked, this, &MainWindow::onSetMicEnable);
    connect(ui->btnUseCamera, &FfSwitchButton::clicked, this, &MainWindow::onSetCameraEnable);
    // Runs at once when emitted on this thread, while dealRecordStopUI is queued; if both are sent
    // together from here, the stop is handled before its interface part.
    connect(hub, &SignalsTransfer::recordStop, this, &MainWindow::onRecordStop);
    connect(hub, &SignalsTransfer::dealRecordStopUI, this, &MainWindow::onDealRecordStopUI, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::endSelectRegion, this, &MainWindow::onEndSelectRegion, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::toShowWindowAndRegion, this, &MainWindow::onShowWindowAndRegion);
    connect(hub, &SignalsTransfer::dockIconClicked, this, &MainWindow::showWindow);
    // Two buttons stand for one setting: just the one matching the stored ratio lock is visible,
    // and both lead to the same handler.
    ui->btnLockOff->setVisible(!rp->iskeepRatio());
    ui->btnLockOn->setVisible(rp->iskeepRatio());
    connect(ui->btnLockOn, &QToolButton::clicked, this, &MainWindow::onBtnLockClicked);
    connect(ui->btnLockOff, &QToolButton::clicked, this, &MainWindow::onBtnLockClicked);
    connect(ui->btnSnapshot, &QToolButton::clicked, this, &MainWindow::onBtnSnapshot);
    connect(ui->btnTakePhoto, &QPushButton::clicked, this, &MainWindow::onbtnTakePhotoClicked);
    connect(ui->btnSelectWind, &QPushButton::clicked, this, &MainWindow::onWindowSelect);
    connect(ui->recordHistory, &RecordHistoryTool::sigShowChildeDlg, this, &MainWindow::onChildeDlgShow);
    connect(ui->shortcutTool, &ShortcutTool::sigShowOptionDlg, this, &MainWindow::onOptionDlgShow);
    connect(ui->shortcutTool, &ShortcutTool::sigHideOptionDlg, this, &MainWindow::onOptionDlgHide);
    connect(TaskManage::instance(), &TaskManage::sigStartRecord, this, &MainWindow::onTaskStartRec,
            Qt::QueuedConnection);
    initPersetList();
    // The mode is looked up by the text on the button, so that text must equal a name in the
    // preset menu. If none matches, no entry is checked but the menu still opens.
    connect(ui->btnPresetMenu, &QToolButton::clicked, ui->btnPresetMenu, [this] {
        if (QAbstractButton* button = PersetMenu::instance()->getButtonByName(ui->btnPresetMenu->text()))
            button->setChecked(true);
        ui->btnPresetMenu->showMenu();
    });
    connect(hub, &SignalsTransfer::cameraErrorOccurred, this, &MainWindow::onSetCameraEnable);
    connect(hub, &SignalsTransfer::cameraDeviceChange, this, &MainWindow::onCameraChange);
    connect(hub, &SignalsTransfer::displayChange, this, &MainWindow::onDisplayChange);
    connect(ui->btnCamera, &QToolButton::clicked, ui->btnCamera, &QToolButton::showMenu);
    connect(ui->cmbDisplay, SIGNAL(currentIndexChanged(int)), this, SLOT(onDisplayIndexChange(int)));
    connect(hub, &SignalsTransfer::hotKeyPressed, this, &MainWindow::onHotKeyPressed, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::hotKeyEnable, this, &MainWindow::onHotKeyEnable, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::RREndDrag, this, &MainWindow::moveVideoCtlBar, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::cameraDlgClose, this, &MainWindow::closeCamera);
    connect(hub, &SignalsTransfer::uninstallAudioDeiver, this, [this] { ui->btnUseAudio->setBtnChecked(false); });

    DeviceManager* devices = DeviceManager::instance();
    // With no capture device or a nonzero status, the stored setting is turned off too; otherwise
    // it could stay on behind a switch the user cannot reach.
    if (devices->getAudioCaptureDeviceCount() == 0 || devices->getdAudioCaptureDeviceStatus() != 0) {
        ui->btnUseMic->setEnabled(false);
        rp->setMicEnable(false);
    }

    ui->frameRecord->setEnabled(onCheckCanRec());
    for (FfSwitchButton* sw : {ui->btnUseDisplay, ui->btnUseAudio, ui->btnUseMic, ui->btnUseCamera})
        sw->setBtnOnlyOff();
    // These widgets are handled by raw mouse events in eventFilter. The casts give the list a
    // single element type.
    for (QWidget* w : {static_cast<QWidget*>(ui->frmChoseAudio), static_cast<QWidget*>(ui->frmChoseWindow),
                       static_cast<QWidget*>(ui->frmChoseVideo), static_cast<QWidget*>(ui->frmChoseSnap),
                       static_cast<QWidget*>(ui->frmChoseWebCam), static_cast<QWidget*>(ui->btnHome),
                       static_cast<QWidget*>(ui->frameAVInfo)})
        w->installEventFilter(this);
    // Resizes arriving before starMachine has run are ignored, because eventFilter first checks
    // that the machine exists.
    ui->frameContent->installEventFilter(this);
    starMachine();

    SystemStatusBar* status = SystemStatusBar::instance();
    // Snap, start, pause and hide use the hotkey handlers, so a click in the status item and the
    // matching key press take the same path.
    connect(status, &SystemStatusBar::sigSnap, this, &MainWindow::onHotkeySnap);
    connect(status, &SystemStatusBar::sigStartOrStop, this, &MainWindow::onHotkeyStartOrStop);
    connect(status, &SystemStatusBar::sigPauseOrResume, this, &MainWindow::onHotkeyPauseOrResume);
    connect(status, &SystemStatusBar::sigSetting, this, &MainWindow::onShowOption);
    connect(status, &SystemStatusBar::sigHide, this, &MainWindow::onHotkeyRecbar);
    connect(status, &SystemStatusBar::sigHome, this, &MainWindow::onShowHome);
    // Brings back an existing control bar that is hidden; it does not create one.
    connect(status, &SystemStatusBar::sigShowRecBar, this, [this] {
        if (m_pVideoRecCtl && m_pVideoRecCtl->isHidden())
            m_pVideoRecCtl->show();
    });
    // The hidden webcam recorder shown again from the status item is wanted again: a close
    // left waiting by its Escape or close button is withdrawn, as a new open withdraws it.
    connect(status, &SystemStatusBar::sigShowCamera, this, [this] { m_bCameraClosePending = false; });
    // The drop-down list of a combo box lives in a top-level window of its own, so its level has
    // to be set apart from the main window's.
    Utils::setTopWindowLevel(ui->cmbDisplay->view()->window(), false);

    // A long window title is elided to the width its label has once laid out.
    ui->lblWindowRecord->installEventFilter(this);
    m_nElideWidth = ui->lblWindowRecord->contentsRect().width();
}

// Order matters: camera, control bar and other windows go first, then the state machine and the
// hotkeys, then the shared managers, the engine and the hub. ui is freed last, after the calls
// that may still reach its widgets.
MainWindow::~MainWindow()
{
    closeCamera();
    delete m_pVideoRecCtl;
    m_pVideoRecCtl = nullptr;
    delete m_pDlgSnapshot;
    m_pDlgSnapshot = nullptr;
    if (m_pShowPicture) {
        // Destroyed in a later event-loop turn, so that an event handler of the picture still on
        // the stack can return first.
        m_pShowPicture->deleteLater();
        m_pShowPicture = nullptr;
    }
    // Deleted at once with its states: a start still queued (a window destroyed before
    // its first event-loop turn) would otherwise run on transitions whose sender is gone.
    delete m_pStateMachine;
    // The null pointer also makes eventFilter skip its resize branch, which would otherwise use
    // the deleted states.
    m_pStateMachine = nullptr;
    m_pStateHome = nullptr;
    m_pStateContent = nullptr;
    delete m_pDlgHotKeyMessage;
    m_pDlgHotKeyMessage = nullptr;
    DeviceManager::release();
    RecordParameter::release();
    WindowListManger::release();
    CameraManager::release();
    uninitZizidezeve();
    // Engine threads may still emit through the hub until the engine is down.
    SignalsTransfer::release();
    delete ui;
}

// A null argument leaves the earlier window in place. Until a window is set, enterMode skips
// saving the position.
void MainWindow::setMainWindowBase(MainWindowBase* window)
{
    if (!window)
        return;
    m_pMainWindowBase = window;
    ui->recordHistory->setMainWindowBase(window);
}

QAction* MainWindow::preferenceAction() const
{
    return ui->actionOptions;
}

// Tells whether a chooser object exists, not whether it is visible at the moment.
bool MainWindow::isWindowChooserOpen() const
{
    return !m_pDlgLockWindow.isNull();
}

// If the engine does not start, everything below is skipped, and the size limits, camera list and
// display list stay as they were.
void MainWindow::initCore()
{
    if (!initZizidezeve())
        return;
    Utils::setLineColor();
    DeviceManager* devices = DeviceManager::instance();
    // The stored display has to be selected before its rectangle is read, since that gives the
    // upper limits. A 1920 by 1080 display allows widths from 64 to 1920 and heights from 64 to
    // 1080.
    devices->setUseDisplay(RecordParameter::instance()->getUseDisplayIndex());
    const QRect display = devices->getSelectedDisplayRect();
    ui->editWidth->setCustomRange(64, display.width());
    ui->editHeight->setCustomRange(64, display.height());
    showCustomSizeMenu();
    onCameraChange();
    onDisplayChange();
    if (devices->getAudioCaptureDeviceCount() == 0)
        ui->frameMicrophone->setEnabled(false);
}

// Places the two pages side by side and lets the states slide them. With a width of 800, home has
// the tiles at 0 and the recording page at 800; content has them at -800 and 0. A second call does
// nothing.
void MainWindow::starMachine()
{
    if (m_pStateMachine)
        return;
    const int w = ui->frameChoseContent->width();
    const int h = ui->frameChoseContent->height();
    ui->frameChoseContent->setGeometry(0, 0, w, h);
    ui->frameAVContent->setGeometry(w, 0, w, h);

    // Has no parent, so the destructor must delete it; states and animations are its children and
    // go with it.
    m_pStateMachine = new QStateMachine;
    m_pStateHome = new QState(m_pStateMachine);
    m_pStateContent = new QState(m_pStateMachine);
    m_pStateHome->assignProperty(ui->frameChoseContent, "geometry", QRect(0, 0, w, h));
    m_pStateHome->assignProperty(ui->frameAVContent, "geometry", QRect(w, 0, w, h));
    m_pStateContent->assignProperty(ui->frameChoseContent, "geometry", QRect(-w, 0, w, h));
    m_pStateContent->assignProperty(ui->frameAVContent, "geometry", QRect(0, 0, w, h));

    // Each state reacts to one signal only. An inited emitted while content is already showing
    // causes no slide, so enterMode can change the mode there too.
    QSignalTransition* toContent = m_pStateHome->addTransition(this, &MainWindow::inited, m_pStateContent);
    toContent->addAnimation(new QPropertyAnimation(ui->frameChoseContent, "geometry", m_pStateMachine));
    toContent->addAnimation(new QPropertyAnimation(ui->frameAVContent, "geometry", m_pStateMachine));
    QSignalTransition* toHome = m_pStateContent->addTransition(this, &MainWindow::goHome, m_pStateHome);
    toHome->addAnimation(new QPropertyAnimation(ui->frameChoseContent, "geometry", m_pStateMachine));
    toHome->addAnimation(new QPropertyAnimation(ui->frameAVContent, "geometry", m_pStateMachine));

    m_pStateMachine->setInitialState(m_pStateHome);
    // The start takes effect in the event loop. Until then no state is active and an inited or
    // goHome is not noticed; the pages already stand in the home position from the calls above.
    m_pStateMachine->start();
}

// Works by object name, and tile must be one of the five widgets in the table. A new tile needs an
// entry here, the filter installed in the constructor and a place in the isTile test of
// eventFilter.
void MainWindow::setTileSelected(QObject* tile, bool selected)
{
    static const QHash<QString, QPair<QString, QString>> labels = {
        {QStringLiteral("frmChoseVideo"), {QStringLiteral("label"), QStringLiteral("lblVideoText")}},
        {QStringLiteral("frmChoseAudio"), {QStringLiteral("label_3"), QStringLiteral("lblAudioText")}},
        {QStringLiteral("frmChoseWindow"), {QStringLiteral("label_4"), QStringLiteral("lblWindowtext")}},
        {QStringLiteral("frmChoseWebCam"), {QStringLiteral("label_2"), QStringLiteral("lblCamText")}},
        {QStringLiteral("frmChoseSnap"), {QStringLiteral("label_6"), QStringLiteral("lblSnapText")}},
    };
    const auto names = labels.value(tile->objectName());
    auto* widget = qobject_cast<QWidget*>(tile);
    for (QWidget* w : {widget, widget->findChild<QWidget*>(names.first), widget->findChild<QWidget*>(names.second)}) {
        if (!w)
            continue;
        // The property is set on the tile and on both its labels, because each widget is matched
        // against the style rules by its own properties.
        w->setProperty("selected", selected);
        // An empty rule makes the style read the property again.
        w->setStyleSheet(QStringLiteral("/* */"));
    }
}

// Handles resizes and the mouse for the watched widgets. In every case the event then goes on to
// the base class, so a handled click still reaches its widget.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->frameContent && event->type() == QEvent::Resize && m_pStateMachine) {
        // Both pages take the content's size; the states follow the new width.
        const QSize size = ui->frameContent->size();
        const int w = size.width();
        const int h = size.height();
        // Assigning again replaces the stored target. Without it, after growing from 800 to 1000
        // wide, the next slide would bring in a page 800 wide and leave 200 pixels bare.
        m_pStateHome->assignProperty(ui->frameChoseContent, "geometry", QRect(0, 0, w, h));
        m_pStateHome->assignProperty(ui->frameAVContent, "geometry", QRect(w, 0, w, h));
        m_pStateContent->assignProperty(ui->frameChoseContent, "geometry", QRect(-w, 0, w, h));
        m_pStateContent->assignProperty(ui->frameAVContent, "geometry", QRect(0, 0, w, h));
        // Before the machine has started the configuration is empty, which counts as home.
        const bool content = m_pStateMachine->configuration().contains(m_pStateContent);
        ui->frameChoseContent->setGeometry(content ? -w : 0, 0, w, h);
        ui->frameAVContent->setGeometry(content ? 0 : w, 0, w, h);
    }
    if (watched == ui->lblWindowRecord && event->type() == QEvent::Resize) {
        m_nElideWidth = ui->lblWindowRecord->contentsRect().width();
        showWindowTitle();
    }
    const bool isTile = watched == ui->frmChoseVideo || watched == ui->frmChoseAudio
        || watched == ui->frmChoseWindow || watched == ui->frmChoseWebCam || watched == ui->frmChoseSnap;

    if (event->type() == QEvent::MouseButtonPress) {
        if (isTile) {
            // A press only highlights the tile; the action follows on release. Qt sends the
            // release to the widget that took the press, so the highlight is removed even if the
            // mouse has left the tile.
            setTileSelected(watched, true);
        } else if (watched == ui->frameAVInfo) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            QWidget* hit = ui->frameAVInfo->childAt(pos);
            // A click outside both size fields ends editing. The ancestor tests cover the line
            // edit inside each spin box; on bare frame hit is null, which counts as outside.
            if (hit != ui->editWidth && hit != ui->editHeight && !ui->editWidth->isAncestorOf(hit)
                && !ui->editHeight->isAncestorOf(hit) && (ui->editWidth->hasFocus() || ui->editHeight->hasFocus())) {
                ui->editWidth->clearFocus();
                ui->editHeight->clearFocus();
            }
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (isTile) {
            setTileSelected(watched, false);
            lastChooseWhat = 0;
            // Values of chooseWhat: 0 for home and the screenshot, 1 video, 2 audio, 3 window, 4
            // webcam.
            if (watched == ui->frmChoseSnap) {
                chooseWhat = 0;
                onBtnSnapshot();
            } else if (watched == ui->frmChoseWebCam) {
                chooseWhat = 4;
                // This branch does not pass through enterMode, so the history is told of the mode
                // here.
                ui->recordHistory->setChooseWhat(chooseWhat);
                onCameraRedord();
            } else {
                int mode = 1;
                // The translated name is also the key by which enterMode finds the preset entry,
                // so it must read the same as in the preset menu.
                QString name = tr("Video Recorder");
                if (watched == ui->frmChoseAudio) {
                    mode = 2;
                    name = tr("Audio Recorder");
                } else if (watched == ui->frmChoseWindow) {
                    mode = 3;
                    name = tr("Window Recorder");
                }
                chooseWhat = mode;
                enterMode(mode, name);
            }
        } else if (watched == ui->btnHome) {
            onShowHome();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Brings tile, history and preset menu to one mode, then slides to the recording page. An unknown
// name leaves the checked preset as it was but is still shown on the button.
void MainWindow::enterMode(int mode, const QString& name)
{
    chooseWhat = mode;
    ui->recordHistory->setChooseWhat(mode);
    if (QAbstractButton* button = PersetMenu::instance()->getButtonByName(name))
        button->setChecked(true);
    ui->btnPresetMenu->setText(name);
    // The position is saved while the home page is still showing, before inited starts the slide.
    if (m_pMainWindowBase)
        m_pMainWindowBase->saveWindowPos();
    emit inited();
    SystemStatusBar::instance()->setHomeEnable(true);
    changeToAVContent();
}

void MainWindow::onShowHome()
{
    // Has to be tested before chooseWhat is reset: in window mode, 3, the region box is hidden
    // even when video is switched off.
    if (RecordParameter::instance()->getVideoEnable() || chooseWhat == 3)
        ScreenRegion::instance()->hideRegionBox();
    chooseWhat = 0;
    ui->recordHistory->setChooseWhat(chooseWhat);
    closeCamera();
    emit goHome();
    onCheckCanRec();
    // The counterpart of the call in enterMode: the status item offers home only while another
    // page is showing.
    SystemStatusBar::instance()->setHomeEnable(false);
}

// Keeps the positions of both pages, not their sizes, for onLoadFramePos.
void MainWindow::onSaveFramePos()
{
    m_ptChoseContent = ui->frameChoseContent->pos();
    m_ptAVContent = ui->frameAVContent->pos();
}

// Call it only after onSaveFramePos and with no page change in between, since it moves the pages
// to the stored places whatever state the machine is in.
void MainWindow::onLoadFramePos()
{
    ui->frameChoseContent->move(m_ptChoseContent);
    ui->frameAVContent->move(m_ptAVContent);
    for (FfSwitchButton* sw : {ui->btnUseDisplay, ui->btnUseAudio, ui->btnUseMic, ui->btnUseCamera})
        sw->onSkinChange();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The form comes first, as it writes its texts anew. The preset button is renamed last,
        // after the menu's entries have changed language, because its text is used to look them
        // up.
        ui->retranslateUi(this);
        PersetMenu::instance()->changeLanguage();
        transBtnPresetMenuName();
    }
}
