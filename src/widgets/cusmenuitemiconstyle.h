// A style that only sets the icon size of menu items. Any thread that owns
// the widgets using it (the main thread).
#pragma once

#include <QCommonStyle>

class CusMenuItemIconStyle : public QCommonStyle
{
    Q_OBJECT

public:
    CusMenuItemIconStyle();

    void SetCustomSize(int size) { m_iconSize = size; }
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    int m_iconSize = 18;
};
