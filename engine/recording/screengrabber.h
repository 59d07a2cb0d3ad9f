// Reads a rectangle of the X screen into a shared-memory segment (MIT-SHM), so a frame
// reaches the converter without a copy through the socket. Also reads the pointer image
// (XFixes) for drawing the cursor. Owns its own X connection: only the capture thread
// uses an object after open().
#pragma once

#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace capengine {

class WindowFilter;

struct CursorImage
{
    int x = 0, y = 0;              // top-left of the image in screen coordinates
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // premultiplied ARGB, row after row
    bool valid() const { return width > 0 && height > 0; }
};

class ScreenGrabber
{
public:
    ScreenGrabber();
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // Connects and creates a segment for frames of width × height. False (logged) when
    // the X server, MIT-SHM or a 32-bit pixel format is missing.
    bool open(int width, int height);

    int screenWidth() const { return m_screenWidth; }
    int screenHeight() const { return m_screenHeight; }
    // Reads the screen's size again: RandR may change it while a recording runs (a
    // monitor added or removed), and the connection's set-up keeps the size it had at
    // connect. False when it cannot be read.
    bool refreshScreenSize();

    // Reads one window instead of the screen: the window is redirected (XComposite), so
    // its own pixels are read even where other windows cover it; grab(0, 0) then reads it.
    bool openWindow(uint32_t window, int width, int height);
    // The window's size now; false when it is gone.
    bool windowSize(int& width, int& height);
    // Whether any of the windows still exists.
    bool anyExists(const std::vector<uint32_t>& windows);

    // Reads the rectangle at (x, y) of the open size; the rectangle must lie inside the
    // screen (or the window). The pixels (BGRX, stride() bytes per row) stay valid until the next grab.
    bool grab(int x, int y);
    // Reads the picture once and touches its memory, so that the first grab of a
    // recording does not wait for the X server and this process to fault the segment's
    // pages in (thousands of them for a large screen: tens of milliseconds).
    void warmUp();
    uint8_t* pixels() const { return m_data; }
    int stride() const { return m_width * 4; }

    // Options 2 and 3 of a recording: leave windows out of the screen grabs (WindowFilter).
    void setWindowFilter(int option, const std::vector<uint32_t>& excluded,
                         const std::vector<uint32_t>& included);

    // Follows what is drawn on the grabbed drawable (DAMAGE, and XFixes for pointer image
    // changes), so ticks without change need no grab. False when the server lacks them.
    bool trackChanges();
    bool tracking() const { return m_damage != 0; }
    // Whether the rectangle of the open size at (x, y) may have changed since the last call
    // (or the pointer image did); always true when changes are not tracked.
    bool changed(int x, int y);
    // The parts of the rectangle at (x, y) reported drawn since the last call, in its own
    // coordinates, with even edges (whole 2 × 2 blocks). False when they are not known or
    // not worth reading one by one (changes not followed, the rectangle moved, a report
    // lost, most of it drawn): then read it all.
    bool takeChangedParts(int x, int y, std::vector<QRect>& parts);
    // The pixels of the rectangle at (x, y) reported drawn since takeChangedParts (parts
    // that overlap count twice); -1 when that is not known.
    int64_t reportedArea(int x, int y) const;
    // The pixels the parts cover, those that overlap counted twice.
    static int64_t areaOf(const std::vector<QRect>& parts);
    // Reads only these parts (from takeChangedParts) of the rectangle at (x, y) into the
    // picture of the last grab(), which keeps the rest. False when one cannot be read.
    bool grabParts(int x, int y, const std::vector<QRect>& parts);

    // Grabs the rectangle and compares it with the picture of the previous check when no
    // change was reported in between: a difference means drawing that the server does not
    // report (a compositing manager, say), so tracking stops for good (logged once).
    // True when the segment now holds a picture that differs from the last one used.
    bool checkUnchanged(int x, int y, bool& differs);

    // The pointer position in screen coordinates; false when it cannot be read.
    bool pointer(int& x, int& y, bool* buttonDown = nullptr);
    // The pointer image placed for the pointer at (pointerX, pointerY); empty when XFixes
    // is missing. While changes are tracked the image is asked for again only after the
    // server reported a new one (XFixes), otherwise at each call.
    const CursorImage& cursor(int pointerX, int pointerY);

private:
    // The picture at (x, y) of the open size into the segment's first half, unfiltered.
    bool readWhole(int x, int y);
    // The size of a window (or the root); false when it is gone.
    bool sizeOf(uint32_t drawable, int& width, int& height);

    struct Segment;
    xcb_connection_t* m_conn = nullptr;
    uint32_t m_root = 0;
    uint32_t m_drawable = 0;   // the root, or the recorded window
    bool m_redirected = false;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_width = 0;
    int m_height = 0;
    int m_shmId = -1;
    uint32_t m_shmSeg = 0;
    uint8_t* m_data = nullptr;
    bool m_xfixes = false;
    uint32_t m_damage = 0;         // the DAMAGE object on m_drawable, 0 when not tracking
    uint32_t m_damageRegion = 0;   // XFixes region the damage is moved into
    uint8_t m_damageEvent = 0;     // first event of DAMAGE and of XFixes
    uint8_t m_fixesEvent = 0;
    bool m_changeSinceCheck = true;
    bool m_missDrawing = false;
    std::vector<QRect> m_parts;    // drawn since takeChangedParts, in screen coordinates
    bool m_partsKnown = false;
    int m_partsX = 0, m_partsY = 0;
    bool m_checkValid = false;
    uint64_t m_checkHash = 0;
    int m_checkX = 0, m_checkY = 0;
    uint32_t m_cursorSerial = 0;
    CursorImage m_cursor;
    int m_cursorHotX = 0, m_cursorHotY = 0;
    bool m_cursorReported = true;   // a new pointer image reported since it was read
    std::unique_ptr<WindowFilter> m_filter;
};

} // namespace capengine
