// One row of the watermark lists: a check mark, the (elided) name, and for the editing
// list a rename field. The row is chosen by clicking its name, not the mark. Main
// thread only.
#pragma once

#include <QVariant>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class Ui_WhaterMarkMenuListItem {
public:
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QFrame* frmBg = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QFrame* frmPopViewArrow = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QToolButton* btnArrow = nullptr;
    QFrame* frmBtn = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labWMName = nullptr;
    QLineEdit* NameEdit = nullptr;
    QPushButton* btnEdit = nullptr;

    void setupUi(QWidget* row);
};

class WhaterMarkMenuListItem : public QWidget
{
    Q_OBJECT

public:
    explicit WhaterMarkMenuListItem(QWidget* parent = nullptr);
    ~WhaterMarkMenuListItem() override;

    // 0 "No Watermark", 1 picture, 2 text (menu rows); 3 a row of the editing list.
    void setParam(const QString& name, bool checked, int type);
    void setCusData(const QVariant& value) { m_value = value; }
    QVariant cusData() const { return m_value; }
    QString name() const { return m_strName; }
    int type() const { return m_nType; }
    QToolButton* arrowBtn() const;
    QLabel* labelName() const;
    QFrame* frmBtn() const;
    QRect arrowRect() const;
    void setListItemCheck(bool checked);
    void setListItemClicked();

public slots:
    void onSetText(const QString& text);
    void onRejustSetText(const QString& text);
    void onBtnEditClicked();
    void onBtnPngEditNameFinished();

signals:
    void sigListItemClicked(WhaterMarkMenuListItem* row);
    void sgWaterMarkNameChenged(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui_WhaterMarkMenuListItem* ui;
    QVariant m_value;
    QString m_strName;
    int m_nType = 0;
};
