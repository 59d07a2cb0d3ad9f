#include "mainwindow/mainwindowbase.h"

#include "mainwindow/mainwindowbase_ui.h"

#include "capture/windowlaval.h"
#include "core/utils.h"
#include "scheduler/taskmanage.h"

#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QProcess>

namespace {

// Dialog type with minimise and close buttons, with or without the
// stays-on-top hint, as the "TopMost" choice says.
constexpr Qt::WindowFlags kFlagsTopMost = Qt::WindowFlags(0x08044003);
constexpr Qt::WindowFlags kFlagsNormal = Qt::WindowFlags(0x08004003);

} // namespace

MainWindowBase::MainWindowBase(QWidget* parent)
    : OvMainWindowBase(parent)
    , m_pUi(new Ui_MainWindowBase)
{
    m_pUi->setupUi(this);

    const bool topMost = OvSettings::instance()->applicationParam(QStringLiteral("TopMost"), false).toBool();
    setWindowFlags(topMost ? kFlagsTopMost : kFlagsNormal);

    auto* clientLayout = new QVBoxLayout(m_pUi->ovMainWindowClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);

    TaskManage::instance()->setMainWidBase(this);

    postCreateDerivedMainWindow(true, true, nullptr);
    setupDockClickHandler();

    Utils::setTopWindowLevel(this, false);
    installEventFilter(this);
}

MainWindowBase::~MainWindowBase()
{
    delete m_pUi;
    m_pUi = nullptr;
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
}

void MainWindowBase::setPauseIcon(const QString& name)
{
    m_strPauseIcon = name;
}

void MainWindowBase::setRecordingIcon(const QString& name)
{
    m_strRecordingIcon = name;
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
    }
    return QWidget::event(event);
}

bool MainWindowBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowActivate)
        windowLaval::instance()->onActiveAPP();
    return QObject::eventFilter(watched, event);
}

void MainWindowBase::closeEvent(QCloseEvent* event)
{
    // Closing the window always ends the application, even with the status
    // item still showing.
    QCoreApplication::quit();
    event->accept();
}

void MainWindowBase::showEvent(QShowEvent* event)
{
    OvMainWindowBase::showEvent(event);
}

void MainWindowBase::changeEvent(QEvent* event)
{
    OvMainWindowBase::changeEvent(event);
}

bool MainWindowBase::derivedProcGenerateWindowTitle(QString& /*title*/)
{
    return false;
}
