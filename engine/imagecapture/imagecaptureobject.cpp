/*
 * Runs one interactive area selection from screen grab to finished image. The constructor puts an
 * overlay on the current display and schedules freeze(), which hands it a picture of the screen;
 * the overlay then reports the user's actions to onOverlayEvent(), which posts them to the
 * application through the gate. Save() and Copy() both take their image from picture(), which lays
 * the canvas drawings over the selected pixels. GetCanvas() makes the view and canvas on first use
 * and needs a completed selection; shutdown() takes them down before the overlay.
 */
#include "engine/imagecapture/imagecaptureobject.h"

#include "engine/core/enginelog.h"
#include "engine/core/overlayclose.h"
#include "engine/imagecapture/canvasview.h"
#include "engine/imagecapture/screencanvas.h"
#include "engine/imagecapture/selectionoverlay.h"
#include "engine/recording/stillwriter.h"
#include "engine/region/currentdisplay.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace capengine {

namespace {

const char* const kModule = "imagecapture";

QScreen* screenAt(const QRect& display)
{
    // The display's centre decides, so an area that matches no screen exactly still finds one. The
    // fallback can be null when there are no screens, which freeze() checks.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(display.center()))
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

ImageCaptureObject::ImageCaptureObject(CImageCaptureCallback* cb)
    : EngineObject<CImageCaptureObject>("CImageCaptureObject"),
      m_cb(cb),
      m_display(CurrentDisplay::geometry()),
      m_overlay(new SelectionOverlay(m_display))
{
    m_overlay->setListener([this](SelectionOverlay::Event event, const QRect& selection) {
        onOverlayEvent(int(event), selection);
    });
    // Never inside the factory: first let the X server apply the hides made before the
    // call (a round trip), then give the uncovered windows time to repaint.
    QTimer::singleShot(0, m_overlay.get(), [this] {
        QGuiApplication::sync();
        // Both timers have the overlay as their context, so destroying it cancels a pending
        // freeze().
        QTimer::singleShot(kSettleMs, m_overlay.get(), [this] { freeze(); });
    });
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
ImageCaptureObject::~ImageCaptureObject() = default;

void ImageCaptureObject::freeze()
{
    if (isInert() || !m_overlay)
        return;
    QScreen* screen = screenAt(m_display);
    if (!screen) {
        EngineLog::write(2, kModule, "no screen to capture");
        return;
    }
    const qreal scale = screen->devicePixelRatio();
    // The grab takes coordinates relative to the screen: a display at x 1920 on a screen that
    // starts at 1920 is grabbed from 0.
    QImage picture = screen->grabWindow(0, m_display.x() - screen->geometry().x(),
                                        m_display.y() - screen->geometry().y(), m_display.width(),
                                        m_display.height())
                         .toImage()
                         .convertToFormat(QImage::Format_RGB32);
    // At scale 1.5 a 1920 x 1080 display needs 2880 x 1620 pixels. The overlay derives one scale
    // from the widths and uses it for both axes, so the picture must have exactly this shape.
    const QSize device = (QSizeF(m_display.size()) * scale).toSize();
    if (picture.size() != device)
        picture = picture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // From here on the picture is addressed in device pixels; a ratio left on it would scale the
    // drawings painted in picture() a second time.
    picture.setDevicePixelRatio(1.0);
    m_overlay->freeze(picture);
}

CRect ImageCaptureObject::toDisplay(const QRect& r) const
{
    // Right and bottom are exclusive, unlike QRect::right(): 200 x 150 at (100, 100) gives 300 and
    // 250.
    return CRect{double(r.x()), double(r.y()), double(r.x() + r.width()), double(r.y() + r.height())};
}

void ImageCaptureObject::onOverlayEvent(int event, const QRect& selection)
{
    CImageCaptureCallback* cb = m_cb;
    const CRect r = toDisplay(selection);
    switch (SelectionOverlay::Event(event)) {
    case SelectionOverlay::Event::Completed:
        // The answer arrives only when the posted call runs: true leaves the overlay up for
        // resizing, false hides it.
        gate()->post([this, cb, r] {
            const bool keep = cb->OnScreenSelCompleted(r);
            // The callback may have released this object; it is then inert.
            if (!keep && !isInert() && m_overlay)
                m_overlay->endInteraction();
        });
        break;
    case SelectionOverlay::Event::BeginResize:
        gate()->post([cb] { cb->OnBeginResize(); });
        break;
    case SelectionOverlay::Event::SizeChanged:
        gate()->post([cb, r] { cb->OnSizeChanged(r); });
        break;
    case SelectionOverlay::Event::EndResize:
        gate()->post([cb] { cb->OnEndResize(); });
        break;
    case SelectionOverlay::Event::Close:
        if (m_canvas)
            m_canvas->Stop();
        gate()->post([cb] { cb->OnClose(); });
        break;
    }
}

QImage ImageCaptureObject::picture() const
{
    if (!m_overlay || !m_overlay->isComplete())
        return QImage();
    QImage image = m_overlay->selectedPicture();
    if (image.isNull())
        return image;
    if (m_view) {
        QPainter painter(&image);
        // Rendered at the selection's size times the overlay's scale, so the layer matches the
        // device pixels under it. m_canvas is set whenever m_view is.
        const QImage layer = CanvasView::renderLayer(m_canvas->history().drawings(), nullptr,
                                                     m_overlay->selection().size(), m_overlay->scale());
        painter.drawImage(QPoint(0, 0), layer);
    }
    return image;
}

int ImageCaptureObject::Save(int imageType, const char* path)
{
    if (isInert() || !path || !*path) {
        EngineLog::write(2, kModule, "Save: %s", isInert() ? "the capture was released" : "no path");
        return -1;
    }
    if (imageType < 0 || imageType > 5) {
        EngineLog::write(2, kModule, "Save: unknown image type %d", imageType);
        return -1;
    }
    // Has to come before picture(), which draws only what has reached the history.
    if (m_view)
        m_view->finishText();
    const QImage image = picture();
    if (image.isNull()) {
        EngineLog::write(2, kModule, "Save: no selection");
        return -1;
    }
    if (!StillWriter::write(image, QString::fromUtf8(path), imageType)) {
        EngineLog::write(2, kModule, "Save: writing %s failed", path);
        return -1;
    }
    return 0;
}

int ImageCaptureObject::Copy()
{
    if (isInert())
        return -1;
    if (m_view)
        m_view->finishText();
    const QImage image = picture();
    if (image.isNull()) {
        EngineLog::write(2, kModule, "Copy: no selection");
        return -1;
    }
    QGuiApplication::clipboard()->setImage(image);
    return 0;
}

void ImageCaptureObject::SetBlur(int strength)
{
    // Kept here as well, so a strength set before GetCanvas() reaches the canvas once it is made.
    m_blur = std::clamp(strength, 1, 20);
    if (m_canvas)
        m_canvas->setBlur(m_blur);
}

void ImageCaptureObject::SetSelection(double left, double top, double right, double bottom)
{
    if (isInert() || !m_overlay)
        return;
    // Fractions are cut off separately for position and size: left 10.9 and right 20.2 give x 10
    // and width 9.
    const QRect wanted(QPoint(int(left), int(top)), QSize(int(right - left), int(bottom - top)));
    m_overlay->setSelection(wanted);
    // Read back because the overlay clips to the display: on one 1920 wide, 1800 to 2000 is
    // reported as 1800 to 1920.
    const CRect r = toDisplay(m_overlay->selection());
    CImageCaptureCallback* cb = m_cb;
    gate()->post([cb, r] { cb->OnSizeChanged(r); });
}

CScreenCanvasObject* ImageCaptureObject::GetCanvas(CScreenCanvasEvent* ev)
{
    if (isInert() || !m_overlay || !m_overlay->isComplete())
        return nullptr;
    // A later call returns the same canvas with its drawings and only changes who receives its
    // events.
    if (m_canvas) {
        m_canvas->setEvents(ev);
        return m_canvas.get();
    }
    m_view = new CanvasView(m_overlay.get());
    // Composed anew on each call, so it follows resizes and new drawings.
    m_view->setUnderlayProvider([this] {
        QImage composite = m_overlay->selectedPicture().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&composite);
        painter.drawImage(QPoint(0, 0), m_view->renderLayer(m_overlay->scale()));
        return composite;
    });
    // Gives the view the selection's geometry before it is shown, and lets it follow later
    // resizes.
    m_overlay->setFollower(m_view);
    m_view->show();
    m_canvas.reset(new ScreenCanvas(m_view, gate(), ev));
    m_canvas->setBlur(m_blur);
    return m_canvas.get();
}

void ImageCaptureObject::shutdown()
{
    // The canvas lets go of the view while that still exists. The canvas object itself stays until
    // this object is destroyed, so a pointer the application holds remains valid.
    if (m_canvas)
        m_canvas->detach();
    m_view = nullptr;
    closeOverlayNow(m_overlay);   // the canvas view goes with it
}

} // namespace capengine
