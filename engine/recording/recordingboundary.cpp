/*
 * Draws a frame around a region from four separate strip windows and lets the user drag the region
 * by them. Mouse events on a strip go to the owner with global positions. The owner turns them
 * into a new region, and setRegion() passes it to place(), which moves the strips. A timer started
 * by follow() feeds regions into the same setRegion(), but stands aside while a drag is on.
 */
#include "engine/recording/recordingboundary.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace capengine {

namespace {

// Unpacks a colour held as alpha, red, green, blue from the top byte down: 0xFF336699 gives red
// 51, green 102, blue 153 and alpha 255.
QColor colorOf(ColorRef c)
{
    return QColor((c >> 16) & 255, (c >> 8) & 255, c & 255, (c >> 24) & 255);
}

// One side of the frame: the line colour along the region, the contrast line outside it.
class Strip : public QWidget
{
public:
    enum Side { Top, Bottom, Left, Right };

    // Input transparency is a window flag chosen here from draggable, so a strip stays draggable
    // or click-through for its whole life.
    Strip(RecordingBoundary* owner, Side side, bool draggable)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::Tool |
                               Qt::WindowDoesNotAcceptFocus |
                               (draggable ? Qt::WindowFlags() : Qt::WindowTransparentForInput)),
          m_owner(owner), m_side(side)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        if (draggable)
            setCursor(Qt::SizeAllCursor);
    }

    void setColors(LineColors colors)
    {
        // The low 32 bits hold the frame line's colour, the high 32 bits the contrast line's.
        m_line = colorOf(ColorRef(colors & 0xFFFFFFFFu));
        m_contrast = colorOf(ColorRef(colors >> 32));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_line);
        // The outermost pixel row or column is the contrast line.
        switch (m_side) {
        case Top: p.fillRect(0, 0, width(), 1, m_contrast); break;
        case Bottom: p.fillRect(0, height() - 1, width(), 1, m_contrast); break;
        case Left: p.fillRect(0, 0, 1, height(), m_contrast); break;
        case Right: p.fillRect(width() - 1, 0, 1, height(), m_contrast); break;
        }
    }
    void mousePressEvent(QMouseEvent* e) override { m_owner->pressAt(e->globalPosition().toPoint()); }
    void mouseMoveEvent(QMouseEvent* e) override { m_owner->moveTo(e->globalPosition().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_owner->releaseAt(e->globalPosition().toPoint()); }

private:
    RecordingBoundary* m_owner;
    Side m_side;
    QColor m_line;
    QColor m_contrast;
};

} // namespace

RecordingBoundary::RecordingBoundary(const QRect& region, LineColors recordColors,
                                     LineColors pauseColors, DragHandlers handlers)
    : m_region(region), m_record(recordColors), m_pause(pauseColors), m_handlers(std::move(handlers))
{
    // Only began decides this. Without it pressAt() never sets m_dragging, so moved and ended are
    // not called either.
    const bool draggable = bool(m_handlers.began);
    for (int i = 0; i < 4; ++i) {
        // The index serves as the Side value and as the slot place() positions, so the enum, this
        // loop and place() must keep the same order.
        auto strip = std::make_unique<Strip>(this, Strip::Side(i), draggable);
        strip->setColors(m_record);
        m_strips[size_t(i)] = std::move(strip);
    }
    place();
    for (auto& s : m_strips)
        s->show();
    connect(&m_followTimer, &QTimer::timeout, this, [this] {
        if (m_where && !m_dragging)
            setRegion(m_where());
    });
}

RecordingBoundary::~RecordingBoundary() = default;

void RecordingBoundary::setPaused(bool paused)
{
    m_paused = paused;
    for (auto& s : m_strips)
        static_cast<Strip*>(s.get())->setColors(paused ? m_pause : m_record);
}

void RecordingBoundary::setRegion(const QRect& region)
{
    if (region == m_region)
        return;
    m_region = region;
    place();
}

void RecordingBoundary::follow(std::function<QRect()> where)
{
    m_where = std::move(where);
    m_followTimer.start(50);
}

void RecordingBoundary::place()
{
    const int t = kThickness;
    const QRect r = m_region;
    // QRect's right() and bottom() are the last pixels inside, hence the + 1 below. A 200x50
    // region at (100,100) gets its top strip at (97,97), 206x3, and its bottom strip at y 150; the
    // side strips stand at x 97 and x 300. Top and bottom also cover the corners.
    m_strips[0]->setGeometry(r.left() - t, r.top() - t, r.width() + 2 * t, t);   // top
    m_strips[1]->setGeometry(r.left() - t, r.bottom() + 1, r.width() + 2 * t, t); // bottom
    m_strips[2]->setGeometry(r.left() - t, r.top(), t, r.height());              // left
    m_strips[3]->setGeometry(r.right() + 1, r.top(), t, r.height());             // right
}

void RecordingBoundary::pressAt(const QPoint& global)
{
    if (!m_handlers.began)
        return;
    m_dragging = true;
    m_dragStart = global;
    m_regionAtDrag = m_region;
    m_handlers.began();
}

void RecordingBoundary::moveTo(const QPoint& global)
{
    if (!m_dragging)
        return;
    // Each move is measured from the press, not from the last move, so a region stopped at an edge
    // lines up with the pointer again when it returns.
    QRect moved = m_regionAtDrag.translated(global - m_dragStart);
    // The region stays on the screen it is recorded from.
    if (QScreen* screen = QGuiApplication::screenAt(m_regionAtDrag.center())) {
        const QRect bounds = screen->virtualGeometry();
        moved.moveLeft(qBound(bounds.left(), moved.left(), bounds.right() + 1 - moved.width()));
        moved.moveTop(qBound(bounds.top(), moved.top(), bounds.bottom() + 1 - moved.height()));
    }
    setRegion(moved);
    if (m_handlers.moved)
        m_handlers.moved(moved);
}

void RecordingBoundary::releaseAt(const QPoint& global)
{
    if (!m_dragging)
        return;
    // Must run before m_dragging is cleared, since moveTo() ignores calls outside a drag; ended
    // then gets the final, bounded region.
    moveTo(global);
    m_dragging = false;
    if (m_handlers.ended)
        m_handlers.ended(m_region);
}

} // namespace capengine
