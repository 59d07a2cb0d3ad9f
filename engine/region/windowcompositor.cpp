/*
 * Builds pictures of single windows or of a screen area from the off-screen pixmaps that the
 * Composite extension keeps, so a window covered by others is still read whole. The constructor
 * opens its own X connection and redirects the root's children; the window reader is set only if
 * that succeeds, and isValid() reports it. windowImage and compose check it, then work out areas
 * in device pixels and hand them to drawWindow, which names the pixmap, reads it and paints it.
 * Reads share one memory segment, so each result must be painted before the next read.
 */
#include "engine/region/windowcompositor.h"

#include "engine/core/enginelog.h"
#include "engine/region/overlayregistry.h"
#include "engine/region/x11windows.h"

#include <QPainter>

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace capengine {

struct WindowCompositor::Connection
{
    // xcb_connect returns an object even when it fails, and that too must be disconnected, so only
    // null is tested in the destructor.
    xcb_connection_t* c = nullptr;
    int screen = 0;
    ~Connection()
    {
        // Closing the connection ends the redirection too.
        if (c)
            xcb_disconnect(c);
    }
};

// A shared-memory segment the X server writes images into, which spares copying every
// frame through the socket. Grows to the largest image read so far.
struct WindowCompositor::SharedMemory
{
    // Borrowed from Connection and not closed here; it must stay open until drop() has run.
    xcb_connection_t* c = nullptr;
    xcb_shm_seg_t segment = 0;
    void* address = nullptr;
    size_t size = 0;

    ~SharedMemory() { drop(); }

    void drop()
    {
        // A non-null address is the sign that the segment is attached on both sides, so a second
        // drop() does nothing. The flush sends the detach at once instead of leaving it in the
        // output buffer.
        if (address) {
            xcb_shm_detach(c, segment);
            xcb_flush(c);
            shmdt(address);
        }
        address = nullptr;
        size = 0;
    }

    bool reserve(size_t bytes)
    {
        // A smaller image reuses the segment, so windows of mixed sizes don't cause a new attach
        // for each read.
        if (address && size >= bytes)
            return true;
        // The old segment goes before the new one is made. If a later step fails, address is null
        // and size 0, and the next call starts from scratch.
        drop();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void* mapped = shmat(id, nullptr, 0);
        // shmat reports failure as -1, not as null. The id must then be removed by hand, as no
        // detach will follow.
        if (mapped == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        segment = xcb_generate_id(c);
        XcbReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_shm_attach_checked(c, segment, uint32_t(id), 1)));
        // Removed now, so it goes away with the last detach even after a crash.
        shmctl(id, IPC_RMID, nullptr);
        // address and size are still unset here, so the mapping has to be undone locally; drop()
        // would not see it.
        if (error) {
            shmdt(mapped);
            return false;
        }
        address = mapped;
        size = bytes;
        return true;
    }
};

namespace {

bool contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    // 0 stands for "no window", so it never matches, even if a list holds it.
    return id != 0 && std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

WindowCompositor::WindowCompositor() : m_connection(new Connection)
{
    m_connection->c = xcb_connect(nullptr, &m_connection->screen);
    xcb_connection_t* c = m_connection->c;
    if (!c || xcb_connection_has_error(c)) {
        EngineLog::write(2, "region", "compositor: no connection to the X server");
        return;
    }
    // This reply is cached by the connection and belongs to it, so unlike the others it is not
    // wrapped for freeing.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_composite_id);
    if (!extension || !extension->present) {
        EngineLog::write(2, "region", "compositor: the X server has no Composite extension");
        return;
    }
    XcbReply<xcb_composite_query_version_reply_t> version(xcb_composite_query_version_reply(
        c, xcb_composite_query_version(c, 0, 4), nullptr));
    // Naming a window's pixmap, which drawWindow depends on, came with Composite 0.2.
    if (!version || (version->major_version == 0 && version->minor_version < 2)) {
        EngineLog::write(2, "region", "compositor: Composite 0.2 or later is needed");
        return;
    }
    std::unique_ptr<X11Windows> windows(new X11Windows(c, m_connection->screen));
    if (!windows->isValid())
        return;
    // Automatic redirection: the server still paints the screen as before, and every
    // top-level window (also those mapped later) keeps its whole content in a pixmap.
    XcbReply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_composite_redirect_subwindows_checked(c, windows->root(),
                                                     XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    if (error) {
        EngineLog::write(2, "region", "compositor: redirecting the windows failed (X error %d)",
                         error->error_code);
        return;
    }
    // Reached only after redirection worked; each earlier return leaves the pointer null and the
    // object invalid.
    m_windows = std::move(windows);

    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    // Shared memory is optional: without it m_shm stays null and read() goes through the socket.
    if (shm && shm->present) {
        m_shm.reset(new SharedMemory);
        m_shm->c = c;
    }
}

WindowCompositor::~WindowCompositor()
{
    m_shm.reset();   // detached while the connection is still open
}

bool WindowCompositor::isValid() const
{
    return bool(m_windows);
}

// Paints the part source, in the window's own coordinates, with its corner at target in out. False
// means the window could not be read; a part that lies wholly outside the pixmap counts as success
// and paints nothing. The caller must have checked isValid().
bool WindowCompositor::drawWindow(QImage* out, uint32_t window, const QRect& source,
                                  const QPoint& target)
{
    xcb_connection_t* c = m_connection->c;
    const uint32_t top = m_windows->topLevelOf(window);
    if (top == XCB_WINDOW_NONE)
        return false;
    // The pixmap belongs to the redirected root child; a client inside a frame is read
    // at its offset in the frame.
    QPoint offset(0, 0);
    if (top != window && !m_windows->offsetIn(window, top, &offset))
        return false;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr));
    if (!geometry)
        return false;
    // The pixmap includes the border on both sides: 100 wide with a border of 1 gives 102.
    const QRect pixmapArea(0, 0, geometry->width + 2 * geometry->border_width,
                           geometry->height + 2 * geometry->border_width);
    // Source is moved by the client's offset and the border, as pixmap coordinates start at the
    // border's outer corner. With offset (4,24) and no border, source (0,0) is read at (4,24).
    const QRect wanted = source.translated(offset + QPoint(geometry->border_width,
                                                           geometry->border_width)) &
                         pixmapArea;
    if (wanted.isEmpty())
        return true;

    // Named afresh for each read, since a resized window gets a new pixmap and an older name would
    // keep showing the old content.
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, top, pixmap)));
    if (error)
        return false;   // not viewable, or not redirected
    const QImage pixels = read(pixmap, wanted);
    // The pixels are already in client memory, so the name can be given up before painting.
    xcb_free_pixmap(c, pixmap);
    if (pixels.isNull())
        return false;
    QPainter painter(out);
    // Undoing the shift leaves only what clipping cut off: if source starts at x -5 and the pixmap
    // at 0, painting starts 5 pixels right of target.
    painter.drawImage(target + (wanted.topLeft() - offset - QPoint(geometry->border_width,
                                                                   geometry->border_width) -
                                source.topLeft()),
                      pixels);
    return true;
}

bool WindowCompositor::isWindowShown(uint32_t window) const
{
    // isValid() comes first because the window reader is null when setup failed.
    return isValid() && window != 0 && m_windows->isShown(window);
}

// Returns the pixels of area, or a null image on failure. Over shared memory the image is only a
// view of the segment: it is overwritten by the next read and dangles once the segment is dropped.
// The area must lie inside the drawable, which both callers ensure by clipping.
QImage WindowCompositor::read(uint32_t drawable, const QRect& area)
{
    xcb_connection_t* c = m_connection->c;
    // Four bytes a pixel without row padding: 1920 x 1080 needs 8,294,400 bytes.
    const size_t bytes = size_t(area.width()) * size_t(area.height()) * 4;
    if (m_shm && m_shm->reserve(bytes)) {
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            c,
            xcb_shm_get_image(c, drawable, int16_t(area.x()), int16_t(area.y()),
                              uint16_t(area.width()), uint16_t(area.height()), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, m_shm->segment, 0),
            nullptr));
        if (reply && (reply->depth == 24 || reply->depth == 32) && reply->size >= bytes)
            return QImage(static_cast<const uchar*>(m_shm->address), area.width(), area.height(),
                          area.width() * 4,
                          reply->depth == 32 ? QImage::Format_ARGB32_Premultiplied
                                             : QImage::Format_RGB32);
        // Dropping the segment makes later calls skip this attempt. A reply with an unfit depth or
        // size keeps it and just falls through to the direct read.
        if (!reply) {
            // A server that refuses shared memory (another host): read through the socket.
            EngineLog::write(1, "region", "compositor: shared memory refused, reading directly");
            m_shm.reset();
        }
    }
    XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr));
    // 24- and 32-bit drawables both come as 32 bits a pixel (BGRX / BGRA) on these servers.
    if (!image || (image->depth != 24 && image->depth != 32) ||
        size_t(xcb_get_image_data_length(image.get())) < bytes) {
        // Logged only when a reply came; a failed request returns the null image silently.
        if (image)
            EngineLog::write(2, "region", "compositor: unsupported depth %d", image->depth);
        return QImage();
    }
    // Copied, as the reply is freed on return.
    return QImage(xcb_get_image_data(image.get()), area.width(), area.height(), area.width() * 4,
                  image->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
        .copy();
}

void WindowCompositor::drawBackground(QImage* out, const QRect& area)
{
    xcb_connection_t* c = m_connection->c;
    const xcb_pixmap_t background = m_windows->rootBackground();
    if (background == XCB_PIXMAP_NONE)
        return;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, background), nullptr));
    if (!geometry)
        return;   // a stale property: the pixmap is gone
    // Parts of the area beyond the background pixmap are not painted and keep the black fill.
    const QRect wanted = area & QRect(0, 0, geometry->width, geometry->height);
    if (wanted.isEmpty())
        return;
    const QImage pixels = read(background, wanted);
    if (!pixels.isNull())
        QPainter(out).drawImage(wanted.topLeft() - area.topLeft(), pixels);
}

// Gives the whole client area of one window without its frame. screenRect is written only on
// success, in device pixels, so a failed call leaves the caller's value as it was.
QImage WindowCompositor::windowImage(uint32_t window, QRect* screenRect)
{
    if (!isValid() || window == 0 || !m_windows->isViewable(window))
        return QImage();
    QRect area;
    if (!m_windows->clientRect(window, &area) || area.isEmpty())
        return QImage();
    QImage out(area.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    if (!drawWindow(&out, window, QRect(QPoint(0, 0), area.size()), QPoint(0, 0)))
        return QImage();
    if (screenRect)
        *screenRect = area;
    return out;
}

// Paints the windows that option lets through onto one picture of area. A null image means bad
// input or no valid setup; an area where nothing matches still gives a picture.
QImage WindowCompositor::compose(WindowListOption option, const QRect& area,
                                 const std::vector<uint32_t>& ids,
                                 const std::vector<uint32_t>& keepOwn)
{
    if (!isValid() || area.isEmpty() ||
        (option != WindowList_None && option != WindowList_ExcludeListed &&
         option != WindowList_OnlyListed))
        return QImage();
    QImage out(area.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    // With only listed windows wanted, the space around them stays black.
    if (option != WindowList_OnlyListed)
        drawBackground(&out, area);

    // Which managed client lives in which root child (frame).
    std::map<uint32_t, uint32_t> clientOfTop;
    for (uint32_t client : m_windows->clientsStacking()) {
        const uint32_t top = m_windows->topLevelOf(client);
        // If two clients share a root child, the later one in the stacking list stands for it.
        if (top != XCB_WINDOW_NONE)
            clientOfTop[top] = client;
    }
    const std::vector<uint32_t> overlays = OverlayRegistry::windowIds();
    const uint32_t ownPid = uint32_t(::getpid());

    // Painted in the order of this list, so a later window covers an earlier one where they
    // overlap.
    for (uint32_t top : m_windows->rootChildren()) {
        if (!m_windows->isViewable(top))
            continue;
        const auto found = clientOfTop.find(top);
        // A root child without a managed client, such as a menu, stands for itself, so the tests
        // below work for both kinds.
        const uint32_t client = found != clientOfTop.end() ? found->second : top;
        if (contains(overlays, top) || contains(overlays, client))
            continue;
        if (option == WindowList_OnlyListed) {
            if (!contains(ids, client) && !contains(ids, top))
                continue;
            // Only the window's own area, without the frame round it.
            QRect clientArea;
            if (!m_windows->clientRect(client, &clientArea))
                continue;
            const QRect visible = clientArea & area;
            // With the client at (100,50) and the area starting at (120,40), the visible part
            // starts at (120,50): it is read from (20,0) in the window and painted at (0,10).
            if (!visible.isEmpty())
                drawWindow(&out, client, visible.translated(-clientArea.topLeft()),
                           visible.topLeft() - area.topLeft());
            continue;
        }
        if (option == WindowList_ExcludeListed) {
            if (contains(ids, client) || contains(ids, top))
                continue;
            // Both ids are asked, as a frame usually belongs to the window manager's process and
            // only the client carries ours. Own windows drop out here unless keepOwn names them;
            // WindowList_None skips this test and shows them.
            const bool own = m_windows->pid(client) == ownPid || m_windows->pid(top) == ownPid;
            if (own && !contains(keepOwn, client) && !contains(keepOwn, top))
                continue;
        }
        QRect topArea;
        if (!m_windows->clientRect(top, &topArea))
            continue;
        const QRect visible = topArea & area;
        // The result is ignored on purpose of the whole picture: a window that closes midway is
        // missing from it, and the rest is still painted.
        if (!visible.isEmpty())
            drawWindow(&out, top, visible.translated(-topArea.topLeft()),
                       visible.topLeft() - area.topLeft());
    }
    return out;
}

} // namespace capengine
