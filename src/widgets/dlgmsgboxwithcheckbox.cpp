/*
 * Builds the widget tree of the box in setupUi(), fills in its texts through retranslateUi(), and
 * wires the buttons in the constructor. A client frame holds two rows: icon and message above,
 * check box and buttons below. The ui object only keeps pointers to these widgets, which belong to
 * the dialog through their parents. The constructor does not touch the check box state, because a
 * subclass's init() cannot be reached while the base is still being constructed.
 */
#include "widgets/dlgmsgboxwithcheckbox.h"

#include "core/utils.h"
#include "framework/ovproductinfo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_DlgMsgBoxWithCheckbox::setupUi(QDialog* dialog)
{
    // A name given before this call is kept, so style rules or lookups that rely on it still
    // match.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgMsgBoxWithCheckbox"));
    dialog->resize(400, 58);
    // Constructed with the dialog as parent, the layout becomes the dialog's own; zero margins and
    // spacing let the client frame reach the edges.
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    ovDialogExClient = new QFrame(dialog);
    ovDialogExClient->setObjectName(QStringLiteral("ovDialogExClient"));
    ovDialogExClient->setFrameShape(QFrame::NoFrame);
    ovDialogExClient->setFrameShadow(QFrame::Plain);
    verticalLayout_2 = new QVBoxLayout(ovDialogExClient);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    frmContents = new QFrame(ovDialogExClient);
    frmContents->setObjectName(QStringLiteral("frmContents"));
    frmContents->setFrameShape(QFrame::NoFrame);
    frmContents->setFrameShadow(QFrame::Plain);
    horizontalLayout_2 = new QHBoxLayout(frmContents);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    lblIcon = new QLabel(frmContents);
    lblIcon->setObjectName(QStringLiteral("lblIcon"));
    horizontalLayout_2->addWidget(lblIcon);
    label = new QLabel(frmContents);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    // Wrapping lets a long message take more lines instead of forcing the box wider.
    label->setWordWrap(true);
    horizontalLayout_2->addWidget(label);
    verticalLayout_2->addWidget(frmContents);

    frmButtonBoxGroup = new QFrame(ovDialogExClient);
    frmButtonBoxGroup->setObjectName(QStringLiteral("frmButtonBoxGroup"));
    frmButtonBoxGroup->setFrameShape(QFrame::NoFrame);
    frmButtonBoxGroup->setFrameShadow(QFrame::Raised);
    horizontalLayout = new QHBoxLayout(frmButtonBoxGroup);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    chkRemind = new QCheckBox(frmButtonBoxGroup);
    chkRemind->setObjectName(QStringLiteral("chkRemind"));
    horizontalLayout->addWidget(chkRemind);
    // The expanding spacer takes the spare width, which keeps the check box at one end of the row
    // and the buttons at the other.
    horizontalSpacer = new QSpacerItem(32, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    btnCancel = new QPushButton(frmButtonBoxGroup);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    horizontalLayout->addWidget(btnCancel);
    btnOK = new QPushButton(frmButtonBoxGroup);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    horizontalLayout->addWidget(btnOK);
    verticalLayout_2->addWidget(frmButtonBoxGroup);

    verticalLayout->addWidget(ovDialogExClient);
    // Comes last because retranslateUi() dereferences the labels and buttons created above.
    retranslateUi(dialog);
}

void Ui_DlgMsgBoxWithCheckbox::retranslateUi(QDialog* dialog)
{
    // Blanks the title; the constructor sets the product name after setupUi(), so a later call to
    // this method would need the title set again.
    dialog->setWindowTitle(QString());
    lblIcon->setText(QString());
    // Context and source text together are the key for the translation lookup, so changing either
    // loses the existing translation and the English text appears.
    label->setText(QCoreApplication::translate(
        "DlgMsgBoxWithCheckbox",
        "Click \"Re-Record\" button to start a new recording. But the current recording file will not be saved."));
    chkRemind->setText(QCoreApplication::translate("DlgMsgBoxWithCheckbox", "Don't remind me"));
    btnCancel->setText(QCoreApplication::translate("DlgMsgBoxWithCheckbox", "Cancel"));
    btnOK->setText(QCoreApplication::translate("DlgMsgBoxWithCheckbox", "OK"));
}

DlgMsgBoxWithCheckbox::DlgMsgBoxWithCheckbox(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_DlgMsgBoxWithCheckbox)
{
    // Has to run before the connections below, which use the button pointers it fills in.
    ui->setupUi(this);
    setWindowTitle(OvProductInfo::instance()->productName(QString()));
    // Through the virtual slots, so a subclass's override runs.
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
}

DlgMsgBoxWithCheckbox::~DlgMsgBoxWithCheckbox()
{
    // Frees the pointer holder only; the widgets go with the dialog. Subclass destructors run
    // earlier, so they can still read the check box through ui.
    delete ui;
}
