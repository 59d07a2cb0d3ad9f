#include "widgets/textwidget.h"

#include "framework/ovproductinfo.h"

#include <QPainter>

namespace {
// The brand whose forms use the warmer grey for tips; here it gets the plain one.
const char kAltTipBrand[] = "ScreenRecorder";
}

TextWidget::TextWidget(QWidget* parent)
    : QWidget(parent)
{
}

void TextWidget::setText(const QString& text)
{
    m_text = text;
    ensurePolished();
}

QColor TextWidget::effectiveColor() const
{
    if (m_tipTextClr.isValid())
        return m_tipTextClr;
    if (OvProductInfo::instance()->brand() == QLatin1String(kAltTipBrand))
        return QColor(Qt::lightGray);
    return QColor(QStringLiteral("#b9b3b8"));
}

void TextWidget::paintEvent(QPaintEvent* /*e*/)
{
    QPainter painter(this);
    painter.setPen(effectiveColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
}
