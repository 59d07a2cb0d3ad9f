/*
 * Shows a widget and centres it over another.
 */
#include "core/uihelper.h"

#include <QWidget>

#include <algorithm>

UIHelper::UIHelper(QObject* parent)
    : QObject(parent)
{
}

void UIHelper::moveParentWidgetCenter(QWidget* w, QWidget* over, bool growToHint)
{
    if (!w || !over)
        return;
    w->show();
    if (growToHint)
        w->resize(w->width(), std::max(w->height(), w->sizeHint().height()));
    const QRect target = over->geometry();
    const QRect own = w->geometry();
    // QRect's right() is left + width - 1: with over at x 100 and 400 wide, this is 299, and a w
    // 200 wide moves to 299 - 99 = 200.
    const int centreX = (target.left() + target.right()) / 2;
    const int centreY = (target.top() + target.bottom()) / 2;
    w->move(centreX - (own.right() - own.left()) / 2, centreY - (own.bottom() - own.top()) / 2);
}
