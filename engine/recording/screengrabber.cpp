/*
 * Reads the pixels of the X root window, or of one redirected window, into shared memory that the
 * X server writes itself, and follows which parts were drawn since. open() or openWindow() has to
 * succeed first, because they set the connection, the segment and m_drawable, and trackChanges()
 * then ties its damage object to that drawable. On a tick, changed() drains the X events and
 * gathers the drawn rectangles in m_parts, takeChangedParts() hands them out in picture
 * coordinates, and grabParts() reads them through the segment's second half into the picture in
 * the first. When the parts are not known, grab() reads the whole picture. checkUnchanged()
 * compares whole pictures by hash and ends the tracking when one changed without a report.
 */
#include "engine/recording/screengrabber.h"

#include "engine/core/enginelog.h"
#include "engine/recording/windowfilter.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace capengine {

namespace {

// xcb hands out replies allocated with malloc and owned by the caller, so they are released with
// free() rather than delete.
template <class T>
struct FreeReply
{
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using ReplyPtr = std::unique_ptr<T, FreeReply<T>>;

} // namespace

ScreenGrabber::ScreenGrabber() = default;

// Releases the server's objects while the connection can still carry the requests. Each step tests
// its own handle, because open() may have stopped halfway and leaves what it had made for this to
// undo.
ScreenGrabber::~ScreenGrabber()
{
    m_filter.reset();   // it uses the connection
    // checkUnchanged() sets m_damage to 0 when it destroys the object itself, so it is not
    // destroyed twice.
    if (m_conn && m_damage)
        xcb_damage_destroy(m_conn, m_damage);
    if (m_conn && m_damageRegion)
        xcb_xfixes_destroy_region(m_conn, m_damageRegion);
    if (m_conn && m_redirected)
        xcb_composite_unredirect_window(m_conn, m_drawable, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    if (m_conn && m_shmSeg)
        xcb_shm_detach(m_conn, m_shmSeg);
    // This ends only this process's attachment; the segment, already marked for removal,
    // disappears once the server's attachment is gone as well.
    if (m_data)
        shmdt(m_data);
    if (m_conn)
        xcb_disconnect(m_conn);
}

// Call it once per object, since the handles are assigned without releasing earlier ones. After a
// failure the members keep what was made so far, for the destructor.
bool ScreenGrabber::open(int width, int height)
{
    int screenNumber = 0;
    m_conn = xcb_connect(nullptr, &screenNumber);
    if (!m_conn || xcb_connection_has_error(m_conn)) {
        EngineLog::write(2, "recording", "capture: no connection to the X server");
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(m_conn);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // The display name may select a screen other than the first, and the set-up data lists them in
    // order. If the number lies past the list, rem reaches 0 and the open fails.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return false;
    xcb_screen_t* screen = it.data;
    m_root = screen->root;
    m_drawable = m_root;
    m_screenWidth = screen->width_in_pixels;
    m_screenHeight = screen->height_in_pixels;

    // The converter reads 4 bytes a pixel; other pixel formats are not offered by the
    // servers this runs on, so they are refused rather than converted slowly.
    bool bpp32 = false;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem;
         xcb_format_next(&f)) {
        // Depth counts the meaningful bits and bits_per_pixel the stored ones: depth 24 stored in
        // 32 bits passes, depth 24 packed into 24 bits does not.
        if (f.data->depth == screen->root_depth && f.data->bits_per_pixel == 32)
            bpp32 = true;
    }
    if (!bpp32 || (screen->root_depth != 24 && screen->root_depth != 32)) {
        EngineLog::write(2, "recording", "capture: unsupported screen depth %d", screen->root_depth);
        return false;
    }

    ReplyPtr<xcb_shm_query_version_reply_t> shmVersion(
        xcb_shm_query_version_reply(m_conn, xcb_shm_query_version(m_conn), nullptr));
    if (!shmVersion) {
        EngineLog::write(2, "recording", "capture: the X server has no MIT-SHM");
        return false;
    }

    m_width = width;
    m_height = height;
    // The second half receives changed parts before they are copied into the picture;
    // its pages are only touched as far as parts are read.
    const size_t bytes = size_t(width) * size_t(height) * 4 * 2;
    // For 1920 × 1080 one picture takes 8,294,400 bytes, so the segment has 16,588,800.
    m_shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shmId < 0) {
        EngineLog::write(2, "recording", "capture: shmget of %zu bytes failed", bytes);
        return false;
    }
    void* addr = shmat(m_shmId, nullptr, 0);
    // Marked for removal at once: the segment goes away with the last detach, also when
    // the process is killed.
    shmctl(m_shmId, IPC_RMID, nullptr);
    // shmat reports failure as -1, not as null. m_data is set only after this test, so a null
    // m_data reliably means that nothing is attached.
    if (addr == reinterpret_cast<void*>(-1)) {
        EngineLog::write(2, "recording", "capture: shmat failed");
        return false;
    }
    m_data = static_cast<uint8_t*>(addr);
    m_shmSeg = xcb_generate_id(m_conn);
    // The checked form waits for the server's answer, so a server that cannot reach this memory is
    // noticed here and not at the first grab. On Linux the server can still attach a segment
    // marked for removal while this process holds it.
    xcb_generic_error_t* error =
        xcb_request_check(m_conn, xcb_shm_attach_checked(m_conn, m_shmSeg, m_shmId, 0));
    if (error) {
        std::free(error);
        // The id names nothing on the server, so it is cleared to keep the destructor from
        // detaching it.
        m_shmSeg = 0;
        EngineLog::write(2, "recording", "capture: the X server cannot attach the segment");
        return false;
    }

    // The protocol wants the version negotiated before other XFixes requests. The result gates
    // cursor() and trackChanges().
    ReplyPtr<xcb_xfixes_query_version_reply_t> fixes(xcb_xfixes_query_version_reply(
        m_conn, xcb_xfixes_query_version(m_conn, 4, 0), nullptr));
    m_xfixes = fixes != nullptr;
    return true;
}

bool ScreenGrabber::refreshScreenSize()
{
    return sizeOf(m_root, m_screenWidth, m_screenHeight);
}

// One round trip to the server. The outputs are written only on success, so refreshScreenSize()
// keeps the earlier size when the read fails.
bool ScreenGrabber::sizeOf(uint32_t drawable, int& width, int& height)
{
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, drawable), nullptr));
    if (!geometry)
        return false;
    width = geometry->width;
    height = geometry->height;
    return true;
}

// Waits for the reply, because only then has the server finished writing the pixels at offset 0. A
// rectangle reaching outside the drawable comes back as an error, which the caller of xcb has to
// free.
bool ScreenGrabber::readWhole(int x, int y)
{
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        m_conn,
        xcb_shm_get_image(m_conn, m_drawable, int16_t(x), int16_t(y), uint16_t(m_width),
                          uint16_t(m_height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_shmSeg, 0),
        &error));
    if (error) {
        std::free(error);
        return false;
    }
    return reply != nullptr;
}

bool ScreenGrabber::grab(int x, int y)
{
    if (!readWhole(x, y))
        return false;
    // The filter works in place on the whole picture and gets its position on the screen.
    // readWhole() and grabParts() leave the pixels as the server delivered them.
    if (m_filter)
        m_filter->apply(m_data, stride(), QRect(x, y, m_width, m_height));
    return true;
}

void ScreenGrabber::warmUp()
{
    if (!m_data)
        return;
    // The result is ignored: the picture is not used, only the server's writing into the pages
    // matters.
    readWhole(0, 0);
    constexpr size_t kPage = 4096;
    const size_t bytes = size_t(m_width) * size_t(m_height) * 4;
    volatile uint8_t sink = 0;
    // Reading one byte per page is enough to map it, 2025 reads for 1920 × 1080; the volatile sink
    // keeps the compiler from dropping the loop.
    for (size_t i = 0; i < bytes; i += kPage)
        sink = sink + m_data[i];
}

void ScreenGrabber::setWindowFilter(int option, const std::vector<uint32_t>& excluded,
                                    const std::vector<uint32_t>& included)
{
    // Needs an open connection, which the filter shares. Other options leave the present filter as
    // it is.
    if (option == 2 || option == 3)
        m_filter = std::make_unique<WindowFilter>(m_conn, m_root, option, excluded, included);
}

bool ScreenGrabber::openWindow(uint32_t window, int width, int height)
{
    if (!open(width, height))
        return false;
    ReplyPtr<xcb_composite_query_version_reply_t> version(xcb_composite_query_version_reply(
        m_conn, xcb_composite_query_version(m_conn, 0, 4), nullptr));
    if (!version) {
        EngineLog::write(2, "recording", "capture: the X server has no Composite extension");
        return false;
    }
    // Checked, because the window may have closed in the meantime. With automatic redirection the
    // server goes on showing the window on screen by itself.
    xcb_generic_error_t* error = xcb_request_check(
        m_conn, xcb_composite_redirect_window_checked(m_conn, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
    if (error) {
        std::free(error);
        EngineLog::write(2, "recording", "capture: cannot redirect window 0x%x", window);
        return false;
    }
    // Reads go to the window from here on, at coordinates relative to it. The flag tells the
    // destructor to undo the redirection.
    m_drawable = window;
    m_redirected = true;
    // Parts covered until now were never drawn into the new off-screen copy: ask the
    // window's owner to draw it all again.
    xcb_clear_area(m_conn, 1, window, 0, 0, 0, 0);
    xcb_flush(m_conn);
    return true;
}

bool ScreenGrabber::windowSize(int& width, int& height)
{
    return sizeOf(m_drawable, width, height);
}

// Stops at the first window that answers, at the cost of a round trip for each one asked. An empty
// list gives false.
bool ScreenGrabber::anyExists(const std::vector<uint32_t>& windows)
{
    int width = 0, height = 0;
    for (uint32_t window : windows) {
        if (sizeOf(window, width, height))
            return true;
    }
    return false;
}

bool ScreenGrabber::pointer(int& x, int& y, bool* buttonDown)
{
    // Asked of the root, so the position is in screen coordinates also when a window is being
    // recorded.
    ReplyPtr<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(m_conn, xcb_query_pointer(m_conn, m_root), nullptr));
    if (!reply)
        return false;
    x = reply->root_x;
    y = reply->root_y;
    // Buttons 1 to 3 count as pressed; the wheel, which X reports as buttons 4 and 5, does not.
    if (buttonDown)
        *buttonDown = (reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3)) != 0;
    return true;
}

// The reference is to m_cursor, which the next call changes.
const CursorImage& ScreenGrabber::cursor(int pointerX, int pointerY)
{
    if (!m_xfixes) {
        m_cursor = CursorImage();
        return m_cursor;
    }
    // Reports of a new image come with the drawing reports, which only a tracked drawable
    // reads; each read is a round trip and most frames show the same image.
    if (m_damage && !m_cursorReported && m_cursor.valid()) {
        // The hot spot is the image's point that sits at the pointer: with the pointer at (100,
        // 50) and a hot spot of (4, 2) the image starts at (96, 48).
        m_cursor.x = pointerX - m_cursorHotX;
        m_cursor.y = pointerY - m_cursorHotY;
        return m_cursor;
    }
    ReplyPtr<xcb_xfixes_get_cursor_image_reply_t> reply(xcb_xfixes_get_cursor_image_reply(
        m_conn, xcb_xfixes_get_cursor_image(m_conn), nullptr));
    if (!reply) {
        m_cursor = CursorImage();
        return m_cursor;
    }
    // Cleared only once a reply has arrived, so a failed read is tried again at the next call.
    m_cursorReported = false;
    m_cursorHotX = reply->xhot;
    m_cursorHotY = reply->yhot;
    m_cursor.x = pointerX - reply->xhot;
    m_cursor.y = pointerY - reply->yhot;
    // The serial changes with the image, so the pixels are copied only for a new one. The test for
    // empty pixels covers a failed read, which dropped them while the serial stayed the same.
    if (reply->cursor_serial != m_cursorSerial || m_cursor.pixels.empty()) {
        m_cursorSerial = reply->cursor_serial;
        m_cursor.width = reply->width;
        m_cursor.height = reply->height;
        const uint32_t* src = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
        m_cursor.pixels.assign(src, src + size_t(reply->width) * reply->height);
    }
    return m_cursor;
}

bool ScreenGrabber::trackChanges()
{
    if (!m_conn || !m_xfixes)
        return false;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_conn, &xcb_damage_id);
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_conn, &xcb_xfixes_id);
    if (!damage || !damage->present || !fixes || !fixes->present)
        return false;
    ReplyPtr<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
        m_conn, xcb_damage_query_version(m_conn, 1, 1), nullptr));
    if (!version)
        return false;
    // The server assigns event numbers when it starts, so changed() recognises events by these
    // bases plus the extension's own offset.
    m_damageEvent = damage->first_event;
    m_fixesEvent = fixes->first_event;
    m_damageRegion = xcb_generate_id(m_conn);
    xcb_xfixes_create_region(m_conn, m_damageRegion, 0, nullptr);
    const uint32_t id = xcb_generate_id(m_conn);
    // At this level the server reports once when the damage stops being empty and then stays
    // silent until it is subtracted, which changed() does. Much drawing between two ticks thus
    // costs one event.
    xcb_generic_error_t* error = xcb_request_check(
        m_conn, xcb_damage_create_checked(m_conn, id, m_drawable, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY));
    if (error) {
        std::free(error);
        return false;
    }
    // Set only after the server accepted the object, since the other methods take a nonzero
    // m_damage to mean that tracking works.
    m_damage = id;
    // OV_ENGINE_MISS_DRAWING=1 drops the drawing reports, as a compositing manager that
    // draws without them does, so the check that catches it can be seen at work.
    const char* miss = std::getenv("OV_ENGINE_MISS_DRAWING");
    m_missDrawing = miss && std::strcmp(miss, "1") == 0;
    xcb_xfixes_select_cursor_input(m_conn, m_root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    xcb_flush(m_conn);
    return true;
}

bool ScreenGrabber::changed(int x, int y)
{
    if (!m_damage)
        return true;
    bool damaged = false, cursor = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
        // The top bit marks events sent by another client and is not part of the type.
        const uint8_t type = event->response_type & 0x7f;
        if (type == uint8_t(m_damageEvent + XCB_DAMAGE_NOTIFY))
            damaged = !m_missDrawing;
        else if (type == uint8_t(m_fixesEvent + XCB_XFIXES_CURSOR_NOTIFY))
            cursor = m_cursorReported = true;
        std::free(event);
    }
    if (xcb_connection_has_error(m_conn)) {
        // Answering "changed" makes the caller try a read, which then fails on the broken
        // connection, instead of taking the silence for a still screen.
        m_partsKnown = false;
        return true;
    }
    bool inside = false;
    if (damaged) {
        // The damage so far moves into the region and the next drawing reports again.
        xcb_damage_subtract(m_conn, m_damage, XCB_NONE, m_damageRegion);
        ReplyPtr<xcb_xfixes_fetch_region_reply_t> parts(xcb_xfixes_fetch_region_reply(
            m_conn, xcb_xfixes_fetch_region(m_conn, m_damageRegion), nullptr));
        if (!parts) {
            // The damage has already left the server's record and cannot be asked for again, so
            // the next takeChangedParts() has to call for a whole read.
            m_partsKnown = false;
            return true;
        }
        const xcb_rectangle_t* r = xcb_xfixes_fetch_region_rectangles(parts.get());
        const int n = xcb_xfixes_fetch_region_rectangles_length(parts.get());
        const QRect area(x, y, m_width, m_height);
        for (int i = 0; i < n; ++i) {
            // Clipping keeps later reads inside the rectangle: with a 200 × 200 area at (100,
            // 100), drawing of 100 × 100 at (50, 50) leaves 50 × 50 at (100, 100).
            const QRect part = QRect(r[i].x, r[i].y, r[i].width, r[i].height) & area;
            if (part.isEmpty())
                continue;
            inside = true;
            // Parts pile up over several calls until takeChangedParts() takes them, so ticks that
            // read nothing lose none.
            m_parts.push_back(part);
        }
    }
    // Tells checkUnchanged() that a different picture has an explanation. A new pointer image does
    // not count here, as it is not part of the grabbed pixels.
    if (inside || x != m_checkX || y != m_checkY)
        m_changeSinceCheck = true;
    return inside || cursor;
}

// Empties m_parts whatever it returns, so after false the caller must read the whole picture or
// those changes are lost. True with no parts means nothing was drawn.
bool ScreenGrabber::takeChangedParts(int x, int y, std::vector<QRect>& parts)
{
    // Past this many parts one box round them is read: each part is a round trip.
    constexpr size_t kMaxParts = 16;
    parts.clear();
    // The parts add up to the present picture only if the previous call was for the same position
    // and no report was lost since. The first call therefore returns false.
    const bool known = m_damage && m_partsKnown && x == m_partsX && y == m_partsY;
    std::vector<QRect> drawn;
    drawn.swap(m_parts);
    // Parts are known from here on, for the rectangle where it is now.
    m_partsKnown = m_damage != 0;
    m_partsX = x;
    m_partsY = y;
    if (!known)
        return false;
    QRect bounds;
    for (const QRect& part : drawn)
        bounds |= part;
    if (drawn.size() > kMaxParts)
        drawn.assign(1, bounds);
    long long area = 0;
    for (const QRect& screen : drawn) {
        QRect part = screen.translated(-x, -y);
        // Whole 2 × 2 blocks; the rectangle's size is even where parts are converted.
        const int left = part.left() & ~1, top = part.top() & ~1;
        // right() is the last column inside, so adding 2 and clearing the low bit gives the even
        // edge past it. A part at x 3 with width 4 ends in column 6 and becomes columns 2 to 7.
        const int right = std::min((part.right() + 2) & ~1, m_width);
        const int bottom = std::min((part.bottom() + 2) & ~1, m_height);
        part = QRect(left, top, right - left, bottom - top);
        area += (long long)part.width() * part.height();
        parts.push_back(part);
    }
    // Most of it drawn: one read of the whole is as cheap, and the parts fit the
    // segment's second half only up to its size.
    if (area * 2 > (long long)m_width * m_height) {
        parts.clear();
        return false;
    }
    return true;
}

// Counts the parts without taking them, before they are widened to even edges: a single drawn
// pixel counts 1 here but 4 in the parts handed out later.
int64_t ScreenGrabber::reportedArea(int x, int y) const
{
    if (!m_damage || !m_partsKnown || x != m_partsX || y != m_partsY)
        return -1;
    return areaOf(m_parts);
}

int64_t ScreenGrabber::areaOf(const std::vector<QRect>& parts)
{
    int64_t area = 0;
    for (const QRect& part : parts)
        area += int64_t(part.width()) * part.height();
    return area;
}

// The parts are relative to the rectangle, and x and y move them to the drawable's coordinates.
// After false the picture may mix old and new parts, so it needs a whole read.
bool ScreenGrabber::grabParts(int x, int y, const std::vector<QRect>& parts)
{
    // All requests go out before the first reply is awaited, each into its own place
    // of the segment's second half.
    const size_t frameBytes = size_t(m_width) * m_height * 4;
    std::vector<xcb_shm_get_image_cookie_t> cookies;
    std::vector<size_t> offsets;
    size_t offset = frameBytes;
    for (const QRect& part : parts) {
        const size_t bytes = size_t(part.width()) * part.height() * 4;
        // Keeps the server from writing past the segment. In a 100 × 100 picture, parts of 10 × 10
        // and 20 × 10 go to offsets 40,000 and 40,400.
        if (offset + bytes > 2 * frameBytes)
            return false;
        cookies.push_back(xcb_shm_get_image(m_conn, m_drawable, int16_t(x + part.x()), int16_t(y + part.y()),
                                            uint16_t(part.width()), uint16_t(part.height()), ~0u,
                                            XCB_IMAGE_FORMAT_Z_PIXMAP, m_shmSeg, uint32_t(offset)));
        offsets.push_back(offset);
        offset += bytes;
    }
    bool all = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        ReplyPtr<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(m_conn, cookies[i], &error));
        if (error || !reply) {
            std::free(error);
            // The loop goes on, so the remaining replies are still collected and the parts that
            // arrived are copied.
            all = false;
            continue;
        }
        const QRect& part = parts[i];
        // The server packs a part's rows without gaps, while the picture's rows lie stride() bytes
        // apart, so the copy goes row by row.
        const size_t rowBytes = size_t(part.width()) * 4;
        const uint8_t* from = m_data + offsets[i];
        for (int row = 0; row < part.height(); ++row)
            std::memcpy(m_data + size_t(part.y() + row) * stride() + size_t(part.x()) * 4,
                        from + row * rowBytes, rowBytes);
    }
    return all;
}

// The return value says whether the check could be made, differs what it found. The grab replaces
// the picture in the segment in either case where it succeeds.
bool ScreenGrabber::checkUnchanged(int x, int y, bool& differs)
{
    differs = false;
    if (!m_damage || !grab(x, y))
        return false;
    // Drawing reported before the grab's reply is a change like any other.
    if (changed(x, y))
        differs = true;
    // Two pixels go into each step, and the hash stands in for the previous picture, so no second
    // copy has to be kept. It covers the pixels after the window filter.
    uint64_t hash = 1469598103934665603ull;
    const auto* words = reinterpret_cast<const uint64_t*>(m_data);
    for (size_t i = 0, n = size_t(m_width) * m_height / 2; i < n; ++i)
        hash = (hash ^ words[i]) * 1099511628211ull;
    // Any difference from the last check's picture is taken into the frame; only one
    // that no report explains ends the tracking.
    const bool moved = x != m_checkX || y != m_checkY;
    if (m_checkValid && (hash != m_checkHash || moved))
        differs = true;
    // The first check has nothing to compare with, and a moved rectangle explains a difference by
    // itself. Because changed() ran just before, reports still waiting in the queue have been
    // counted and cannot pass for missing ones.
    if (!m_changeSinceCheck && m_checkValid && !moved && hash != m_checkHash) {
        EngineLog::write(1, "recording", "capture: drawing on screen is not reported to the "
                                         "capture; every frame is read from now on");
        xcb_damage_destroy(m_conn, m_damage);
        // From here on changed() answers true, takeChangedParts() returns false and cursor() asks
        // the server at each call.
        m_damage = 0;
        differs = true;
    }
    m_checkHash = hash;
    m_checkValid = true;
    m_checkX = x;
    m_checkY = y;
    // Starts the span that the next check judges; changed() sets the flag again at the first
    // drawing or move.
    m_changeSinceCheck = false;
    return true;
}

} // namespace capengine
