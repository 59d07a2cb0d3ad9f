// The drawing palette: tool, size, font size, colours, blur strength and the next
// callout number. It draws nothing; it announces the tool with startCanvs() after every
// change and its owner reads the values through the getters. GUI thread only.
#pragma once

#include "snapshot/canvasshapes.h"

#include <QColor>
#include <QFrame>
#include <QPixmap>

class QAbstractButton;
class QButtonGroup;
class Ui_FfColor;

class FfColor : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int colorBtnWidth READ colorBtnWidth WRITE setColorBtnWidth)
    Q_PROPERTY(int colorBtnHeight READ colorBtnHeight WRITE setColorBtnHeigh)

public:
    explicit FfColor(QWidget* parent = nullptr);
    ~FfColor() override;

    int getCanvsType() const { return m_canvasType; }
    QColor getColor() const { return m_color; }
    QColor getBackgroundColor() const { return m_backgroundColor; }
    int getFontSize() const { return m_fontSize; }
    int getBlurValue() const;
    int getPainterSize() const;
    // The number the canvas is to start counting from: the spin box's value minus 1.
    int numberNumber() const;

    // A callout was placed: the spin box steps up by one without a startCanvs().
    void setNumberNumber(int unused);
    void setHasBlur(bool has);
    // Drawing ended from outside: no tool, no signal.
    void setStopCanvs();

    int colorBtnWidth() const { return m_colorBtnWidth; }
    int colorBtnHeight() const { return m_colorBtnHeight; }
    void setColorBtnWidth(int width);
    void setColorBtnHeigh(int height);

    Ui_FfColor* form() const { return ui; }

signals:
    void startCanvs(int tool);
    void stopCanvs(bool collapse);
    void undo();
    void redo();
    void clear();
    void blurChanged(int value);

private:
    void onToolClicked();
    void onSizeClicked();
    void onBoxSelectClicked(bool checked);
    void setColor();
    void onColorTargetClicked();
    void onPersetColorClicked();
    void onCustomColorClicked();
    void onFontSizeChanged(const QString& text);
    void onNumberChanged();
    void onQuitEdit();

    void buildSwatches();
    void showColor(const QColor& color);
    void refillColorLabel();
    int toolOf(QObject* button) const;

    Ui_FfColor* ui;
    int m_canvasType = Shape_None;
    QColor m_color = Qt::red;
    QColor m_backgroundColor = Qt::white;
    int m_lineSize = Line_Slim;
    int m_fontSize = 16;
    int m_colorBtnWidth = 10;
    int m_colorBtnHeight = 10;
    QPixmap m_colorPixmap;
    bool m_numberChangeEnabled = true;
    bool m_editingPenColor = true;
    QAbstractButton* m_lastToolButton = nullptr;
    QButtonGroup* m_swatches = nullptr;
};
