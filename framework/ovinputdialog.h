// The framework's one-line text input dialog (rename, new task name). exec()
// runs through the registry and test seam of framework dialogs. Main thread only.
#pragma once

#include <QInputDialog>

class OvInputDialog : public QInputDialog
{
    Q_OBJECT

public:
    explicit OvInputDialog(QWidget* parent = nullptr, Qt::WindowFlags f = {});
    ~OvInputDialog() override;

    // maxLength of the line edit; longer text is cut.
    void setMaxInputLength(int length);

    // 1 accepted, 0 rejected.
    int exec() override;
};
