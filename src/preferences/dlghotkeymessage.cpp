#include "preferences/dlghotkeymessage.h"

#include "core/utils.h"
#include "framework/ovsettings.h"
#include "preferences/framemasshotcut.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_DlgHotKeyMessage::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgHotKeyMessage"));
    dialog->resize(440, 300);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    ovDialogExClient = new QFrame(dialog);
    ovDialogExClient->setObjectName(QStringLiteral("ovDialogExClient"));
    ovDialogExClient->setFrameShape(QFrame::NoFrame);
    verticalLayout_2 = new QVBoxLayout(ovDialogExClient);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    frmContents = new QFrame(ovDialogExClient);
    frmContents->setObjectName(QStringLiteral("frmContents"));
    frmContents->setFrameShape(QFrame::NoFrame);
    verticalLayout_3 = new QVBoxLayout(frmContents);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);

    frmMessage = new QFrame(frmContents);
    frmMessage->setObjectName(QStringLiteral("frmMessage"));
    frmMessage->setFrameShape(QFrame::NoFrame);
    horizontalLayout = new QHBoxLayout(frmMessage);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    lblWarningIcon = new QLabel(frmMessage);
    lblWarningIcon->setObjectName(QStringLiteral("lblWarningIcon"));
    horizontalLayout->addWidget(lblWarningIcon);
    label = new QLabel(frmMessage);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    horizontalLayout->addWidget(label, 1);
    verticalLayout_3->addWidget(frmMessage);

    frmMASShortcut = new FrameMASShotcut(frmContents);
    frmMASShortcut->setObjectName(QStringLiteral("frmMASShortcut"));
    verticalLayout_3->addWidget(frmMASShortcut);

    frmHotkeyHint = new QFrame(frmContents);
    frmHotkeyHint->setObjectName(QStringLiteral("frmHotkeyHint"));
    frmHotkeyHint->setFrameShape(QFrame::NoFrame);
    horizontalLayout_2 = new QHBoxLayout(frmHotkeyHint);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    lblHint = new QLabel(frmHotkeyHint);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    lblHint->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    horizontalLayout_2->addWidget(lblHint);
    verticalLayout_3->addWidget(frmHotkeyHint);
    verticalLayout_2->addWidget(frmContents);

    frmButtonGroup = new QFrame(ovDialogExClient);
    frmButtonGroup->setObjectName(QStringLiteral("frmButtonGroup"));
    frmButtonGroup->setFrameShape(QFrame::NoFrame);
    horizontalLayout_3 = new QHBoxLayout(frmButtonGroup);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    chbRemindAgain = new QCheckBox(frmButtonGroup);
    chbRemindAgain->setObjectName(QStringLiteral("chbRemindAgain"));
    horizontalLayout_3->addWidget(chbRemindAgain);
    horizontalSpacer = new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer);
    btnOK = new QPushButton(frmButtonGroup);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    horizontalLayout_3->addWidget(btnOK);
    verticalLayout_2->addWidget(frmButtonGroup);

    verticalLayout->addWidget(ovDialogExClient);
    retranslateUi(dialog);
}

void Ui_DlgHotKeyMessage::retranslateUi(QDialog*)
{
    label->setText(QCoreApplication::translate("DlgHotKeyMessage", "You can use the hotkeys to control program."));
    lblHint->setText(QCoreApplication::translate(
        "DlgHotKeyMessage",
        "You can select hotkeys option, then enter the hotkeys on the keyboard, and we'll save them automatically."));
    chbRemindAgain->setText(QCoreApplication::translate("DlgHotKeyMessage", "Don't remind me"));
    btnOK->setText(QCoreApplication::translate("DlgHotKeyMessage", "OK"));
}

DlgHotKeyMessage::DlgHotKeyMessage(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_DlgHotKeyMessage)
{
    ui->setupUi(this);
    // Qt restores the default buttons when no hint is customised.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
    connect(ui->btnOK, &QPushButton::clicked, this, &QWidget::close);
    ui->frmMASShortcut->setPreviousRecord();
    postCreateDerivedDialog(true, false, nullptr);
    ensurePolished();
    Utils::setTopWindowLevel(this, false);
}

DlgHotKeyMessage::~DlgHotKeyMessage()
{
    delete ui;
}

void DlgHotKeyMessage::storeRemindChoice()
{
    OvSettings::instance()->setApplicationParam(QStringLiteral("HotkeyRemind"), ui->chbRemindAgain->isChecked());
}

void DlgHotKeyMessage::closeEvent(QCloseEvent* event)
{
    storeRemindChoice();
    OvDialogBase::closeEvent(event);
}

void DlgHotKeyMessage::reject()
{
    storeRemindChoice();
    OvDialogBase::reject();
}

void DlgHotKeyMessage::changeEvent(QEvent* event)
{
    OvDialogBase::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
