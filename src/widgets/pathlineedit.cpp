/*
 * Paints a disabled, read-only or unfocused line edit by hand: the style draws the panel, then the
 * path goes on top, elided to the text rectangle. While the user can type, QLineEdit's own
 * painting runs, which also shows cursor and selection. A text change renews the tool tip and
 * repaints.
 */
#include "widgets/pathlineedit.h"

#include <QDir>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

constexpr int kLineEditTextMargin = 2; // QLineEdit's own gap between contents and text

} // namespace

PathLineEdit::PathLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString& path) {
        setToolTip(QDir::toNativeSeparators(path));
        update();
    });
}

bool PathLineEdit::editing() const
{
    return isEnabled() && !isReadOnly() && hasFocus();
}

QRect PathLineEdit::textRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    // Elision has to measure the same width the text is drawn in, so all margins come off here:
    // 200 pixels of contents without text margins leave 196.
    r = r.marginsRemoved(textMargins());
    return r.adjusted(kLineEditTextMargin, 0, -kLineEditTextMargin, 0);
}

int PathLineEdit::textWidth() const
{
    return textRect().width();
}

QString PathLineEdit::shownText(int width) const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, width);
}

void PathLineEdit::paintEvent(QPaintEvent* event)
{
    if (editing()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect r = textRect();
    painter.setClipRect(r);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(r, int(Qt::AlignVCenter) | int(alignment() & Qt::AlignHorizontal_Mask), shownText(r.width()));
}
