// The search field of the history window: paints its own italic "Search"
// tip while it is empty and unfocused. Main thread only.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>

class SearchEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(int textHOffset READ textHOffset WRITE setTextHOffset)

public:
    explicit SearchEdit(QWidget* parent = nullptr);

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { m_textColor = color; }
    int textHOffset() const { return m_textHOffset; }
    void setTextHOffset(int offset) { m_textHOffset = offset; }

    QString tipText() const { return m_tip; }
    // The tip shows only while the field is empty and not being typed into.
    bool tipShown() const { return !hasFocus() && text().isEmpty(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QString m_tip;
    QColor m_textColor = QColor(Qt::black);
    int m_textHOffset = 20;
};
