// Asks whether history entries are to be removed, and whether their files go to the
// Trash as well; stores that choice under "DeleteLocalFile" on OK. It removes nothing
// itself. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

class Ui_DlgDeleteFile {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frmContents = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* lblDelIcon = nullptr;
    QLabel* lblDelInfo = nullptr;
    QFrame* frmButtonBoxGroup = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QCheckBox* chbDelete = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QToolButton* btnOk = nullptr;
    QToolButton* btnCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class DlgDeleteFile : public OvDialogBase
{
    Q_OBJECT

public:
    explicit DlgDeleteFile(QWidget* parent = nullptr);
    ~DlgDeleteFile() override;

    // The settings key of the choice; true (the default) sends files to the Trash.
    static QString deleteLocalFileKey();

    Ui_DlgDeleteFile* form() const { return ui; }

public slots:
    // Stores the check box, then closes accepted.
    void accept() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_DlgDeleteFile* ui;
};
