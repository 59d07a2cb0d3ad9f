#include "engine/region/previewcanvas.h"

#include <QEvent>
#include <QPainter>

namespace capengine {

PreviewCanvas::PreviewCanvas(QWidget* view) : QWidget(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(view->rect());
    view->installEventFilter(this);
    show();
}

void PreviewCanvas::setImage(const QImage& image)
{
    m_image = image;
    update();
}

bool PreviewCanvas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void PreviewCanvas::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;   // a cleared preview shows the view's own background
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(rect().center());
    painter.drawImage(target, m_image);
}

} // namespace capengine
