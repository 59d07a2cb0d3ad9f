// Asks what closing the main window should do, minimise to the status item or exit,
// with a "Don't remind me" check box; OK stores the choice ("CloseWhenClos") and the
// check box ("RemindClose"). Nothing opens it yet. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

class Ui_DlgQuitMessage {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frmContents = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frmMessage = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* lblWarningIcon = nullptr;
    QLabel* label = nullptr;
    QFrame* frmItemsBg = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QRadioButton* rdbTray = nullptr;
    QRadioButton* rdbClose = nullptr;
    QFrame* frmButtonGroup = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QCheckBox* chbRemindAgain = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QToolButton* btnOK = nullptr;
    QToolButton* btnCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class DlgQuitMessage : public OvDialogBase
{
    Q_OBJECT

public:
    explicit DlgQuitMessage(QWidget* parent = nullptr);
    ~DlgQuitMessage() override;

    Ui_DlgQuitMessage* form() const { return ui; }

public slots:
    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui_DlgQuitMessage* ui;
};
