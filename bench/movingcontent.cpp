#include "movingcontent.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

MovingContent::MovingContent(int fps)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1000 / fps);
    connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
    m_clock.start();
    m_timer.start();
}

void MovingContent::paintEvent(QPaintEvent*)
{
    const double t = m_clock.nsecsElapsed() / 1e9;
    const int w = width(), h = height();
    QPainter p(this);

    // A diagonal gradient whose colours and direction turn slowly: every pixel changes
    // a little every frame, as in a video or an animated page.
    const double a = t * 0.7;
    QLinearGradient background(w / 2.0 - std::cos(a) * w / 2, h / 2.0 - std::sin(a) * h / 2,
                               w / 2.0 + std::cos(a) * w / 2, h / 2.0 + std::sin(a) * h / 2);
    background.setColorAt(0, QColor::fromHsvF(std::fmod(t * 0.05, 1.0), 0.6, 0.9));
    background.setColorAt(0.5, QColor::fromHsvF(std::fmod(t * 0.05 + 0.33, 1.0), 0.5, 0.5));
    background.setColorAt(1, QColor::fromHsvF(std::fmod(t * 0.05 + 0.66, 1.0), 0.7, 0.8));
    p.fillRect(rect(), background);

    // Balls that bounce across the screen.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        const double speed = 0.3 + 0.07 * i;
        const double x = (0.5 + 0.45 * std::sin(t * speed * 2.1 + i)) * w;
        const double y = (0.5 + 0.45 * std::cos(t * speed * 1.3 + 2 * i)) * h;
        const double r = 40 + 8 * i;
        QRadialGradient ball(x, y, r);
        ball.setColorAt(0, QColor::fromHsv((i * 30 + int(t * 40)) % 360, 200, 255));
        ball.setColorAt(1, QColor::fromHsv((i * 30 + 180) % 360, 255, 120, 0));
        p.setBrush(ball);
        p.drawEllipse(QPointF(x, y), r, r);
    }

    // A column of text scrolling upwards, like a page being read.
    QFont font = p.font();
    font.setPixelSize(22);
    p.setFont(font);
    p.setPen(Qt::white);
    const int lineHeight = 30;
    const int scroll = int(t * 120);
    const int first = scroll / lineHeight;
    for (int line = 0; line < h / lineHeight + 2; ++line) {
        const int n = first + line;
        const int y = line * lineHeight - scroll % lineHeight;
        p.drawText(60, y + lineHeight, QString("%1  The quick brown fox jumps over the lazy dog; "
                                               "pack my box with five dozen liquor jugs.")
                                           .arg(n, 6));
    }

    // A clock with milliseconds in a box, so every frame is unlike the one before.
    font.setPixelSize(64);
    font.setBold(true);
    p.setFont(font);
    const QRect box(w - 520, 40, 480, 100);
    p.fillRect(box, QColor(0, 0, 0, 160));
    p.drawText(box, Qt::AlignCenter, QString::number(t, 'f', 3) + " s");

    m_painted = true;
    ++m_frames;
}
