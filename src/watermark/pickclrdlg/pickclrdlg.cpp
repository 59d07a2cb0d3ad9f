/*
 * Builds a grid of checkable colour buttons from a table shared by the process, and reports the
 * chosen colour through sigSelColor. The table has to be read before layoutUI_Btns places the
 * buttons, and adjustSize has to follow them. A preset click goes through chooseSender, the last
 * button through the colour dialog, and both store m_curClr before emitting. The background is
 * scaled when the size or the image changes and merely drawn in paintEvent, while the mouse
 * handlers let the popup be dragged.
 */
#include "watermark/pickclrdlg/pickclrdlg.h"

#include "framework/ovcolordialog.h"
#include "framework/ovdialogbase.h"
#include "framework/ovresourcemgr.h"
#include "watermark/pickclrdlg/ninepatch.h"
#include "widgets/formparts.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

QList<QStringList> g_clrsTab;
int g_nRow = 0;
int g_nCol = 0;

namespace {
// The background's corners that keep their size when the popup is stretched.
constexpr int kBgBorder = 50;
} // namespace

void Ui_PickClrDlg::setupUi(QDialog* dialog)
{
    using FormParts::layout;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("PickClrDlg"));
    verticalLayout_4 = layout<QVBoxLayout>(dialog, "verticalLayout_4", 0);
    frmBg = FormParts::frame(dialog, "frmBg");
    verticalLayout_2 = layout<QVBoxLayout>(frmBg, "verticalLayout_2", 0);
    frmAllBg = FormParts::frame(frmBg, "frmAllBg");
    horizontalLayout = layout<QHBoxLayout>(frmAllBg, "horizontalLayout", 0);
    frmAllBtns = FormParts::frame(frmAllBg, "frmAllBtns");
    gridLayout = FormParts::named<QGridLayout>(frmAllBtns, "gridLayout");
    horizontalLayout->addWidget(frmAllBtns);
    verticalLayout_2->addWidget(frmAllBg);
    verticalLayout_4->addWidget(frmBg);
}

PickClrDlg::PickClrDlg(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_PickClrDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    readJosnFile();
    layoutUI_Btns();
    adjustSize();
}

PickClrDlg::~PickClrDlg()
{
    delete ui;
}

void PickClrDlg::readJosnFile()
{
    // Rows already read serve later popups without touching the file. After a failed read the
    // table is still empty, so the next popup tries again.
    if (!g_clrsTab.isEmpty())
        return;
    QFile file(OvResourceMgr::resourcesPath() + QStringLiteral("/clrsTab/clrsTab.json"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return;
    const QJsonObject top = doc.object();
    g_nRow = top.value(QLatin1String("row")).toInt();
    g_nCol = top.value(QLatin1String("col")).toInt();
    const QJsonValue table = top.value(QLatin1String("clrTab"));
    if (!table.isArray())
        return;
    for (const QJsonValue& rowValue : table.toArray()) {
        QStringList row;
        for (const QJsonValue& colour : rowValue.toArray())
            row << colour.toString();
        g_clrsTab << row;
    }
}

void PickClrDlg::layoutUI_Btns()
{
    ui->frmAllBtns->setContentsMargins(0, 0, 0, 0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    QGridLayout* grid = ui->gridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setSpacing(0);
    // Ties the button frame to the grid's size hint, so its size follows the buttons placed in it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Both the declared counts and the rows really read bound the loops: with 10 columns declared,
    // a row of 8 names gives 8 buttons and leaves two cells free.
    for (int r = 0; r < g_nRow && r < g_clrsTab.size(); ++r) {
        const QStringList& row = g_clrsTab.at(r);
        for (int c = 0; c < g_nCol && c < row.size(); ++c) {
            auto* button = FormParts::button<QToolButton>(ui->frmAllBtns, "btnColor");
            button->setStyleSheet(QStringLiteral("background-color:%1").arg(row.at(c)));
            // The colour's text travels with the button: chooseSender turns it back into a QColor
            // and setClr compares against it.
            button->setProperty("color", row.at(c));
            button->setCheckable(true);
            connect(button, &QToolButton::clicked, this, &PickClrDlg::setColor);
            grid->addWidget(button, r, c);
            m_group->addButton(button);
        }
    }
    auto* more = FormParts::button<QToolButton>(ui->frmAllBtns, "btnMore");
    connect(more, &QToolButton::clicked, this, &PickClrDlg::showCustomColor);
    grid->addWidget(more, g_nRow - 1, g_nCol - 1);
}

void PickClrDlg::layoutUI()
{
    layoutUI_Btns();
    adjustSize();
}

void PickClrDlg::chooseSender()
{
    // sender() is set only while a signal runs this slot, so a direct call changes nothing.
    auto* button = qobject_cast<QAbstractButton*>(sender());
    if (!button)
        return;
    {
        // The click may have checked the button already; this makes sure of it without a further
        // toggled signal from the button.
        const QSignalBlocker blocker(button);
        button->setChecked(true);
    }
    m_clicked = button;
    m_curClr = QColor(button->property("color").toString());
    emit sigSelColor(m_curClr);
}

void PickClrDlg::setColor()
{
    chooseSender();
}

void PickClrDlg::setColor_Recent()
{
    chooseSender();
}

void PickClrDlg::setClr(const QColor& color)
{
    m_curClr = color;
    const QString name = color.name();
    for (QAbstractButton* button : m_group->buttons()) {
        // name() yields lower-case "#rrggbb" without alpha, so an entry "#FF8000" matches the
        // colour (255, 128, 0), while one written as a word does not. The first match wins.
        if (button->property("color").toString().toLower() == name) {
            const QSignalBlocker blocker(button);
            button->setChecked(true);
            return;
        }
    }
}

void PickClrDlg::setCurClr(const QColor& color)
{
    m_curClr = color;
    emit sigSelColor(color);
}

void PickClrDlg::showCustomColor()
{
    OvColorDialog dialog(this);
    dialog.setCurrentColor(m_curClr);
    OvDialogBase::adjuestDlgSizeAndShow(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Reached only on acceptance, so cancelling keeps the old colour and emits nothing.
    // currentColor stands in when the dialog reports no valid selection.
    m_curClr = dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
    emit sigSelColor(m_curClr);
}

void PickClrDlg::setClrBg(const QImage& image)
{
    m_clrBg = image;
    // A new image brings no resize event, so the scaled copy is rebuilt here.
    rescaleBackground();
    update();
}

void PickClrDlg::rescaleBackground()
{
    if (m_clrBg.isNull()) {
        m_scaledBg = QPixmap();
        return;
    }
    QPixmap source = QPixmap::fromImage(m_clrBg);
    // Borders of 50 on each side: a 120 wide image has a 20 wide middle, which a popup 260 wide
    // stretches to 160. An image under 100 in either direction yields a transparent pixmap.
    m_scaledBg = NinePatch(&source, kBgBorder, kBgBorder, width(), height());
}

bool PickClrDlg::event(QEvent* event)
{
    if (event->type() == QEvent::Close) {
        // A press outside a popup closes it: the popup only hides, to show again with
        // the next press on its colour button.
        hide();
        // The event ends here, so QDialog's own close handling does not run.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Resize)
        rescaleBackground();
    return QDialog::event(event);
}

void PickClrDlg::paintEvent(QPaintEvent*)
{
    if (m_scaledBg.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, 0, m_scaledBg);
}

void PickClrDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Global positions are used because local ones shift as the window moves. With the window
        // at (300, 200) and the press at (320, 210), a pointer at (350, 230) moves it to (330,
        // 220).
        m_windowPos = pos();
        m_pressGlobal = event->globalPosition().toPoint();
    }
    QDialog::mousePressEvent(event);
}

void PickClrDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(m_windowPos + event->globalPosition().toPoint() - m_pressGlobal);
    QDialog::mouseMoveEvent(event);
}

void PickClrDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void PickClrDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(QString());
}
