// Shared by the widget kit's tests: the default skin, and pictures of widgets
// for a person to look at (written only when WIDGET_SHOT_DIR is set).
#pragma once

#include "framework/ovresourcemgr.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

namespace WidgetTest {

inline void applyDefaultSkin()
{
    OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
}

inline void shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("WIDGET_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The colour of one pixel of the widget as it paints now.
inline QColor pixelAt(QWidget* w, QPoint p)
{
    return w->grab().toImage().pixelColor(p);
}

// The number of pixels of the widget, as it paints now, that match.
template <class Match>
int countPixels(QWidget* w, Match match)
{
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (match(img.pixelColor(x, y)))
                ++n;
    return n;
}

// A shown window with the field under test and a plain line edit to move the focus to;
// resized when a size is given.
struct FocusHost
{
    QWidget window;
    QLineEdit* other;
    explicit FocusHost(QWidget* field, QSize size = QSize())
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(field);
        other = new QLineEdit(&window);
        column->addWidget(other);
        if (size.isValid())
            window.resize(size);
        window.show();
        window.activateWindow();
    }
};

} // namespace WidgetTest
