// The message field of the feedback form: a text edit that shows a wrapped
// tip over itself while it is empty. Main thread only.
#pragma once

#include <QColor>
#include <QString>
#include <QTextEdit>

class TextWidget;

class CustomTextEdit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QColor tipTextClr READ tipTextClr WRITE setTipTextClr)

public:
    explicit CustomTextEdit(QWidget* parent = nullptr);

    void setTipText(const QString& text);
    QString tipText() const { return m_tipText; }
    void setTipTextClr(const QColor& color) { m_tipTextClr = color; }
    QColor tipTextClr() const { return m_tipTextClr; }

    TextWidget* overlay() const { return m_overlay; }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_tipText;
    QColor m_tipTextClr;
    TextWidget* m_overlay;
};
