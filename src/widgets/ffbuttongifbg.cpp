/*
 * Switches one label between a still picture and a running movie, depending on where the mouse is.
 * The label receives the mouse events, so the frame watches it through an event filter, which
 * measures the distance from the centre and emits clicked() on release. Label size and position
 * follow the gif and are worked out again at each paint, which keeps it centred after a resize.
 */
#include "widgets/ffbuttongifbg.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>
#include <cmath>

FfButtonGifBg::FfButtonGifBg(QWidget* parent)
    : QFrame(parent)
    , m_label(new QLabel(this))
    , m_movie(new QMovie())
{
    m_label->setAlignment(Qt::AlignCenter);
    // Without tracking, moves arrive only while a button is pressed, and hovering would not start
    // the movie.
    m_label->setMouseTracking(true);
    m_label->installEventFilter(this);
}

FfButtonGifBg::~FfButtonGifBg()
{
    m_label->removeEventFilter(this);
    m_label->deleteLater();
    m_movie->stop();
    // The movie has no parent, so it must be released here.
    m_movie->deleteLater();
}

void FfButtonGifBg::setGifBg(const QString& path)
{
    m_gifBg = path;
    m_movie->setFileName(path);
    centreLabel();
}

void FfButtonGifBg::setNormalIcon(const QString& path)
{
    m_normalIcon = path;
    m_label->setPixmap(QPixmap(path));
}

void FfButtonGifBg::centreLabel()
{
    const QPixmap picture(m_gifBg);
    // A 200x200 picture with a pixel ratio of 2 counts as 100x100; one that fails to load shrinks
    // the label to nothing.
    const QSize size = picture.isNull() ? QSize(0, 0) : picture.deviceIndependentSize().toSize();
    m_label->setFixedSize(size);
    m_label->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

void FfButtonGifBg::showStill()
{
    m_hover = false;
    m_label->setPixmap(QPixmap(m_normalIcon));
    m_movie->stop();
}

bool FfButtonGifBg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            const int lw = m_label->width();
            const int lh = m_label->height();
            const int dx = pos.x() - lw / 2;
            const int dy = pos.y() - lh / 2;
            // In a 100x80 label the centre is (50, 40) and the default radius 40: the point (80,
            // 60) gives 36 and is inside, (90, 70) gives 50 and is outside.
            const int d = int(std::sqrt(double(dx) * dx + double(dy) * dy));
            if (m_radius == 0)
                m_radius = qMin(lw, lh) / 2;
            if (d <= m_radius) {
                m_hover = true;
                m_label->setMovie(m_movie);
                // Reached at each move inside the circle; start() does nothing on a running movie,
                // so the animation does not jump back.
                m_movie->start();
            } else {
                showStill();
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            // Taken anywhere over the picture, inside the round part or not.
            emit clicked();
            showStill();
            break;
        case QEvent::FocusOut:
        case QEvent::Leave:
            if (m_hover)
                showStill();
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void FfButtonGifBg::paintEvent(QPaintEvent* /*e*/)
{
    // Nothing of its own to paint: the label is the whole look.
    centreLabel();
}

void FfButtonGifBg::focusOutEvent(QFocusEvent* e)
{
    if (m_hover && isEnabled())
        showStill();
    QFrame::focusOutEvent(e);
}
