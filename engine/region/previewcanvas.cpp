/*
 * Keeps the last image given and fits it anew at each paint, so a resize needs no new image.
 */
#include "engine/region/previewcanvas.h"

#include <QPainter>

namespace capengine {

PreviewCanvas::PreviewCanvas(QWidget* view) : CoveringWidget(view)
{
    // Mouse events go to the view below instead of stopping at this child.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    show();
}

void PreviewCanvas::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void PreviewCanvas::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;   // a cleared preview shows the view's own background
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 1920 x 1080 image in a 400 x 400 widget becomes 400 x 225, centred vertically.
    QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(rect().center());
    painter.drawImage(target, m_image);
}

} // namespace capengine
