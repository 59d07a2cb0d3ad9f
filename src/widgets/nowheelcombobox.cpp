#include "widgets/nowheelcombobox.h"

#include "core/utils.h"

#include <QAbstractItemView>

NoWheelCombobox::NoWheelCombobox(QWidget* parent)
    : QComboBox(parent)
{
    setFocusPolicy(Qt::NoFocus);
    Utils::setTopWindowLevel(view()->window(), false);
}

void NoWheelCombobox::wheelEvent(QWheelEvent* e)
{
    // The plain widget ignores the wheel, so it goes on to the parent.
    QWidget::wheelEvent(e);
}
