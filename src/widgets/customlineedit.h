// A field that takes one hotkey: a key the key-name map knows replaces the
// text with that key and its Shift/Control/Alt modifiers; any other key is
// dropped. Paints its own tip and focus frame. Main thread only.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>

class CustomLineEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QColor tipColor READ tipColor WRITE setTipColor)
    Q_PROPERTY(QColor selectColor READ selectColor WRITE setSelectColor)
    Q_PROPERTY(int penWidth READ penWidth WRITE setPenWidth)
    Q_PROPERTY(float xRadius READ xRadius WRITE setXRadius)
    Q_PROPERTY(float yRadius READ yRadius WRITE setYRadius)

public:
    explicit CustomLineEdit(QWidget* parent = nullptr);

    void setTipText(const QString& text);
    QString tipText() const { return m_tipText; }
    void setTipTextItalic(bool italic) { m_italic = italic; }
    void setShowTipTextWhenFocused(bool show) { m_showWhenFocused = show; }

    QColor tipColor() const { return m_tipColor; }
    void setTipColor(const QColor& color) { m_tipColor = color; }
    QColor selectColor() const { return m_selectColor; }
    void setSelectColor(const QColor& color) { m_selectColor = color; }
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int width) { m_penWidth = width; }
    float xRadius() const { return m_xRadius; }
    void setXRadius(float radius) { m_xRadius = radius; }
    float yRadius() const { return m_yRadius; }
    void setYRadius(float radius) { m_yRadius = radius; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_tipText;
    bool m_italic = false;
    bool m_showWhenFocused = true;
    QColor m_tipColor = QColor(Qt::lightGray);
    QColor m_selectColor;
    int m_penWidth = 1;
    float m_xRadius = 0.5f;
    float m_yRadius = 5.0f;
};
