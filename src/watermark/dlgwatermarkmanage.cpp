/*
 * Builds a bare frameless dialog whose only control is a close button in a top row, with stretches
 * filling the rest. The constructor lays out the widgets and prepares the window, but the button
 * does nothing until onInitUI connects it to close, so the owner has to call that before the
 * dialog is used.
 */
#include "watermark/dlgwatermarkmanage.h"

#include "core/utils.h"
#include "widgets/formparts.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

void Ui_DlgWatermarkManage::setupUi(QDialog* dialog)
{
    using FormParts::layout;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgWatermarkManage"));
    dialog->resize(518, 480);
    verticalLayout = layout<QVBoxLayout>(dialog, "verticalLayout", 0);
    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout_2 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2", 0);
    frame = FormParts::frame(ovDialogExClient, "frame");
    horizontalLayout = layout<QHBoxLayout>(frame, "horizontalLayout", 0);
    btnClose = new QToolButton(frame);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    horizontalLayout->addWidget(btnClose);
    horizontalLayout->addStretch(1);
    verticalLayout_2->addWidget(frame);
    verticalLayout_2->addStretch(1);
    verticalLayout->addWidget(ovDialogExClient);
}

DlgWatermarkManage::DlgWatermarkManage(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_DlgWatermarkManage)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setFocusPolicy(Qt::ClickFocus);
    postCreateDerivedDialog(false, false, nullptr);
    Utils::setTopWindowLevel(this, false);
}

DlgWatermarkManage::~DlgWatermarkManage()
{
    // The form has no destructor of its own, so this frees only the table of pointers; btnClose
    // belongs to its parent widget.
    delete ui;
}

void DlgWatermarkManage::onInitUI()
{
    connect(ui->btnClose, &QToolButton::clicked, this, &DlgWatermarkManage::close);
}

void DlgWatermarkManage::show()
{
    OvDialogBase::show();
}
