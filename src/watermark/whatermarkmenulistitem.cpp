/*
 * Shows one watermark as a row whose label and rename field take turns in the same place.
 * m_strName holds the full name throughout, while the label shows as much of it as fits. A click
 * on the name reaches the row through eventFilter and leaves as sigListItemClicked; the row does
 * not clear other rows, so the receiving list does that with setListItemCheck. Set the value with
 * setCusData and the type with setParam before calling setListItemCheck, since both decide whether
 * the edit button appears.
 */
#include "watermark/whatermarkmenulistitem.h"

#include "widgets/formparts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Style sheet rules that select on a property are matched when a widget is polished, so a changed
// property shows only after polishing again.
void repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

} // namespace

void Ui_WhaterMarkMenuListItem::setupUi(QWidget* row)
{
    using FormParts::layout;
    if (row->objectName().isEmpty())
        row->setObjectName(QStringLiteral("WhaterMarkMenuListItem"));
    horizontalLayout_2 = layout<QHBoxLayout>(row, "horizontalLayout_2", 0);
    frmBg = FormParts::frame(row, "frmBg");
    horizontalLayout_3 = layout<QHBoxLayout>(frmBg, "horizontalLayout_3", 0);
    frmPopViewArrow = FormParts::frame(frmBg, "frmPopViewArrow");
    verticalLayout = layout<QVBoxLayout>(frmPopViewArrow, "verticalLayout", 0);
    btnArrow = new QToolButton(frmPopViewArrow);
    btnArrow->setObjectName(QStringLiteral("btnArrow"));
    verticalLayout->addWidget(btnArrow);
    horizontalLayout_3->addWidget(frmPopViewArrow);
    frmBtn = FormParts::frame(frmBg, "frmBtn");
    horizontalLayout = layout<QHBoxLayout>(frmBtn, "horizontalLayout", 0);
    horizontalLayout->setContentsMargins(6, 0, 0, 0);
    labWMName = FormParts::label(frmBtn, "labWMName");
    horizontalLayout->addWidget(labWMName, 1);
    NameEdit = new QLineEdit(frmBtn);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    horizontalLayout->addWidget(NameEdit, 1);
    btnEdit = new QPushButton(frmBtn);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    horizontalLayout->addWidget(btnEdit);
    horizontalLayout_3->addWidget(frmBtn, 1);
    horizontalLayout_2->addWidget(frmBg);
}

WhaterMarkMenuListItem::WhaterMarkMenuListItem(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_WhaterMarkMenuListItem)
{
    ui->setupUi(this);
    ui->frmBtn->installEventFilter(this);
    ui->btnArrow->installEventFilter(this);
    // The name's room is known only once the row is laid out, after it was given its name
    // and its fixed size: elided against the label's first width, short names were cut.
    ui->labWMName->installEventFilter(this);
    ui->NameEdit->hide();
    ui->btnEdit->hide();
    connect(ui->btnEdit, &QPushButton::clicked, this, &WhaterMarkMenuListItem::onBtnEditClicked);
    connect(ui->NameEdit, &QLineEdit::editingFinished, this, &WhaterMarkMenuListItem::onBtnPngEditNameFinished);
}

WhaterMarkMenuListItem::~WhaterMarkMenuListItem()
{
    delete ui;
}

QToolButton* WhaterMarkMenuListItem::arrowBtn() const { return ui->btnArrow; }
QLabel* WhaterMarkMenuListItem::labelName() const { return ui->labWMName; }
QFrame* WhaterMarkMenuListItem::frmBtn() const { return ui->frmBtn; }

QRect WhaterMarkMenuListItem::arrowRect() const
{
    return QRect(0, 0, 24, height());
}

void WhaterMarkMenuListItem::setParam(const QString& name, bool checked, int type)
{
    m_nType = type;
    ui->btnArrow->setCheckable(true);
    // Exclusion reaches only buttons with the same parent, and each mark has a frame of its own:
    // the single choice among rows is kept by the list.
    ui->btnArrow->setAutoExclusive(true);
    ui->btnArrow->setChecked(checked);
    ui->btnArrow->setProperty("btnType", type);
    repolish(ui->btnArrow);
    m_strName = name;
    onRejustSetText(name);
}

void WhaterMarkMenuListItem::onSetText(const QString& text)
{
    m_strName = text;
    onRejustSetText(text);
}

// Store the text in m_strName first, since that is what appears when the text fits. With room for
// 150 pixels, a name of 120 is shown whole without a tool tip; one of 200 is cut at the right and
// the tool tip gives it in full.
void WhaterMarkMenuListItem::onRejustSetText(const QString& text)
{
    const QFontMetrics metrics(font());
    const int room = ui->labWMName->width();
    if (metrics.boundingRect(text).width() <= room) {
        ui->labWMName->setText(m_strName);
        ui->labWMName->setToolTip(QString());
    } else {
        ui->labWMName->setText(metrics.elidedText(text, Qt::ElideRight, room));
        ui->labWMName->setToolTip(m_strName);
    }
}


void WhaterMarkMenuListItem::setListItemCheck(bool checked)
{
    ui->labWMName->setProperty("IsChecked", checked);
    repolish(ui->labWMName);
    ui->btnArrow->setChecked(checked);
    const int value = m_value.toInt();
    // Only rows of the editing list with a value other than 0 or 1 can show the edit button:
    // checking value 2 shows it, checking value 1 leaves it as it was.
    if (m_nType == 3 && value != 0 && value != 1) {
        ui->btnEdit->setVisible(checked);
        if (!checked)
            ui->NameEdit->hide();
    }
}

void WhaterMarkMenuListItem::setListItemClicked()
{
    {
        const QSignalBlocker blocker(ui->btnArrow);
        ui->btnArrow->setChecked(true);
    }
    emit sigListItemClicked(this);
}

void WhaterMarkMenuListItem::onBtnEditClicked()
{
    ui->labWMName->hide();
    // Starts from the full name, not from the label's shortened text.
    ui->NameEdit->setText(m_strName);
    ui->NameEdit->show();
    ui->NameEdit->setFocus();
}

// Runs on Return and when the field loses focus. The text is taken as typed, even if empty or
// unchanged, and m_strName is updated before the signal so that receivers read the new name from
// name().
void WhaterMarkMenuListItem::onBtnPngEditNameFinished()
{
    m_strName = ui->NameEdit->text();
    emit sgWaterMarkNameChenged(m_strName);
    ui->labWMName->show();
    ui->NameEdit->hide();
    onRejustSetText(m_strName);
}

bool WhaterMarkMenuListItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->labWMName && event->type() == QEvent::Resize) {
        onRejustSetText(m_strName);
        // Not consumed: the label still has to handle its own resize.
        return false;
    }
    if (watched == ui->frmBtn && event->type() == QEvent::MouseButtonRelease) {
        setListItemClicked();
        return true;
    }
    if (watched == ui->btnArrow) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return true; // the mark itself does not choose the row
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
