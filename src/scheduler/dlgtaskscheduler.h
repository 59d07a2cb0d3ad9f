// The scheduled-recording window: the task list and its editor. The tool bar builds it
// for one modal run. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

class QFrame;
class QVBoxLayout;

class Ui_dlgTaskScheduler {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;

    void setupUi(QDialog* dialog);
};

class dlgTaskScheduler : public OvDialogBase
{
    Q_OBJECT

public:
    explicit dlgTaskScheduler(QWidget* parent = nullptr);
    ~dlgTaskScheduler() override;

private:
    Ui_dlgTaskScheduler* ui;
};
