// A scroll area whose ensureWidgetVisible brings a child further into view
// than the plain one, so a section the user jumps to sits near the middle.
// Main thread only.
#pragma once

#include <QScrollArea>

class OvAutoMoveScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit OvAutoMoveScrollArea(QWidget* parent = nullptr);

    void ensureWidgetVisible(QWidget* child, int xmargin = 50, int ymargin = 50);
};
