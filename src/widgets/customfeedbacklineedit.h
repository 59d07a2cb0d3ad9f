// The e-mail field of the feedback form: paints its own tip text while it
// is empty. Main thread only.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>

class CustomFeedbackLineEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QColor tipTextClr READ tipTextClr WRITE setTipTextClr)

public:
    explicit CustomFeedbackLineEdit(QWidget* parent = nullptr);

    void setTipText(const QString& text);
    QString tipText() const { return m_tipText; }
    void setTipTextClr(const QColor& color) { m_tipTextClr = color; }
    QColor tipTextClr() const { return m_tipTextClr; }
    void setTipTextItalic(bool italic) { m_italic = italic; }
    void setShowTipTextWhenFocused(bool show) { m_showWhenFocused = show; }

    bool tipShown() const;
    // The colour and font the tip is painted with.
    QColor effectiveTipColor() const;
    QFont tipFont() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_tipText;
    QColor m_tipTextClr;
    bool m_italic = false;
    bool m_showWhenFocused = true;
};
