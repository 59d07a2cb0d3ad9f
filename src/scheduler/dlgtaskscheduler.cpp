#include "scheduler/dlgtaskscheduler.h"

#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "widgets/formparts.h"

#include <QVBoxLayout>

void Ui_dlgTaskScheduler::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("dlgTaskScheduler"));
    dialog->resize(720, 460);
    verticalLayout = FormParts::layout<QVBoxLayout>(dialog, "verticalLayout", 0);
    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout->addWidget(ovDialogExClient);
}

dlgTaskScheduler::dlgTaskScheduler(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_dlgTaskScheduler)
{
    ui->setupUi(this);
    setWindowTitle(OvProductInfo::instance()->productName(QString()));
    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
}

dlgTaskScheduler::~dlgTaskScheduler()
{
    delete ui;
}
