// The window preview handed out by scCreateWindowCompositedImage: a child widget that
// fills the application's view and shows, on each Show, a composite of chosen windows
// scaled to fit with the aspect kept. The view may be destroyed first; drawing then
// stops. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/engineobject.h"
#include "engine/region/previewcanvas.h"

#include <QPointer>

#include <memory>

namespace capengine {

class WindowCompositor;

class WindowPreview final : public EngineObject<CWindowCompositedImageObject>
{
public:
    explicit WindowPreview(QWidget* view);
    ~WindowPreview() override;

    void Show(WindowListOption option, const uint32_t* ids, int count) override;

    // Tests: the child widget drawn into (null once released or once the view is gone).
    PreviewCanvas* canvas() const { return m_canvas.data(); }

protected:
    void shutdown() override;

private:
    QPointer<PreviewCanvas> m_canvas;   // owned by the view while both live
    std::unique_ptr<WindowCompositor> m_compositor;   // made on the first Show
};

} // namespace capengine
