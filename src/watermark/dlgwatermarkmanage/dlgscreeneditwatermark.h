// The position editor: a frameless dialog laid exactly over a captured screen
// region, whose canvas lets the user move and resize the watermark; it closes
// on its OK button or Escape. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

class QFrame;
class QVBoxLayout;
class WatermarkEditorFrame;

class Ui_DlgScreenEditWaterMark {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    WatermarkEditorFrame* frmContent = nullptr;

    void setupUi(QDialog* dialog);
};

class DlgScreenEditWaterMark : public OvDialogBase
{
    Q_OBJECT

public:
    explicit DlgScreenEditWaterMark(QWidget* parent = nullptr);
    ~DlgScreenEditWaterMark() override;

    WatermarkEditorFrame* getScreenEditWaterMarkFrame() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ui_DlgScreenEditWaterMark* ui;
};
