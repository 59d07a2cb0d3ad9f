#include "engine/imagecapture/canvaswindow.h"

#include "engine/imagecapture/canvasview.h"

#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>

namespace capengine {

namespace {
constexpr int kPointerPollMs = 20;   // how soon a tool takes the pointer once it is over the region
constexpr int kFollowMs = 50;

// True while any mouse button is down, in whichever program.
bool anyButtonDown()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4
                             | XCB_BUTTON_MASK_5;
    const bool down = reply && (reply->mask & buttons) != 0;
    free(reply);
    return down;
}
}

CanvasWindow::CanvasWindow(const QRect& region)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      m_view(new CanvasView(this))
{
    setObjectName(QStringLiteral("RecordingCanvas"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_view->setChangedHandler([this] { reshape(); });
    m_view->setUnderlayProvider([this] {
        // What the screen shows under the canvas now, drawings included.
        QScreen* screen = QGuiApplication::screenAt(m_region.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect r = m_region.translated(-screen->geometry().topLeft());
        QImage under = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
        const QSize device = (QSizeF(m_region.size()) * m_view->devicePixelRatioF()).toSize();
        if (under.size() != device)
            under = under.scaled(device);
        return under.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    });
    connect(&m_pointerTimer, &QTimer::timeout, this, [this] { pollPointer(); });
    m_pointerTimer.start(kPointerPollMs);
    connect(&m_followTimer, &QTimer::timeout, this, [this] {
        if (m_where && !m_holding)
            setRegion(m_where());
    });
    setRegion(region);
    show();
}

CanvasWindow::~CanvasWindow()
{
    if (m_holding)
        m_view->releaseMouse();
}

void CanvasWindow::setRegion(const QRect& region)
{
    if (region == m_region)
        return;
    m_region = region;
    setGeometry(region.adjusted(-kKeepOut, -kKeepOut, 0, 0));
    m_view->setGeometry(kKeepOut, kKeepOut, region.width(), region.height());
    reshape();
}

void CanvasWindow::follow(std::function<QRect()> where)
{
    m_where = std::move(where);
    m_followTimer.start(kFollowMs);
}

void CanvasWindow::reshape()
{
    QRegion shape(0, 0, 1, 1);
    const QImage layer = m_view->renderLayer(1.0);
    if (!layer.isNull())
        shape += QRegion(QBitmap::fromImage(layer.createAlphaMask())).translated(kKeepOut, kKeepOut);
    setMask(shape);
}

void CanvasWindow::pollPointer()
{
    const bool over = m_region.contains(QCursor::pos());
    // While a button is held down the program it was pressed on holds the pointer and a
    // grab taken now is lost; believed taken, it was never tried again while the pointer
    // stayed over the region, and nothing could be drawn there. So it waits.
    if (m_view->isDrawing() && over && !m_holding && !anyButtonDown()) {
        m_view->grabMouse(m_view->cursor());
        m_holding = true;
    } else if (m_holding && (!m_view->isDrawing() || (!over && QGuiApplication::mouseButtons() == Qt::NoButton))) {
        m_view->releaseMouse();
        m_holding = false;
    }
}

} // namespace capengine
