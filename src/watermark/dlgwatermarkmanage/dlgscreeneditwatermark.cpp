/*
 * Shows a single WatermarkEditorFrame that fills a frameless window. The owner reaches this canvas
 * through getScreenEditWaterMarkFrame and works with it directly. The canvas's sgAcceptDlg signal
 * and the Escape key both end in accept, so neither way of leaving reports a rejected dialog.
 */
#include "watermark/dlgwatermarkmanage/dlgscreeneditwatermark.h"

#include "core/utils.h"
#include "watermark/dlgwatermarkmanage/watermarkeditorframe.h"
#include "widgets/formparts.h"

#include <QKeyEvent>
#include <QVBoxLayout>

void Ui_DlgScreenEditWaterMark::setupUi(QDialog* dialog)
{
    using FormParts::layout;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgScreenEditWaterMark"));
    dialog->resize(340, 225);
    verticalLayout = layout<QVBoxLayout>(dialog, "verticalLayout", 0);
    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout_2 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2", 0);
    frmContent = FormParts::named<WatermarkEditorFrame>(ovDialogExClient, "frmContent");
    verticalLayout_2->addWidget(frmContent);
    verticalLayout->addWidget(ovDialogExClient);
    dialog->setWindowTitle(QString());
}

DlgScreenEditWaterMark::DlgScreenEditWaterMark(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_DlgScreenEditWaterMark)
{
    ui->setupUi(this);
    // setWindowFlags replaces the earlier flags, so Qt::Window is named to keep this a top-level
    // window even when it has a parent.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    ui->frmContent->setDrawBtnOk(true);
    connect(ui->frmContent, &WatermarkEditorFrame::sgAcceptDlg, this, &QDialog::accept);
    postCreateDerivedDialog(false, false, nullptr);
    Utils::setTopWindowLevel(this, false);
}

DlgScreenEditWaterMark::~DlgScreenEditWaterMark()
{
    // Frees the table of pointers only. The canvas goes with its parent widget, so a pointer to it
    // must not outlive the dialog.
    delete ui;
}

WatermarkEditorFrame* DlgScreenEditWaterMark::getScreenEditWaterMarkFrame() const
{
    return ui->frmContent;
}

void DlgScreenEditWaterMark::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape keeps the place as OK does; the base would reject it afterwards
        // and finish the dialog a second time.
        accept();
        return;
    }
    OvDialogBase::keyPressEvent(event);
}
