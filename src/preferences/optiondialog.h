// The preferences dialog: navigation buttons on the left, the setting groups
// stacked in one scroll area on the right, and Restore, OK and Cancel. The
// hotkeys group holds the five hotkey rows, which store their own changes at
// once. Built by ShortcutTool and run modally. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

class FrameMASShotcut;
class OvAutoMoveScrollArea;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Page of the preferences dialog asked for by the launcher and the status
// item. Append only: callers pass these numbers.
enum SETTINGPAGE {
    SP_Mouse = 0,
    SP_Output = 1,
    SP_Hotkeys = 2,
    SP_Recording = 3,
};

class Ui_OptionDialog
{
public:
    QVBoxLayout* verticalLayout_11 = nullptr;
    QFrame* frmTopPadding = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* clientLayout = nullptr;
    QFrame* frmContent = nullptr;
    QHBoxLayout* contentLayout = nullptr;
    QFrame* frmButtom = nullptr;
    QVBoxLayout* navigationLayout = nullptr;
    QPushButton* btnRecording = nullptr;
    QPushButton* btnMouse = nullptr;
    QPushButton* btnHotkeys = nullptr;
    QPushButton* btnOutput = nullptr;
    QPushButton* btnSystem = nullptr;
    OvAutoMoveScrollArea* scrollArea = nullptr;
    QFrame* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* groupsLayout = nullptr;
    QGroupBox* gbRecording = nullptr;
    QGroupBox* gbMouse = nullptr;
    QGroupBox* gbHotkeys = nullptr;
    QVBoxLayout* verticalLayout_19 = nullptr;
    QFrame* frmWarringBg = nullptr;
    QHBoxLayout* warningLayout = nullptr;
    QLabel* lblWarringIcon = nullptr;
    QLabel* label_7 = nullptr;
    FrameMASShotcut* frmMASShortcut = nullptr;
    QGroupBox* gbOutput = nullptr;
    QGroupBox* gbSystem = nullptr;
    QFrame* frmButtonBoxBackGround = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* btnRestor = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class OptionDialog : public OvDialogBase
{
    Q_OBJECT

public:
    explicit OptionDialog(QWidget* parent = nullptr);
    ~OptionDialog() override;

    // The page shown when the dialog is shown (other values: the top).
    void showSettingPage(int page);
    // Loads the controls from the settings; true.
    bool init();

    Ui_OptionDialog* form() const { return ui; }

public slots:
    void onRestor();
    void showWidget();
    void checkWhichGroup();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui_OptionDialog* ui;
    QButtonGroup* m_navigation;
    int m_nSettingPage = -1;
};
