// Base of the widgets the engine lays over a view the application hands it (camera
// preview, player, window preview): a child that covers the whole view and follows its
// size. GUI thread.
#pragma once

#include <QWidget>

namespace capengine {

class CoveringWidget : public QWidget
{
public:
    explicit CoveringWidget(QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace capengine
