// The countdown picture object handed out by ShowPictureOnScreen. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/engineobject.h"

#include <memory>

namespace capengine {

class PictureOverlay;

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
