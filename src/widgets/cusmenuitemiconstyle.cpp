/*
 * Answers the small icon metric with a stored size, 18 until changed, and leaves other metrics to
 * QCommonStyle.
 */
#include "widgets/cusmenuitemiconstyle.h"

CusMenuItemIconStyle::CusMenuItemIconStyle() = default;

int CusMenuItemIconStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == QStyle::PM_SmallIconSize)
        return m_iconSize;
    return QCommonStyle::pixelMetric(metric, option, widget);
}
