/*
 * Builds a panel from two stacked widgets that switch in step: the upper one shows the start
 * control or the recording readout, the lower one the buttons that go with it. initNormal and
 * initRecording move both stacks to matching pages, and initPasuing then swaps pause and resume
 * inside the recording face. Clicks leave as signals wired once in the constructor. Start and stop
 * share one signal, as do pause and resume, so the receiver has to know which state it is in. The
 * enable setters work on single widgets and leave the pages alone.
 */
#include "mainwindow/frmtraymenu.h"

#include "widgets/ffbuttongifbg.h"
#include "widgets/formparts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Springs that grow along one axis; one on each side of some content keeps it centred. The layout
// that receives the item through addItem owns it.
QSpacerItem* vSpacer()
{
    return new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

QSpacerItem* hSpacer()
{
    return new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

// Creates the widgets parent first and puts them into their layouts on the way. retranslateUi has
// to come last because it writes to labels and buttons of both stacks.
void Ui_FrmTrayMenu::setupUi(QFrame* panel)
{
    using FormParts::layout;
    using FormParts::named;
    using FormParts::page;
    if (panel->objectName().isEmpty())
        panel->setObjectName(QStringLiteral("FrmTrayMenu"));
    panel->resize(300, 241);
    panel->setFrameShape(QFrame::NoFrame);
    verticalLayout_4 = named<QVBoxLayout>(panel, "verticalLayout_4");
    verticalLayout_4->setContentsMargins(6, 6, 6, 6);

    stackedWidget = named<QStackedWidget>(panel, "stackedWidget");
    stackedWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // With the 70 of the lower stack and the two margins of 6, the least height is 182 before
    // spacing, which fits the initial 241.
    stackedWidget->setMinimumHeight(100);

    pageNormal = page(stackedWidget, "pageNormal");
    verticalLayout_2 = layout<QVBoxLayout>(pageNormal, "verticalLayout_2");
    verticalLayout_2->addItem(vSpacer());
    frame = FormParts::frame(pageNormal, "frame");
    horizontalLayout = layout<QHBoxLayout>(frame, "horizontalLayout");
    horizontalLayout->addItem(hSpacer());
    recGif = named<FfButtonGifBg>(frame, "recGif");
    recGif->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    recGif->setFrameShape(QFrame::StyledPanel);
    recGif->setFrameShadow(QFrame::Raised);
    horizontalLayout->addWidget(recGif);
    horizontalLayout->addItem(hSpacer());
    verticalLayout_2->addWidget(frame);
    label = FormParts::label(pageNormal, "label");
    label->setAlignment(Qt::AlignCenter);
    verticalLayout_2->addWidget(label);
    verticalLayout_2->addItem(vSpacer());

    pageRecording = page(stackedWidget, "pageRecording");
    verticalLayout_3 = layout<QVBoxLayout>(pageRecording, "verticalLayout_3");
    verticalLayout_3->addItem(vSpacer());
    lblStatus = FormParts::label(pageRecording, "lblStatus");
    lblDuration = FormParts::label(pageRecording, "lblDuration");
    lblSize = FormParts::label(pageRecording, "lblSize");
    lblDuration->setText(QStringLiteral("00:00:00")); // placeholders until the first tick
    lblSize->setText(QStringLiteral("12.94MB/100GB"));
    for (QLabel* l : { lblStatus, lblDuration, lblSize }) {
        l->setAlignment(Qt::AlignCenter);
        verticalLayout_3->addWidget(l);
    }
    frame_2 = FormParts::frame(pageRecording, "frame_2");
    horizontalLayout_3 = layout<QHBoxLayout>(frame_2, "horizontalLayout_3");
    horizontalLayout_3->addItem(hSpacer());
    btnResume = named<QToolButton>(frame_2, "btnResume");
    btnPause = named<QToolButton>(frame_2, "btnPause");
    btnStop = named<QToolButton>(frame_2, "btnStop");
    // Resume and pause sit side by side in the row; initPasuing hides one of them, so the user
    // sees two buttons, not three.
    for (QToolButton* b : { btnResume, btnPause, btnStop })
        horizontalLayout_3->addWidget(b);
    horizontalLayout_3->addItem(hSpacer());
    verticalLayout_3->addWidget(frame_2);
    verticalLayout_3->addItem(vSpacer());
    verticalLayout_4->addWidget(stackedWidget);

    stackedWidget_2 = named<QStackedWidget>(panel, "stackedWidget_2");
    stackedWidget_2->setMinimumHeight(70);
    stackedWidget_2->setFrameShape(QFrame::NoFrame);
    pageHome = page(stackedWidget_2, "pageHome");
    horizontalLayout_4 = layout<QHBoxLayout>(pageHome, "horizontalLayout_4");
    frame_6 = FormParts::frame(pageHome, "frame_6");
    horizontalLayout_5 = layout<QHBoxLayout>(frame_6, "horizontalLayout_5");
    btnSnapshot = named<QToolButton>(frame_6, "btnSnapshot");
    horizontalLayout_5->addWidget(btnSnapshot);
    horizontalLayout_4->addWidget(frame_6);
    frmOther = FormParts::frame(pageHome, "frmOther");
    horizontalLayout_2 = layout<QHBoxLayout>(frmOther, "horizontalLayout_2");
    btnHome = named<QToolButton>(frmOther, "btnHome");
    btnSetting = named<QToolButton>(frmOther, "btnSetting");
    horizontalLayout_2->addWidget(btnHome);
    horizontalLayout_2->addWidget(btnSetting);
    horizontalLayout_4->addWidget(frmOther);
    pageRec = page(stackedWidget_2, "pageRec");
    verticalLayout_5 = layout<QVBoxLayout>(pageRec, "verticalLayout_5");
    frame_3 = FormParts::frame(pageRec, "frame_3");
    verticalLayout_6 = layout<QVBoxLayout>(frame_3, "verticalLayout_6");
    btnSnapshot_2 = named<QToolButton>(frame_3, "btnSnapshot_2");
    verticalLayout_6->addWidget(btnSnapshot_2, 0, Qt::AlignCenter);
    verticalLayout_5->addWidget(frame_3);
    verticalLayout_4->addWidget(stackedWidget_2);

    stackedWidget->setCurrentIndex(0);
    stackedWidget_2->setCurrentIndex(0);
    retranslateUi(panel);
}

// Also resets lblStatus, so after a call made while recording, initPasuing must run again to bring
// the state text back.
void Ui_FrmTrayMenu::retranslateUi(QFrame* panel)
{
    panel->setWindowTitle(QCoreApplication::translate("FrmTrayMenu", "FrmTrayMenu"));
    label->setText(QCoreApplication::translate("FrmTrayMenu", "Start Recording"));
    btnSnapshot->setToolTip(QCoreApplication::translate("FrmTrayMenu", "Screen Capture"));
    btnSnapshot_2->setToolTip(QCoreApplication::translate("FrmTrayMenu", "Screen Capture"));
    btnHome->setToolTip(QCoreApplication::translate("FrmTrayMenu", "Home"));
    btnSetting->setToolTip(QCoreApplication::translate("FrmTrayMenu", "Setting"));
    for (QToolButton* b : { btnResume, btnPause, btnStop, btnSnapshot, btnHome, btnSetting, btnSnapshot_2 })
        b->setText(QString());
    lblStatus->setText(QString());
}

FrmTrayMenu::FrmTrayMenu(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui_FrmTrayMenu)
{
    ui->setupUi(this);
    connect(ui->btnSnapshot, &QToolButton::clicked, this, &FrmTrayMenu::sigSnap);
    connect(ui->btnSnapshot_2, &QToolButton::clicked, this, &FrmTrayMenu::sigSnap);
    connect(ui->recGif, &FfButtonGifBg::clicked, this, &FrmTrayMenu::sigStartOrStop);
    connect(ui->btnStop, &QToolButton::clicked, this, &FrmTrayMenu::sigStartOrStop);
    connect(ui->btnPause, &QToolButton::clicked, this, &FrmTrayMenu::sigPauseOrResume);
    connect(ui->btnResume, &QToolButton::clicked, this, &FrmTrayMenu::sigPauseOrResume);
    connect(ui->btnSetting, &QToolButton::clicked, this, &FrmTrayMenu::sigSetting);
    connect(ui->btnHome, &QToolButton::clicked, this, &FrmTrayMenu::sigHome);
}

FrmTrayMenu::~FrmTrayMenu()
{
    // Frees only the struct of pointers; the widgets are children of this panel and go with the
    // QFrame base.
    delete ui;
}

// Time and size are emptied here so that the next recording does not open with the figures of the
// last one before setRecordInfo is first called.
void FrmTrayMenu::initNormal()
{
    ui->lblDuration->clear();
    ui->lblSize->clear();
    ui->lblStatus->clear();
    ui->stackedWidget->setCurrentWidget(ui->pageNormal);
    ui->stackedWidget_2->setCurrentWidget(ui->pageHome);
    ui->retranslateUi(this);
}

// Leaves time, size and the enabled state of the buttons as they are; only the pages and the pause
// and resume pair change.
void FrmTrayMenu::initRecording()
{
    ui->stackedWidget->setCurrentWidget(ui->pageRecording);
    ui->stackedWidget_2->setCurrentWidget(ui->pageRec);
    initPasuing(false);
}

// Exactly one of the two buttons is shown: paused gives resume, running gives pause. The stacks
// are not touched, so the change is seen only on the recording face.
void FrmTrayMenu::initPasuing(bool paused)
{
    ui->btnResume->setVisible(paused);
    ui->btnPause->setVisible(!paused);
    ui->lblStatus->setText(paused ? tr("Paused") : tr("Recording..."));
}

void FrmTrayMenu::setRecordInfo(const QString& duration, const QString& size)
{
    ui->lblDuration->setText(duration);
    ui->lblSize->setText(size);
}

// Acts on the screenshot button of the recording face alone; the one on the idle face keeps its
// state.
void FrmTrayMenu::setSnapshotEnabled(bool enable)
{
    ui->btnSnapshot_2->setEnabled(enable);
}

// The caption is disabled along with the control so that both look unavailable together.
void FrmTrayMenu::setRecEnable(bool enable)
{
    ui->recGif->setEnabled(enable);
    ui->label->setEnabled(enable);
}

void FrmTrayMenu::setHomeEnable(bool enable)
{
    ui->btnHome->setEnabled(enable);
}

// Disables the parent frame, and Qt keeps a child's own disabled flag apart from that. After
// setHomeEnable(false), turning this off and on again brings back settings while home stays
// disabled.
void FrmTrayMenu::setOtherEnable(bool enable)
{
    ui->frmOther->setEnabled(enable);
}

// The state outlasts a change of face, so a caller that disables stop has to enable it again
// itself.
void FrmTrayMenu::setStopEnable(bool enable)
{
    ui->btnStop->setEnabled(enable);
}
