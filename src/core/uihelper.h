// Places one widget over another. Main thread.
#pragma once

#include <QObject>

class QWidget;

class UIHelper : public QObject
{
    Q_OBJECT

public:
    explicit UIHelper(QObject* parent = nullptr);

    // Shows w and centres it on over's geometry, keeping its width; with
    // growToHint, w's height first grows to its size hint's height. Nothing
    // happens when either widget is null.
    static void moveParentWidgetCenter(QWidget* w, QWidget* over, bool growToHint);
};
