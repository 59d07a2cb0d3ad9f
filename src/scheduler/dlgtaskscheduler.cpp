/*
 * Builds and drives a dialog of four stacked pages: an empty notice, the task list, the task
 * editor and the state of the daemon. The constructor wires the widgets, then shows the tasks if
 * TaskManage is connected or starts an installation if it is not. List rows are made from
 * TaskManage's data and found again by the task name kept in Qt::UserRole. When TaskManage reports
 * a change, the rows are thrown away and rebuilt, but only while the list or the empty notice is
 * showing. Escape and closing ask askSaveing first, which can keep the dialog open.
 */
#include "scheduler/dlgtaskscheduler.h"

#include "core/utils.h"
#include "framework/ovresourcemgr.h"
#include "scheduler/fftaskitemwidget.h"
#include "scheduler/taskmanage.h"
#include "widgets/formparts.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kLabelWidth = 120;       // the editor's first column at zoom 1
constexpr int kScrollStep = 200;       // the editor scrolls by about one group a step
// Height of a task row at zoom 1; addTaskItem multiplies it by the zoom.
constexpr int kRowHeight = 44;

// The parent owns the box and the layout only places it, so the order of the calls is the order on
// screen.
template <class Box>
Box* check(QWidget* parent, const char* name, QLayout* into)
{
    auto* box = FormParts::named<Box>(parent, name);
    into->addWidget(box);
    return box;
}

// The layout is made without a parent; addLayout gives it one, so it is freed together with the
// column it sits in.
QHBoxLayout* row(QBoxLayout* into)
{
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    into->addLayout(layout);
    return layout;
}

QPushButton* pushButton(QWidget* parent, const char* name, QLayout* into)
{
    auto* button = FormParts::named<QPushButton>(parent, name);
    into->addWidget(button);
    return button;
}

} // namespace

// The pages must be created in the order of their numbers, because the rest of the class switches
// pages by index. Widgets are owned by their Qt parents; this object only holds pointers to them.
void Ui_dlgTaskScheduler::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("dlgTaskScheduler"));
    dialog->resize(593, 649);
    verticalLayout = FormParts::layout<QVBoxLayout>(dialog, "verticalLayout", 0);
    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout->addWidget(ovDialogExClient);
    auto* clientLayout = FormParts::layout<QVBoxLayout>(ovDialogExClient, "clientLayout", 0);
    stackedWidget = FormParts::named<QStackedWidget>(ovDialogExClient, "stackedWidget");
    clientLayout->addWidget(stackedWidget);

    // 0: no tasks yet.
    pageAdd = FormParts::page(stackedWidget, "pageAdd");
    auto* addLayout = new QVBoxLayout(pageAdd);
    // This stretch and the one after the label share the spare height, which keeps the button and
    // the text in the middle of the page.
    addLayout->addStretch();
    btnAdd = FormParts::button<QToolButton>(pageAdd, "btnAdd", addLayout);
    addLayout->setAlignment(btnAdd, Qt::AlignHCenter);
    label = FormParts::label(pageAdd, "label", true);
    label->setAlignment(Qt::AlignCenter);
    addLayout->addWidget(label);
    addLayout->addStretch();

    // 1: the list.
    pageList = FormParts::page(stackedWidget, "pageList");
    auto* listLayout = new QVBoxLayout(pageList);
    auto* header = row(listLayout);
    label_5 = FormParts::label(pageList, "label_5");
    label_8 = FormParts::label(pageList, "label_8");
    label_11 = FormParts::label(pageList, "label_11");
    label_6 = FormParts::label(pageList, "label_6");
    label_10 = FormParts::label(pageList, "label_10");
    // The same shares as the row's parts, so the titles stand over their columns.
    const int shares[] = {3, 3, 3, 1, 1};
    // The shares add up to 11, so the name, start and stop columns each get about 3/11 of the
    // width, and status and edit about 1/11 each.
    QLabel* titles[] = {label_5, label_8, label_11, label_6, label_10};
    for (int i = 0; i < 5; ++i) {
        titles[i]->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        header->addWidget(titles[i], shares[i]);
    }
    taskList = FormParts::named<QListWidget>(pageList, "taskList");
    taskList->setFrameShape(QFrame::NoFrame);
    taskList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    taskList->setDropIndicatorShown(false);
    listLayout->addWidget(taskList, 1);
    auto* listButtons = row(listLayout);
    btnNew = pushButton(pageList, "btnNew", listButtons);
    btnDelele = pushButton(pageList, "btnDelele", listButtons);
    listButtons->addStretch();
    lblCheckXPC = FormParts::label(pageList, "lblCheckXPC");
    // Rich text is needed for the underline tag that retranslateUi puts round the wording. There
    // is no anchor in it, so clicks are picked up by eventFilter and not by linkActivated.
    lblCheckXPC->setTextFormat(Qt::RichText);
    lblCheckXPC->setCursor(Qt::PointingHandCursor);
    listButtons->addWidget(lblCheckXPC);
    auto* listEnd = row(listLayout);
    listEnd->addStretch();
    btnSaveAndBack = pushButton(pageList, "btnSaveAndBack", listEnd);

    // 2: the editor, in a scroll area.
    pageSetting = FormParts::page(stackedWidget, "pageSetting");
    auto* settingLayout = FormParts::layout<QVBoxLayout>(pageSetting, "settingLayout", 0);
    scrollArea = FormParts::named<QScrollArea>(pageSetting, "scrollArea");
    // The contents follow the width of the viewport; with the horizontal bar switched off,
    // anything wider could not be scrolled to.
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setFrameShape(QFrame::NoFrame);
    settingLayout->addWidget(scrollArea);
    scrollAreaWidgetContents = FormParts::named<QWidget>(scrollArea, "scrollAreaWidgetContents");
    scrollArea->setWidget(scrollAreaWidgetContents);
    auto* editor = new QVBoxLayout(scrollAreaWidgetContents);

    auto* nameRow = row(editor);
    label_2 = FormParts::label(scrollAreaWidgetContents, "label_2");
    nameRow->addWidget(label_2);
    edtName = FormParts::named<QLineEdit>(scrollAreaWidgetContents, "edtName");
    nameRow->addWidget(edtName);
    auto* recRow = row(editor);
    label_4 = FormParts::label(scrollAreaWidgetContents, "label_4");
    recRow->addWidget(label_4);
    cmbRecSet = FormParts::named<QComboBox>(scrollAreaWidgetContents, "cmbRecSet");
    // Empty placeholders: setItemText in retranslateUi changes only items that exist, so the
    // number of entries here must match the indexes 0 to 2 used there.
    cmbRecSet->addItems({QString(), QString(), QString()});
    recRow->addWidget(cmbRecSet, 1);

    gbStart = FormParts::named<QGroupBox>(scrollAreaWidgetContents, "gbStart");
    editor->addWidget(gbStart);
    auto* startLayout = new QVBoxLayout(gbStart);
    auto* startRow = row(startLayout);
    label_3 = FormParts::label(gbStart, "label_3");
    startRow->addWidget(label_3);
    dtEdtStartTime = FormParts::named<QDateTimeEdit>(gbStart, "dtEdtStartTime");
    startRow->addWidget(dtEdtStartTime, 1);
    lblNextRun = FormParts::label(gbStart, "lblNextRun", true);
    startLayout->addWidget(lblNextRun);
    chbRepeat = check<QCheckBox>(gbStart, "chbRepeat", startLayout);
    frmDay = FormParts::frame(gbStart, "frmDay");
    startLayout->addWidget(frmDay);
    auto* days = FormParts::layout<QHBoxLayout>(frmDay, "dayLayout");
    chbSun = check<QCheckBox>(frmDay, "chbSun", days);
    chbMon = check<QCheckBox>(frmDay, "chbMon", days);
    chbTues = check<QCheckBox>(frmDay, "chbTues", days);
    chbWed = check<QCheckBox>(frmDay, "chbWed", days);
    chbThur = check<QCheckBox>(frmDay, "chbThur", days);
    chbFri = check<QCheckBox>(frmDay, "chbFri", days);
    chbSat = check<QCheckBox>(frmDay, "chbSat", days);
    days->addStretch();

    gbStop = FormParts::named<QGroupBox>(scrollAreaWidgetContents, "gbStop");
    editor->addWidget(gbStop);
    auto* stopLayout = new QGridLayout(gbStop);
    // Has no field beside it, so it spans both columns; the other choices keep their field in
    // column 1.
    rdbManually = FormParts::named<QRadioButton>(gbStop, "rdbManually");
    stopLayout->addWidget(rdbManually, 0, 0, 1, 2);
    rdbDuration = FormParts::named<QRadioButton>(gbStop, "rdbDuration");
    stopLayout->addWidget(rdbDuration, 1, 0);
    dtEdtStopDuraion = FormParts::named<QTimeEdit>(gbStop, "dtEdtStopDuraion");
    // The shortest record length the field takes is three seconds, so 00:00:00 cannot be entered.
    dtEdtStopDuraion->setMinimumTime(QTime(0, 0, 3));
    stopLayout->addWidget(dtEdtStopDuraion, 1, 1);
    chbLoop = FormParts::named<QCheckBox>(gbStop, "chbLoop");
    stopLayout->addWidget(chbLoop, 2, 0);
    sbLoop = FormParts::named<QSpinBox>(gbStop, "sbLoop");
    stopLayout->addWidget(sbLoop, 2, 1);
    rdbTime = FormParts::named<QRadioButton>(gbStop, "rdbTime");
    stopLayout->addWidget(rdbTime, 3, 0);
    dtEdtStopTime = FormParts::named<QDateTimeEdit>(gbStop, "dtEdtStopTime");
    stopLayout->addWidget(dtEdtStopTime, 3, 1);
    rdbSize = FormParts::named<QRadioButton>(gbStop, "rdbSize");
    stopLayout->addWidget(rdbSize, 4, 0);
    auto* sizeRow = new QHBoxLayout();
    spbStopSize = FormParts::named<QSpinBox>(gbStop, "spbStopSize");
    // Set before the value, as a spin box clamps to its range and by default ends at 99. The unit
    // beside it is MB, so the top value of 65536 is 64 GB.
    spbStopSize->setRange(1, 65536);
    spbStopSize->setValue(1);
    sizeRow->addWidget(spbStopSize);
    label_21 = FormParts::label(gbStop, "label_21");
    sizeRow->addWidget(label_21);
    stopLayout->addLayout(sizeRow, 4, 1);
    // Spare width goes to the fields; the column of radio buttons stays as wide as its texts need.
    stopLayout->setColumnStretch(1, 1);

    auto* completedRow = row(editor);
    lblCompleted = FormParts::label(scrollAreaWidgetContents, "lblCompleted");
    completedRow->addWidget(lblCompleted);
    cbTaskStopEvent = FormParts::named<QComboBox>(scrollAreaWidgetContents, "cbTaskStopEvent");
    // Four placeholders for the texts that retranslateUi sets at indexes 0 to 3.
    cbTaskStopEvent->addItems({QString(), QString(), QString(), QString()});
    completedRow->addWidget(cbTaskStopEvent, 1);
    label_7 = FormParts::label(scrollAreaWidgetContents, "label_7", true);
    editor->addWidget(label_7);
    editor->addStretch();
    auto* okRow = row(editor);
    okRow->addStretch();
    btnOK = pushButton(scrollAreaWidgetContents, "btnOK", okRow);

    // 3: the daemon's state.
    pageConnect = FormParts::page(stackedWidget, "pageConnect");
    auto* connectLayout = new QVBoxLayout(pageConnect);
    // A second stack inside the page, for waiting, failure and success. Its pages too are chosen
    // by index, so they must stay in this order.
    stkConnect = FormParts::named<QStackedWidget>(pageConnect, "stkConnect");
    connectLayout->addWidget(stkConnect);

    pageCntWaitting = FormParts::page(stkConnect, "pageCntWaitting");
    auto* waitLayout = new QVBoxLayout(pageCntWaitting);
    waitLayout->addStretch();
    lblWaitting = FormParts::label(pageCntWaitting, "lblWaitting");
    lblWaitting->setAlignment(Qt::AlignCenter);
    waitLayout->addWidget(lblWaitting);
    label_13 = FormParts::label(pageCntWaitting, "label_13", true);
    label_13->setMargin(30);
    label_13->setAlignment(Qt::AlignCenter);
    waitLayout->addWidget(label_13);
    waitLayout->addStretch();

    pageCntInvalid = FormParts::page(stkConnect, "pageCntInvalid");
    auto* invalidLayout = new QVBoxLayout(pageCntInvalid);
    invalidLayout->addStretch();
    label_9 = FormParts::label(pageCntInvalid, "label_9");
    label_9->setAlignment(Qt::AlignCenter);
    invalidLayout->addWidget(label_9);
    label12 = FormParts::label(pageCntInvalid, "label12", true);
    label12->setMargin(30);
    label12->setAlignment(Qt::AlignCenter);
    invalidLayout->addWidget(label12);
    auto* invalidButtons = row(invalidLayout);
    invalidButtons->addStretch();
    btnReInstall = pushButton(pageCntInvalid, "btnReInstall", invalidButtons);
    btnFeedback = pushButton(pageCntInvalid, "btnFeedback", invalidButtons);
    invalidButtons->addStretch();
    invalidLayout->addStretch();

    pageCntWorking = FormParts::page(stkConnect, "pageCntWorking");
    auto* workingLayout = new QVBoxLayout(pageCntWorking);
    workingLayout->addStretch();
    label_16 = FormParts::label(pageCntWorking, "label_16");
    label_16->setAlignment(Qt::AlignCenter);
    workingLayout->addWidget(label_16);
    label_15 = FormParts::label(pageCntWorking, "label_15", true);
    label_15->setAlignment(Qt::AlignCenter);
    workingLayout->addWidget(label_15);
    auto* workingButtons = row(workingLayout);
    workingButtons->addStretch();
    btnConnectOk = pushButton(pageCntWorking, "btnConnectOk", workingButtons);
    workingButtons->addStretch();
    workingLayout->addStretch();
    // Gets its text in the dialog's constructor and not in retranslateUi, because the link colour
    // comes from the skin.
    lblReInstall = FormParts::label(pageCntWorking, "lblReInstall", true);
    lblReInstall->setAlignment(Qt::AlignCenter);
    workingLayout->addWidget(lblReInstall);
    lblUninstall = FormParts::label(pageCntWorking, "lblUninstall");
    lblUninstall->setTextFormat(Qt::RichText);
    lblUninstall->setAlignment(Qt::AlignCenter);
    lblUninstall->setCursor(Qt::PointingHandCursor);
    workingLayout->addWidget(lblUninstall);

    // Has to come after the last widget is made: it writes through nearly all the pointers, which
    // are null until then.
    retranslateUi(dialog);
    stackedWidget->setCurrentIndex(3);
}

// Sets the wording without touching the state: combo box entries are renamed in place, so the
// chosen index survives. Labels given an empty string here have no fixed wording of their own.
void Ui_dlgTaskScheduler::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(dlgTaskScheduler::tr("Task Schedule"));
    btnAdd->setText(QString());
    label->setText(dlgTaskScheduler::tr("No task schedule, click \"Add\" to creat a new task."));
    label_5->setText(dlgTaskScheduler::tr("Name"));
    label_8->setText(dlgTaskScheduler::tr("Start"));
    label_11->setText(dlgTaskScheduler::tr("Stop"));
    label_6->setText(dlgTaskScheduler::tr("Status"));
    label_10->setText(dlgTaskScheduler::tr("Edit"));
    btnNew->setText(dlgTaskScheduler::tr("Add new task"));
    btnDelele->setText(dlgTaskScheduler::tr("Delete task"));
    // The tag stays outside tr(), so translators see only the plain sentence.
    lblCheckXPC->setText(QStringLiteral("<u>%1</u>").arg(dlgTaskScheduler::tr("Detect the status of Task Schedule")));
    btnSaveAndBack->setText(dlgTaskScheduler::tr("OK"));
    btnSaveAndBack->setToolTip(dlgTaskScheduler::tr("OK"));

    label_2->setText(dlgTaskScheduler::tr("Task name:"));
    label_4->setText(dlgTaskScheduler::tr("Recording set:"));
    cmbRecSet->setItemText(0, dlgTaskScheduler::tr("Video Recorder"));
    cmbRecSet->setItemText(1, dlgTaskScheduler::tr("Audio Recorder"));
    cmbRecSet->setItemText(2, dlgTaskScheduler::tr("Webcam Recorder"));
    gbStart->setTitle(dlgTaskScheduler::tr("Start set"));
    label_3->setText(dlgTaskScheduler::tr("Start time:"));
    // The format goes through tr() so that a language can put day, month and year in its own
    // order; a translation must still be a valid Qt date format.
    dtEdtStartTime->setDisplayFormat(dlgTaskScheduler::tr("MM-dd-yyyy hh:mm:ss"));
    chbRepeat->setText(dlgTaskScheduler::tr("Repeat"));
    chbSun->setText(dlgTaskScheduler::tr("Sun"));
    chbMon->setText(dlgTaskScheduler::tr("Mon"));
    chbTues->setText(dlgTaskScheduler::tr("Tues"));
    chbWed->setText(dlgTaskScheduler::tr("Wed"));
    chbThur->setText(dlgTaskScheduler::tr("Thur"));
    chbFri->setText(dlgTaskScheduler::tr("Fri"));
    chbSat->setText(dlgTaskScheduler::tr("Sat"));
    gbStop->setTitle(dlgTaskScheduler::tr("Stop set"));
    rdbManually->setText(dlgTaskScheduler::tr("Stop recording manually"));
    rdbDuration->setText(dlgTaskScheduler::tr("Record length:"));
    dtEdtStopDuraion->setDisplayFormat(dlgTaskScheduler::tr("hh:mm:ss"));
    chbLoop->setText(dlgTaskScheduler::tr("Loop:"));
    rdbTime->setText(dlgTaskScheduler::tr("Stop time:"));
    dtEdtStopTime->setDisplayFormat(dlgTaskScheduler::tr("MM-dd-yyyy hh:mm:ss"));
    rdbSize->setText(dlgTaskScheduler::tr("File size:"));
    label_21->setText(dlgTaskScheduler::tr("MB"));
    lblCompleted->setText(dlgTaskScheduler::tr("When finish recording:"));
    // The index is what identifies the choice, so entries must not be reordered here alone.
    cbTaskStopEvent->setItemText(0, dlgTaskScheduler::tr("Do nothing"));
    cbTaskStopEvent->setItemText(1, dlgTaskScheduler::tr("Shut down computer"));
    cbTaskStopEvent->setItemText(2, dlgTaskScheduler::tr("Make computer sleep"));
    cbTaskStopEvent->setItemText(3, dlgTaskScheduler::tr("Exit program"));
    label_7->setText(dlgTaskScheduler::tr(
        "Tips: To make your task available, you must keep your computer not in sleep or lock mode."));
    btnOK->setText(dlgTaskScheduler::tr("OK"));

    label_13->setText(dlgTaskScheduler::tr("Task Schedule runs as a service in your own user session. Installing or "
                                           "uninstalling it needs no administrator password and changes nothing "
                                           "outside your account. Please wait..."));
    label_9->setText(QString());
    label12->setText(dlgTaskScheduler::tr("Task Schedule is abnormal. Please click the Reinstall button to try to fix "
                                          "it. Or you can send the problem to us for resolution."));
    btnReInstall->setText(dlgTaskScheduler::tr("Reinstall"));
    btnFeedback->setText(dlgTaskScheduler::tr("Feedback"));
    label_16->setText(QString());
    label_15->setText(dlgTaskScheduler::tr("Task Schedule runs normally, and you can use it."));
    btnConnectOk->setText(dlgTaskScheduler::tr("OK"));
    lblUninstall->setText(QStringLiteral("<u>%1</u>").arg(dlgTaskScheduler::tr("Uninstall")));
}

dlgTaskScheduler::dlgTaskScheduler(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_dlgTaskScheduler)
    , m_stopGroup(new QButtonGroup(this))
{
    ui->setupUi(this);
    ensurePolished(); // the skin's properties (colours, pictures) are set from here on

    const double zoom = OvResourceMgr::getZoomDPI();
    // Up to a zoom of 1.25 the width stays at 120; above that it grows with the zoom, so 1.5 gives
    // 180 and 2 gives 240. Both labels get the same width, which lines up the fields behind them.
    const int labelWidth = zoom <= 1.25 ? kLabelWidth : int(zoom * kLabelWidth);
    ui->label_2->setFixedWidth(labelWidth);
    ui->label_3->setFixedWidth(labelWidth);

    // Matches the Repeat box, which starts unchecked.
    ui->frmDay->setEnabled(false);
    // The ids are what the group's checkedId() returns for the chosen way to stop. They follow
    // neither the order on screen nor the order of creation, so look them up here.
    m_stopGroup->addButton(ui->rdbDuration, 0);
    m_stopGroup->addButton(ui->rdbTime, 1);
    m_stopGroup->addButton(ui->rdbManually, 2);
    m_stopGroup->addButton(ui->rdbSize, 3);
    // The group is exclusive, so one choice is set from the start. setChecked does not emit
    // buttonClicked, so onChangeStop does not run for it.
    ui->rdbDuration->setChecked(true);
    connect(m_stopGroup, &QButtonGroup::buttonClicked, this, &dlgTaskScheduler::onChangeStop);

    connect(ui->btnAdd, &QToolButton::clicked, this, &dlgTaskScheduler::onAddNewTask);
    connect(ui->btnNew, &QPushButton::clicked, this, &dlgTaskScheduler::onAddNewTask);
    connect(ui->btnReInstall, &QPushButton::clicked, this, &dlgTaskScheduler::onInstallXPC);
    connect(ui->btnConnectOk, &QPushButton::clicked, this, &dlgTaskScheduler::onXPCBack);
    connect(ui->btnDelele, &QPushButton::clicked, this, &dlgTaskScheduler::onDeleteTask);
    connect(ui->btnOK, &QPushButton::clicked, this, &dlgTaskScheduler::onSaveTaskInfo);
    connect(ui->btnFeedback, &QPushButton::clicked, this, &dlgTaskScheduler::onFeedback);
    // Turns the three-valued check state into a yes or no; anything but unchecked counts as daily.
    connect(ui->chbRepeat, &QCheckBox::stateChanged, this, [this](int state) { setDaily(state != Qt::Unchecked); });
    connect(ui->chbLoop, &QCheckBox::stateChanged, this, &dlgTaskScheduler::setLoopEnable);
    // Qt calls slots in the order they were connected, so for a new start time the limit on the
    // stop time is handled before the next run is worked out.
    connect(ui->dtEdtStartTime, &QDateTimeEdit::dateTimeChanged, this, &dlgTaskScheduler::setMinimumStopTime);
    connect(ui->dtEdtStartTime, &QDateTimeEdit::dateTimeChanged, this, &dlgTaskScheduler::updateNextRun);
    // chbRepeat is in this list as well as connected above; the earlier connection runs first, so
    // updateNextRun sees what setDaily has done.
    for (QCheckBox* day : {ui->chbRepeat, ui->chbSun, ui->chbMon, ui->chbTues, ui->chbWed, ui->chbThur, ui->chbFri,
                           ui->chbSat})
        connect(day, &QCheckBox::stateChanged, this, &dlgTaskScheduler::updateNextRun);
    // A list read that went on after start-up, a daemon found again, a missed occurrence.
    connect(TaskManage::instance(), &TaskManage::taskListChanged, this, &dlgTaskScheduler::refreshTaskList);
    // Goes through close(), so this button meets the same askSaveing question in closeEvent as the
    // window's own close button.
    connect(ui->btnSaveAndBack, &QPushButton::clicked, this, &dlgTaskScheduler::close);

    // The casts give the list one element type, without which the loop would not compile. The
    // attribute turns off the macOS focus ring round these fields.
    for (QWidget* w : {static_cast<QWidget*>(ui->taskList), static_cast<QWidget*>(ui->edtName),
                       static_cast<QWidget*>(ui->dtEdtStartTime), static_cast<QWidget*>(ui->dtEdtStopDuraion),
                       static_cast<QWidget*>(ui->dtEdtStopTime)})
        w->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A QLabel has no clicked signal, so both labels are watched by eventFilter.
    ui->lblCheckXPC->installEventFilter(this);
    ui->lblUninstall->installEventFilter(this);
    ui->chbLoop->hide();
    ui->sbLoop->hide();
    setDateDisplay(false);

    // initTaskList picks the page itself: the list, or the empty notice if there are no tasks.
    if (TaskManage::instance()->isConnected()) {
        initTaskList();
    } else {
        // No daemon: it is installed at once, as the tool bar has just offered.
        ui->stackedWidget->setCurrentIndex(PageConnect);
        ui->stkConnect->setCurrentIndex(ConnectWaiting);
        // Delayed so that the constructor finishes and the event loop runs before the installation
        // starts. With this as the context object, the call is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(1, this, &dlgTaskScheduler::onInstallXPC);
    }

    postCreateDerivedDialog(true, false, nullptr);
    // Set for both kinds of step, so the arrows of the bar move the editor as far as a click
    // beside the handle.
    ui->scrollArea->verticalScrollBar()->setPageStep(kScrollStep);
    ui->scrollArea->verticalScrollBar()->setSingleStep(kScrollStep);
    // The choice by file size is hidden together with its field and unit, but the widgets exist
    // and keep their id in the group.
    ui->rdbSize->hide();
    ui->spbStopSize->hide();
    ui->label_21->hide();

    m_recSetDelegate = new OvComboboxViewItemDelegate(ui->cmbRecSet);
    applyPopupColours(m_recSetDelegate);
    ui->cmbRecSet->setItemDelegate(m_recSetDelegate);
    m_stopEventDelegate = new OvComboboxViewItemDelegate(ui->cbTaskStopEvent);
    applyPopupColours(m_stopEventDelegate);
    ui->cbTaskStopEvent->setItemDelegate(m_stopEventDelegate);
    // The picture is a skin property, which is why ensurePolished has to run earlier. Without one,
    // the label stays without an animation and movie() returns null.
    if (!m_waitImg.isEmpty()) {
        // The label does not own the movie; the dialog does, as its parent.
        auto* movie = new QMovie(m_waitImg, QByteArray(), this);
        movie->setScaledSize(QSize(48, 48));
        ui->lblWaitting->setMovie(movie);
        movie->start();
    }
    // The colour is filled in after translation, so it works for each language as long as the
    // translated text keeps %1. The link target is a single space: it only makes the word
    // clickable, and linkActivated leads to onUrl.
    ui->lblReInstall->setText(
        tr("If you can't use Task Schedule normally, please click <a style='color:%1;' href=\" \">Reinstall</a> to "
           "try again.")
            .arg(m_urlColor));
    connect(ui->lblReInstall, &QLabel::linkActivated, this, &dlgTaskScheduler::onUrl);

    Utils::setTopWindowLevel(this, false);
    // The drop-down list of a combo box is a window of its own, so setting the level of the dialog
    // alone would leave these two out.
    Utils::setTopWindowLevel(ui->cmbRecSet->view()->window(), false);
    Utils::setTopWindowLevel(ui->cbTaskStopEvent->view()->window(), false);
}

dlgTaskScheduler::~dlgTaskScheduler()
{
    // A start time being typed is taken when the closing window takes the focus away,
    // and the field reports it.
    FormParts::cutFromWindow(this);
    // Null if the skin gave no picture. The movie is a child of the dialog and lives until the
    // base destructor, so it is stopped here to send no more frames while the widgets go.
    if (QMovie* movie = ui->lblWaitting->movie())
        movie->stop();
    // Frees only the holder of the pointers; the widgets themselves are children of the dialog and
    // go with it.
    delete ui;
}

// Appends rows to whatever the list holds, so it must start from an empty list: the constructor
// has a new one and refreshTaskList clears it first.
void dlgTaskScheduler::initTaskList()
{
    const QList<TaskInfo> tasks = TaskManage::instance()->getLstTaskInfo();
    if (tasks.isEmpty()) {
        ui->stackedWidget->setCurrentIndex(PageAdd);
        return;
    }
    ui->stackedWidget->setCurrentIndex(PageList);
    for (const TaskInfo& task : tasks)
        addTaskItem(task);
    // Selects a row at once, so currentTaskName() has an answer as soon as there is a task.
    ui->taskList->setCurrentRow(0);
}

void dlgTaskScheduler::addTaskItem(const TaskInfo& task)
{
    auto* item = new QListWidgetItem(ui->taskList);
    // The name is the key by which refreshTaskList, onCheckItem and currentTaskName find a row
    // again.
    item->setData(Qt::UserRole, task.name);
    // The row height follows the zoom: 44 becomes 66 at 1.5. The cast cuts off any fraction.
    item->setSizeHint(QSize(0, int(kRowHeight * OvResourceMgr::getZoomDPI())));
    auto* row = new FfTaskItemWidget(this);
    // The list takes the row widget over, so removing the item later removes the widget too.
    ui->taskList->setItemWidget(item, row);
    row->setTaskInfo(task);
    row->setRunState(TaskManage::instance()->runState(task.name));
    // Connected only after the row has its data and state, so filling it in cannot be mistaken for
    // the user switching or editing a task.
    connect(row, &FfTaskItemWidget::checked, this, &dlgTaskScheduler::onSetTaskEnable);
    connect(row, &FfTaskItemWidget::edited, this, &dlgTaskScheduler::onEdit);
}

void dlgTaskScheduler::refreshTaskList()
{
    const int page = ui->stackedWidget->currentIndex();
    // initTaskList changes the page, which would throw the user out of the editor or the
    // connection page, so a change reported meanwhile is not shown now.
    if (page != PageList && page != PageAdd)
        return;
    // Remembered by name, since the items are about to be deleted and a task may come back at
    // another row.
    const QString current = currentTaskName();
    // takeItem hands the item to the caller, so it has to be deleted here. The rows move up each
    // time, hence index 0 throughout.
    while (ui->taskList->count() > 0)
        delete ui->taskList->takeItem(0);
    initTaskList();
    // If the task is gone, the first row chosen by initTaskList stays selected. With B current and
    // A, B coming back, row 0 is selected first and then row 1.
    for (int i = 0; i < ui->taskList->count(); ++i) {
        if (ui->taskList->item(i)->data(Qt::UserRole).toString() == current)
            ui->taskList->setCurrentRow(i);
    }
}

// Selects the row with this name and loads the given task into the editor. An empty list leads to
// the empty notice; a name that is not found changes nothing.
void dlgTaskScheduler::onCheckItem(const QString& name, const TaskInfo& task)
{
    if (ui->taskList->count() == 0) {
        ui->stackedWidget->setCurrentIndex(PageAdd);
        return;
    }
    for (int i = 0; i < ui->taskList->count(); ++i) {
        QListWidgetItem* item = ui->taskList->item(i);
        if (item->data(Qt::UserRole).toString() == name) {
            ui->taskList->setCurrentItem(item);
            initTaskInfo(task);
        }
    }
}

QString dlgTaskScheduler::currentTaskName() const
{
    QListWidgetItem* item = ui->taskList->currentItem();
    // Without a current row, as in an empty list, the result is an empty string.
    return item ? item->data(Qt::UserRole).toString() : QString();
}

bool dlgTaskScheduler::eventFilter(QObject* watched, QEvent* event)
{
    // The release stands in for a click, whichever mouse button it was. The event is still passed
    // on below, so the label and the base class handle it as usual.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == ui->lblCheckXPC)
            onCheckXPC();
        else if (watched == ui->lblUninstall)
            onUninstallXPC();
    }
    return OvDialogBase::eventFilter(watched, event);
}

void dlgTaskScheduler::keyPressEvent(QKeyEvent* event)
{
    // The key is tested first, so askSaveing is called for Escape alone and other keys never raise
    // the question. If it returns true, the key is used up and the base class does not get to
    // close the dialog.
    if (event->key() == Qt::Key_Escape && askSaveing()) {
        event->ignore();
        return;
    }
    OvDialogBase::keyPressEvent(event);
}

void dlgTaskScheduler::closeEvent(QCloseEvent* event)
{
    // The first close only leaves the editor.
    if (askSaveing()) {
        // An ignored close event keeps the window open; returning here also keeps the base class
        // from handling the close.
        event->ignore();
        return;
    }
    OvDialogBase::closeEvent(event);
}
