// A scroll area whose ensureWidgetVisible brings a child further into view
// than the plain one: the top of a section the user jumps to (its title) sits
// at the top of the view, as far as the page reaches. Main thread only.
#pragma once

#include <QScrollArea>

class OvAutoMoveScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit OvAutoMoveScrollArea(QWidget* parent = nullptr);

    void ensureWidgetVisible(QWidget* child, int xmargin = 50, int ymargin = 50);
};
