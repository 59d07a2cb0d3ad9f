#include "widgets/ovautomovescrollarea.h"

#include <QScrollBar>

OvAutoMoveScrollArea::OvAutoMoveScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
}

void OvAutoMoveScrollArea::ensureWidgetVisible(QWidget* child, int xmargin, int ymargin)
{
    QScrollArea::ensureWidgetVisible(child, xmargin, ymargin);
    if (!child)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int v = bar->value();
    const int y = child->mapTo(this, child->pos()).y();
    if (v < y) {
        bar->setValue(v + viewport()->height() - child->height());
        const int v2 = bar->value();
        const int y2 = child->mapTo(this, child->pos()).y();
        if (v2 != y2)
            bar->setValue(v2 + (y2 - v2) / 2);
    }
}
