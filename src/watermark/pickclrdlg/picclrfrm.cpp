/*
 * Shows one colour on a button and lets the user replace it through a popup that lives as long as
 * the frame. A click hands the current colour to the popup before placing and showing it; the
 * colour chosen there comes back through onPopupColor, which repaints the button and then emits
 * sigSelColor. A direct setClr repaints without emitting, so callers can load a colour without an
 * echo.
 */
#include "watermark/pickclrdlg/picclrfrm.h"

#include "watermark/pickclrdlg/pickclrdlg.h"
#include "watermark/watermarkdatamanage.h"
#include "widgets/formparts.h"

#include <QToolButton>
#include <QVBoxLayout>

void Ui_PicClrFrm::setupUi(QFrame* frame)
{
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("PicClrFrm"));
    verticalLayout = FormParts::layout<QVBoxLayout>(frame, "verticalLayout", 0);
    btnCurClr = FormParts::button<QToolButton>(frame, "btnCurClr", verticalLayout);
}

PicClrFrm::PicClrFrm(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui_PicClrFrm)
{
    ui->setupUi(this);
    m_pPickDlg = new PickClrDlg(this);
    connect(m_pPickDlg, &PickClrDlg::sigSelColor, this, &PicClrFrm::onPopupColor);
    connect(ui->btnCurClr, &QToolButton::clicked, this, &PicClrFrm::onBtnCurClrClicked);
    setClr(m_clr);
}

PicClrFrm::~PicClrFrm()
{
    delete ui;
}

QToolButton* PicClrFrm::getCurClrBtn() const
{
    return ui->btnCurClr;
}

void PicClrFrm::setClr(const QColor& color)
{
    m_clr = color;
    ui->btnCurClr->setStyleSheet(QStringLiteral("background-color:%1").arg(color.name()));
}

void PicClrFrm::onPopupColor(const QColor& color)
{
    setClr(color);
    emit sigSelColor(color);
}

void PicClrFrm::onBtnCurClrClicked()
{
    m_pPickDlg->setClr(m_clr);
    setPosMVFontEditDlg(m_pPickDlg, ui->btnCurClr, ui->btnCurClr->rect());
    m_pPickDlg->show();
    m_pPickDlg->activateWindow();
}

void PicClrFrm::setPosMVFontEditDlg(QWidget* popup, QWidget* anchor, QRect rect)
{
    if (!popup || !anchor || rect.left() > rect.right() || rect.top() > rect.bottom())
        return;
    if (m_bAlign) {
        WaterMarkDataManage::setPosShowDlg(popup, anchor, rect);
        return;
    }
    QRect geometry(QPoint(0, 0), popup->size());
    // Both right edges meet on the same pixel: for a popup 100 wide and a swatch ending at global
    // x 500, the popup spans 401 to 500.
    geometry.moveTopRight(anchor->mapToGlobal(rect.bottomRight()));
    popup->setGeometry(geometry);
}
