// A slider that jumps to the clicked position instead of stepping by a page.
// Main thread only.
#pragma once

#include <QSlider>

class OvSlider : public QSlider
{
    Q_OBJECT

public:
    explicit OvSlider(QWidget* parent = nullptr);

    int pixelPosToRangeValue(int pos) const;
    int rangeValueToPixelPos(int value) const;

    void setFlagValue(int value) { m_flagValue = value; }
    int getFlagValue() const { return m_flagValue; }

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    // The first pixel a value maps to, the number of pixels values span, and
    // whether values grow against the coordinates (vertical sliders do).
    void track(int* start, int* span, bool* upsideDown) const;

    int m_flagValue = 0;
};
