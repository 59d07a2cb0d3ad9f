// The live picture of an open camera, painted into the application's preview widget as a
// child that fills it and lets mouse events through to it. GUI thread only; the camera
// object hands pictures over through setPicture() and asks for a repaint.
#pragma once

#include "engine/core/coveringwidget.h"

#include <QImage>

namespace capengine {

class CameraPreview : public CoveringWidget
{
public:
    // letterbox: fit the whole picture with black bars; otherwise crop it to fill.
    CameraPreview(QWidget* target, bool letterbox);

    void setPicture(const QImage& picture);
    // Frames painted so far (diagnostics and tests).
    int paintedFrames() const { return m_painted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    bool m_letterbox;
    int m_painted = 0;
};

} // namespace capengine
