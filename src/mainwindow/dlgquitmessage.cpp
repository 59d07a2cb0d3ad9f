/*
 * Asks whether the program should go to the tray or exit. The constructor checks the radio button
 * that matches the stored choice; accept writes the new choice and the reminder tick to the
 * settings, then ends the dialog. Cancel does not go through accept, so it leaves both settings
 * alone. The dialog only records the answer and does not itself minimize or quit anything.
 */
#include "mainwindow/dlgquitmessage.h"

#include "core/recordparameter.h"
#include "core/utils.h"
#include "widgets/formparts.h"

#include "framework/ovsettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

using namespace FormParts;

void Ui_DlgQuitMessage::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgQuitMessage"));
    dialog->resize(240, 113);
    verticalLayout = layout<QVBoxLayout>(dialog, "verticalLayout");
    ovDialogExClient = frame(dialog, "ovDialogExClient");
    verticalLayout_2 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2");

    frmContents = frame(ovDialogExClient, "frmContents");
    verticalLayout_3 = layout<QVBoxLayout>(frmContents, "verticalLayout_3");
    frmMessage = frame(frmContents, "frmMessage");
    horizontalLayout_3 = layout<QHBoxLayout>(frmMessage, "horizontalLayout_3");
    // Qualified because the member label hides the helper of the same name.
    lblWarningIcon = FormParts::label(frmMessage, "lblWarningIcon");   // the skin draws the icon
    horizontalLayout_3->addWidget(lblWarningIcon);
    label = FormParts::label(frmMessage, "label");
    horizontalLayout_3->addWidget(label);
    verticalLayout_3->addWidget(frmMessage);
    frmItemsBg = frame(frmContents, "frmItemsBg");
    verticalLayout_4 = named<QVBoxLayout>(frmItemsBg, "verticalLayout_4");   // default margins
    rdbTray = named<QRadioButton>(frmItemsBg, "rdbTray");
    // Radio buttons with the same parent exclude each other, so checking one later clears the
    // other. This is only the starting state; the constructor applies the stored choice.
    rdbTray->setChecked(true);
    verticalLayout_4->addWidget(rdbTray);
    rdbClose = named<QRadioButton>(frmItemsBg, "rdbClose");
    verticalLayout_4->addWidget(rdbClose);
    verticalLayout_3->addWidget(frmItemsBg, 1);
    verticalLayout_2->addWidget(frmContents);

    frmButtonGroup = frame(ovDialogExClient, "frmButtonGroup");
    horizontalLayout = layout<QHBoxLayout>(frmButtonGroup, "horizontalLayout");
    chbRemindAgain = named<QCheckBox>(frmButtonGroup, "chbRemindAgain");
    horizontalLayout->addWidget(chbRemindAgain);
    // Takes the free width, which pushes OK and Cancel away from the check box to the right edge.
    // The layout owns the spacer once addItem has it.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    btnOK = named<QToolButton>(frmButtonGroup, "btnOK");
    horizontalLayout->addWidget(btnOK);
    btnCancel = named<QToolButton>(frmButtonGroup, "btnCancel");
    horizontalLayout->addWidget(btnCancel);
    verticalLayout_2->addWidget(frmButtonGroup);

    verticalLayout->addWidget(ovDialogExClient);
    retranslateUi(dialog);
}

void Ui_DlgQuitMessage::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QString());
    lblWarningIcon->setText(QString());
    // The question mark is the full-width one.
    label->setText(QCoreApplication::translate("DlgQuitMessage", "Are you sure you want to exit program\uFF1F"));
    rdbTray->setText(QCoreApplication::translate("DlgQuitMessage", "Minimize to system tray"));
    rdbClose->setText(QCoreApplication::translate("DlgQuitMessage", "Exit program"));
    chbRemindAgain->setText(QCoreApplication::translate("DlgQuitMessage", "Don't remind me"));
    btnOK->setText(QCoreApplication::translate("DlgQuitMessage", "OK"));
    btnCancel->setText(QCoreApplication::translate("DlgQuitMessage", "Cancel"));
}

// The choice is preset from the settings, but the reminder box opens unticked whatever was stored
// earlier.
DlgQuitMessage::DlgQuitMessage(QWidget* parent) : OvDialogBase(parent), ui(new Ui_DlgQuitMessage)
{
    ui->setupUi(this);
    if (RecordParameter::instance()->isCloseWhenClose())
        ui->rdbClose->setChecked(true);
    else
        ui->rdbTray->setChecked(true);
    // Through the virtual slots.
    connect(ui->btnOK, &QToolButton::clicked, this, [this] { accept(); });
    connect(ui->btnCancel, &QToolButton::clicked, this, [this] { reject(); });
    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
}

// Frees only the set of pointers; the widgets are the dialog's children and go with it.
DlgQuitMessage::~DlgQuitMessage()
{
    delete ui;
}

// Stores both answers before the base class ends the dialog, so code that runs on its result reads
// the new values.
void DlgQuitMessage::accept()
{
    RecordParameter* rp = RecordParameter::instance();
    if (ui->rdbTray->isChecked())
        rp->setCloseWhenClose(false);
    else if (ui->rdbClose->isChecked())
        rp->setCloseWhenClose(true);
    // The value is the tick of "Don't remind me", so true under this key goes with a user who
    // wants no more questions. It is written on every OK, so an unticked box stores false over an
    // earlier true.
    OvSettings::instance()->setApplicationParam(QStringLiteral("RemindClose"), ui->chbRemindAgain->isChecked());
    OvDialogBase::accept();
}

// Only passes the event on; this override stores neither answer.
void DlgQuitMessage::closeEvent(QCloseEvent* event)
{
    OvDialogBase::closeEvent(event);
}
