/*
 * Draws a hint over an empty single-line field once the base class has painted the field itself.
 * Each paint asks tipShown() whether the hint is due, then works out colour and font afresh, so a
 * new language or colour takes effect at the next repaint. setTipText() requests that repaint
 * itself, while the other setters just store their value.
 */
#include "widgets/customfeedbacklineedit.h"

#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace {
// The one brand whose forms use the warmer grey for tip texts.
const char kAltTipBrand[] = "ScreenRecorder";
}

CustomFeedbackLineEdit::CustomFeedbackLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void CustomFeedbackLineEdit::setTipText(const QString& text)
{
    m_tipText = text;
    update();
}

bool CustomFeedbackLineEdit::tipShown() const
{
    if (hasFocus() && !m_showWhenFocused)
        return false;
    return text().isEmpty() && !m_tipText.isEmpty();
}

QColor CustomFeedbackLineEdit::effectiveTipColor() const
{
    // A colour set through the property, for instance from a style sheet, wins over the brand
    // default.
    if (m_tipTextClr.isValid())
        return m_tipTextClr;
    if (OvProductInfo::instance()->brand() == QLatin1String(kAltTipBrand))
        return QColor(QStringLiteral("#b9b3b8"));
    return QColor(Qt::lightGray);
}

QFont CustomFeedbackLineEdit::tipFont() const
{
    // Italic tips keep the widget's own font; other tips use a family looked up by language, with
    // Tahoma when none is given.
    if (m_italic) {
        QFont font = this->font();
        font.setItalic(true);
        return font;
    }
    const QString lang = OvSettings::instance()->currentLanguage(OvProductInfo::instance()->defaultLanguage());
    QString family = OvProductInfo::instance()->extendParam(QStringLiteral("fontFamily"), lang);
    if (family.isEmpty())
        family = QStringLiteral("Tahoma");
    QFont font(family);
    font.setPointSize(10);
    font.setWeight(QFont::Weight(400));
    font.setItalic(false);
    return font;
}

void CustomFeedbackLineEdit::paintEvent(QPaintEvent* e)
{
    // The base paints first, or its background would cover the tip.
    QLineEdit::paintEvent(e);
    if (!tipShown())
        return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect rect = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    rect.setLeft(rect.left() + 4);
    QPainter painter(this);
    painter.setPen(effectiveTipColor());
    painter.setFont(tipFont());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, m_tipText);
}
