/*
 * Edits a ShadowParam owned by the caller through two offset boxes, a blur box, a colour swatch
 * and a check box. setShadowParam loads the controls with their signals held back; from then on
 * each slot writes its control's value straight into the record and emits sigImgChanged
 * afterwards. The signal carries no data, so listeners have to find the new value in the record
 * already. Until a record is set, or after a null one, the slots return without effect.
 */
#include "watermark/shadowsetdlg.h"

#include "core/utils.h"
#include "watermark/pickclrdlg/picclrfrm.h"
#include "watermark/watermarkdata.h"
#include "widgets/formparts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Equal to the limit the watermark store applies when it reads and renders a shadow; a higher
// value here would be cut back to 30 there.
constexpr int kMostBlur = 30;
} // namespace

void Ui_ShadowSetDlg::setupUi(QDialog* dialog)
{
    using FormParts::layout;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ShadowSetDlg"));
    verticalLayout_4 = layout<QVBoxLayout>(dialog, "verticalLayout_4", 0);
    frmBg = FormParts::frame(dialog, "frmBg");
    verticalLayout_2 = layout<QVBoxLayout>(frmBg, "verticalLayout_2", 0);
    checkBoxShadow = FormParts::named<QCheckBox>(frmBg, "checkBoxShadow");
    verticalLayout_2->addWidget(checkBoxShadow);
    frmShadow = FormParts::frame(frmBg, "frmShadow");
    gridLayout = FormParts::named<QGridLayout>(frmShadow, "gridLayout");
    label = FormParts::label(frmShadow, "label");
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    label_4 = FormParts::label(frmShadow, "label_4");
    label_4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spinX = FormParts::named<QSpinBox>(frmShadow, "spinX");
    label_5 = FormParts::label(frmShadow, "label_5");
    label_5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spinY = FormParts::named<QSpinBox>(frmShadow, "spinY");
    horizontalLayout->addWidget(label_4);
    horizontalLayout->addWidget(spinX);
    horizontalLayout->addWidget(label_5);
    horizontalLayout->addWidget(spinY);
    label_2 = FormParts::label(frmShadow, "label_2");
    spinVague = FormParts::named<QSpinBox>(frmShadow, "spinVague");
    spinVague->setRange(0, kMostBlur);
    label_3 = FormParts::label(frmShadow, "label_3");
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    frmColor = FormParts::named<PicClrFrm>(frmShadow, "frmColor");
    horizontalLayout_2->addWidget(frmColor);
    horizontalLayout_2->addStretch(1);
    gridLayout->addWidget(label, 0, 0);
    gridLayout->addLayout(horizontalLayout, 0, 1);
    gridLayout->addWidget(label_2, 1, 0);
    gridLayout->addWidget(spinVague, 1, 1);
    gridLayout->addWidget(label_3, 2, 0);
    gridLayout->addLayout(horizontalLayout_2, 2, 1);
    verticalLayout_2->addWidget(frmShadow);
    verticalLayout_4->addWidget(frmBg);
    // Last, because it writes to labels that must exist by now.
    retranslateUi(dialog);
}

void Ui_ShadowSetDlg::retranslateUi(QDialog*)
{
    checkBoxShadow->setText(QCoreApplication::translate("ShadowSetDlg", "Shadow"));
    label->setText(QCoreApplication::translate("ShadowSetDlg", "Deviation:"));
    label_4->setText(QCoreApplication::translate("ShadowSetDlg", "X"));
    label_5->setText(QCoreApplication::translate("ShadowSetDlg", "Y"));
    label_2->setText(QCoreApplication::translate("ShadowSetDlg", "Blur:"));
    label_3->setText(QCoreApplication::translate("ShadowSetDlg", "Color:"));
}

ShadowSetDlg::ShadowSetDlg(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ShadowSetDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Both boxes share one slot, which reads the two values together.
    connect(ui->spinX, &QSpinBox::valueChanged, this, &ShadowSetDlg::onOffsetChagned);
    connect(ui->spinY, &QSpinBox::valueChanged, this, &ShadowSetDlg::onOffsetChagned);
    connect(ui->spinVague, &QSpinBox::valueChanged, this, &ShadowSetDlg::onVagueChagned);
    connect(ui->frmColor, &PicClrFrm::sigSelColor, this, &ShadowSetDlg::onSelColor);
    connect(ui->checkBoxShadow, &QCheckBox::stateChanged, this, &ShadowSetDlg::onApplyShadow);
    for (QSpinBox* spin : {ui->spinX, ui->spinY, ui->spinVague})
        spin->setAttribute(Qt::WA_MacShowFocusRect, false);
    Utils::setTopWindowLevel(this, false);
}

ShadowSetDlg::~ShadowSetDlg()
{
    delete ui;
}

void ShadowSetDlg::setShadowParam(ShadowParam* shadow, QImage* picture)
{
    m_pShadow = shadow;
    m_pImage = picture;
    // Null detaches the popup: the controls keep what they show, but edits go nowhere.
    if (!shadow)
        return;
    const int width = picture ? picture->width() : 0;
    const int height = picture ? picture->height() : 0;
    {
        // The offset slot stores both boxes at once. Unblocked, loading X = 5 while Y still shows
        // 9 from the previous record would write that 9 over the new record's Y of 2.
        const QSignalBlocker bx(ui->spinX);
        const QSignalBlocker by(ui->spinY);
        // The range comes first, since setValue clamps to it. An offset of 150 on a picture 100
        // wide shows as 100, while the record keeps 150 until an offset is edited.
        ui->spinX->setRange(0, width);
        ui->spinX->setValue(shadow->m_OffsetX);
        ui->spinY->setRange(0, height);
        ui->spinY->setValue(shadow->m_OffsetY);
    }
    // Loading is no change: the slots below find the values already stored.
    const QSignalBlocker bv(ui->spinVague);
    // onApplyShadow emits without comparing, so this blocker alone keeps loading silent for the
    // check box. It also means the frame's enabled state has to be set by hand below.
    const QSignalBlocker bc(ui->checkBoxShadow);
    ui->spinVague->setRange(0, kMostBlur);
    ui->spinVague->setValue(shadow->m_Blur);
    // Needs no blocker: the swatch's setClr emits nothing.
    ui->frmColor->setClr(shadow->m_clrShadow);
    ui->frmColor->setAlign(true);
    ui->checkBoxShadow->setChecked(shadow->m_bShadow);
    ui->frmShadow->setEnabled(shadow->m_bShadow);
}

void ShadowSetDlg::onOffsetChagned()
{
    if (!m_pShadow)
        return;
    if (ui->spinX->value() == m_pShadow->m_OffsetX && ui->spinY->value() == m_pShadow->m_OffsetY)
        return;
    m_pShadow->m_OffsetX = ui->spinX->value();
    m_pShadow->m_OffsetY = ui->spinY->value();
    emit sigImgChanged();
}

void ShadowSetDlg::onVagueChagned()
{
    if (!m_pShadow || ui->spinVague->value() == m_pShadow->m_Blur)
        return;
    m_pShadow->m_Blur = ui->spinVague->value();
    emit sigImgChanged();
}

void ShadowSetDlg::onSelColor(QColor color)
{
    if (!m_pShadow || color == m_pShadow->m_clrShadow)
        return;
    m_pShadow->m_clrShadow = color;
    emit sigImgChanged();
}

void ShadowSetDlg::onApplyShadow(int state)
{
    if (!m_pShadow)
        return;
    // Only Qt::Checked counts as on. Offsets, blur and colour stay in the record when the shadow
    // is switched off, so switching it back on restores them.
    m_pShadow->m_bShadow = state == Qt::Checked;
    ui->frmShadow->setEnabled(m_pShadow->m_bShadow);
    emit sigImgChanged();
}

void ShadowSetDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only the texts are set again; the values and the loaded record stay.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
