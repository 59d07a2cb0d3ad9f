/*
 * Registers the colour dialog with the seam for its whole life and wraps exec() in a Run that logs
 * the result.
 */
#include "framework/ovcolordialog.h"

#include "framework/ovexecseam.h"

OvColorDialog::OvColorDialog(QWidget* parent)
    : QColorDialog(parent)
{
    OvExecSeam::registerDialog(this);
    setOption(QColorDialog::DontUseNativeDialog, true);
}

OvColorDialog::~OvColorDialog()
{
    OvExecSeam::unregisterDialog(this);
}

int OvColorDialog::exec()
{
    OvExecSeam::Run run(this);
    const int result = QColorDialog::exec();
    run.finish(result);
    return result;
}
