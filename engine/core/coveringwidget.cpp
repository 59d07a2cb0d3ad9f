/*
 * Keeps a child widget as large as its parent view by watching the view's resize events, which it
 * passes on unconsumed.
 */
#include "engine/core/coveringwidget.h"

#include <QEvent>

namespace capengine {

CoveringWidget::CoveringWidget(QWidget* view) : QWidget(view)
{
    setGeometry(view->rect());
    view->installEventFilter(this);
}

bool CoveringWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

} // namespace capengine
