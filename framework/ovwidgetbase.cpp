/*
 * Applies the shared flag rules of OvWindowFrame to a plain QWidget window.
 */
#include "framework/ovwidgetbase.h"

#include "framework/ovwindowframe.h"


OvWidgetBase::OvWidgetBase(QWidget* parent, Qt::WindowFlags f, bool)
    : QWidget(parent, OvWindowFrame::withType(f, Qt::Window))
{
}

void OvWidgetBase::setWindowFlags(Qt::WindowFlags f)
{
    QWidget::setWindowFlags(OvWindowFrame::forSet(f, Qt::Window, m_decorated));
}

void OvWidgetBase::postCreateDerivedWidget(bool decorate, bool, QWidget*)
{
    // Stored first, because the setWindowFlags call below reads it.
    m_decorated = decorate;
    const Qt::WindowFlags f = OvWindowFrame::decorate(this, decorate);
    // Skipped when nothing changes, since setting the flags hides a visible window.
    if (f != windowFlags())
        setWindowFlags(f);
}
