#include "widgets/customlineedit.h"

#include "preferences/maputils.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QStyleOptionFrame>

CustomLineEdit::CustomLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // A hotkey is a physical key; a composing input method would turn it into text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CustomLineEdit::setTipText(const QString& text)
{
    m_tipText = text;
    update();
}

void CustomLineEdit::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const QString name = QKeySequence(key).toString(QKeySequence::PortableText);
    // Only keys the hotkey table can name are accepted; the rest never reach
    // the line edit, so nothing is typed.
    if (!MapUtils::instance()->m_keyMap.contains(name))
        return;

    if (key == Qt::Key_Backspace) {
        setText(tr("No Hotkey"));
        return;
    }
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt)
        return;

    // Meta is left out on purpose: the stored hotkey uses Shift, Control and Alt only.
    const Qt::KeyboardModifiers held = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    setText(QKeySequence(QKeyCombination(held, Qt::Key(key))).toString(QKeySequence::NativeText));
}

void CustomLineEdit::keyReleaseEvent(QKeyEvent* e)
{
    clearFocus();
    QLineEdit::keyReleaseEvent(e);
}

void CustomLineEdit::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    update();
}

void CustomLineEdit::paintEvent(QPaintEvent* e)
{
    QLineEdit::paintEvent(e);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus() && !m_showWhenFocused)
        return;

    QRectF frame = rect();
    if (text().isEmpty() && !m_tipText.isEmpty()) {
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect tipRect = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        QFont font = this->font();
        if (m_italic)
            font.setItalic(true);
        painter.setFont(font);
        painter.setPen(m_tipColor);
        painter.drawText(tipRect, Qt::AlignLeft | Qt::AlignVCenter, m_tipText);
        frame = tipRect;
    }

    if (hasFocus()) {
        QPen pen(m_selectColor, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal inset = m_penWidth / 2.0;
        painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), m_xRadius, m_yRadius);
    }
}
