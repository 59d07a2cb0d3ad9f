#include "mainwindow/systemstatusbar.h"

#include "core/recordparameter.h"
#include "framework/ovproductinfo.h"
#include "mainwindow/frmtraymenu.h"
#include "platform/traymodalclick.h"
#include "widgets/custommenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QTime>
#include <QTimer>
#include <QWidgetAction>

namespace {

// The brand whose tray pictures carry a brand suffix. The shipped product has none, so
// every name passes unchanged.
const QString kSuffixBrand;
// Where the suffix goes in the picture's base name.
constexpr int kSuffixPosition = 10;

RecordParameter* params()
{
    return RecordParameter::instance();
}

} // namespace

QString adjustFileNameForBrand(const QString& name, const QString& productBrand, const QString& suffixBrand)
{
    if (suffixBrand.isEmpty() || productBrand != suffixBrand)
        return name;
    const QFileInfo info(name);
    QString base = info.baseName();
    // A short base name takes the suffix at its end rather than after padding.
    base.insert(qMin(kSuffixPosition, int(base.size())), QLatin1Char('_') + suffixBrand.toLower());
    return info.path() + QLatin1Char('/') + base;
}

QString adjustFileName(const QString& name)
{
    return adjustFileNameForBrand(name, OvProductInfo::instance()->brand(), kSuffixBrand);
}

SystemStatusBar* SystemStatusBar::s_pInstance = nullptr;

SystemStatusBar* SystemStatusBar::instance()
{
    if (!s_pInstance)
        s_pInstance = new SystemStatusBar;
    return s_pInstance;
}

void SystemStatusBar::release()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

SystemStatusBar::SystemStatusBar()
    : QSystemTrayIcon(nullptr)
    , m_pMenu(new CustomMenu(nullptr))
    , m_pFloatAction(new QAction(tr("Hide Float Panel"), this))
    , m_pExitAction(new QAction(tr("Exit"), this))
{
    m_pMenu->setObjectName(QStringLiteral("SystemTrayMenu"));
    m_pPanel = new FrmTrayMenu(m_pMenu);
    m_pPanelAction = new QWidgetAction(m_pMenu);
    m_pPanelAction->setDefaultWidget(m_pPanel);
    m_pMenu->addAction(m_pPanelAction);
    m_pSeparator = m_pMenu->addSeparator();
    m_pMenu->addAction(m_pFloatAction);
    m_pMenu->addAction(m_pExitAction);

    connect(this, &QSystemTrayIcon::activated, this, &SystemStatusBar::onActivated);
    // A modal dialog of ours (the history after a save) must not make the item deaf.
    TrayModalClick::watch(this);
    connect(m_pPanel, &FrmTrayMenu::sigSnap, this, &SystemStatusBar::sigSnap);
    connect(m_pPanel, &FrmTrayMenu::sigStartOrStop, this, [this] {
        if (params()->isOnlyRecordCamera())
            emit sigShowCamera();
        else if (!params()->m_bRecording)
            emit sigShowMain();
    });
    connect(m_pPanel, &FrmTrayMenu::sigStartOrStop, this, &SystemStatusBar::sigStartOrStop);
    connect(m_pPanel, &FrmTrayMenu::sigPauseOrResume, this, &SystemStatusBar::sigPauseOrResume);
    connect(m_pPanel, &FrmTrayMenu::sigSetting, this, &SystemStatusBar::sigShowMain);
    connect(m_pPanel, &FrmTrayMenu::sigSetting, this, &SystemStatusBar::sigSetting);
    connect(m_pPanel, &FrmTrayMenu::sigHome, this, &SystemStatusBar::sigShowMain);
    connect(m_pPanel, &FrmTrayMenu::sigHome, this, &SystemStatusBar::sigHome);
    // After the relays above: a click reaches the receivers before the menu closes.
    for (auto signal : { &FrmTrayMenu::sigSnap, &FrmTrayMenu::sigStartOrStop, &FrmTrayMenu::sigPauseOrResume,
                         &FrmTrayMenu::sigSetting, &FrmTrayMenu::sigHome })
        connect(m_pPanel, signal, m_pMenu, &QMenu::hide);
    connect(m_pFloatAction, &QAction::triggered, this, &SystemStatusBar::sigHide);
    connect(m_pExitAction, &QAction::triggered, qApp, &QCoreApplication::quit);

    m_pIconTimer = new QTimer(this);
    connect(m_pIconTimer, &QTimer::timeout, this, &SystemStatusBar::onRecTimerOut);
    m_secondSource = [] { return QTime::currentTime().second(); };
}

SystemStatusBar::~SystemStatusBar()
{
    delete m_pMenu;
}

void SystemStatusBar::setIconFile(const QString& name)
{
    setIcon(QIcon(QPixmap(adjustFileName(name))));
    m_nShownFrame = -1;
}

void SystemStatusBar::setNormalIcon(const QString& name)
{
    m_strNormalIcon = name;
    setIconFile(name);
}

void SystemStatusBar::setPauseIcon(const QString& name)
{
    m_strPauseIcon = name;
}

void SystemStatusBar::setRecordingIcon(const QString& names)
{
    m_strRecordingIcons = names;
    m_lstRecordingFrames.clear();
    for (const QString& part : names.split(QLatin1Char(';')))
        m_lstRecordingFrames.append(QPixmap(adjustFileName(part)));
}

void SystemStatusBar::setSysBarState(SysBarState state)
{
    m_state = state;
    switch (state) {
    case SysBarState_Normal:
        m_pIconTimer->stop();
        setIconFile(m_strNormalIcon);
        break;
    case SysBarState_Recording:
        m_pIconTimer->start(1000);
        // The frame the clock names shows at once, at a start and at every resume: the
        // whole list as one file name is no picture, and the item stood blank until the
        // first tick, up to a second later.
        if (m_lstRecordingFrames.isEmpty())
            setIconFile(m_strRecordingIcons);
        else
            onRecTimerOut();
        break;
    case SysBarState_Preview:
    case SysBarState_Pause:
        m_pIconTimer->stop();
        setIconFile(m_strPauseIcon);
        break;
    }
}

bool SystemStatusBar::isAnimating() const
{
    return m_pIconTimer->isActive();
}

void SystemStatusBar::setSecondSource(std::function<int()> source)
{
    m_secondSource = std::move(source);
}

void SystemStatusBar::onRecTimerOut()
{
    if (m_lstRecordingFrames.isEmpty())
        return; // no animation was ever given: the icon stays as it is
    const int frame = m_secondSource() % m_lstRecordingFrames.size();
    setIcon(QIcon(m_lstRecordingFrames.at(frame)));
    m_nShownFrame = frame;
}

void SystemStatusBar::setRecordInfo(const QString& duration, const QString& size)
{
    m_pPanel->setRecordInfo(duration, size);
}

void SystemStatusBar::setActionEnable(bool enable)
{
    m_bActionEnable = enable;
}

void SystemStatusBar::setCanRec(bool can)
{
    m_bCanRec = can;
}

void SystemStatusBar::setHomeEnable(bool enable)
{
    m_bHomeEnable = enable;
}

void SystemStatusBar::setStopEnable(bool enable)
{
    m_pPanel->setStopEnable(enable);
}

void SystemStatusBar::changeLanguage()
{
    m_pExitAction->setText(tr("Exit"));
}

void SystemStatusBar::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    RecordParameter* p = params();
    if (reason == QSystemTrayIcon::DoubleClick) {
        if (p->m_bPreviewing)
            emit sigShowPreview();
        else if (p->isOnlyRecordCamera())
            emit sigShowCamera();
        else if (p->m_bRecording)
            emit sigShowRecBar();
        else
            emit sigShowMain();
        return;
    }
    if (reason != QSystemTrayIcon::Trigger)
        return;
    // A dialog of ours being open (the history after a save, Preferences) holds nothing
    // back: the menu's entries deal with it as the hotkeys do.
    if (!m_bActionEnable || p->m_bPreviewing)
        return;
    updateTrayStatus();
    // Some tray hosts report no geometry; the menu then opens at the pointer.
    const QRect area = geometry();
    const QPoint at = area.isEmpty() ? QCursor::pos() : area.bottomLeft() + QPoint(0, 1);
    m_pMenu->popup(at);
    m_pMenu->activateWindow();
}

void SystemStatusBar::updateTrayStatus()
{
    RecordParameter* p = params();
    for (QAction* action : { m_pFloatAction, m_pExitAction, static_cast<QAction*>(m_pPanelAction), m_pSeparator })
        action->setVisible(false);
    m_pPanel->setVisible(false);
    if (!p->m_bPreviewing) {
        m_pPanelAction->setVisible(true);
        m_pPanel->setVisible(true);
        m_pSeparator->setVisible(true);
        m_pExitAction->setVisible(true);
    }
    const bool cameraOnly = p->isOnlyRecordCamera();
    if (p->m_bRecording) {
        m_pExitAction->setVisible(false);
        m_pPanel->initRecording();
        m_pPanel->initPasuing(p->m_bPaused);
        if (cameraOnly) {
            m_pPanel->setSnapshotEnabled(true);
            return;
        }
        m_pFloatAction->setVisible(true);
        m_pFloatAction->setText(p->m_bCtlBarHidden ? tr("Show Float Panel") : tr("Hide Float Panel"));
        m_pPanel->setSnapshotEnabled(p->getVideoEnable() || p->isWindowRecord());
        return;
    }
    m_pPanel->initNormal();
    if (cameraOnly) {
        m_pPanel->setRecEnable(true);
        m_pPanel->setOtherEnable(false);
        return;
    }
    m_pPanel->setRecEnable(m_bHomeEnable ? m_bCanRec : true);
    m_pPanel->setOtherEnable(true);
    m_pPanel->setHomeEnable(m_bHomeEnable);
}
