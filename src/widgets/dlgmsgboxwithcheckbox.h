// A confirmation box with an icon, a message, a "Don't remind me" check box
// and Cancel/OK. Abstract: each subclass names the settings key that keeps the
// check box, reads it in init() and stores it in its destructor. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class Ui_DlgMsgBoxWithCheckbox {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frmContents = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lblIcon = nullptr;
    QLabel* label = nullptr;
    QFrame* frmButtonBoxGroup = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QCheckBox* chkRemind = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnOK = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class DlgMsgBoxWithCheckbox : public OvDialogBase
{
    Q_OBJECT

public:
    explicit DlgMsgBoxWithCheckbox(QWidget* parent = nullptr);
    ~DlgMsgBoxWithCheckbox() override;

    // Sets the check box from the subclass's key; the subclass calls it at
    // the end of its own constructor.
    virtual void init() = 0;

protected:
    Ui_DlgMsgBoxWithCheckbox* ui;
};
