/*
 * Draws popup rows by hand instead of through the base delegate. paint takes the text and the
 * current row from the combo box, and the colours and check picture from the delegate's fields.
 * PopupRowColours holds a window's skin colours and copies them into those fields.
 */
#include "widgets/ovcomboboxviewitemdelegate.h"

#include <QComboBox>
#include <QPainter>
#include <QStringList>

OvComboboxViewItemDelegate::OvComboboxViewItemDelegate(QComboBox* combo)
    : QItemDelegate(combo)
    , m_combo(combo)
{
}

void OvComboboxViewItemDelegate::setCheckImage(const QString& pictures)
{
    m_checkImage = pictures;
    const QStringList parts = pictures.split(QLatin1Char('*'));
    // Anything but exactly two parts keeps the former pictures: "a.png*b.png" loads both, "a.png"
    // alone loads neither.
    if (parts.size() == 2) {
        m_checkNormal = QPixmap(parts.at(0));
        m_checkHover = QPixmap(parts.at(1));
    }
}

void OvComboboxViewItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    const int current = m_combo->currentIndex();
    const QString text = m_combo->itemText(index.row());

    QRect textRect = option.rect;
    textRect.setLeft(m_textLeftMargin);

    const bool hovered = option.state & QStyle::State_MouseOver;
    const QPixmap& check = hovered ? m_checkHover : m_checkNormal;
    // The check mark is centred in the strip left of the text.
    const QRect strip(option.rect.left(), option.rect.top(), m_textLeftMargin, option.rect.height());
    QRect checkRect(QPoint(0, 0), check.size());
    // With the default margin of 30 and a row 20 high at (0, 0), a 16 by 16 picture lands at (7,
    // 2).
    checkRect.moveCenter(strip.center());

    // The pen set below must not carry over to whatever the view draws next with this painter.
    painter->save();
    painter->fillRect(option.rect, hovered ? m_bacColorH : m_bacColorN);
    if (index.row() == current && !check.isNull())
        painter->drawPixmap(checkRect, check);
    painter->setPen(hovered ? m_textColorH : m_textColorN);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

QSize OvComboboxViewItemDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& index) const
{
    if (!index.isValid())
        return QSize(0, 0);
    return QSize(m_itemWidth, m_itemHeight);
}

void PopupRowColours::applyPopupColours(OvComboboxViewItemDelegate* delegate) const
{
    if (!delegate)
        return;
    delegate->setTextColorH(m_hover);
    delegate->setTextColorN(m_normal);
    delegate->setBacColorH(m_bacHover);
    delegate->setBacColorN(m_bacNormal);
}
