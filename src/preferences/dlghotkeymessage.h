// The hotkey reminder: tells the user about the hotkeys, shows their rows
// (without the webcam row) and offers "Don't remind me". Its frame holds the
// live global hotkeys, so the main window keeps one, hidden, for as long as
// it runs. It never takes the focus and has no close button.
// Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

class FrameMASShotcut;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class Ui_DlgHotKeyMessage
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frmContents = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frmMessage = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* lblWarningIcon = nullptr;
    QLabel* label = nullptr;
    FrameMASShotcut* frmMASShortcut = nullptr;
    QFrame* frmHotkeyHint = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lblHint = nullptr;
    QFrame* frmButtonGroup = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QCheckBox* chbRemindAgain = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* btnOK = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class DlgHotKeyMessage : public OvDialogBase
{
    Q_OBJECT

public:
    explicit DlgHotKeyMessage(QWidget* parent);
    ~DlgHotKeyMessage() override;

    Ui_DlgHotKeyMessage* form() const { return ui; }

public slots:
    // Escape ends the dialog without a close event: the choice is kept too.
    void reject() override;

protected:
    // Stores "HotkeyRemind" (true: not shown again) from the check box.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void storeRemindChoice();

    Ui_DlgHotKeyMessage* ui;
};
