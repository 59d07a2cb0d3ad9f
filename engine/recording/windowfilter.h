// Window options 2 and 3 of a screen recording, on the capture thread: after the region
// is read from the screen, the parts showing windows that must not be recorded are
// painted again from the windows' own pixels (XComposite), bottom to top, leaving those
// windows out. Option 2 leaves out the listed windows and this process's own windows
// (unless listed as included); option 3 keeps only the included windows, over black.
// Capture thread only; uses the grabber's X connection.
#pragma once

#include <QRect>

#include <cstdint>
#include <set>
#include <vector>

struct xcb_connection_t;

namespace capengine {

class WindowFilter
{
public:
    WindowFilter(xcb_connection_t* conn, uint32_t root, int option,
                 std::vector<uint32_t> excluded, std::vector<uint32_t> included);
    ~WindowFilter();
    WindowFilter(const WindowFilter&) = delete;
    WindowFilter& operator=(const WindowFilter&) = delete;

    // frame: BGRX pixels of the screen rectangle region, as read from the screen.
    void apply(uint8_t* frame, int stride, const QRect& region);

private:
    struct TopLevel
    {
        uint32_t id = 0;
        QRect rect;       // screen coordinates, without the border
        bool keep = true; // shown in the recording
    };
    void refresh();
    bool ownedByThisProcess(uint32_t window);
    uint32_t topLevelOf(uint32_t window);
    void drawWindow(const TopLevel& w, uint8_t* frame, int stride, const QRect& region, const QRect& area);
    bool ensureScratch(int width, int height);

    xcb_connection_t* m_conn;
    uint32_t m_root;
    int m_option;
    std::vector<uint32_t> m_excluded;
    std::vector<uint32_t> m_included;
    uint32_t m_pidAtom = 0;
    std::vector<TopLevel> m_windows;   // bottom to top
    std::set<uint32_t> m_redirected;
    int m_framesSinceRefresh = 1 << 20;
    int m_scratchId = -1;
    uint32_t m_scratchSeg = 0;
    uint8_t* m_scratch = nullptr;
    size_t m_scratchBytes = 0;
};

} // namespace capengine
