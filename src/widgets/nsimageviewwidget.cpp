/*
 * Keeps the view meant for the engine in m_view and paints the surface's styled background.
 */
#include "widgets/nsimageviewwidget.h"

#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

NsImageViewWidget::NsImageViewWidget(QWidget* parent)
    : QWidget(parent)
    , m_view(this)
{
    // The skin's background is painted by paintEvent, under the engine's picture.
    setAttribute(Qt::WA_StyledBackground);
}

void NsImageViewWidget::setCocoaView(QWidget* view)
{
    if (!view || view == this) {
        m_view = this;
        return;
    }
    // A widget holds one layout at a time, so the old one must go before the new one can be
    // installed.
    delete layout();
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view);
    m_view = view;
}

void NsImageViewWidget::paintEvent(QPaintEvent* /*e*/)
{
    QStyleOption opt;
    opt.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &painter, this);
}
