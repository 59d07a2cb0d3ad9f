/*
 * Makes a left press on the groove jump the slider to that point, while a press on the handle
 * stays with QSlider and can start a drag. track asks the style for the groove and handle and
 * reduces them to the stretch the handle's centre can cover. The two conversions use that stretch
 * in opposite directions.
 */
#include "widgets/ovslider.h"

#include <QMouseEvent>
#include <QStyleOptionSlider>

OvSlider::OvSlider(QWidget* parent)
    : QSlider(parent)
{
}

void OvSlider::track(int* start, int* span, bool* upsideDown) const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    *upsideDown = opt.upsideDown;
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    if (orientation() == Qt::Horizontal) {
        // A groove from 0 to 99 and a handle 10 wide give start 5 and span 90; pixel 5 is then the
        // minimum, or the maximum when upside down.
        const int half = handle.width() / 2;
        *start = groove.left() + half;
        *span = groove.right() - half - *start + 1;
    } else {
        const int half = handle.height() / 2;
        *start = groove.top() + half;
        *span = groove.bottom() - half - *start + 1;
    }
}

int OvSlider::pixelPosToRangeValue(int pos) const
{
    int start = 0;
    int span = 0;
    bool upsideDown = false;
    track(&start, &span, &upsideDown);
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pos - start, span, upsideDown);
}

int OvSlider::rangeValueToPixelPos(int value) const
{
    int start = 0;
    int span = 0;
    bool upsideDown = false;
    track(&start, &span, &upsideDown);
    return QStyle::sliderPositionFromValue(minimum(), maximum(), value, span, upsideDown) + start;
}

void OvSlider::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !isEnabled()) {
        QSlider::mousePressEvent(e);
        return;
    }
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const QPoint pos = e->position().toPoint();
    if (handle.contains(pos)) {
        QSlider::mousePressEvent(e);
        return;
    }
    const int v = pixelPosToRangeValue(orientation() == Qt::Horizontal ? pos.x() : pos.y());
    if (v != value()) {
        // Emits actionTriggered before the value changes, so its slots still read the old value.
        triggerAction(QAbstractSlider::SliderMove);
        setValue(v);
    }
    e->accept();
}
