/*
 * Converts between real pixels and the halved numbers shown in half-size retina mode, and holds
 * back valueChanged while digits are typed. Stepping and Enter keys report at once; for other keys
 * focusOutEvent() compares with the value held at focus-in.
 */
#include "widgets/customspin.h"

#include "core/recordparameter.h"

#include <QKeyEvent>

CustomSpin::CustomSpin(QWidget* parent)
    : QSpinBox(parent)
{
}

void CustomSpin::setCustomValue(int value)
{
    // Integer division drops an odd pixel: 1081 is shown as 540 and read back as 1080.
    if (RecordParameter::instance()->isRetinaAndHalfSizeMode())
        value /= 2;
    setValue(value);
}

void CustomSpin::setCustomRange(int min, int max)
{
    if (RecordParameter::instance()->isRetinaAndHalfSizeMode())
        max /= 2;
    setRange(min, max);
}

int CustomSpin::customValue() const
{
    if (RecordParameter::instance()->isRetinaAndHalfSizeMode())
        return value() * 2;
    return value();
}

void CustomSpin::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QSpinBox::keyPressEvent(e);
        return;
    default:
        break;
    }
    // A half-typed number is no size yet: report it when the field is left.
    const bool wasBlocked = blockSignals(true);
    QSpinBox::keyPressEvent(e);
    // Restoring the earlier state, not plain false, keeps a caller's own block in force.
    blockSignals(wasBlocked);
}

void CustomSpin::focusInEvent(QFocusEvent* e)
{
    m_focusValue = value();
    QSpinBox::focusInEvent(e);
}

void CustomSpin::focusOutEvent(QFocusEvent* e)
{
    // The base goes first because it may still commit typed text.
    QSpinBox::focusOutEvent(e);
    if (value() != m_focusValue)
        emit valueChanged(value());
}
