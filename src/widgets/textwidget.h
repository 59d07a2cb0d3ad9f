// The tip overlay of CustomTextEdit: paints a wrapped tip text over the
// empty message field. Main thread only.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class TextWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TextWidget(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTipTextClr(const QColor& color) { m_tipTextClr = color; }
    QColor effectiveColor() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_text;
    QColor m_tipTextClr;
};
