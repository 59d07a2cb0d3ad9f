/*
 * Builds the confirmation dialog and keeps its check box in step with a stored setting. The
 * constructor loads the setting into the box, accept writes it back, and Cancel goes to reject,
 * which leaves the stored value as it was. The caller learns the answer from the dialog's result
 * and the choice from the setting. Texts are set apart from the widgets, so that a language change
 * can repeat that step alone.
 */
#include "history/dlgdeletefile.h"

#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "widgets/formparts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the tree from the outside in: the client frame holds a row with icon and question above a
// row with check box and buttons. The widgets are children of the dialog or its frames and are
// deleted with them.
void Ui_DlgDeleteFile::setupUi(QDialog* dialog)
{
    using namespace FormParts;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgDeleteFile"));
    dialog->resize(212, 40);
    verticalLayout = layout<QVBoxLayout>(dialog, "verticalLayout");
    ovDialogExClient = frame(dialog, "ovDialogExClient");
    verticalLayout_2 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2");

    frmContents = frame(ovDialogExClient, "frmContents");
    horizontalLayout = layout<QHBoxLayout>(frmContents, "horizontalLayout");
    lblDelIcon = label(frmContents, "lblDelIcon");
    horizontalLayout->addWidget(lblDelIcon);
    lblDelInfo = label(frmContents, "lblDelInfo", true);
    // Stretch 1 gives the question the spare width, and the icon keeps its own.
    horizontalLayout->addWidget(lblDelInfo, 1);
    verticalLayout_2->addWidget(frmContents);

    frmButtonBoxGroup = frame(ovDialogExClient, "frmButtonBoxGroup");
    horizontalLayout_2 = layout<QHBoxLayout>(frmButtonBoxGroup, "horizontalLayout_2");
    chbDelete = new QCheckBox(frmButtonBoxGroup);
    chbDelete->setObjectName(QStringLiteral("chbDelete"));
    horizontalLayout_2->addWidget(chbDelete);
    // The expanding spacer pushes the two buttons to the right edge; the layout owns it once it is
    // added.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    btnOk = new QToolButton(frmButtonBoxGroup);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    horizontalLayout_2->addWidget(btnOk);
    btnCancel = new QToolButton(frmButtonBoxGroup);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    horizontalLayout_2->addWidget(btnCancel);
    verticalLayout_2->addWidget(frmButtonBoxGroup);

    verticalLayout->addWidget(ovDialogExClient);
    // Has to come last, because it writes to widgets created above.
    retranslateUi(dialog);
}

void Ui_DlgDeleteFile::retranslateUi(QDialog*)
{
    lblDelIcon->setText(QString());
    lblDelInfo->setText(QCoreApplication::translate(
        "DlgDeleteFile", "Are you sure to remove the history recordings from the list?"));
    chbDelete->setText(QCoreApplication::translate("DlgDeleteFile", "Delete local file"));
    btnOk->setText(QCoreApplication::translate("DlgDeleteFile", "OK"));
    btnCancel->setText(QCoreApplication::translate("DlgDeleteFile", "Cancel"));
}

QString DlgDeleteFile::deleteLocalFileKey()
{
    return QStringLiteral("DeleteLocalFile");
}

DlgDeleteFile::DlgDeleteFile(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_DlgDeleteFile)
{
    ui->setupUi(this);
    setWindowTitle(OvProductInfo::instance()->productName(QString()));
    connect(ui->btnOk, &QToolButton::clicked, this, &DlgDeleteFile::accept);
    connect(ui->btnCancel, &QToolButton::clicked, this, &DlgDeleteFile::reject);
    // Ticked when nothing has been stored yet, since the default passed is true.
    ui->chbDelete->setChecked(OvSettings::instance()->applicationParam(deleteLocalFileKey(), true).toBool());
    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
}

DlgDeleteFile::~DlgDeleteFile()
{
    // Frees only the struct of pointers; the widgets belong to the dialog.
    delete ui;
}

void DlgDeleteFile::accept()
{
    // Stored before the base class closes the dialog, so a caller that reads the setting after an
    // accepted result sees this answer.
    OvSettings::instance()->setApplicationParam(deleteLocalFileKey(), ui->chbDelete->isChecked());
    OvDialogBase::accept();
}

void DlgDeleteFile::changeEvent(QEvent* event)
{
    OvDialogBase::changeEvent(event);
    // Only the texts are set again; the state of the check box survives a language switch.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
