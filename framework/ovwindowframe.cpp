/*
 * Computes window flags from a default type and the decorated state; decorate may also set the
 * title, but leaves applying the flags to the caller.
 */
#include "framework/ovwindowframe.h"

#include "framework/ovproductinfo.h"

#include <QWidget>

namespace OvWindowFrame {

Qt::WindowFlags withType(Qt::WindowFlags f, Qt::WindowType type)
{
    // The type is one value spread over the mask bits, so the default is added only when all of
    // them are zero.
    if ((f & Qt::WindowType_Mask) == 0)
        f |= type;
    return f;
}

Qt::WindowFlags forSet(Qt::WindowFlags f, Qt::WindowType type, bool decorated)
{
    f = withType(f, type);
    if (!decorated)
        f |= Qt::FramelessWindowHint;
    return f;
}

Qt::WindowFlags decorate(QWidget* w, bool decorate)
{
    Qt::WindowFlags f = w->windowFlags();
    if (decorate) {
        f &= ~Qt::FramelessWindowHint;
        if (w->windowTitle().isEmpty())
            w->setWindowTitle(OvProductInfo::instance()->productName());
    } else {
        f |= Qt::FramelessWindowHint;
    }
    return f;
}

} // namespace OvWindowFrame
