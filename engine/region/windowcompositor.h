// Composites top-level windows from their own off-screen pixmaps (XComposite), so a
// window covered by another still shows its own content. Used for window recordings and
// for the window chooser's preview:
//   option 1: one window alone, wherever it is (followed as it moves);
//   option 2: an area of the screen with every window except the listed ones and this
//             process's own windows (own windows listed in keepOwn stay), over the
//             desktop picture;
//   option 3: an area of the screen with only the listed windows, over black;
//   option 0: an area of the screen as it appears, this process's windows included, but
//             without the engine's overlays (region box, countdown, ...).
// Windows are drawn bottom-most first, as they are stacked. The compositor has its own X
// connection and keeps the root's children redirected (automatically, so the screen is
// unchanged) for as long as it lives: create it once per recording or preview, on any
// thread, and use it from that thread only. Rectangles and images are in the X server's
// device pixels (CurrentDisplay converts from the interface's units).
#pragma once

#include "engine/capengine.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <vector>

struct xcb_connection_t;

namespace capengine {

class X11Windows;

class WindowCompositor
{
public:
    WindowCompositor();
    ~WindowCompositor();
    WindowCompositor(const WindowCompositor&) = delete;
    WindowCompositor& operator=(const WindowCompositor&) = delete;

    // False without an X server or without the Composite extension (0.2 or later).
    bool isValid() const;

    // The window exists and is shown (mapped, not minimised): a recording of it goes on.
    bool isWindowShown(uint32_t window) const;

    // Option 1: the client area of 'window' (no decorations), at its size, in
    // QImage::Format_RGB32 (BGRA bytes in memory). screenRect, when given, receives where
    // the window is now. A null image when the window is gone or not viewable.
    QImage windowImage(uint32_t window, QRect* screenRect = nullptr);

    // Options 0, 2 and 3 over 'area' (screen coordinates), in QImage::Format_RGB32.
    // Option 2 leaves out 'ids' and this process's windows (except those in keepOwn);
    // option 3 draws only the client areas of 'ids'; option 0 draws every window and
    // ignores the lists. Engine overlays are never drawn. Option 1 gives a null image.
    QImage compose(WindowListOption option, const QRect& area, const std::vector<uint32_t>& ids,
                   const std::vector<uint32_t>& keepOwn = {});

private:
    // Draws the part of 'window' given by 'source' (window coordinates) at 'target'.
    bool drawWindow(QImage* out, uint32_t window, const QRect& source, const QPoint& target);
    // The desktop picture under 'area', when a wallpaper setter left one on the root.
    void drawBackground(QImage* out, const QRect& area);
    // Reads 'area' of a drawable of depth 24 or 32. The image may point into shared
    // memory that the next read reuses: draw it before reading again.
    QImage read(uint32_t drawable, const QRect& area);

    struct Connection;
    struct SharedMemory;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<SharedMemory> m_shm;   // null when MIT-SHM cannot be used
    std::unique_ptr<X11Windows> m_windows;
};

} // namespace capengine
