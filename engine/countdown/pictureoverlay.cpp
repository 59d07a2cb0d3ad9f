/*
 * Shows one picture in an input-transparent window centred on the current display. Construction
 * and setPicture() both go through placeAndShape(), which derives the window's size, place and
 * outline from the picture; paintEvent() then fills that same area. The native id is listed in
 * OverlayRegistry for as long as the object lives.
 */
#include "engine/countdown/pictureoverlay.h"

#include "engine/region/currentdisplay.h"
#include "engine/region/overlayregistry.h"

#include <QBitmap>
#include <QPainter>

namespace capengine {

PictureOverlay::PictureOverlay(const QPixmap& picture)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                           Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      m_picture(picture)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Listed before it is ever mapped, so no recording frame and no window list sees it.
    winId();
    // Kept so that the destructor removes exactly the id that was added.
    m_registeredId = uint32_t(winId());
    OverlayRegistry::add(m_registeredId);
    placeAndShape();
}

PictureOverlay::~PictureOverlay()
{
    OverlayRegistry::remove(m_registeredId);
}

void PictureOverlay::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    placeAndShape();
    update();
}

void PictureOverlay::showOverlay(bool visible)
{
    if (visible) {
        show();
        raise();
    } else {
        hide();
    }
}

void PictureOverlay::placeAndShape()
{
    // The size in layout units: 400 x 400 pixels at ratio 2 give a 200 x 200 window.
    const QSize size = m_picture.deviceIndependentSize().toSize();
    QRect area(QPoint(0, 0), size);
    area.moveCenter(CurrentDisplay::geometry().center());
    setGeometry(area);
    // Without a compositor the transparent parts would show black: the window's shape
    // follows the picture's alpha instead.
    const QBitmap mask = m_picture.mask();
    // A picture without transparency has a null mask and gets the full rectangle. Otherwise the
    // mask, which has the picture's pixel size, is scaled to the window.
    if (mask.isNull())
        clearMask();
    else
        setMask(QBitmap::fromPixmap(mask.scaled(size)));
}

void PictureOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces the old pixels; blending a transparent colour over them would change
    // nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(rect(), m_picture);
}

} // namespace capengine
