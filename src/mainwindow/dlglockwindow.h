// "Window Selection": the user picks the windows of a window recording in one of three
// modes (one window, only the ticked ones, all but the ticked ones) over a live composite
// preview from the engine; OK stores the choice in the settings model. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

#include <QList>
#include <memory>

class CompositedImage;
class NsImageViewWidget;
class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QWidget;

// The form's widget pointers, null until setupUi has run. The widgets belong to their Qt parents,
// so deleting this object leaves them alone.
class Ui_DlgLockWindow {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frmChoose = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frmLeft = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* btnSingle = nullptr;
    QPushButton* btnInclude = nullptr;
    QPushButton* btnExclude = nullptr;
    QFrame* fmContent = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QFrame* frmleft = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QListWidget* listWdgWindow = nullptr;
    QFrame* frmFrash = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QPushButton* btnFrash = nullptr;
    QFrame* frmRight = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageTip = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QFrame* frmPic = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QLabel* lblPic = nullptr;
    QFrame* frmTip = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QLabel* lblTip = nullptr;
    QWidget* pageView = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    NsImageViewWidget* imageViewWidget = nullptr;
    QFrame* frmCtrl = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QPushButton* btnRecord = nullptr;
    QPushButton* btnCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class DlgLockWindow : public OvDialogBase
{
    Q_OBJECT

public:
    explicit DlgLockWindow(QWidget* parent = nullptr);
    ~DlgLockWindow() override;

    // The constructor does not call this: until it runs, the buttons show single mode whatever
    // mode() says. Called after showRegionBox is connected, it also tells the listener the
    // starting state.
    void initModeSelected();
    QString getWindowName() const { return m_strSelWindowName; }

    int mode() const { return m_nMode; }
    // In row order; empty in single mode.
    QList<int> tickedIds() const { return m_lstCheckedIds; }
    int selectedId() const { return m_nSelWindowId; }
    // Stays owned by the dialog, which deletes it.
    Ui_DlgLockWindow* form() const { return ui; }
    QTimer* refreshTimer() const { return m_pTimer; }

public slots:
    void initWindowList();
    void onAccept();
    void onChangeModle();
    void onTimerOut();
    void onChbStateChange();
    void onSelectChange();

signals:
    // False for single mode, true for the two tick modes; sent by initModeSelected.
    void showRegionBox(bool show);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void intiComposited();

    Ui_DlgLockWindow* ui;
    // A WINDOW_MODLE_ value, in the tick modes also handed to the engine as its list option.
    int m_nMode;
    // Holds both engine handles; released before the widget it draws into.
    std::unique_ptr<CompositedImage> m_pComposited;
    // 0 while no row has been picked. A refill keeps it, so the same window can be selected again.
    int m_nSelWindowId = 0;
    // Rebuilt from the check boxes by onChbStateChange; initWindowList reads it to restore the
    // ticks.
    QList<int> m_lstCheckedIds;
    // Text of the last selected row, already shortened if it was too wide; it stays when the
    // selection goes.
    QString m_strSelWindowName;
    // In pixels; wider titles are cut in the middle.
    int m_nMaxLabelWidth = 260;
    QTimer* m_pTimer;
};
