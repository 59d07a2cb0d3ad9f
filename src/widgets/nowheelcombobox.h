// A combo box that takes no focus and lets the mouse wheel scroll whatever
// holds it. Main thread only.
#pragma once

#include <QComboBox>

class NoWheelCombobox : public QComboBox
{
    Q_OBJECT

public:
    explicit NoWheelCombobox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* e) override;
};
