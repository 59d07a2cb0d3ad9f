// The list of watermark rows: in the tool bar's menu "No Watermark" and every stored
// watermark as single-choice rows. Main thread only.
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
    void addCheckBoxItem(const QVariant& value, const QString& name, bool checked, int type);
    // The checked row's value, -1 when none.
    int getCurDataIndex() const;
    void retranslateItem();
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
