// A small frameless window floating above the others that shows one picture scaled into
// its paint area (a pinned screenshot, a webcam still, the floating window's picture),
// optionally over a frame picture, with a close button while the mouse is over it.
// Having no title bar, it is moved by dragging the picture with the left button.
// GUI thread only.
#pragma once

#include "framework/ovdialogbase.h"

#include <QImage>
#include <QPoint>

#include <optional>

class QFrame;
class QToolButton;

class Ui_DlgPaintToScreen {
public:
    QFrame* ovDialogExClient = nullptr;
    QFrame* frmPaint = nullptr;
    QFrame* frmBtnBg = nullptr;
    QFrame* frmCloseButton = nullptr;
    QToolButton* btnClose = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class DlgPaintToScreen : public OvDialogBase
{
    Q_OBJECT

public:
    // Room around the picture for the frame picture's margin.
    static constexpr int kFrameMargin = 18;

    explicit DlgPaintToScreen(QWidget* parent = nullptr);
    ~DlgPaintToScreen() override;

    void setImg(const QImage& img);
    void setShadowImg(const QImage& img);
    void setShowClose(bool show);

    // Shows picture in a pin without a close button, a child of owner, over from (with
    // baseSize as its base size when given), moves it to to and closes it there; a local
    // event loop waits for the flight. Returns false when owner was deleted meanwhile,
    // the pin with it.
    static bool flyAway(QWidget* owner, const QImage& picture, const QRect& from, const QRect& to,
                        const QSize& baseSize = QSize());

    Ui_DlgPaintToScreen* form() const { return ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Ui_DlgPaintToScreen* ui;
    QImage m_img;
    QImage m_shadowImg;
    bool m_showClose = true;
    bool m_shadowUnset = true;
    // While the left button drags the window: where the press was, from the window's corner.
    std::optional<QPoint> m_dragOffset;
};
