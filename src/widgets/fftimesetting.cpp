/*
 * Builds the timer form in code and carries its values to and from RecordParameter. showEvent
 * copies the stored settings into the widgets, edits then change the widgets alone, and hideEvent
 * writes them back and emits statusChanged. The check box decides, through setRowsEnabled, whether
 * the other rows can be edited. Popup colours take a separate path, from the window's colour
 * properties through applyPopupColours into the delegate that paints the rows.
 */
#include "widgets/fftimesetting.h"

#include "core/recordparameter.h"
#include "core/utils.h"
#include "widgets/ovcomboboxviewitemdelegate.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

void Ui_FfTimeSetting::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("FfTimeSetting"));
    widget->resize(371, 123);
    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    frmRecordLenth = new QFrame(widget);
    frmRecordLenth->setObjectName(QStringLiteral("frmRecordLenth"));
    horizontalLayout = new QHBoxLayout(frmRecordLenth);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    cbRecordLenth = new QCheckBox(frmRecordLenth);
    cbRecordLenth->setObjectName(QStringLiteral("cbRecordLenth"));
    horizontalLayout->addWidget(cbRecordLenth);
    timeEdit = new QTimeEdit(frmRecordLenth);
    timeEdit->setObjectName(QStringLiteral("timeEdit"));
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    timeEdit->setMinimumTime(QTime(0, 0, 3));
    timeEdit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    timeEdit->setTime(QTime(0, 3, 0));
    horizontalLayout->addWidget(timeEdit);
    verticalLayout->addWidget(frmRecordLenth);

    frmStopEvent = new QFrame(widget);
    frmStopEvent->setObjectName(QStringLiteral("frmStopEvent"));
    horizontalLayout_35 = new QHBoxLayout(frmStopEvent);
    horizontalLayout_35->setObjectName(QStringLiteral("horizontalLayout_35"));
    horizontalLayout_35->setSpacing(0);
    horizontalLayout_35->setContentsMargins(0, 0, 0, 0);
    lblCompleted = new QLabel(frmStopEvent);
    lblCompleted->setObjectName(QStringLiteral("lblCompleted"));
    horizontalLayout_35->addWidget(lblCompleted);
    cbStopEvent = new QComboBox(frmStopEvent);
    cbStopEvent->setObjectName(QStringLiteral("cbStopEvent"));
    // The rows are added blank because retranslateUi fills them by index, now and at each language
    // change.
    for (int i = 0; i < 4; ++i)
        cbStopEvent->addItem(QString());
    horizontalLayout_35->addWidget(cbStopEvent);
    verticalLayout->addWidget(frmStopEvent);

    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    rbtOnce = new QRadioButton(widget);
    rbtOnce->setObjectName(QStringLiteral("rbtOnce"));
    horizontalLayout_3->addWidget(rbtOnce);
    rbtAlways = new QRadioButton(widget);
    rbtAlways->setObjectName(QStringLiteral("rbtAlways"));
    horizontalLayout_3->addWidget(rbtAlways);
    verticalLayout->addLayout(horizontalLayout_3);

    retranslateUi(widget);
}

// Replacing the texts in place keeps the selected row and the checked buttons, so this can run
// while the panel is in use.
void Ui_FfTimeSetting::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QString());
    cbRecordLenth->setText(QCoreApplication::translate("FfTimeSetting", "Record Length:"));
    lblCompleted->setText(QCoreApplication::translate("FfTimeSetting", "When finish recording:"));
    // The item index is the stored end action: the order never changes.
    cbStopEvent->setItemText(0, QCoreApplication::translate("FfTimeSetting", "Do nothing"));
    cbStopEvent->setItemText(1, QCoreApplication::translate("FfTimeSetting", "Shut down computer"));
    cbStopEvent->setItemText(2, QCoreApplication::translate("FfTimeSetting", "Make computer sleep"));
    cbStopEvent->setItemText(3, QCoreApplication::translate("FfTimeSetting", "Exit program"));
    rbtOnce->setText(QCoreApplication::translate("FfTimeSetting", "Only for this time"));
    rbtAlways->setText(QCoreApplication::translate("FfTimeSetting", "For each time"));
}

FfTimeSetting::FfTimeSetting(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_FfTimeSetting)
{
    ui->setupUi(this);
    // Polishing comes before applyPopupColours so that colours set by a style sheet are there to
    // copy; unset ones would replace the delegate's defaults with invalid colours.
    ensurePolished();
    // setChecked does not emit clicked, so the calls in showEvent and enableTimeDuration cannot
    // loop back through this connection.
    connect(ui->cbRecordLenth, &QCheckBox::clicked, this, &FfTimeSetting::enableTimeDuration);
    ui->timeEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Owned by the combo box, its parent; setItemDelegate takes no ownership.
    m_delegate = new OvComboboxViewItemDelegate(ui->cbStopEvent);
    applyPopupColours(m_delegate);
    ui->cbStopEvent->setItemDelegate(m_delegate);
    Utils::setTopWindowLevel(ui->cbStopEvent->view(), false);
}

FfTimeSetting::~FfTimeSetting()
{
    delete ui;
}

// The check box is left out so that the user can switch the timer on again. Disabling frmStopEvent
// also disables the label and the combo box inside it.
void FfTimeSetting::setRowsEnabled(bool on)
{
    ui->timeEdit->setEnabled(on);
    ui->frmStopEvent->setEnabled(on);
    ui->rbtOnce->setEnabled(on);
    ui->rbtAlways->setEnabled(on);
}

void FfTimeSetting::enableTimeDuration(bool on)
{
    ui->cbRecordLenth->setChecked(on);
    setRowsEnabled(on);
}

// The delegate keeps copies of the colours, so they must be handed over again after the properties
// change.
void FfTimeSetting::updateComboBox()
{
    applyPopupColours(m_delegate);
}

void FfTimeSetting::changeLang()
{
    ui->retranslateUi(this);
}

void FfTimeSetting::showEvent(QShowEvent* e)
{
    RecordParameter* rp = RecordParameter::instance();
    const bool on = rp->timerEnable();
    ui->cbRecordLenth->setChecked(on);
    setRowsEnabled(on);
    // An unreadable stored length leaves the edit's own value; one below the
    // minimum shows the minimum.
    ui->timeEdit->setTime(rp->timerDuration());
    // A stored action outside the list would select no row and be written
    // back as -1 on hide: show "Do nothing" instead.
    const int event = int(rp->timerStopEvent());
    // With four rows, 3 stays 3 while 4 or -1 becomes 0, and the next hide stores that 0.
    ui->cbStopEvent->setCurrentIndex(event >= 0 && event < ui->cbStopEvent->count() ? event : 0);
    const bool repeat = rp->TimerRepeat();
    // The two buttons share a parent, so Qt keeps them exclusive and refuses to uncheck the
    // selected one. With rbtOnce checked and repeat true, this call does nothing and the next one
    // checks rbtAlways, which unchecks rbtOnce.
    ui->rbtOnce->setChecked(!repeat);
    ui->rbtAlways->setChecked(repeat);
    QWidget::showEvent(e);
}

// The length, action and repeat choice are written even when the check box is off and their rows
// are disabled.
void FfTimeSetting::hideEvent(QHideEvent* e)
{
    RecordParameter* rp = RecordParameter::instance();
    rp->setTimerEnable(ui->cbRecordLenth->isChecked());
    rp->setTimerDuration(ui->timeEdit->time());
    rp->setTimerStopEvent(RecStopEvent(ui->cbStopEvent->currentIndex()));
    rp->setTimerRepeat(ui->rbtAlways->isChecked());
    // Emitted after the setters, so a slot called directly runs once the new settings have been
    // handed over.
    emit statusChanged(false);
    QWidget::hideEvent(e);
}

void FfTimeSetting::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(e);
}
