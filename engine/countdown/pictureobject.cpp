/*
 * Loads a countdown picture that suits the current display's pixel ratio and ties it to an overlay
 * window. The object owns the overlay from create() until shutdown(), and later calls replace the
 * picture or show and hide the same window. Loading comes first in both create() and SetPicture(),
 * so a failure leaves no half-made object and no blank window.
 */
#include "engine/countdown/pictureobject.h"

#include "engine/core/enginelog.h"
#include "engine/core/overlayclose.h"
#include "engine/countdown/pictureoverlay.h"

#include "engine/region/currentdisplay.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace capengine {

QPixmap loadScreenPicture(const QString& path, qreal pixelRatio)
{
    if (path.isEmpty())
        return QPixmap();
    if (pixelRatio >= 1.5) {
        const QFileInfo info(path);
        const QString twins[] = {info.path() + QStringLiteral("@2x/") + info.fileName(),
                                 info.path() + QLatin1Char('/') + info.completeBaseName() +
                                     QStringLiteral("@2x.") + info.suffix()};
        for (const QString& twin : twins) {
            QPixmap picture(twin);
            if (!picture.isNull()) {
                // With ratio 2 a 400 x 400 twin counts as 200 x 200 in layout units.
                picture.setDevicePixelRatio(2.0);
                return picture;
            }
        }
    }
    // Also reached on a dense screen when neither twin loads.
    return QPixmap(path);
}

namespace {

// The picture for the screen the overlay is shown on (the current display).
QPixmap loadPicture(const char* utf8Path)
{
    if (!utf8Path)
        return QPixmap();
    const QScreen* screen = QGuiApplication::screenAt(CurrentDisplay::geometry().center());
    // screenAt() gives null when the point lies on no screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return loadScreenPicture(QString::fromUtf8(utf8Path), screen ? screen->devicePixelRatio() : 1.0);
}

} // namespace

PictureObject::PictureObject() : EngineObject<CPictureObject>("CPictureObject") {}

PictureObject* PictureObject::create(const char* utf8Path)
{
    const QPixmap picture = loadPicture(utf8Path);
    if (picture.isNull()) {
        EngineLog::write(2, "countdown", "cannot read the picture \"%s\"", utf8Path ? utf8Path : "(null)");
        return nullptr;
    }
    auto* object = new PictureObject;
    object->m_overlay.reset(new PictureOverlay(picture));
    object->m_overlay->showOverlay(true);
    return object;
}

void PictureObject::SetPicture(const char* utf8Path)
{
    // Calls that arrive when the object is inert or its overlay is gone do nothing.
    if (isInert() || !m_overlay)
        return;
    const QPixmap picture = loadPicture(utf8Path);
    if (picture.isNull()) {
        EngineLog::write(2, "countdown", "cannot read the picture \"%s\"; the old one stays",
                         utf8Path ? utf8Path : "(null)");
        return;
    }
    m_overlay->setPicture(picture);
}

void PictureObject::Show(bool visible)
{
    if (isInert() || !m_overlay)
        return;
    m_overlay->showOverlay(visible);
}

void PictureObject::shutdown()
{
    closeOverlayNow(m_overlay);
}

} // namespace capengine
