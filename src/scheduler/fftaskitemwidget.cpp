/*
 * Shows one scheduled task as a row: its name, start, stop rule, on/off switch and edit button.
 * setTaskInfo fills the row from a task, and setRunState then adds a missed or finished mark below
 * the start text. The two share m_startText, the start text without a mark. The row changes no
 * stored task itself: it emits checked and edited with the task's name and leaves the rest to its
 * owner.
 */
#include "scheduler/fftaskitemwidget.h"

#include "framework/ovresourcemgr.h"
#include "scheduler/taskmanage.h"
#include "widgets/ffswitchbutton.h"
#include "widgets/formparts.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QTime>
#include <QToolButton>

namespace {
// The pattern the editor writes into task.date, so stop and missed times read like a one-off
// start, which is shown as stored.
const QString kDateFormat = QStringLiteral("MM-dd-yyyy hh:mm:ss");

// A frame holding one part of the row, centred, in the row's layout.
QFrame* cell(QFrame* row, QHBoxLayout* into, const char* name)
{
    QFrame* frame = FormParts::frame(row, name);
    FormParts::layout<QHBoxLayout>(frame, "cellLayout", 0);
    into->addWidget(frame);
    return frame;
}
} // namespace

void Ui_FfTaskItemWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("FfTaskItemWidget"));
    widget->resize(766, 246);
    horizontalLayout = FormParts::layout<QHBoxLayout>(widget, "horizontalLayout", 0);
    frmItemBg = FormParts::frame(widget, "frmItemBg");
    horizontalLayout->addWidget(frmItemBg);
    rowLayout = FormParts::layout<QHBoxLayout>(frmItemBg, "rowLayout", 0);

    lblTaskName = FormParts::label(frmItemBg, "lblTaskName");
    rowLayout->addWidget(lblTaskName, 3);

    frmStartTime = cell(frmItemBg, rowLayout, "frmStartTime");
    lblStartTime = FormParts::label(frmStartTime, "lblStartTime");
    lblStartTime->setAlignment(Qt::AlignCenter);
    labRepeat = FormParts::label(frmStartTime, "labRepeat");
    frmStartTime->layout()->addWidget(lblStartTime);
    frmStartTime->layout()->addWidget(labRepeat);
    // cell() adds its frame without a stretch, so it is set afterwards. The columns share the
    // width 3:3:3:1:1, so of 550 free pixels this one gets about 150 and the switch about 50.
    rowLayout->setStretchFactor(frmStartTime, 3);

    lblStop = FormParts::label(frmItemBg, "lblStop");
    lblStop->setAlignment(Qt::AlignCenter);
    rowLayout->addWidget(lblStop, 3);

    frmSwichBg = cell(frmItemBg, rowLayout, "frmSwichBg");
    frmSwichButton = FormParts::named<FfSwitchButton>(frmSwichBg, "frmSwichButton");
    frmSwichBg->layout()->addWidget(frmSwichButton);
    frmSwichBg->layout()->setAlignment(frmSwichButton, Qt::AlignCenter);
    rowLayout->setStretchFactor(frmSwichBg, 1);

    frmBtnEditBg = cell(frmItemBg, rowLayout, "frmBtnEditBg");
    btnEdit = FormParts::button<QToolButton>(frmBtnEditBg, "btnEdit");
    frmBtnEditBg->layout()->addWidget(btnEdit);
    frmBtnEditBg->layout()->setAlignment(btnEdit, Qt::AlignCenter);
    rowLayout->setStretchFactor(frmBtnEditBg, 1);

    retranslateUi(widget);
}

// Blanks the texts, since the real ones come from setTaskInfo; a filled row needs that call again
// afterwards.
void Ui_FfTaskItemWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QString());
    lblTaskName->setText(QString());
    lblStartTime->setText(QString());
    labRepeat->setText(QString());
    lblStop->setText(QString());
    btnEdit->setText(QString());
}

FfTaskItemWidget::FfTaskItemWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_FfTaskItemWidget)
{
    ui->setupUi(this);
    // Both lambdas read m_strTaskName when the signal fires, so a renamed task is reported under
    // its current name.
    connect(ui->frmSwichButton, &FfSwitchButton::clicked, this, [this](bool b) { emit checked(b, m_strTaskName); });
    connect(ui->btnEdit, &QToolButton::clicked, this, [this] { emit edited(m_strTaskName); });
}

FfTaskItemWidget::~FfTaskItemWidget()
{
    delete ui;
}

void FfTaskItemWidget::setTaskInfo(const TaskInfo& task)
{
    // Stored before the switch is set below, so a report caused by setting it already carries this
    // name.
    m_strTaskName = task.name;

    // Measured at the time of this call: at zoom 1 a label 200 wide leaves 189 for the name. A
    // longer one loses its middle, and the tooltip keeps it whole.
    const int width = int(OvResourceMgr::getZoomDPI() * ui->lblTaskName->geometry().width() - 11);
    ui->lblTaskName->setText(QFontMetrics(ui->lblTaskName->font()).elidedText(task.name, Qt::ElideMiddle, width));
    ui->lblTaskName->setToolTip(task.name);

    ui->frmSwichButton->setBtnChecked(task.enable);

    if (task.repeat) {
        // The part after the last space: "03-05-2030 14:30:00" gives "14:30:00".
        m_startText = task.date.section(QLatin1Char(' '), -1);
        static const char* const kDays[] = {QT_TR_NOOP("Sun"), QT_TR_NOOP("Mon"), QT_TR_NOOP("Tues"),
                                            QT_TR_NOOP("Wed"), QT_TR_NOOP("Thur"), QT_TR_NOOP("Fri"),
                                            QT_TR_NOOP("Sat")};
        QStringList days;
        for (int bit = 0; bit < 7; ++bit) {
            // Bit 0 is Sunday, as in the editor's mask: 42 = 2 + 8 + 32 lists Mon, Wed, Fri.
            if (task.week & (1 << bit))
                days << tr(kDays[bit]);
        }
        ui->labRepeat->setToolTip(days.join(QStringLiteral(", ")));
    } else {
        m_startText = task.date;
        ui->labRepeat->setToolTip(QString());
    }
    // Writes the start label from the m_startText just set and replaces an earlier mark, so a
    // caller with a run state must pass it after setTaskInfo.
    setRunState(TaskRunState());
    // The marker says "repeats"; a one-off task has nothing to show there.
    ui->labRepeat->setVisible(task.repeat);

    switch (task.recInfo.stop) {
    case RecordInfo::StopManually:
        ui->lblStop->setText(tr("Stop manually"));
        break;
    case RecordInfo::StopAtTime:
        ui->lblStop->setText(task.recInfo.date.toString(kDateFormat));
        break;
    case RecordInfo::StopAfterLength:
        // Whole days drop out, as a QTime holds less than 24 hours: 90061 s leaves 3661 and shows
        // 01:01:01.
        ui->lblStop->setText(tr("%1").arg(QTime(0, 0).addSecs(int(task.recInfo.length % 86400)).toString(
            QStringLiteral("hh:mm:ss"))));
        break;
    case RecordInfo::StopAtFileSize:
        // The record has no size of its own; no editor writes this rule.
        ui->lblStop->setText(tr("%1MB").arg(task.recInfo.length));
        break;
    default:
        break;
    }
}

void FfTaskItemWidget::setRunState(const TaskRunState& state)
{
    QString mark;
    QString tip;
    // A missed run takes precedence when both conditions hold.
    if (state.missedDue.isValid()) {
        mark = tr("Missed");
        tip = tr("Missed at %1: %2.")
                  .arg(state.missedDue.toString(kDateFormat), TaskManage::missedReasonText(state.missedReason));
    } else if (state.noLongerDue) {
        mark = tr("No longer due");
        tip = tr("This task has run. Set a new start time to run it again.");
    }
    // Built from m_startText rather than the label's present text, so repeated calls don't pile up
    // marks.
    ui->lblStartTime->setText(mark.isEmpty() ? m_startText : m_startText + QLatin1Char('\n') + mark);
    ui->lblStartTime->setToolTip(tip);
}

void FfTaskItemWidget::changeChecked()
{
    ui->frmSwichButton->setBtnChecked(!ui->frmSwichButton->isChecked());
}

bool FfTaskItemWidget::isChecked() const
{
    // The switch's position is the row's only record of this state.
    return ui->frmSwichButton->isChecked();
}
