// The preferences dialog's construction, navigation, link labels and closing.
#include "preferences/optiondialog.h"

#include "capture/audiodrivermanager.h"
#include "core/recordparameter.h"
#include "core/utils.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"
#include "platform/systemsettings.h"
#include "preferences/framemasshotcut.h"
#include "widgets/ovautomovescrollarea.h"
#include "widgets/ovcomboboxviewitemdelegate.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

// Builds the dialog once, wires its controls, and from then on works through signals and an event
// filter. Navigation runs both ways: a click on a navigation button scrolls its group into view,
// and scrolling checks the button of the group at the top edge. A page number stored by
// showSettingPage is turned into such a click when the dialog is shown. Labels have no click
// signal, so their mouse releases are caught by the filter and passed to openLink. Leaving by OK
// saves at once, while closing asks first and then saves, stays open or rejects.
OptionDialog::OptionDialog(QWidget* parent)
    : OvDialogBase(parent, {}, false)
    , ui(new Ui_OptionDialog)
    , m_areaGroup(new QButtonGroup(this))
    , m_clickGroup(new QButtonGroup(this))
    , m_navigation(new QButtonGroup(this))
{
    ui->setupUi(this);
    // Polishing applies the skin now, so the colour properties it sets are in their members before
    // initCmbDelegate reads them further down.
    ensurePolished();
    setWindowFlags(windowFlags() & Qt::WindowStaysOnTopHint);

    for (QAbstractButton* b : {ui->btnArea1, ui->btnArea2, ui->btnArea3, ui->btnAreaChoose})
        m_areaGroup->addButton(b);
    for (QAbstractButton* b : {ui->btnClick1, ui->btnClick2, ui->btnClick3, ui->btnClickChoose})
        m_clickGroup->addButton(b);
    for (QAbstractButton* b : {ui->btnRecording, ui->btnMouse, ui->btnHotkeys, ui->btnOutput, ui->btnSystem})
        m_navigation->addButton(b);
    // Exclusive groups let code mark one button with setChecked and have the group uncheck the
    // former one; initSelectColorBtn and checkWhichGroup depend on this.
    for (QButtonGroup* g : {m_areaGroup, m_clickGroup, m_navigation})
        g->setExclusive(true);

    // The three labels are watched for clicks that openLink handles, the contents widget for
    // clicks beside the controls and for growth of the page.
    for (QWidget* w : {static_cast<QWidget*>(ui->lblSysDisplay), static_cast<QWidget*>(ui->lblSysSound),
                       static_cast<QWidget*>(ui->scrollAreaWidgetContents),
                       static_cast<QWidget*>(ui->lblAboutAudioDriver)})
        w->installEventFilter(this);

    connect(ui->btnOutputFolderBrowse, &QToolButton::clicked, this, &OptionDialog::onOutputFolderBrowseClicked);
    connect(ui->btnRestor, &QPushButton::clicked, this, &OptionDialog::onRestor);
    // Cancel goes through close() and not reject(), so that closeEvent can ask about changed
    // settings before they are dropped.
    connect(ui->btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->btnOK, &QPushButton::clicked, this, &OptionDialog::accept);
    for (QToolButton* b : {ui->btnMouseNone, ui->btnMouseClick, ui->btnMouseFlash})
        connect(b, &QToolButton::clicked, this, &OptionDialog::onMouseClickHandle);
    // currentIndexChanged is also emitted when code fills or clears a combo, not just on a user's
    // choice. Code that rebuilds these lists therefore has to block the signals, or the checks and
    // their message boxes would run in the middle of it.
    connect(ui->cbType, &QComboBox::currentIndexChanged, this, &OptionDialog::onCheckIsSupport);
    connect(ui->cbVideoFrameRate, &QComboBox::currentIndexChanged, this, &OptionDialog::onCheckFrameRate);
    connect(ui->cbVideoCodec, &QComboBox::currentIndexChanged, this, &OptionDialog::onCheckVideoCodes);
    connect(ui->btnRetinaHelp, &QPushButton::clicked, this, &OptionDialog::onRetinaHelp);
    ui->frmRetina->hide();
    connect(ui->cbAudioFormat, &QComboBox::currentIndexChanged, this, &OptionDialog::onCheckAudioFormat);
    // The cursor's options go with it, whether the user or a restore sets it.
    connect(ui->chbCursor, &QCheckBox::toggled, ui->frmMouseContent, &QWidget::setEnabled);
    // showWidget finds its group through sender(), so each button must be connected to it
    // directly; a lambda in between that called it would need another way to pass the button.
    for (QAbstractButton* b : m_navigation->buttons())
        connect(b, &QAbstractButton::clicked, this, &OptionDialog::showWidget);
    // buttonClicked follows a click but not setChecked, so marking a swatch from code does not
    // open the colour dialog.
    connect(m_areaGroup, &QButtonGroup::buttonClicked, this, &OptionDialog::onSelectColor);
    connect(m_clickGroup, &QButtonGroup::buttonClicked, this, &OptionDialog::onSelectColor);
    connect(ui->btnCursor, &QToolButton::clicked, this, &OptionDialog::showSystemCursorDlg);
    connect(ui->chbMoveRegion, &QCheckBox::clicked, this, [this] {
        QToolTip::showText(ui->chbMoveRegion->mapToGlobal(QPoint(0, 0)), ui->chbMoveRegion->toolTip(),
                           ui->chbMoveRegion);
    });
    connect(ui->scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &OptionDialog::checkWhichGroup);

    ui->btnRecording->setChecked(true);
    // The item data is the index plus one: the first entry carries 1 and the sixth 6. Code that
    // looks a quality up by data must not mix it with the index.
    for (int i = 0; i < 6; ++i) {
        ui->cbVideoQuality->setItemData(i, i + 1);
        ui->cbAudioQuality->setItemData(i, i + 1);
    }

    ui->chbOnlyMini->hide();
    ui->chbExcludeFloatBar->setChecked(false);
    // Connected to clicked and not to toggled, so setting the box from code shows no message;
    // unchecking it shows none either.
    connect(ui->chbExcludeFloatBar, &QCheckBox::clicked, this, [this] {
        if (ui->chbExcludeFloatBar->isChecked())
            Utils::showMacWindowMessage(MsgInformation, this,
                                        tr("If you computer is poorly configured, using this feature will result in a "
                                           "decline in recording performance. Do you want to use it?"),
                                        MsgBtnOk);
    });
    // The folder rows take no typing. Browsing fills them through browseFolder, which tests that
    // the folder can be written first.
    ui->edtSaveFile->setEnabled(false);
    ui->edtSnapshotFile->setEnabled(false);
    connect(ui->btnSnapshotFileOpen, &QToolButton::clicked, this, &OptionDialog::onOpenSnapshotPath);
    connect(ui->btnSaveFileOpen, &QToolButton::clicked, this, &OptionDialog::onOpenVideoPath);
    connect(ui->btnSnapshotBrowse, &QToolButton::clicked, this, &OptionDialog::onSnapBrowseClicked);

    ui->chbUpdateOnExit->setChecked(OvSettings::instance()->updateMode() == 3);
    connect(ui->chbAutoUpdates, &QCheckBox::stateChanged, this, &OptionDialog::onAutoUpdateChanged);

    initCmbDelegate();
    for (QWidget* hidden : {static_cast<QWidget*>(ui->chbHidePannel), static_cast<QWidget*>(ui->chbHideIcon),
                            static_cast<QWidget*>(ui->cmbRetina)})
        hidden->hide();
    // Desktop panels share no request to hide them, and no update service serves this
    // program here: those switches could not act. Their stored values still load and
    // save like the other hidden rows.
    for (QWidget* hidden : {static_cast<QWidget*>(ui->chbAutoHide), static_cast<QWidget*>(ui->chbAutoUpdates),
                            static_cast<QWidget*>(ui->chbUpdateOnExit)})
        hidden->hide();
    // Closing the main window to the tray needs a tray to bring it back: without one
    // closing always quits, and the choice is not offered.
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    for (QWidget* closeChoice : {static_cast<QWidget*>(ui->label_8), static_cast<QWidget*>(ui->rdbMinimize),
                                 static_cast<QWidget*>(ui->rdbExit)})
        closeChoice->setVisible(tray);
    // The desktop's settings pages open through whatever settings program is
    // installed; a link with none to open is left out.
    ui->btnCursor->setVisible(SystemSettings::available(SystemSettings::Mouse));
    ui->lblSysSound->setVisible(SystemSettings::available(SystemSettings::Sound));
    ui->lblSysDisplay->setVisible(SystemSettings::available(SystemSettings::Display));

    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
    // A combo's popup list opens in a window of its own, so the call for the dialog does not cover
    // it and each view needs its own.
    for (QComboBox* c : {ui->cmbImgFormat, ui->cbType, ui->cbVideoCodec, ui->cbVideoQuality, ui->cbVideoFrameRate,
                         ui->cbAudioFormat, ui->cbAudioQuality})
        Utils::setTopWindowLevel(c->view(), false);
}

OptionDialog::~OptionDialog()
{
    // The combos still exist here, so the delegates can be scheduled for deletion. If a combo dies
    // first it takes its delegate along, and Qt drops the pending deletion with the object.
    releaseCmbDelegate();
    // Frees just the struct of pointers: Ui_OptionDialog has no destructor that deletes widgets.
    // Nothing may use ui after this line.
    delete ui;
}

// Only remembers the page, so it has to be called before the dialog is shown to have an effect on
// that showing. The number stays stored afterwards, and eventFilter reads it again when the page
// is resized.
void OptionDialog::showSettingPage(int page)
{
    m_nSettingPage = page;
}

// Runs in the constructor and again at each show, so that the popups take the colours the skin has
// set by then.
void OptionDialog::initCmbDelegate()
{
    // Each set is parented to its combo; the dialog keeps the latest set.
    m_delegates.clear();
    for (QComboBox* c : {ui->cbType, ui->cbAudioFormat, ui->cbVideoCodec, ui->cbAudioQuality, ui->cbVideoFrameRate,
                         ui->cbVideoQuality, ui->cmbImgFormat}) {
        auto* delegate = new OvComboboxViewItemDelegate(c);
        delegate->setTextColorH(m_colorHover);
        delegate->setTextColorN(m_colorNormal);
        delegate->setBacColorH(m_colorBacHover);
        delegate->setBacColorN(m_colorBacNormal);
        // The combo takes ownership and deletes the delegate it had, so pointers from an earlier
        // run are dead after this. That is why the list starts empty on each run, and why each
        // combo gets an instance of its own.
        c->setItemDelegate(delegate);
        m_delegates << delegate;
    }
}

void OptionDialog::releaseCmbDelegate()
{
    for (OvComboboxViewItemDelegate* delegate : std::as_const(m_delegates))
        delegate->deleteLater();
    m_delegates.clear();
}

void OptionDialog::showWidget()
{
    auto* sender = qobject_cast<QPushButton*>(QObject::sender());
    QWidget* group = nullptr;
    if (sender == ui->btnRecording)
        group = ui->gbRecording;
    else if (sender == ui->btnMouse)
        group = ui->gbMouse;
    else if (sender == ui->btnHotkeys)
        group = ui->gbHotkeys;
    else if (sender == ui->btnOutput)
        group = ui->gbOutput;
    else if (sender == ui->btnSystem)
        group = ui->gbSystem;
    // Also covers a direct call, where sender() is null and matches no button.
    if (!group)
        return;
    ui->scrollArea->ensureWidgetVisible(group, 0, 0);
    // Must come after the scrolling, which can run checkWhichGroup through the scroll bar. If the
    // last group is too short to reach the top edge, that call checks the button of the group
    // above it, and this line gives the mark back to the clicked one.
    sender->setChecked(true);
}

void OptionDialog::checkWhichGroup()
{
    // A point in the coordinates of the contents: the middle of the width at the first visible
    // row. With a width of 600 and the bar at 400 it is (300, 400).
    const QPoint probe(ui->scrollArea->width() / 2, ui->scrollArea->verticalScrollBar()->value());
    QWidget* child = ui->scrollAreaWidgetContents->childAt(probe);
    const QList<QPair<QWidget*, QPushButton*>> groups = {
        {ui->gbRecording, ui->btnRecording}, {ui->gbMouse, ui->btnMouse}, {ui->gbHotkeys, ui->btnHotkeys},
        {ui->gbOutput, ui->btnOutput}, {ui->gbSystem, ui->btnSystem}};
    for (const auto& [group, button] : groups) {
        // childAt returns the innermost widget, such as a check box inside a group, hence the
        // ancestor test. In a gap between groups nothing matches and the last button stays
        // checked. setChecked emits no clicked signal, so the page does not scroll back.
        if (child && (child == group || group->isAncestorOf(child))) {
            button->setChecked(true);
            return;
        }
    }
}

void OptionDialog::showEvent(QShowEvent* event)
{
    // The page never scrolls sideways: the scroll area is at least as wide
    // as the groups need beside the scroll bar, whatever size the caller
    // gives the dialog (adjustSize keeps to two thirds of the screen).
    const QScrollArea* area = ui->scrollArea;
    ui->scrollArea->setMinimumWidth(ui->scrollAreaWidgetContents->minimumSizeHint().width()
                                    + area->verticalScrollBar()->sizeHint().width() + 2 * area->frameWidth());
    showRequestedPage();
    OvDialogBase::showEvent(event);
    initCmbDelegate();
    // The page lays out again once shown (the skin's fonts and margins, the hotkey
    // rows): the requested group goes to the top again on the final layout.
    QTimer::singleShot(0, this, &OptionDialog::showRequestedPage);
}

// Clicks the button instead of calling showWidget, which needs a sender. The initial page of -1
// falls to the default and leaves the view alone.
void OptionDialog::showRequestedPage()
{
    switch (m_nSettingPage) {
    case SP_Mouse: ui->btnMouse->click(); break;
    case SP_Output: ui->btnOutput->click(); break;
    case SP_Hotkeys: ui->btnHotkeys->click(); break;
    case SP_Recording: ui->btnRecording->click(); break;
    default: break;
    }
}

void OptionDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

bool OptionDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the wheel event is handled, so this still sees the old position; the
    // move itself is reported by the scroll bar. At the end of the range the bar reports nothing,
    // and this call alone brings the mark in line with the view.
    if (event->type() == QEvent::Wheel)
        checkWhichGroup();
    if (watched == ui->scrollAreaWidgetContents) {
        // A release on the contents widget itself means a click beside the controls, which ends
        // the recording of a hotkey.
        if (event->type() == QEvent::MouseButtonRelease)
            ui->frmMASShortcut->setCellDisenabled();
        else if (event->type() == QEvent::Resize && m_nSettingPage == SP_Output)
            ui->btnOutput->click(); // the Output group stays in view while the page grows
    } else if (event->type() == QEvent::MouseButtonRelease) {
        openLink(watched);
    }
    // The event is passed on in each case: nothing handled above is swallowed here.
    return OvDialogBase::eventFilter(watched, event);
}

void OptionDialog::openLink(QObject* label)
{
    if (label == ui->lblSysSound) {
        SystemSettings::open(SystemSettings::Sound);
    } else if (label == ui->lblSysDisplay) {
        SystemSettings::open(SystemSettings::Display);
    } else if (label == ui->lblAboutAudioDriver) {
        AudioDriverManager manager(this, 1);
        // Set before show(), because a window that is already visible does not take up a new
        // modality. exec() then blocks until the window is closed, so the object on the stack
        // lives long enough.
        manager.setWindowModality(Qt::WindowModal);
        manager.show();
        manager.exec();
    }
}

void OptionDialog::showSystemCursorDlg()
{
    SystemSettings::open(SystemSettings::Mouse);
}

void OptionDialog::onRetinaHelp()
{
    Utils::showMacWindowMessage(MsgInformation, this, tr("Retina screen mode prompt message"), MsgBtnOk);
}

void OptionDialog::onAutoUpdateChanged(int nState)
{
    ui->chbUpdateOnExit->setEnabled(nState == Qt::Checked);
}

void OptionDialog::accept()
{
    // Saved before the dialog ends, so whoever waits in exec() finds the new settings in place. No
    // question is asked on this way out.
    onSave();
    OvDialogBase::accept();
}

void OptionDialog::closeEvent(QCloseEvent* event)
{
    switch (querySavingModification()) {
    case QMessageBox::Yes:
        onSave();
        OvDialogBase::closeEvent(event);
        break;
    case QMessageBox::Cancel:
        // Ignoring the event keeps the dialog open with its controls as they are.
        event->ignore();
        break;
    // No, which querySavingModification also returns without asking when nothing it compares has
    // changed.
    default:
        reject();
        break;
    }
}
