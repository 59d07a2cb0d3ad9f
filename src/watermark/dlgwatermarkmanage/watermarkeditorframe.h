// The canvas that shows a watermark over a background: in the position editor
// over a captured screen region, where the mark can be moved and resized with
// the mouse and its margins and size are written back into the record (in
// frame pixels); read-only in the manager's previews. Main thread only.
#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

class WaterMarkData;

// Sides of a drag; corners combine two, 15 moves the whole mark.
enum MouseDragMode {
    DragNone = 0,
    DragLeft = 1,
    DragTop = 2,
    DragRight = 4,
    DragBottom = 8,
    DragTopLeft = 3,
    DragTopRight = 6,
    DragBottomLeft = 9,
    DragBottomRight = 12,
    DragMove = 15,
};

class WatermarkEditorFrame : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QImage imgBtnOKThumb MEMBER m_imgBtnOK)
    Q_PROPERTY(QImage imgBtnOKHoveThumb MEMBER m_imgBtnOKHove)
    Q_PROPERTY(QColor btnOKColor MEMBER m_clrBtnOK)
    Q_PROPERTY(int btnOKFontSize MEMBER m_nBtnOKFontSize)
    Q_PROPERTY(QColor colorHoveState MEMBER m_clrHove)
    Q_PROPERTY(QColor colorPressState MEMBER m_clrPress)
    Q_PROPERTY(QImage imgBackGround MEMBER m_imgBackGround)

public:
    explicit WatermarkEditorFrame(QWidget* parent = nullptr);

    // Read-only preview: no mouse handling, no frame, the mark centred.
    void disEnableRectItem();
    void setDrawBtnOk(bool draw);
    // The capture shown as background, scaled to rect's size when its width
    // differs; the file is deleted once read.
    void setBackGroundImg(const QString& path, const QRect& rect);
    void onSetMaterialInfo(const QString& path, WaterMarkData* record);
    void onSetMaterialInfo(const QImage& image, WaterMarkData* record);
    // The mark as drawn after shadow and opacity.
    void setItemThumbDraw(const QImage& image);

    QImage getOrgItemThumbDraw() const { return m_imgOrg; }
    QImage getEditItemThumbDraw() const { return m_imgEdit; }
    QImage getImgEditParam() const { return m_imgEdit; }
    bool isImgEditParam() const { return m_bEdited; }
    QRect getBackGroundRect() const { return m_rcBackGround; }
    QRect itemRect() const { return m_rcItem; }
    QRect okRect() const { return m_rcOK; }
    // Frame pixels per canvas pixel.
    double getBackgroundScale() const;
    // -1 stays -1; otherwise value x s (toFrame) or value / s, truncated.
    int calculationMargin(int value, bool toFrame) const;

    int detectMouseDragMode(const QPoint& point) const;
    void doMouseDragOperate(int mode, const QPoint& point);
    void updateMaterialRect(const QRect& rect, int mode);

public slots:
    void onCalculationRect();

signals:
    void sgAcceptDlg();
    void itemSizeLoaded(bool picture, int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void computeBackgroundRect();
    bool isOverItem(const QPoint& point);
    void setDragCursor(int mode);
    QRect okButtonRect() const;

    QImage m_imgBtnOK;
    QImage m_imgBtnOKHove;
    QColor m_clrBtnOK{QStringLiteral("#ffffff")};
    int m_nBtnOKFontSize = 12;
    QColor m_clrHove{QStringLiteral("#ffff00")};
    QColor m_clrPress{QStringLiteral("#ff6a48")};
    QImage m_imgBackGround;

    QImage m_imgEdit;
    QImage m_imgOrg;
    bool m_bEdited = false;
    QSize m_szBackGround;
    QRect m_rcBackGround;
    QRect m_rcItem;
    QRect m_rcPress;
    QPointF m_ptPress;
    int m_nDragMode = DragNone;
    int m_nMouseState = 0;   // 0 outside, 1 hover, 2 pressed, 3 released, 4 dragging
    bool m_bPressed = false;
    QRect m_rcOK;
    bool m_bOKHover = false;
    bool m_bDrawOK = false;
    bool m_bReadOnly = false;
    WaterMarkData* m_pRecord = nullptr;
};
