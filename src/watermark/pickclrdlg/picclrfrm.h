// The colour swatch of the watermark dialogs: shows the chosen colour and opens
// the colour popup beside itself. Main thread only.
#pragma once

#include <QColor>
#include <QFrame>

class PickClrDlg;
class QToolButton;
class QVBoxLayout;

class Ui_PicClrFrm {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QToolButton* btnCurClr = nullptr;

    void setupUi(QFrame* frame);
};

class PicClrFrm : public QFrame
{
    Q_OBJECT

public:
    explicit PicClrFrm(QWidget* parent = nullptr);
    ~PicClrFrm() override;

    void setClr(const QColor& color);
    QColor clr() const { return m_clr; }
    // On: the popup goes below and right of the swatch, flipped where the
    // screen ends. Off: its top-right corner at the swatch's bottom-right.
    void setAlign(bool align) { m_bAlign = align; }
    QToolButton* getCurClrBtn() const;
    PickClrDlg* popup() const { return m_pPickDlg; }
    void setPosMVFontEditDlg(QWidget* popup, QWidget* anchor, QRect rect);

signals:
    void sigSelColor(QColor color);

private:
    void onPopupColor(const QColor& color);
    void onBtnCurClrClicked();

    Ui_PicClrFrm* ui;
    QColor m_clr = Qt::white;
    PickClrDlg* m_pPickDlg = nullptr;
    bool m_bAlign = false;
};
