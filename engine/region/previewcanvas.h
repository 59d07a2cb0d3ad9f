// The child widget a window preview draws into: it fills its view, follows the view's
// size, and shows its picture scaled to fit with the aspect kept. GUI thread.
#pragma once

#include <QImage>
#include <QWidget>

namespace capengine {

class PreviewCanvas : public QWidget
{
public:
    explicit PreviewCanvas(QWidget* view);
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

} // namespace capengine
