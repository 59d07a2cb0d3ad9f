/*
 * Builds the drop-down's widgets in code, fills its list on request and passes the user's actions
 * on as signals. onLoadData refills the list, and fitToRows then measures the new rows and fixes
 * the popup's size, so that order must stay. The rows hold copies of the names: call onLoadData
 * again after the stored watermarks change. Nothing here writes to the store; a chosen row or a
 * press of the button only sends a signal.
 */
#include "watermark/whatermarkmenudlg.h"

#include "core/utils.h"
#include "framework/framework.h"
#include "watermark/wmcustomlistwidget.h"
#include "widgets/formparts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Rows shown at once; a longer list scrolls.
constexpr int kMostRowsShown = 8;
} // namespace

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
    // Leaves the window itself unpainted, so that only frmBg and its contents show.
    setAttribute(Qt::WA_TranslucentBackground);
    ui->listWidget->setMouseTracking(true);
    Framework::customizeWidgetStyle(ui->listWidget);
    Utils::setTopWindowLevel(this, false);
    connect(ui->btnAMWaterMark, &QPushButton::clicked, this, &WhaterMarkMenuDlg::onBtnAMWaterMarkClicked);
    // The list has already moved its check mark when this goes out. The dialog does not hide on a
    // choice.
    connect(ui->listWidget, &WMCustomListWidget::sigPopViewListItemClicked, this,
            &WhaterMarkMenuDlg::sigPopViewListItemClicked);
}

WhaterMarkMenuDlg::~WhaterMarkMenuDlg()
{
    // ui holds only pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void WhaterMarkMenuDlg::onLoadData(int currentIndex)
{
    ui->listWidget->onLoadData(currentIndex);
    fitToRows();
}

void WhaterMarkMenuDlg::fitToRows()
{
    // A popup is never laid out by a window manager: left at its first size it cut the
    // names off behind scroll bars and the "Manage" button to a sliver.
    WMCustomListWidget* list = ui->listWidget;
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Style sheets can change the frame width, so both widgets are polished before it is read.
    ensurePolished();
    list->ensurePolished();
    const QSize row = list->rowSize();
    const int rows = list->count();
    // An empty list still gets the height of one row. With rows of 230 x 30, a frame width of 1
    // and 12 entries, 8 are shown: the height is 8 * 30 + 2 = 242 and the width 232 plus the
    // scroll bar.
    const int shown = qBound(1, rows, kMostRowsShown);
    const int frame = 2 * list->frameWidth();
    int width = row.width() + frame;
    if (rows > shown)
        width += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list->verticalScrollBar());
    list->setFixedSize(width, row.height() * shown + frame);
    // The layout must take in the list's new fixed size first, or sizeHint() could still give the
    // old one.
    if (layout())
        layout()->activate();
    resize(sizeHint());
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
        // Only the fixed first entry is translated; the others carry names from the store.
        ui->listWidget->retranslateItem();
    }
}
