#include "framework/ovinputdialog.h"

#include "framework/ovexecseam.h"
#include "framework/ovproductinfo.h"

#include <QLineEdit>

OvInputDialog::OvInputDialog(QWidget* parent, Qt::WindowFlags f)
    : QInputDialog(parent, f)
{
    OvExecSeam::registerDialog(this);
    setWindowTitle(OvProductInfo::instance()->productName());
    setInputMode(QInputDialog::TextInput); // builds the line edit now, so its length can be set
}

OvInputDialog::~OvInputDialog()
{
    OvExecSeam::unregisterDialog(this);
}

void OvInputDialog::setMaxInputLength(int length)
{
    if (auto* edit = findChild<QLineEdit*>())
        edit->setMaxLength(length);
}

int OvInputDialog::exec()
{
    OvExecSeam::Run run(this);
    const int result = QInputDialog::exec();
    run.finish(result);
    return result;
}
