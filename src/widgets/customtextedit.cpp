#include "widgets/customtextedit.h"

#include "widgets/textwidget.h"

#include <QEvent>

CustomTextEdit::CustomTextEdit(QWidget* parent)
    : QTextEdit(parent)
    , m_overlay(new TextWidget(this))
{
    m_overlay->installEventFilter(this);
    // Clicks on the tip reach the field beneath it, so it still takes the focus.
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay->hide();
    // The overlay follows the text at once, not only at the next paint.
    connect(this, &QTextEdit::textChanged, this, [this] { viewport()->update(); update(); });
}

void CustomTextEdit::setTipText(const QString& text)
{
    m_tipText = text;
    m_overlay->setText(text);
    m_overlay->ensurePolished();
    update();
}

void CustomTextEdit::paintEvent(QPaintEvent* e)
{
    QTextEdit::paintEvent(e);
    if (toPlainText().isEmpty() && !m_tipText.isEmpty()) {
        m_overlay->setGeometry(11, 4, width() - 11, height() - 4);
        if (m_tipTextClr.isValid())
            m_overlay->setTipTextClr(m_tipTextClr);
        m_overlay->show();
        m_overlay->raise();
    } else {
        m_overlay->hide();
    }
}

bool CustomTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The overlay only shows the tip: clicks and keys belong to the field below.
    if (watched == m_overlay && event->type() != QEvent::Paint)
        return true;
    return QTextEdit::eventFilter(watched, event);
}
