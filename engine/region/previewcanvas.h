// The child widget a window preview draws into: it fills its view, follows the view's
// size, and shows its picture scaled to fit with the aspect kept. GUI thread.
#pragma once

#include "engine/core/coveringwidget.h"

#include <QImage>

namespace capengine {

class PreviewCanvas : public CoveringWidget
{
public:
    explicit PreviewCanvas(QWidget* view);
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

} // namespace capengine
