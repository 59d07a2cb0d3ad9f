#include "framework/ovinputdialog.h"

#include "framework/ovexecseam.h"
#include "framework/ovproductinfo.h"

#include <QLineEdit>

namespace {

constexpr int kMinVisibleChars = 40;

} // namespace

OvInputDialog::OvInputDialog(QWidget* parent, Qt::WindowFlags f)
    : QInputDialog(parent, f)
{
    OvExecSeam::registerDialog(this);
    setWindowTitle(OvProductInfo::instance()->productName());
    setInputMode(QInputDialog::TextInput); // builds the line edit now, so its length can be set
    // QInputDialog sizes itself to its label, so a whole recording name ("Video_" with
    // date and time) barely fits and the window manager clips the title; forty
    // characters give both room.
    if (auto* edit = findChild<QLineEdit*>())
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * kMinVisibleChars);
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
