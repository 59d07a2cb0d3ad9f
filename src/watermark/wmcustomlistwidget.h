// The list of watermark rows: in the tool bar's menu "No Watermark" and every stored
// watermark as single-choice rows; in the manager the watermarks of one kind, the
// checked row renamable in place. Main thread only.
#pragma once

#include <QListWidget>
#include <QVariant>

class WhaterMarkMenuListItem;

class WMCustomListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit WMCustomListWidget(QWidget* parent = nullptr);

    // "No Watermark" (-1) and each stored watermark; the row of currentIndex is checked.
    void onLoadData(int currentIndex);
    // The manager's list: one row per stored watermark of that kind (value = its
    // index), appended; the current watermark's row is checked, else the first one.
    void onEditUILoadData(bool pictures);
    void addCheckBoxItem(const QVariant& value, const QString& name, bool checked, int type);
    // The checked row's value, -1 when none.
    int getCurDataIndex() const;
    void retranslateItem();
    // Removes the checked row and chooses the row that takes its place, as a click
    // would. The argument is not used: the checked row is the one whose record the
    // manager dropped, whatever row the keyboard made current.
    void onRemoveItem(int index);
    // The checked row's name, shown; and opened for renaming.
    void setCurItemText(const QString& text);
    void setCurItemNameEditing();
    WhaterMarkMenuListItem* rowAt(int row) const;
    WhaterMarkMenuListItem* checkedRow() const { return m_pCheckedRow; }
    // Every row's fixed size (zoomed).
    QSize rowSize() const { return m_rowSize; }

public slots:
    void onPopViewCheckboxListItemClicked(WhaterMarkMenuListItem* row);

signals:
    void sigPopViewListItemClicked(int index, const QString& name, int previousIndex);
    void sgWaterMarkNameChenged(const QString& name);

protected:
    void updateGeometries() override;

private:
    QSize m_rowSize;
    WhaterMarkMenuListItem* m_pCheckedRow = nullptr;
};
