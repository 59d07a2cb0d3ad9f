#include "watermark/whatermarkmenudlg.h"

#include "core/utils.h"
#include "framework/framework.h"
#include "watermark/wmcustomlistwidget.h"
#include "widgets/formparts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

void Ui_WhaterMarkMenuDlg::setupUi(QDialog* dialog)
{
    using FormParts::layout;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("WhaterMarkMenuDlg"));
    verticalLayout_3 = layout<QVBoxLayout>(dialog, "verticalLayout_3");
    frmBg = FormParts::frame(dialog, "frmBg");
    verticalLayout_2 = layout<QVBoxLayout>(frmBg, "verticalLayout_2");
    listWidget = new WMCustomListWidget(frmBg);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    verticalLayout_2->addWidget(listWidget);
    frmBtns = FormParts::frame(frmBg, "frmBtns");
    verticalLayout = layout<QVBoxLayout>(frmBtns, "verticalLayout");
    frmAMWaterMark = FormParts::frame(frmBtns, "frmAMWaterMark");
    horizontalLayout_2 = layout<QHBoxLayout>(frmAMWaterMark, "horizontalLayout_2");
    btnAMWaterMark = new QPushButton(frmAMWaterMark);
    btnAMWaterMark->setObjectName(QStringLiteral("btnAMWaterMark"));
    horizontalLayout_2->addWidget(btnAMWaterMark);
    verticalLayout->addWidget(frmAMWaterMark);
    verticalLayout_2->addWidget(frmBtns);
    verticalLayout_3->addWidget(frmBg);
    retranslateUi(dialog);
}

void Ui_WhaterMarkMenuDlg::retranslateUi(QDialog*)
{
    btnAMWaterMark->setText(QCoreApplication::translate("WhaterMarkMenuDlg", "Manage"));
}

WhaterMarkMenuDlg::WhaterMarkMenuDlg(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_WhaterMarkMenuDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->listWidget->setMouseTracking(true);
    Framework::customizeWidgetStyle(ui->listWidget);
    Utils::setTopWindowLevel(this, false);
    connect(ui->btnAMWaterMark, &QPushButton::clicked, this, &WhaterMarkMenuDlg::onBtnAMWaterMarkClicked);
    connect(ui->listWidget, &WMCustomListWidget::sigPopViewListItemClicked, this,
            &WhaterMarkMenuDlg::sigPopViewListItemClicked);
}

WhaterMarkMenuDlg::~WhaterMarkMenuDlg()
{
    delete ui;
}

void WhaterMarkMenuDlg::onLoadData(int currentIndex)
{
    ui->listWidget->onLoadData(currentIndex);
}

void WhaterMarkMenuDlg::onBtnAMWaterMarkClicked()
{
    emit sigBtnAMWaterMarkClicked();
}

bool WhaterMarkMenuDlg::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        hide();
    return QDialog::event(event);
}

void WhaterMarkMenuDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        ui->listWidget->retranslateItem();
    }
}
