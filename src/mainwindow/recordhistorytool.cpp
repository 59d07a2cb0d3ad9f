/*
 * Shows a history label and three pairs of on/off buttons, for record length, task schedule and
 * watermark, and opens the popup or dialog behind each. The state itself lives in RecordParameter,
 * TaskManage and WaterMarkDataManage; the bar reads it and shows one button of each pair. Before
 * the history, scheduler or watermark manager dialog opens, sigShowChildeDlg(false) is sent, and
 * (true) normally follows when it closes. Every watermark change passes through
 * applyWatermarkChoice(). setMainWindowBase() has to be called first, since the watermark menu is
 * made there and its buttons do nothing without it.
 */
#include "mainwindow/recordhistorytool.h"

#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/uihelper.h"
#include "core/utils.h"
#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "history/recordhistorydlg.h"
#include "mainwindow/mainwindowbase.h"
#include "scheduler/dlgtaskscheduler.h"
#include "scheduler/taskmanage.h"
#include "watermark/dlgwatermarkmanage/dlgwatermarkmanage.h"
#include "watermark/watermarkdatamanage.h"
#include "watermark/whatermarkmenudlg.h"
#include "widgets/custommenu.h"
#include "widgets/fftimesetting.h"
#include "widgets/formparts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QWidgetAction>

namespace {

const char kShowTaskDlg[] = "ShowTaskDlg";
const char kWatermarkIndex[] = "WatermarkIndex";

// Qt does not look at property selectors again when a dynamic property changes. Setting a style
// sheet, even one holding just a comment, makes it polish the widget anew, so the "selected" look
// takes effect.
void restyle(QWidget* w)
{
    w->setStyleSheet(QStringLiteral("/* */"));
}

} // namespace

void Ui_RecordHistoryTool::setupUi(QFrame* bar)
{
    if (bar->objectName().isEmpty())
        bar->setObjectName(QStringLiteral("RecordHistoryTool"));
    bar->resize(1126, 32);
    bar->setFrameShape(QFrame::NoFrame);
    bar->setFrameShadow(QFrame::Raised);
    horizontalLayout = FormParts::layout<QHBoxLayout>(bar, "horizontalLayout");
    label = FormParts::label(bar, "label");
    horizontalLayout->addWidget(label);
    // A separator, then a switch's on and off buttons (one shows at a time).
    const auto addSwitch = [&](QFrame*& separator, const char* separatorName, QPushButton*& on, const char* onName,
                               QPushButton*& off, const char* offName) {
        // The parameters are references to the form's own pointers, so each call fills three
        // members. The order of the calls is the order of the switches from left to right.
        separator = FormParts::frame(bar, separatorName);
        horizontalLayout->addWidget(separator);
        on = FormParts::named<QPushButton>(bar, onName);
        off = FormParts::named<QPushButton>(bar, offName);
        horizontalLayout->addWidget(on);
        horizontalLayout->addWidget(off);
    };
    addSwitch(frame, "frame", btnTimeDuration, "btnTimeDuration", btnTimeDurationOff, "btnTimeDurationOff");
    addSwitch(frame_2, "frame_2", btnTask, "btnTask", btnTaskOff, "btnTaskOff");
    addSwitch(frame_3, "frame_3", btnWatermark, "btnWatermark", btnWatermarkOff, "btnWatermarkOff");
    // Takes up the spare width, which keeps the label and the switches together at the start of
    // the row.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    for (QFrame* f : { frame, frame_2, frame_3 })
        f->setFrameShape(QFrame::NoFrame);
    retranslateUi(bar);
}

void Ui_RecordHistoryTool::retranslateUi(QFrame* bar)
{
    // The context is the class name RecordHistoryTool, the same one that class's own tr() uses, so
    // a text found in both places, such as "Record Watermark (OFF)", shares one translation.
    const auto tr = [](const char* text) { return QCoreApplication::translate("RecordHistoryTool", text); };
    bar->setWindowTitle(tr("Frame"));
    label->setText(tr("Recording history"));
    btnTimeDuration->setText(tr("Set record length (ON)"));
    btnTimeDurationOff->setText(tr("Set record length (OFF)"));
    btnTask->setText(tr("Task Schedule (ON)"));
    btnTaskOff->setText(tr("Task Schedule (OFF)"));
    btnWatermark->setText(tr("Record Watermark (ON)"));
    btnWatermarkOff->setText(tr("Record Watermark (OFF)"));
}

RecordHistoryTool::RecordHistoryTool(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui_RecordHistoryTool)
{
    ui->setupUi(this);
    m_pTimeSetting = new FfTimeSetting(this);
    m_pDurationMenu = new CustomMenu(this);
    auto* panelAction = new QWidgetAction(m_pDurationMenu);
    panelAction->setDefaultWidget(m_pTimeSetting);
    m_pDurationMenu->addAction(panelAction);

    // Made before the connection below, so the list adds a new save before the filter
    // goes back to all kinds.
    m_pHistoryDlg = new RecordHistoryDlg(this);
    m_pHistoryDlg->setWindowTitle(OvProductInfo::instance()->productName(QString()));

    connect(m_pTimeSetting, &FfTimeSetting::statusChanged, this, &RecordHistoryTool::onCheckDurationState);
    connect(SignalsTransfer::instance(), &SignalsTransfer::showHistory, this, &RecordHistoryTool::onShowHistory);
    connect(ui->btnTimeDuration, &QPushButton::clicked, this, &RecordHistoryTool::onShowDurationMenu);
    connect(ui->btnTimeDurationOff, &QPushButton::clicked, this, &RecordHistoryTool::onShowDurationMenu);
    connect(ui->btnTask, &QPushButton::clicked, this, &RecordHistoryTool::onShowTaskDlg);
    connect(ui->btnTaskOff, &QPushButton::clicked, this, &RecordHistoryTool::onShowTaskDlg);
    connect(ui->btnWatermark, &QPushButton::clicked, this, &RecordHistoryTool::onShowWhaterMarkMenuDlg);
    connect(ui->btnWatermarkOff, &QPushButton::clicked, this, &RecordHistoryTool::onShowWhaterMarkMenuDlg);
    connect(SignalsTransfer::instance(), &SignalsTransfer::onAddHistoryFile, this,
            [this] { m_pHistoryDlg->isAddedHistory(); });
    // A label has no clicked signal; eventFilter() turns its mouse events into one.
    ui->label->installEventFilter(this);
    // The task list may come in after the window is up (a slow or late daemon).
    connect(TaskManage::instance(), &TaskManage::taskListChanged, this, [this] { onCheckTaskState(false); });
    // Hides one button of each of these two pairs; until then both would show. The watermark pair
    // gets its first state in setMainWindowBase().
    onCheckDurationState(false);
    onCheckTaskState(false);
}

RecordHistoryTool::~RecordHistoryTool()
{
    // The duration popup reports its state when it is hidden, as it is when it goes.
    FormParts::cutFromWindow(this);
    delete m_pTimeSetting;
    delete ui;
}

// Parent for the dialogs opened here. Before setMainWindowBase() it falls back to the window that
// contains the bar.
QWidget* RecordHistoryTool::topWindow() const
{
    return m_pMainWindowBase ? static_cast<QWidget*>(m_pMainWindowBase) : window();
}

void RecordHistoryTool::setMainWindowBase(MainWindowBase* window)
{
    m_pMainWindowBase = window;
    onInitWaterMark();
}

// The flag is ignored and the state read afresh from RecordParameter, so the slot gives the right
// result whichever value the signal carries. onCheckTaskState() does the same with TaskManage.
void RecordHistoryTool::onCheckDurationState(bool)
{
    const bool on = RecordParameter::instance()->timerEnable();
    ui->btnTimeDuration->setVisible(on);
    ui->btnTimeDurationOff->setVisible(!on);
}

void RecordHistoryTool::onCheckTaskState(bool)
{
    const bool on = TaskManage::instance()->isOpenTask();
    ui->btnTask->setVisible(on);
    ui->btnTaskOff->setVisible(!on);
}

bool RecordHistoryTool::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->label) {
        if (event->type() == QEvent::MouseButtonPress) {
            ui->label->setProperty("selected", true);
            restyle(ui->label);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Blocks until the history dialog is closed, so the label keeps its selected look for
            // as long as the dialog is open.
            onShowHistory();
            ui->label->setProperty("selected", false);
            restyle(ui->label);
        }
    }
    return QFrame::eventFilter(watched, event);
}

DlgWatermarkManage* RecordHistoryTool::watermarkManager() const
{
    return m_pWatermarkManage;
}

void RecordHistoryTool::onShowHistory()
{
    m_bShowHistory = true;
    emit sigShowChildeDlg(false);
    m_pHistoryDlg->showNormal();
    // Shown without the keyboard, the window manager would slip it under the window
    // that has it (the webcam recorder after its save): it asks to be on top.
    m_pHistoryDlg->raise();
    UIHelper::moveParentWidgetCenter(m_pHistoryDlg, topWindow(), true);
    // The dialog is already visible and centred; this adds the modal loop and returns when it is
    // closed.
    m_pHistoryDlg->exec();
    m_bShowHistory = false;
    // After a webcam-only recording the closing signal is held back, so listeners must not count
    // on a (true) for each (false).
    if (!RecordParameter::instance()->isOnlyRecordCamera())
        emit sigShowChildeDlg(true);
}

void RecordHistoryTool::onShowDurationMenu()
{
    // The popup opens under whichever button of the pair was clicked, so this works as a slot of
    // those two buttons; called directly, with no sender, it returns without doing anything.
    auto* button = qobject_cast<QPushButton*>(sender());
    if (button != ui->btnTimeDuration && button != ui->btnTimeDurationOff)
        return;
    const QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    if (!m_pDurationMenu || at.isNull())
        return;
    // The panel lives as long as the bar, so its choices are refreshed at each opening.
    m_pTimeSetting->updateComboBox();
    m_pDurationMenu->exec(at);
}

void RecordHistoryTool::onShowTaskDlg()
{
    // True until the scheduler dialog has been closed once. It picks the wording below: "Install"
    // for a first use, "Fix" for a setup that worked before.
    const bool firstUse = OvSettings::instance()->applicationParam(QLatin1String(kShowTaskDlg), true).toBool();
    if (!TaskManage::instance()->isConnected()) {
        OvMessageBox box(topWindow());
        Utils::setTopWindowLevel(&box, false);
        box.setMsgTitle(OvProductInfo::instance()->productName(QString()));
        box.setIcon(2);
        // The roles are the reverse of the usual ones: Ok is relabelled to postpone, while Cancel
        // is the "now" button and the default. Any answer but Ok goes on to the scheduler dialog.
        if (QAbstractButton* later = box.button(QMessageBox::Ok))
            later->setText(firstUse ? tr("Install later") : tr("Fix later"));
        box.addButton(firstUse ? tr("Install now") : tr("Fix now"), QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setLabelInfo(firstUse
                             ? tr("If it's your first time using Task Schedule, please click the Install now button "
                                  "to configure it.")
                             : tr("Detected that the Task Schedule configuration is abnormal now, and you can't use "
                                  "this function usually. Please fix it right away. If you select Fix later, the "
                                  "currently scheduled task will be turned off. Please select whether to fix it "
                                  "right away."));
        if (box.exec() == QMessageBox::Ok) {
            onCheckTaskState(false);
            return;
        }
    }
    emit sigShowChildeDlg(false);
    {
        // The block destroys the dialog before the task state is read again and its closing is
        // announced.
        dlgTaskScheduler scheduler(topWindow());
        scheduler.show();
        scheduler.exec();
    }
    OvSettings::instance()->setApplicationParam(QLatin1String(kShowTaskDlg), false);
    onCheckTaskState(false);
    emit sigShowChildeDlg(true);
}

void RecordHistoryTool::onInitWaterMark()
{
    // Made once, so a repeated call neither replaces the menu nor connects its signals twice.
    if (!m_pWaterMarkMenu) {
        m_pWaterMarkMenu = new WhaterMarkMenuDlg(this);
        connect(m_pWaterMarkMenu, &WhaterMarkMenuDlg::sigBtnAMWaterMarkClicked, this,
                &RecordHistoryTool::onAMWaterMarkClicked);
        connect(m_pWaterMarkMenu, &WhaterMarkMenuDlg::sigPopViewListItemClicked, this,
                &RecordHistoryTool::onPopViewListItemClicked);
    }
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    const int current = store->m_nCurIndex;
    // Nothing is rendered here: the stored choice is just put on the buttons.
    applyWatermarkChoice(current, store->getWatermarkName(current), false);
}

void RecordHistoryTool::onShowWhaterMarkMenuDlg()
{
    if (!m_pWaterMarkMenu)
        return;
    auto* button = qobject_cast<QPushButton*>(sender());
    // Reloaded at every opening, so the menu reflects the store's list and current index as they
    // are now.
    m_pWaterMarkMenu->onLoadData(WaterMarkDataManage::instance()->m_nCurIndex);
    if (button) {
        button->clearFocus();
        WaterMarkDataManage::setPosShowDlg(m_pWaterMarkMenu, button, button->rect());
    }
    m_pWaterMarkMenu->show();
    m_pWaterMarkMenu->activateWindow();
}

void RecordHistoryTool::onPopViewListItemClicked(int index, const QString& name, int)
{
    // Reached from the menu's signal: the chosen watermark is rendered for the engine.
    applyWatermarkChoice(index, name, sender() == m_pWaterMarkMenu);
}

// Index -1 means no watermark, and name is then ignored. With index 2 and the name "Logo" the on
// button reads "Logo (ON)"; with -1 the off button reads "Record Watermark (OFF)". The index is
// also written to the settings, whether or not a picture is rendered.
void RecordHistoryTool::applyWatermarkChoice(int index, const QString& name, bool render)
{
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    store->m_nCurIndex = index;
    const bool on = index != -1;
    ui->btnWatermark->setVisible(on);
    ui->btnWatermarkOff->setVisible(!on);
    QString text = on ? name + tr(" (ON)") : tr("Record Watermark (OFF)");
    onElideText(on ? ui->btnWatermark : ui->btnWatermarkOff, text);
    if (m_pWaterMarkMenu && m_pWaterMarkMenu->isVisible())
        m_pWaterMarkMenu->accept();
    OvSettings::instance()->setApplicationParam(QLatin1String(kWatermarkIndex), index);
    // Put off until control is back in an event loop, so the caller finishes first. The index is
    // captured by value, and the store as context cancels the call if it is destroyed before then.
    if (render)
        QTimer::singleShot(1, store, [store, index] { store->saveCurWaterMarkEditImg(index); });
}

void RecordHistoryTool::onElideText(QPushButton* button, QString& text)
{
    const QFontMetrics metrics(font());
    // Keeps 35 units, scaled by the zoom, free of text. A button 200 wide at zoom 1.5 leaves 200 -
    // 52.5, cut to 147; a text 160 wide is then elided and its full form goes into the tooltip.
    const int room = int(button->width() - 35 * OvResourceMgr::getZoomDPI());
    if (metrics.horizontalAdvance(text) > room) {
        button->setText(metrics.elidedText(text, Qt::ElideRight, room));
        button->setToolTip(text);
    } else {
        button->setText(text);
    }
}

void RecordHistoryTool::onAMWaterMarkClicked()
{
    emit sigShowChildeDlg(false);
    if (m_pWaterMarkMenu && m_pWaterMarkMenu->isVisible())
        m_pWaterMarkMenu->accept();
    m_pWatermarkManage = new DlgWatermarkManage(topWindow());
    m_pWatermarkManage->onInitUI();
    // Connected before the modal loop starts, because the slot does all the work of closing. It
    // runs before exec() returns and clears m_pWatermarkManage, so nothing after exec() may use
    // that pointer.
    connect(m_pWatermarkManage, &QDialog::finished, this, &RecordHistoryTool::onWatermarkManageFinished);
    m_pWatermarkManage->show();
    m_pWatermarkManage->exec();
}

void RecordHistoryTool::onWatermarkManageFinished()
{
    DlgWatermarkManage* manager = m_pWatermarkManage;
    if (!manager)
        return;
    // A save made while the manager was open counts even if the dialog was then cancelled, since
    // the list has changed by that time.
    if (manager->result() == QDialog::Accepted || manager->m_bSaved) {
        // The list was replaced: the manager moved the store's current index to the
        // same watermark's new place. Menu, button, stored index and the picture the
        // recordings stamp follow it, the applied watermark or the one kept current.
        WaterMarkDataManage* store = WaterMarkDataManage::instance();
        const int index = manager->m_bUseAppliedIndex ? manager->m_nAppliedIndex : store->m_nCurIndex;
        // The menu takes in the new list before the choice is applied. The rendering asked for on
        // the next line waits for the event loop.
        if (m_pWaterMarkMenu)
            m_pWaterMarkMenu->onLoadData(index);
        applyWatermarkChoice(index, store->getWatermarkName(index), true);
        store->saveWaterMarkDataFile();
    }
    // Pictures dropped in the manager go once the list that no longer names them is
    // written (or was never changed).
    manager->removeDroppedPictures();
    // The dialog's exec() is still on the call stack here, so deleting it directly would destroy
    // it in the middle of its own call.
    manager->deleteLater();
    m_pWatermarkManage = nullptr;
    emit sigShowChildeDlg(true);
}

void RecordHistoryTool::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        WaterMarkDataManage* store = WaterMarkDataManage::instance();
        // retranslateUi() has just put the fixed "Record Watermark (ON)" text on the button; this
        // brings back the watermark's name with the translated suffix. The picture does not depend
        // on the language, so it is not rendered again.
        applyWatermarkChoice(store->m_nCurIndex, store->getWatermarkName(store->m_nCurIndex), false);
    }
}
