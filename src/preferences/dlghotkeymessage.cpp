/*
 * Builds the reminder dialog in code and saves the user's answer when it ends. The constructor
 * creates the widget tree, fixes the window flags and prepares the hotkey rows, all before the
 * first show. The OK button and Escape take different ways out, closeEvent and reject, and both
 * store the check box first. A language change only sets the texts again.
 */
#include "preferences/dlghotkeymessage.h"

#include "core/utils.h"
#include "framework/ovsettings.h"
#include "preferences/framemasshotcut.h"
#include "widgets/formparts.h"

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
    // A name the caller has already set is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgHotKeyMessage"));
    dialog->resize(440, 300);
    using namespace FormParts;
    verticalLayout = layout<QVBoxLayout>(dialog, "verticalLayout", 0);

    ovDialogExClient = frame(dialog, "ovDialogExClient");
    verticalLayout_2 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2");

    frmContents = frame(ovDialogExClient, "frmContents");
    verticalLayout_3 = layout<QVBoxLayout>(frmContents, "verticalLayout_3");

    frmMessage = frame(frmContents, "frmMessage");
    horizontalLayout = layout<QHBoxLayout>(frmMessage, "horizontalLayout");
    lblWarningIcon = FormParts::label(frmMessage, "lblWarningIcon");
    horizontalLayout->addWidget(lblWarningIcon);
    label = FormParts::label(frmMessage, "label", true);
    // Stretch 1 gives the text all the spare width, so the icon stays at its own size.
    horizontalLayout->addWidget(label, 1);
    verticalLayout_3->addWidget(frmMessage);

    frmMASShortcut = new FrameMASShotcut(frmContents);
    frmMASShortcut->setObjectName(QStringLiteral("frmMASShortcut"));
    verticalLayout_3->addWidget(frmMASShortcut);

    frmHotkeyHint = frame(frmContents, "frmHotkeyHint");
    horizontalLayout_2 = layout<QHBoxLayout>(frmHotkeyHint, "horizontalLayout_2");
    lblHint = FormParts::label(frmHotkeyHint, "lblHint", true);
    lblHint->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    horizontalLayout_2->addWidget(lblHint);
    verticalLayout_3->addWidget(frmHotkeyHint);
    verticalLayout_2->addWidget(frmContents);

    frmButtonGroup = frame(ovDialogExClient, "frmButtonGroup");
    horizontalLayout_3 = layout<QHBoxLayout>(frmButtonGroup, "horizontalLayout_3");
    chbRemindAgain = new QCheckBox(frmButtonGroup);
    chbRemindAgain->setObjectName(QStringLiteral("chbRemindAgain"));
    horizontalLayout_3->addWidget(chbRemindAgain);
    // The expanding spacer takes the free width, keeping the check box at the left and OK at the
    // right.
    horizontalSpacer = new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer);
    btnOK = new QPushButton(frmButtonGroup);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    horizontalLayout_3->addWidget(btnOK);
    verticalLayout_2->addWidget(frmButtonGroup);

    verticalLayout->addWidget(ovDialogExClient);
    // Must come last, since it writes to widgets created above.
    retranslateUi(dialog);
}

void Ui_DlgHotKeyMessage::retranslateUi(QDialog*)
{
    // The context and the English text together form the translation key, so rewording a string
    // here loses its existing translations.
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
    // Closing, rather than accepting, leads through closeEvent, where the choice is stored.
    connect(ui->btnOK, &QPushButton::clicked, this, &QWidget::close);
    ui->frmMASShortcut->setPreviousRecord();
    postCreateDerivedDialog(true, false, nullptr);
    // Applies the style now, while the dialog is still hidden, instead of at its first show.
    ensurePolished();
    Utils::setTopWindowLevel(this, false);
}

DlgHotKeyMessage::~DlgHotKeyMessage()
{
    // Frees only the struct of pointers; the widgets belong to their Qt parents and go with the
    // dialog.
    delete ui;
}

void DlgHotKeyMessage::storeRemindChoice()
{
    // Written in both states: a ticked box stores true, and an unticked one stores false over an
    // earlier true.
    OvSettings::instance()->setApplicationParam(QStringLiteral("HotkeyRemind"), ui->chbRemindAgain->isChecked());
}

void DlgHotKeyMessage::closeEvent(QCloseEvent* event)
{
    // QDialog's own close handling calls reject() on a visible dialog, so the choice may be stored
    // twice; the second write repeats the same value.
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
    // Only texts are replaced, so the check box keeps its state.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
