/*
 * Repaints parts of a captured frame so that chosen windows do not show in it. On each call
 * apply() may first renew the window list through refresh(), then collects the areas to repair,
 * blacks them out and lets drawWindow() copy the kept windows back from the bottom of the stack to
 * the top. refresh() decides once per window whether it is kept, so the frames in between only
 * read m_windows. The pixels travel through one shared memory segment that ensureScratch() grows
 * on demand, and m_redirected remembers what the destructor has to undo on the X server.
 */
#include "engine/recording/windowfilter.h"

#include "engine/core/enginelog.h"

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace capengine {

namespace {

// The window list is read again every this many frames: windows that open, close or
// move are followed within about half a second at 30 fps.
constexpr int kRefreshFrames = 15;

// xcb hands out replies allocated with malloc, so they must go back through free() and not delete.
template <class T>
struct FreeReply
{
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using ReplyPtr = std::unique_ptr<T, FreeReply<T>>;

} // namespace

WindowFilter::WindowFilter(xcb_connection_t* conn, uint32_t root, int option,
                           std::vector<uint32_t> excluded, std::vector<uint32_t> included)
    : m_conn(conn), m_root(root), m_option(option), m_excluded(std::move(excluded)),
      m_included(std::move(included))
{
    const char name[] = "_NET_WM_PID";
    // The 1 asks for the atom only if it already exists. If no client has created it, m_pidAtom
    // stays 0 and ownedByThisProcess() answers false without a round trip.
    ReplyPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        m_conn, xcb_intern_atom(m_conn, 1, sizeof name - 1, name), nullptr));
    if (atom)
        m_pidAtom = atom->atom;
}

WindowFilter::~WindowFilter()
{
    for (uint32_t w : m_redirected)
        xcb_composite_unredirect_window(m_conn, w, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    if (m_scratchSeg)
        xcb_shm_detach(m_conn, m_scratchSeg);
    if (m_scratch)
        shmdt(m_scratch);
    // xcb buffers requests, so without the flush the unredirect and detach requests could sit
    // unsent on a connection that lives on.
    xcb_flush(m_conn);
}

bool WindowFilter::ownedByThisProcess(uint32_t window)
{
    if (!m_pidAtom)
        return false;
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // The property is optional and set by the client, so a missing or short value counts as not
    // ours.
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.get()), 4);
    return pid == uint32_t(getpid());
}

// Climbs the window tree until the parent is the root, since m_windows holds direct children of
// the root while a listed id may be a client inside a window manager's frame. Returns 0 when a
// query fails, for instance because the window has closed, and refresh() then skips that id. The
// climb ends after 16 steps at the latest.
uint32_t WindowFilter::topLevelOf(uint32_t window)
{
    uint32_t current = window;
    for (int depth = 0; depth < 16; ++depth) {
        ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, current), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == m_root || tree->parent == 0)
            return current;
        current = tree->parent;
    }
    return current;
}

// Rebuilds m_windows from the root's children. The listed ids are resolved again each time,
// because a window can get a new frame, and with it a new top-level parent, while recording.
void WindowFilter::refresh()
{
    std::set<uint32_t> excludedTop, includedTop;
    for (uint32_t id : m_excluded)
        if (uint32_t t = topLevelOf(id))
            excludedTop.insert(t);
    for (uint32_t id : m_included)
        if (uint32_t t = topLevelOf(id))
            includedTop.insert(t);

    m_windows.clear();
    ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr));
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {   // bottom to top
        const uint32_t id = children[i];
        ReplyPtr<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(
            m_conn, xcb_get_window_attributes(m_conn, id), nullptr));
        // Unmapped windows show nothing and input-only windows have no pixels to read, so neither
        // may enter the list.
        if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE ||
            attrs->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        ReplyPtr<xcb_get_geometry_reply_t> geo(
            xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, id), nullptr));
        if (!geo)
            continue;
        TopLevel w;
        w.id = id;
        // X reports the outer corner of the border, while image requests count from inside it. A
        // window at x 100 with a border of 2 gets a rect starting at 102.
        w.rect = QRect(geo->x + geo->border_width, geo->y + geo->border_width, geo->width, geo->height);
        if (m_option == 3) {
            w.keep = includedTop.count(id) != 0;
        } else {
            bool own = ownedByThisProcess(id);
            if (!own) {
                // A managed window's own properties sit on the client inside the frame.
                ReplyPtr<xcb_query_tree_reply_t> inner(
                    xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, id), nullptr));
                if (inner) {
                    const xcb_window_t* kids = xcb_query_tree_children(inner.get());
                    for (int k = 0; k < xcb_query_tree_children_length(inner.get()) && !own; ++k)
                        own = ownedByThisProcess(kids[k]);
                }
            }
            // Being listed as included wins over both other tests: an own window or an excluded
            // one is still kept when it is in includedTop.
            w.keep = includedTop.count(id) != 0 || (!own && excludedTop.count(id) == 0);
        }
        m_windows.push_back(w);
    }
}

// Makes the segment hold at least width x height pixels of 4 bytes. It is reused while large
// enough and otherwise replaced: a 100 x 50 part needs 20000 bytes, and a later 80 x 50 part fits
// in the same segment.
bool WindowFilter::ensureScratch(int width, int height)
{
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (m_scratch && bytes <= m_scratchBytes)
        return true;
    if (m_scratchSeg)
        xcb_shm_detach(m_conn, m_scratchSeg);
    if (m_scratch)
        shmdt(m_scratch);
    m_scratch = nullptr;
    m_scratchSeg = 0;
    m_scratchId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_scratchId < 0)
        return false;
    void* addr = shmat(m_scratchId, nullptr, 0);
    // Marked for removal right after attaching, so the kernel frees it at the last detach even if
    // the process dies. Linux still lets the X server attach to it by id below.
    shmctl(m_scratchId, IPC_RMID, nullptr);
    if (addr == reinterpret_cast<void*>(-1))
        return false;
    m_scratch = static_cast<uint8_t*>(addr);
    m_scratchBytes = bytes;
    m_scratchSeg = xcb_generate_id(m_conn);
    xcb_shm_attach(m_conn, m_scratchSeg, uint32_t(m_scratchId), 0);
    return true;
}

void WindowFilter::drawWindow(const TopLevel& w, uint8_t* frame, int stride, const QRect& region,
                              const QRect& area)
{
    const QRect part = w.rect.intersected(area);
    if (part.isEmpty() || !ensureScratch(part.width(), part.height()))
        return;
    // Redirection is requested once per window and stays until the destructor. From then on the
    // server keeps the window's full contents, also where other windows cover it.
    if (!m_redirected.count(w.id)) {
        xcb_composite_redirect_window(m_conn, w.id, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        m_redirected.insert(w.id);
        // Parts covered until now were never drawn into the window's off-screen copy.
        xcb_clear_area(m_conn, 1, w.id, 0, 0, 0, 0);
    }
    // The list can be several frames old, so the window may have closed meanwhile. The request
    // then fails and the area keeps what was painted beneath it.
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        m_conn,
        xcb_shm_get_image(m_conn, w.id, int16_t(part.x() - w.rect.x()), int16_t(part.y() - w.rect.y()),
                          uint16_t(part.width()), uint16_t(part.height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, m_scratchSeg, 0),
        &error));
    if (error || !reply) {
        std::free(error);
        return;
    }
    // Rows in the scratch segment are packed at the part's width, while rows in the frame are
    // stride bytes apart and counted from the region's corner. With the region at x 100 and the
    // part at x 130, each row starts 120 bytes in.
    for (int y = 0; y < part.height(); ++y) {
        uint8_t* dst = frame + size_t(part.y() - region.y() + y) * stride + size_t(part.x() - region.x()) * 4;
        std::memcpy(dst, m_scratch + size_t(y) * part.width() * 4, size_t(part.width()) * 4);
    }
}

void WindowFilter::apply(uint8_t* frame, int stride, const QRect& region)
{
    // The counter starts far above the limit, so the very first frame already has a window list.
    if (++m_framesSinceRefresh >= kRefreshFrames) {
        refresh();
        m_framesSinceRefresh = 0;
    }
    // The areas to paint again: option 3 everything, option 2 where left-out windows are.
    std::vector<QRect> areas;
    if (m_option == 3) {
        areas.push_back(region);
    } else {
        // Clipping to the region keeps the writes below inside the frame. Where two left-out
        // windows overlap, the shared part is simply cleared and painted twice with the same
        // result.
        for (const TopLevel& w : m_windows)
            if (!w.keep && w.rect.intersects(region))
                areas.push_back(w.rect.intersected(region));
    }
    for (const QRect& area : areas) {
        // Background: black (the desktop picture of a window manager is a window itself).
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memset(frame + size_t(y - region.y()) * stride + size_t(area.x() - region.x()) * 4, 0,
                        size_t(area.width()) * 4);
        for (const TopLevel& w : m_windows)
            if (w.keep)
                drawWindow(w, frame, stride, region, area);
    }
}

} // namespace capengine
