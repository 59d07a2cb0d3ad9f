/*
 * Draws a combo box whose model rows are empty: the texts and data live in two parallel lists in
 * PrivateListWidget, and the delegate and paintEvent look the text up by row number. A left press
 * on a row's delete picture goes from the delegate's editorEvent to triggerRemoveItem, and a timer
 * then runs removeItem. m_removeRow carries the row across that delay and also tells hidePopup to
 * keep the popup open once. The left indent is -1 until the first paintEvent measures it, and the
 * delegate uses it for drawing and hit testing alike.
 */
#include "widgets/customcombox.h"

#include "core/utils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

// ---- PrivateListWidgetDelegate ----

PrivateListWidgetDelegate::PrivateListWidgetDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void PrivateListWidgetDelegate::setButtonListWidget(PrivateListWidget* list, CustomCombox* combo)
{
    m_list = list;
    m_combo = combo;
}

QRect PrivateListWidgetDelegate::deletePixRect(const QStyleOptionViewItem& option, int* right) const
{
    const QPixmap pixmap = m_list ? m_list->deletedPixmap() : QPixmap();
    const int indent = m_combo ? m_combo->getLeftIndent() : 0;
    const QSize size = pixmap.size() / pixmap.devicePixelRatio();
    QRect rect(QPoint(0, 0), size);
    // With the row starting at 0, an indent of 4 and a picture 15 wide, the centre is at x = 11
    // and the picture covers 4 to 18. Without a picture the rectangle is empty and no press can
    // hit it.
    rect.moveCenter(QPoint(option.rect.left() + indent + size.width() / 2, option.rect.center().y()));
    if (right)
        *right = rect.right();
    return rect;
}

void PrivateListWidgetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // The base class paints the background and selection; the item has no text of its own for it
    // to draw.
    QStyledItemDelegate::paint(painter, option, index);
    if (!m_list || !m_combo)
        return;
    const int indent = m_combo->getLeftIndent();
    QRect textRect = option.rect;
    const QPixmap pixmap = m_list->deletedPixmap();
    if (pixmap.isNull()) {
        textRect.setLeft(option.rect.left() + indent);
    } else {
        painter->drawPixmap(deletePixRect(option, nullptr), pixmap);
        // The text starts after the combo's icon width, not the picture's own: indent 4 and icon
        // width 16 put it 25 from the row's left edge.
        textRect.setLeft(option.rect.left() + indent + m_combo->iconSize().width() + 5);
    }
    const QStringList texts = m_list->texts();
    if (index.row() < 0 || index.row() >= texts.size())
        return;
    const QString text = m_list->fontMetrics().elidedText(texts.at(index.row()), Qt::ElideMiddle, textRect.width());
    painter->save();
    painter->setFont(m_list->font());
    painter->setPen(option.palette.color((option.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                 : QPalette::Text));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

bool PrivateListWidgetDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                            const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress && m_combo) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && deletePixRect(option, nullptr).contains(me->position().toPoint())) {
            m_combo->triggerRemoveItem(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- PrivateListWidget ----

PrivateListWidget::PrivateListWidget(QWidget* parent, CustomCombox* combo)
    : QListWidget(parent)
    , m_delegate(new PrivateListWidgetDelegate(this))
{
    m_delegate->setButtonListWidget(this, combo);
    setItemDelegate(m_delegate);
}

void PrivateListWidget::addText(const QString& text, const QVariant& data)
{
    m_texts.append(text);
    m_datas.append(data);
    addItem(new QListWidgetItem());
}

void PrivateListWidget::setDeletedPicture(const QString& path)
{
    m_deletedPicture = path;
    m_deletedPixmap = QPixmap(path);
}

bool PrivateListWidget::removeEntry(int row)
{
    if (row < 0 || row >= m_texts.size())
        return false;
    m_texts.removeAt(row);
    m_datas.removeAt(row);
    // The rows are blank and alike, so only their number matters: removing row 1 of a, b, c leaves
    // a and c with two blank rows. clear() also loses the current row, which removeItem sets
    // again.
    clear();
    for (int i = 0; i < m_texts.size(); ++i)
        addItem(new QListWidgetItem());
    return true;
}

// ---- CustomCombox ----

CustomCombox::CustomCombox(QWidget* parent)
    : QComboBox(parent)
    , m_list(new PrivateListWidget(this, this))
{
    m_list->setObjectName(QStringLiteral("privateListWidget"));
    m_list->setMouseTracking(true);
    // Polished after the object name is set, so a style sheet rule for that name can fill
    // deletedPicture before the first paint.
    m_list->ensurePolished();
    ensurePolished();
    // The model has to be set before the view: QListWidget does not accept another model, so
    // setView must find the list's own already in the combo box.
    setModel(m_list->model());
    setView(m_list);
    setEditable(false);
    setMinimumContentsLength(20);
    // The popup's window must not take the focus from the recorded application.
    Utils::setTopWindowLevel(view()->window(), false);
    hide();
}

void CustomCombox::addText(const QString& text, const QVariant& data)
{
    m_list->addText(text, data);
    show();
}

QStringList CustomCombox::getAllText() const
{
    return m_list->texts();
}

QList<QVariant> CustomCombox::getAllTextData() const
{
    return m_list->datas();
}

void CustomCombox::triggerRemoveItem(int row)
{
    m_removeRow = row;
    QTimer::singleShot(10, this, &CustomCombox::removeItem);
}

void CustomCombox::removeItem()
{
    if (!m_list->removeEntry(m_removeRow))
        return;
    // m_removeRow keeps its value here; hidePopup resets it.
    if (!m_list->texts().isEmpty())
        m_list->setCurrentRow(m_removeRow);
    else
        hide();
}

void CustomCombox::hidePopup()
{
    // The click on a delete picture also closes the popup; keep it open once
    // so the user can go on removing entries.
    if (m_removeRow != -1 && !m_list->texts().isEmpty()) {
        m_removeRow = -1;
        return;
    }
    QComboBox::hidePopup();
}

void CustomCombox::paintEvent(QPaintEvent* /*e*/)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &painter, this);
    const QPixmap pixmap = m_list->deletedPixmap();
    if (!pixmap.isNull())
        opt.currentIcon = QIcon(pixmap);
    const int current = currentIndex();
    // The model's own text is empty, so the text shown in the closed box comes from the list.
    if (current >= 0 && current < m_list->texts().size())
        opt.currentText = m_list->texts().at(current);
    style()->drawControl(QStyle::CE_ComboBoxLabel, &opt, &painter, this);
    if (m_leftIndent == -1)
        m_leftIndent = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this).left();
}
