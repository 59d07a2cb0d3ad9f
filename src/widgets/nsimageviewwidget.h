// The surface a window preview of the capture engine is drawn into. The
// engine places its own child widget over the whole surface; the surface
// itself only paints its skin background. Main thread only.
#pragma once

#include <QWidget>

class NsImageViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NsImageViewWidget(QWidget* parent = nullptr);

    // The view handed to the engine. It is the widget itself unless another
    // view was hosted with setCocoaView, which lays that view over the surface.
    QWidget* cocoaView() const { return m_view; }
    void setCocoaView(QWidget* view);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QWidget* m_view;
};
