/*
 * Builds dialogs whose window flags pass through OvWindowFrame and whose life and exec() runs are
 * known to OvExecSeam. The constructor registers the dialog, and postCreateDerivedDialog settles
 * its decoration. The static functions ask the seam for counts and lists, or place a dialog on the
 * screen.
 */
#include "framework/ovdialogbase.h"

#include "framework/ovexecseam.h"
#include "framework/ovproductinfo.h"
#include "framework/ovwindowframe.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

OvDialogBase::OvDialogBase(QWidget* parent, Qt::WindowFlags f, bool)
    : QDialog(parent, OvWindowFrame::withType(f, Qt::Dialog))
{
    OvExecSeam::registerDialog(this);
}

OvDialogBase::~OvDialogBase()
{
    OvExecSeam::unregisterDialog(this);
}

void OvDialogBase::setWindowFlags(Qt::WindowFlags f)
{
    QWidget::setWindowFlags(OvWindowFrame::forSet(f, Qt::Dialog, m_decorated));
}

void OvDialogBase::postCreateDerivedDialog(bool decorate, bool, QWidget*)
{
    // Stored before any flag change, because setWindowFlags reads it to pick the frame.
    m_decorated = decorate;
    const Qt::WindowFlags f = OvWindowFrame::decorate(this, decorate);
    if (f != windowFlags())
        setWindowFlags(f);
}

int OvDialogBase::exec()
{
    OvExecSeam::Run run(this);
    const int result = QDialog::exec(); // returns Rejected when the dialog died inside
    run.finish(result);
    return result;
}

void OvDialogBase::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
}

int OvDialogBase::getPopupDialogCount()
{
    return OvExecSeam::popupDialogCount();
}

QList<QDialog*> OvDialogBase::getAllExecDialogs()
{
    return OvExecSeam::execDialogs();
}

void OvDialogBase::adjuestDlgSizeAndShow(QDialog* dialog)
{
    if (!dialog)
        return;
    dialog->adjustSize();
    QRect area;
    if (QWidget* parent = dialog->parentWidget())
        area = parent->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    auto centre = [dialog, area] {
        // A parent frame of 800x600 at (0,0) has its centre at (399,299), so a dialog frame of
        // 200x100 goes to (300,250).
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(area.center());
        dialog->move(frame.topLeft());
    };
    if (area.isValid())
        centre();
    dialog->show();
    // The window frame is known only once shown; centre again with it.
    if (area.isValid())
        centre();
}
