/*
 * Keeps the newest camera picture and paints it centred on black at its own aspect ratio;
 * setPicture() only stores it and schedules a repaint, and the scaling is done in the paint event.
 */
#include "engine/camera/camerapreview.h"

#include <QPainter>

namespace capengine {

CameraPreview::CameraPreview(QWidget* target, bool letterbox) : CoveringWidget(target), m_letterbox(letterbox)
{
    setObjectName(QStringLiteral("ovCameraPreview"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt no longer clears the background before painting, so paintEvent() has to cover every pixel
    // itself; its black fill does that even before the first picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    lower();   // the application's own controls over the picture stay on top
    show();
}

void CameraPreview::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void CameraPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    // A 640x480 picture in a 1000x600 widget becomes 800x600 at x = 100 with letterbox, leaving
    // black bars left and right. Without it the picture becomes 1000x750 at y = -75, and the
    // widget clips the top and bottom.
    const QSize scaled = m_picture.size().scaled(size(), m_letterbox ? Qt::KeepAspectRatio
                                                                     : Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
    ++m_painted;
}

} // namespace capengine
