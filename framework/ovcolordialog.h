// The framework's colour chooser: Qt's own widget dialog, never the platform's,
// so it looks alike everywhere and the test seam can drive it. Main thread only.
#pragma once

#include <QColorDialog>

class OvColorDialog : public QColorDialog
{
    Q_OBJECT

public:
    explicit OvColorDialog(QWidget* parent = nullptr);
    ~OvColorDialog() override;

    // 1 accepted (selectedColor() is then valid), 0 rejected.
    int exec() override;
};
