/*
 * Fills a list with row widgets and keeps track of the checked one. Each row carries a value, an
 * index into the store's list or -1 for no watermark, and this value rather than the row number
 * goes out in sigPopViewListItemClicked. m_pCheckedRow is the shared state: loading sets it, a
 * click moves it, and removal clears it before the next row is chosen. It points to a widget the
 * list owns, so it must be reset before that widget is destroyed.
 */
#include "watermark/wmcustomlistwidget.h"

#include "framework/ovresourcemgr.h"
#include "watermark/watermarkdatamanage.h"
#include "watermark/whatermarkmenulistitem.h"

WMCustomListWidget::WMCustomListWidget(QWidget* parent)
    : QListWidget(parent)
{
    // Fractions are dropped: at a zoom of 1.25 the row is 287 x 37.
    const double zoom = OvResourceMgr::getZoomDPI();
    m_rowSize = QSize(int(230 * zoom), int(30 * zoom));
}

void WMCustomListWidget::updateGeometries()
{
    QListWidget::updateGeometries();
}

void WMCustomListWidget::onLoadData(int currentIndex)
{
    m_pCheckedRow = nullptr;
    clear();
    addCheckBoxItem(-1, tr("No Watermark"), currentIndex == -1, 0);
    const QList<WaterMarkData>& marks = WaterMarkDataManage::instance()->m_lstWaterMark;
    // Row numbers run one ahead of the indexes here: index 2 is in row 3.
    for (int i = 0; i < marks.size(); ++i)
        addCheckBoxItem(i, marks.at(i).m_strWaterMarkName, i == currentIndex, marks.at(i).m_bPic ? 1 : 2);
}

void WMCustomListWidget::onEditUILoadData(bool pictures)
{
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    const QList<WaterMarkData>& marks = store->m_lstWaterMark;
    const int current = store->m_nCurIndex;
    // With picture, text, picture stored and the text at index 1 current, the picture list gets
    // rows with the values 0 and 2, and value 0 is checked.
    const bool currentOfKind = current >= 0 && current < marks.size() && marks.at(current).m_bPic == pictures;
    bool first = true;
    for (int i = 0; i < marks.size(); ++i) {
        if (marks.at(i).m_bPic != pictures)
            continue;
        addCheckBoxItem(i, marks.at(i).m_strWaterMarkName, currentOfKind ? i == current : first, 3);
        first = false;
    }
}

void WMCustomListWidget::addCheckBoxItem(const QVariant& value, const QString& name, bool checked, int type)
{
    auto* row = new WhaterMarkMenuListItem(this);
    row->setFixedSize(m_rowSize);
    row->setCusData(value);
    row->setParam(name, checked, type);
    auto* item = new QListWidgetItem(this);
    item->setSizeHint(m_rowSize);
    setItemWidget(item, row);
    if (checked) {
        if (m_pCheckedRow)
            m_pCheckedRow->setListItemCheck(false);
        m_pCheckedRow = row;
        setCurrentItem(item);
        row->setListItemCheck(true);
    }
    connect(row, &WhaterMarkMenuListItem::sigListItemClicked, this,
            &WMCustomListWidget::onPopViewCheckboxListItemClicked);
    connect(row, &WhaterMarkMenuListItem::sgWaterMarkNameChenged, this, &WMCustomListWidget::sgWaterMarkNameChenged);
}

void WMCustomListWidget::onPopViewCheckboxListItemClicked(WhaterMarkMenuListItem* row)
{
    // Read before the mark moves. Clicking the checked row again gives the same index twice, and
    // the signal is still sent.
    const int previous = m_pCheckedRow ? m_pCheckedRow->cusData().toInt() : -1;
    if (m_pCheckedRow)
        m_pCheckedRow->setListItemCheck(false);
    row->setListItemCheck(true);
    m_pCheckedRow = row;
    // The chosen row is also the current one, so the keyboard moves on from it.
    for (int i = 0; i < count(); ++i) {
        if (itemWidget(item(i)) == row) {
            setCurrentRow(i);
            break;
        }
    }
    emit sigPopViewListItemClicked(row->cusData().toInt(), row->name(), previous);
}

int WMCustomListWidget::getCurDataIndex() const
{
    return m_pCheckedRow ? m_pCheckedRow->cusData().toInt() : -1;
}

WhaterMarkMenuListItem* WMCustomListWidget::rowAt(int row) const
{
    return qobject_cast<WhaterMarkMenuListItem*>(itemWidget(item(row)));
}

void WMCustomListWidget::retranslateItem()
{
    // Expects a list filled by onLoadData, where row 0 is this entry; in an empty list rowAt gives
    // null and nothing happens.
    if (WhaterMarkMenuListItem* first = rowAt(0))
        first->onSetText(tr("No Watermark"));
}

void WMCustomListWidget::onRemoveItem(int)
{
    WhaterMarkMenuListItem* checked = m_pCheckedRow;
    // Cleared first, so the click below reports -1 as the previous index and does not touch the
    // deleted row. If the list is now empty there is no current item and no row is chosen.
    m_pCheckedRow = nullptr;
    for (int i = 0; checked && i < count(); ++i) {
        if (itemWidget(item(i)) == checked) {
            delete takeItem(i);
            break;
        }
    }
    if (QListWidgetItem* next = currentItem()) {
        if (auto* row = qobject_cast<WhaterMarkMenuListItem*>(itemWidget(next)))
            row->setListItemClicked();
    }
}

void WMCustomListWidget::setCurItemText(const QString& text)
{
    if (m_pCheckedRow)
        m_pCheckedRow->onSetText(text);
}

void WMCustomListWidget::setCurItemNameEditing()
{
    if (m_pCheckedRow)
        m_pCheckedRow->onBtnEditClicked();
}
