// Paints the popup rows of a combo box: hover and normal colours and a check
// picture on the current row. Lives on the main thread with its combo box,
// which is also its parent.
#pragma once

#include <QColor>
#include <QItemDelegate>
#include <QPixmap>
#include <QString>

class QComboBox;

class OvComboboxViewItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit OvComboboxViewItemDelegate(QComboBox* combo);

    void setItemHeight(int height) { m_itemHeight = height; }
    void setItemWidth(int width) { m_itemWidth = width; }
    void setTextLeftMargin(int margin) { m_textLeftMargin = margin; }
    void setCheckImageHeight(int height) { m_checkImageHeight = height; }
    void setCheckImageWidth(int width) { m_checkImageWidth = width; }
    // Two picture paths joined by "*": the normal row's, then the hovered row's.
    void setCheckImage(const QString& pictures);
    void setTextColorH(const QColor& color) { m_textColorH = color; }
    void setTextColorN(const QColor& color) { m_textColorN = color; }
    void setBacColorH(const QColor& color) { m_bacColorH = color; }
    void setBacColorN(const QColor& color) { m_bacColorN = color; }

    QColor textColorH() const { return m_textColorH; }
    QColor textColorN() const { return m_textColorN; }
    QColor bacColorH() const { return m_bacColorH; }
    QColor bacColorN() const { return m_bacColorN; }
    int textLeftMargin() const { return m_textLeftMargin; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QComboBox* m_combo;
    int m_itemHeight = 20;
    int m_itemWidth = 200;
    int m_textLeftMargin = 30;
    int m_checkImageHeight = 16;
    int m_checkImageWidth = 16;
    QString m_checkImage;
    QColor m_textColorH = QColor(QStringLiteral("#ffffff"));
    QColor m_textColorN = QColor(QStringLiteral("#454545"));
    QColor m_bacColorH = QColor(QStringLiteral("#008aff"));
    QColor m_bacColorN = QColor(QStringLiteral("#ffffff"));
    QPixmap m_checkNormal;
    QPixmap m_checkHover;
};

// The colours a skin gives a window's combo-box popup rows through the window's
// ColorHover, ColorNormal, ColorBacHover and ColorBacNormal properties: the window
// declares the four Q_PROPERTY lines and inherits their accessors from here.
class PopupRowColours
{
public:
    QColor colorHover() const { return m_hover; }
    void setColorHover(const QColor& c) { m_hover = c; }
    QColor colorNormal() const { return m_normal; }
    void setColorNormal(const QColor& c) { m_normal = c; }
    QColor colorBacHover() const { return m_bacHover; }
    void setColorBacHover(const QColor& c) { m_bacHover = c; }
    QColor colorBacNormal() const { return m_bacNormal; }
    void setColorBacNormal(const QColor& c) { m_bacNormal = c; }

protected:
    // Gives the rows painted by delegate (none: nothing to do) the skin's colours.
    void applyPopupColours(OvComboboxViewItemDelegate* delegate) const;

private:
    QColor m_hover;
    QColor m_normal;
    QColor m_bacHover;
    QColor m_bacNormal;
};
