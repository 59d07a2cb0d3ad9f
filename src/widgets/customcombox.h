// A combo box of named entries with a delete picture on each popup row (the
// attachment list of the feedback form). The popup list keeps the entries'
// texts and data; its own rows are empty and painted by the row delegate.
// Main thread only.
#pragma once

#include <QComboBox>
#include <QList>
#include <QListWidget>
#include <QPixmap>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>

class CustomCombox;
class PrivateListWidget;

class PrivateListWidgetDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit PrivateListWidgetDelegate(QObject* parent = nullptr);

    void setButtonListWidget(PrivateListWidget* list, CustomCombox* combo);
    // Where the delete picture of a row lies; *right gets its right edge.
    QRect deletePixRect(const QStyleOptionViewItem& option, int* right) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    PrivateListWidget* m_list = nullptr;
    CustomCombox* m_combo = nullptr;
};

class PrivateListWidget : public QListWidget
{
    Q_OBJECT
    Q_PROPERTY(QString deletedPicture READ deletedPicture WRITE setDeletedPicture)

public:
    PrivateListWidget(QWidget* parent, CustomCombox* combo);

    void addText(const QString& text, const QVariant& data);
    QString deletedPicture() const { return m_deletedPicture; }
    void setDeletedPicture(const QString& path);
    QPixmap deletedPixmap() const { return m_deletedPixmap; }

    QStringList texts() const { return m_texts; }
    QList<QVariant> datas() const { return m_datas; }
    // Removes one entry and rebuilds the empty rows; false for a bad row.
    bool removeEntry(int row);

private:
    PrivateListWidgetDelegate* m_delegate;
    QStringList m_texts;
    QList<QVariant> m_datas;
    QString m_deletedPicture;
    QPixmap m_deletedPixmap;
};

class CustomCombox : public QComboBox
{
    Q_OBJECT

public:
    explicit CustomCombox(QWidget* parent = nullptr);

    void addText(const QString& text, const QVariant& data);
    QStringList getAllText() const;
    QList<QVariant> getAllTextData() const;
    int getLeftIndent() const { return m_leftIndent; }
    // Marks the row and removes it a moment later, once the popup's own
    // handling of the click is over.
    void triggerRemoveItem(int row);
    void hidePopup() override;

    PrivateListWidget* listWidget() const { return m_list; }
    int pendingRemoveRow() const { return m_removeRow; }

public slots:
    void removeItem();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    PrivateListWidget* m_list;
    int m_removeRow = -1;
    int m_leftIndent = -1;
};
