// The countdown picture object handed out by ShowPictureOnScreen. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/engineobject.h"

#include <QPixmap>
#include <QString>

#include <memory>

namespace capengine {

class PictureOverlay;

// The picture at `path` for a screen of the given pixel ratio: from 1.5 on, its
// double-size twin when there is one (the same name in the folder of the same name with
// "@2x", as the countdown frames are kept, or "name@2x.png" beside it), marked as such so
// it is drawn at the same size, only sharper. Null when nothing can be read.
QPixmap loadScreenPicture(const QString& path, qreal pixelRatio);

class PictureObject final : public EngineObject<CPictureObject>
{
public:
    // Null when the picture cannot be read.
    static PictureObject* create(const char* utf8Path);

    void SetPicture(const char* utf8Path) override;   // an unreadable file keeps the old one
    void Show(bool visible) override;

    // Tests: the overlay window (null once released).
    PictureOverlay* overlay() const { return m_overlay.get(); }

protected:
    void shutdown() override;

private:
    PictureObject();
    std::unique_ptr<PictureOverlay> m_overlay;
};

} // namespace capengine
