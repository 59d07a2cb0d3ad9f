// The recording-history window: a kind filter and a search field over the history list,
// with "Record more" and "Remove all". The bottom tool bar keeps one for the
// application's life and runs it modally. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"
#include "widgets/ovcomboboxviewitemdelegate.h"

#include <QColor>

class HistoryFileListWidget;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;
class SearchEdit;

class Ui_RecordHistoryDlg {
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* femContent = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmListTop = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* label = nullptr;
    QComboBox* cmbType = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QLabel* lblSearch = nullptr;
    SearchEdit* lineEdit = nullptr;
    HistoryFileListWidget* lstFile = nullptr;
    QFrame* frmRcBtn = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QToolButton* btnReRecord = nullptr;
    QSpacerItem* horizontalSpacer_3 = nullptr;
    QToolButton* btnRemoveAll = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class RecordHistoryDlg : public OvDialogBase, public PopupRowColours
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorHover READ colorHover WRITE setColorHover)
    Q_PROPERTY(QColor ColorNormal READ colorNormal WRITE setColorNormal)
    Q_PROPERTY(QColor ColorBacHover READ colorBacHover WRITE setColorBacHover)
    Q_PROPERTY(QColor ColorBacNormal READ colorBacNormal WRITE setColorBacNormal)

public:
    explicit RecordHistoryDlg(QWidget* parent = nullptr);
    ~RecordHistoryDlg() override;

    // Back to "Show all"; the tool bar calls it after the list has taken a new save.
    void isAddedHistory();

    Ui_RecordHistoryDlg* form() const { return ui; }
    OvComboboxViewItemDelegate* popupDelegate() const { return m_pDelegate; }

public slots:
    void onChangeTypeShow(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void initCombobox();

    Ui_RecordHistoryDlg* ui;
    OvComboboxViewItemDelegate* m_pDelegate = nullptr;
};
