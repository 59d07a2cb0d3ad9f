// The size field of the custom recording region: a spin box that reports a
// typed value once, when the user leaves the field, not at every digit.
// Main thread only.
#pragma once

#include <QSpinBox>

class CustomSpin : public QSpinBox
{
    Q_OBJECT

public:
    explicit CustomSpin(QWidget* parent = nullptr);

    // Value and range in real pixels; the field shows halves in the
    // half-size retina mode of the settings.
    void setCustomValue(int value);
    void setCustomRange(int min, int max);
    int customValue() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int m_focusValue = 0;
};
