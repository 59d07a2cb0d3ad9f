#include "framework/ovwidgetbase.h"

#include "framework/ovproductinfo.h"

namespace {

Qt::WindowFlags withWindowType(Qt::WindowFlags f)
{
    if ((f & Qt::WindowType_Mask) == 0)
        f |= Qt::Window;
    return f;
}

} // namespace

OvWidgetBase::OvWidgetBase(QWidget* parent, Qt::WindowFlags f, bool)
    : QWidget(parent, withWindowType(f))
{
}

void OvWidgetBase::setWindowFlags(Qt::WindowFlags f)
{
    f = withWindowType(f);
    if (!m_decorated)
        f |= Qt::FramelessWindowHint;
    QWidget::setWindowFlags(f);
}

void OvWidgetBase::postCreateDerivedWidget(bool decorate, bool, QWidget*)
{
    m_decorated = decorate;
    Qt::WindowFlags f = windowFlags();
    if (decorate) {
        f &= ~Qt::FramelessWindowHint;
        if (windowTitle().isEmpty())
            setWindowTitle(OvProductInfo::instance()->productName());
    } else {
        f |= Qt::FramelessWindowHint;
    }
    if (f != windowFlags())
        setWindowFlags(f);
}
