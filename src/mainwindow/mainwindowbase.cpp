#include "mainwindow/mainwindowbase.h"

#include "mainwindow/mainwindowbase_ui.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/systemstatusbar.h"
#include "mainwindow/titletool.h"

#include "capture/windowlaval.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/unsavedrecording.h"
#include "core/utils.h"
#include "feedback/feedbackdialog.h"
#include "history/dlgvideoclip.h"
#include "scheduler/taskmanage.h"
#include "widgets/accessiblenames.h"

#include "framework/ovdialogbase.h"
#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr const char* kModule = "MainWindowBase";

// Dialog type with minimise and close buttons, with or without the
// stays-on-top hint, as the "TopMost" choice says.
constexpr Qt::WindowFlags kFlagsTopMost = Qt::WindowFlags(0x08044003);
constexpr Qt::WindowFlags kFlagsNormal = Qt::WindowFlags(0x08004003);

} // namespace

MainWindowBase::MainWindowBase(QWidget* parent)
    : OvMainWindowBase(parent)
    , m_pUi(new Ui_MainWindowBase)
{
    // Every window of the program comes with this one: their picture buttons are named
    // for accessibility tools from here on.
    AccessibleNames::nameApplicationControls();
    m_pUi->setupUi(this);
    m_pMainWindow = new MainWindow(nullptr);
    m_pMainWindow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    const bool topMost = OvSettings::instance()->applicationParam(QStringLiteral("TopMost"), false).toBool();
    setWindowFlags(topMost ? kFlagsTopMost : kFlagsNormal);

    m_pTitleTool = new TitleTool(nullptr);
    m_pTitleUi = m_pTitleTool->form();

    // From here on the main window's content is shown inside this window.
    auto* clientLayout = new QVBoxLayout(m_pUi->ovMainWindowClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    clientLayout->addWidget(m_pMainWindow->centralWidget());
    m_pMainWindow->hide();

    m_pMainWindow->setMainWindowBase(this);
    TaskManage::instance()->setMainWidBase(this);

    appendStandardMenus(m_pMainWindow->menuBar());
    // Quit in the application menu ends the program whatever the close choice; closing
    // this window would only hide it to the tray.
    if (QAction* quit = m_pAppMenu->findChild<QAction*>(QStringLiteral("ovQuitAction"))) {
        disconnect(quit, &QAction::triggered, this, &QWidget::close);
        connect(quit, &QAction::triggered, this, &MainWindowBase::quitProgram);
    }
    postCreateDerivedMainWindow(true, true, m_pMainWindow->menuBar());
    setupDockClickHandler();

    // Into the application menu of the title row (above its separator); added to this
    // window instead, it was in no menu at all.
    QAction* preferences = m_pMainWindow->preferenceAction();
    m_pAppMenu->addAction(preferences);
    preferences->setMenuRole(QAction::PreferencesRole);

    fillTitle();
    m_pMainWindow->initCore();
    // The skin names the status item's pictures through this window's properties:
    // they must have arrived before the item shows.
    ensurePolished();
    SystemStatusBar::instance()->setVisible(true);

    Utils::setTopWindowLevel(this, false);
    installEventFilter(this);
}

MainWindowBase::~MainWindowBase()
{
    // The main window tears the recording core down; it goes first.
    delete m_pMainWindow;
    m_pMainWindow = nullptr;
    delete m_pTitleTool;
    m_pTitleTool = nullptr;
    m_pTitleUi = nullptr;
    delete m_pUi;
    m_pUi = nullptr;
}

void MainWindowBase::fillTitle()
{
    setCustomTitleContents(m_pTitleTool);
    connect(m_pTitleUi->btnFeedback, &QToolButton::clicked, this, &MainWindowBase::onFeedback);
    m_pTitleUi->btnMiniBar->hide();
    connect(m_pTitleUi->btnMiniBar, SIGNAL(clicked()), this, SLOT(onShowMini()));
    connect(m_pTitleUi->btnTopHint, SIGNAL(clicked()), this, SLOT(onTopHint()));
    m_pTitleUi->btnFeedback->setToolTip(tr("Feedback"));
    m_pTitleUi->btnTopHint->setToolTip(tr("Set/Cancel interface always in front"));
    m_pTitleUi->btnMiniBar->setToolTip(QString());

    connect(SystemStatusBar::instance(), &SystemStatusBar::sigShowMain, this, [this] { showMainOrItsDialog(); });
}

QWidget* MainWindowBase::showMainOrItsDialog()
{
    if (m_pMainWindow->isWindowChooserOpen())
        return nullptr;
    QWidget* target = nullptr;
    if (OvDialogBase::getPopupDialogCount() == 0) {
        target = this;
    } else {
        const QList<QDialog*> running = OvDialogBase::getAllExecDialogs();
        if (running.size() == 1)
            target = running.first();
    }
    if (target && (target->isHidden() || target->isMinimized()))
        target->showNormal();
    return target;
}

void MainWindowBase::bringToFront()
{
    dockIconClicked();
    // While recording the windows stay out of the picture; the bar is back.
    if (RecordParameter::instance()->m_bRecording)
        return;
    QWidget* target = showMainOrItsDialog();
    if (!target)
        return;
    // Once the window system has taken the show: a window just mapped
    // cannot be raised or activated before.
    QTimer::singleShot(0, target, [target] {
        target->raise();
        target->activateWindow();
    });
}

void MainWindowBase::retranslateTitleTips()
{
    m_pTitleUi->btnMiniBar->setToolTip(tr("Mini"));
    m_pTitleUi->btnFeedback->setToolTip(tr("Feedback"));
    m_pTitleUi->btnTopHint->setToolTip(tr("Set/Cancel interface always in front"));
}

void MainWindowBase::checkUnSaveFile()
{
    const UnsavedRecording::Kind kind = UnsavedRecording::kind();
    if (kind == UnsavedRecording::None)
        return;
    // Held while the box and the preview are open: no start road, hotkey, webcam
    // recording or scheduled task may begin a recording, which would empty the
    // temporary folder or drop the engine's sound files under the offer.
    RecordParameter* rp = RecordParameter::instance();
    rp->m_bPreviewing = true;

    // A screen or webcam recording is the file "outputVideo" names (the marker holds the
    // same path), and only one the recorders wrote in the temporary folder: Save moves
    // it. Sound alone is in the engine's own files.
    const bool isVideo = kind != UnsavedRecording::Audio;
    const QString path = isVideo ? UnsavedRecording::recordingFile() : UnsavedRecording::path();
    bool offer = false;
    if (isVideo) {
        offer = !path.isEmpty() && Utils::getMediaDuration(path) > 0;
        if (!offer)
            Log(kModule, 1, "unsaved recording %s is missing or unreadable, not offered",
                qUtf8Printable(UnsavedRecording::path()));
    } else {
        offer = Utils::RestorreAudioTempFiles();
        if (!offer)
            Log(kModule, 1, "unsaved sound recording could not be restored, not offered");
    }
    int answer = QMessageBox::No;
    if (offer) {
        Log(kModule, 1, "unsaved recording found: kind %d, %s", int(kind), qUtf8Printable(path));
        answer = askToRestore();
    }
    if (answer != QMessageBox::Yes) {
        // The file stays where it is; the next recording's start empties the folder.
        // Only an explicit No (or nothing to offer) forgets it: Escape or closing the
        // box is no answer, and the next start asks again.
        if (answer == QMessageBox::No)
            UnsavedRecording::clear();
        else
            Log(kModule, 1, "unsaved recording offer left unanswered, asked again at the next start");
        rp->m_bPreviewing = false;
        return;
    }
    hide();
    int result = 0;
    {
        DlgVideoClip preview(path, this, this, isVideo, false);
        preview.show();
        result = preview.exec();
    }   // its end clears the marker
    if (result == 1)
        emit SignalsTransfer::instance()->showHistory();
    rp->m_bPreviewing = false;
    show();
}

int MainWindowBase::askToRestore()
{
    // Yes and No as any warning box; Escape and the window's close answer Cancel
    // through a button that never shows, where the box's own rule would take No.
    OvMessageBox box(this);
    box.setMsgTitle(OvProductInfo::instance()->productName());
    box.setLabelInfo(tr("An unsaved recording was detected. Restore it now?"));
    box.setIcon(2);
    box.setButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.button(QMessageBox::Cancel)->hide();
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setWindowModality(Qt::WindowModal);
    box.adjustSize();
    return box.exec();
}

void MainWindowBase::on_changeSkin()
{
    m_pMainWindow->onSaveFramePos();
    OvMainWindowBase::on_changeSkin();
    QTimer::singleShot(10, this, [this] { m_pMainWindow->onLoadFramePos(); });
    m_pMainWindow->updateComboBox();
}

void MainWindowBase::onFeedback()
{
    FeedBackDialog::showFeedBack(this);
}

void MainWindowBase::onFullScreenChanged(bool fullScreen)
{
    Utils::setFullScreenChanged(this, fullScreen);
}

void MainWindowBase::onDropdownShow()
{
}

void MainWindowBase::onDropdownHide()
{
}

void MainWindowBase::onMenuBtnClicked()
{
    QTimer::singleShot(10, this, &MainWindowBase::onDropdownShow);
}

void MainWindowBase::onShowMini()
{
}

void MainWindowBase::onTopHint()
{
    hide();
    OvSettings* settings = OvSettings::instance();
    const bool topMost = settings->applicationParam(QStringLiteral("TopMost"), false).toBool();
    setWindowFlags(topMost ? kFlagsNormal : kFlagsTopMost);
    settings->setApplicationParam(QStringLiteral("TopMost"), !topMost);
    Utils::setTopWindowLevel(this, false);
    show();
    m_pTitleUi->btnTopHint->setChecked(settings->applicationParam(QStringLiteral("TopMost"), false).toBool());
}

bool MainWindowBase::isBusy() const
{
    RecordParameter* rp = RecordParameter::instance();
    return rp->m_bRecording || rp->isOnlyRecordCamera() || TaskManage::instance()->isWaitTaskStart()
        || m_pMainWindow->isWindowChooserOpen();
}

bool MainWindowBase::derivedProcShowAboutDialog()
{
    Log("MainWindowBase", 1, "derivedProcShowAboutDialog");
    return isBusy();
}

bool MainWindowBase::derivedProcShowUpdateDialog(OvApplicationUpdate* /*update*/)
{
    Log("MainWindowBase", 1, "derivedProcShowUpdateDialog");
    return isBusy();
}

bool MainWindowBase::doSomethingBeforeLanguageChanged(const QString& /*language*/)
{
    return false;
}

void MainWindowBase::dockIconClicked()
{
    emit SignalsTransfer::instance()->dockIconClicked();
}

void MainWindowBase::startM1CrashCommit()
{
    if (!OvProductInfo::isM1Chip())
        return;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/CrashFileCommit");
    QProcess::startDetached(program, {Utils::appBundleIdentifier(),
                                      OvProductInfo::instance()->extendParam(QStringLiteral("feedbackUrl"), QString())});
}

void MainWindowBase::setNormalIcon(const QString& name)
{
    m_strNormalIcon = name;
    SystemStatusBar::instance()->setNormalIcon(name);
}

void MainWindowBase::setPauseIcon(const QString& name)
{
    m_strPauseIcon = name;
    SystemStatusBar::instance()->setPauseIcon(name);
}

void MainWindowBase::setRecordingIcon(const QString& name)
{
    m_strRecordingIcon = name;
    SystemStatusBar::instance()->setRecordingIcon(name);
}

void MainWindowBase::setupDockClickHandler()
{
    // There is no dock on Linux, so there is no click to hook: nothing to do.
}

QString MainWindowBase::appFontConf(const QString& /*language*/)
{
    return QString();
}

bool MainWindowBase::fontExist(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

bool MainWindowBase::event(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        Log("MainWindowBase", 1, "WindowStateChange: %d", static_cast<int>(change->oldState()));
        if (change->oldState() == Qt::WindowNoState && m_pMainWindow)
            m_pMainWindow->onHideRegionBox();
    }
    return QWidget::event(event);
}

bool MainWindowBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowActivate)
        windowLaval::instance()->onActiveAPP();
    return QObject::eventFilter(watched, event);
}

bool MainWindowBase::closesToTray() const
{
    // Without a tray nothing but a second start could bring a hidden window back.
    return !RecordParameter::instance()->isCloseWhenClose() && QSystemTrayIcon::isSystemTrayAvailable()
        && SystemStatusBar::instance()->isVisible();
}

void MainWindowBase::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (closesToTray()) {
        // Hidden: the tray item, its menu and the hotkeys stay, and bring it back.
        m_pMainWindow->onHideRegionBox();
        Log(kModule, 1, "closed to the tray");
        return;
    }
    quitProgram();
}

void MainWindowBase::quitProgram()
{
    m_pMainWindow->onHideRegionBox();
    QCoreApplication::quit();
}

void MainWindowBase::showEvent(QShowEvent* event)
{
    OvMainWindowBase::showEvent(event);
    m_pMainWindow->onShowRegionBox();
}

void MainWindowBase::changeEvent(QEvent* event)
{
    OvMainWindowBase::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_pTitleUi) {
        SystemStatusBar::instance()->changeLanguage();
        retranslateTitleTips();
    }
}

bool MainWindowBase::derivedProcGenerateWindowTitle(QString& /*title*/)
{
    return false;
}
