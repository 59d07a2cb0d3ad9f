// The watermark manager: the modal window in which watermarks are created, edited and
// chosen. It works on a copy of the store's list; the owner reads the public results
// when it finishes and writes the list file. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

class QFrame;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

class Ui_DlgWatermarkManage {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* btnClose = nullptr;

    void setupUi(QDialog* dialog);
};

class DlgWatermarkManage : public OvDialogBase
{
    Q_OBJECT

public:
    explicit DlgWatermarkManage(QWidget* parent = nullptr);
    ~DlgWatermarkManage() override;

    // Makes the connections and loads the lists; called once after construction.
    void onInitUI();

    Ui_DlgWatermarkManage* form() const { return ui; }

    // Results for the owner: make m_nAppliedIndex current when finished; the list was
    // saved (write the file even when rejected); the watermark chosen by Apply (-1 none).
    bool m_bUseAppliedIndex = true;
    bool m_bSaved = false;
    int m_nAppliedIndex = -1;

public slots:
    void show();

private:
    Ui_DlgWatermarkManage* ui;
};
