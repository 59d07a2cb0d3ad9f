/*
 * Paints an italic tip over the ordinary line edit while tipShown() holds, and translates the tip
 * again on a language change.
 */
#include "widgets/searchedit.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

SearchEdit::SearchEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_tip(tr("Search"))
{
}

void SearchEdit::paintEvent(QPaintEvent* e)
{
    QLineEdit::paintEvent(e);
    if (!tipShown())
        return;
    QPainter painter(this);
    painter.setPen(m_textColor);
    QFont font = this->font();
    font.setItalic(true);
    painter.setFont(font);
    QRect rect = e->rect();
    rect.setLeft(m_textHOffset);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, m_tip);
}

void SearchEdit::changeEvent(QEvent* e)
{
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        // tr() ran once in the constructor, so the stored text would otherwise stay in the old
        // language.
        m_tip = tr("Search");
        update();
    }
}
