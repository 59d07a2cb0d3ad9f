#include "widgets/ovautomovescrollarea.h"

#include <QScrollBar>

OvAutoMoveScrollArea::OvAutoMoveScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
}

void OvAutoMoveScrollArea::ensureWidgetVisible(QWidget* child, int xmargin, int ymargin)
{
    QScrollArea::ensureWidgetVisible(child, xmargin, ymargin);
    if (!child || !widget() || !widget()->isAncestorOf(child))
        return;
    // The plain area stops once the child's bottom shows, and centres a child taller than
    // the view: either way its title may stay out of sight. The bar stops at its end, so
    // the last sections show as far down as the page goes.
    verticalScrollBar()->setValue(child->mapTo(widget(), QPoint(0, 0)).y() - ymargin);
}
