/*
 * Turns window ids into one image and hands it to a child widget of the caller's view. Show checks
 * its arguments, creates the compositor on first use and keeps it for later calls; shutdown drops
 * both the widget and the compositor.
 */
#include "engine/region/windowpreview.h"

#include "engine/core/enginelog.h"
#include "engine/region/currentdisplay.h"
#include "engine/region/windowcompositor.h"

#include <QCoreApplication>

#include <vector>

namespace capengine {

WindowPreview::WindowPreview(QWidget* view)
    : EngineObject<CWindowCompositedImageObject>("CWindowCompositedImageObject"),
      m_canvas(new PreviewCanvas(view))
{
}

// Defined here because unique_ptr needs the complete WindowCompositor type to delete it, and the
// header only forward-declares that class.
WindowPreview::~WindowPreview() = default;

void WindowPreview::Show(WindowListOption option, const uint32_t* ids, int count)
{
    if (isInert() || !m_canvas)
        return;   // released, or the view is gone
    if (count < 0 || (count > 0 && !ids) || option < WindowList_OneWindow ||
        option > WindowList_OnlyListed) {
        EngineLog::write(2, "region", "preview: bad arguments (option %d, count %d)", int(option),
                         count);
        return;
    }
    if (!m_compositor) {
        m_compositor.reset(new WindowCompositor);
        if (!m_compositor->isValid())
            EngineLog::write(2, "region", "preview: windows cannot be composited");
    }
    const std::vector<uint32_t> chosen(ids, ids + count);
    QImage image;
    // One window uses just the first id, and an empty list gives a null image. The other options
    // cover the whole display geometry, converted because the compositor works in device pixels.
    if (option == WindowList_OneWindow)
        image = count > 0 ? m_compositor->windowImage(chosen[0]) : QImage();
    else
        image = m_compositor->compose(option, CurrentDisplay::toNative(CurrentDisplay::geometry()),
                                      chosen);
    m_canvas->setImage(image);
}

void WindowPreview::shutdown()
{
    // The child leaves the view when Release returns; the windows are no longer redirected.
    if (QCoreApplication::instance())   // else the application object took the widgets
        delete m_canvas.data();
    m_compositor.reset();
}

} // namespace capengine
