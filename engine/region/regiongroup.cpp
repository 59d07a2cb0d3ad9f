/*
 * Checks requests for region boxes, window lists and previews, and either answers them from the X
 * server or creates the object that does the work. start builds the window reader on the engine's
 * connection and stop drops it, so the window queries test both ready() and that pointer before
 * using it. Rectangles from X are in device pixels and are converted to units before they leave.
 * The box colours live apart from this cycle, in static atomics that keep their values across stop
 * and start.
 */
#include "engine/region/regiongroup.h"

#include "engine/core/enginelog.h"
#include "engine/region/cropbox.h"
#include "engine/region/currentdisplay.h"
#include "engine/region/overlayregistry.h"
#include "engine/region/windowlist.h"
#include "engine/region/windowpreview.h"
#include "engine/region/x11windows.h"

#include <QGuiApplication>
#include <QHash>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace capengine {

std::atomic<uint64_t> RegionGroup::s_screenLines{kDefaultLineColors};
std::atomic<uint64_t> RegionGroup::s_screenAnchors{kDefaultAnchorColors};
std::atomic<uint64_t> RegionGroup::s_windowLines{kDefaultLineColors};
std::atomic<uint64_t> RegionGroup::s_windowAnchors{kDefaultAnchorColors};

namespace {

// Copies UTF-8 text into a NUL-terminated array, cut at a character boundary.
template <size_t N>
void copyUtf8(char (&target)[N], const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // One byte is kept for the NUL. For N = 5 and the five bytes of "aéé", length starts at 4,
    // byte 4 is a continuation byte, so it drops to 3 and "aé" is kept.
    size_t length = std::min(size_t(utf8.size()), N - 1);
    // Step back over continuation bytes (10xxxxxx) so no character is cut in half.
    if (length < size_t(utf8.size()))
        while (length > 0 && (uchar(utf8[int(length)]) & 0xC0) == 0x80)
            --length;
    std::memcpy(target, utf8.constData(), length);
    target[length] = '\0';
}

// This process's top-level windows that have a native window, with the titles the
// application gave them (the window manager's title may carry the application name).
QHash<uint32_t, QString> ownWindowTitles()
{
    QHash<uint32_t, QString> titles;
    // handle() is tested before winId(), because winId() would create a native window for one that
    // has none yet. Child windows are left out, as the stacking list is matched against top-level
    // ids.
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && !window->parent())
            titles.insert(uint32_t(window->winId()), window->title());
    return titles;
}

} // namespace

RegionGroup::RegionGroup() : EngineGroup("region") {}

RegionGroup::~RegionGroup() = default;

bool RegionGroup::start(const EngineContext& context)
{
    m_windows.reset(new X11Windows(context.xcb, context.xcbScreen));
    // On failure the reader is dropped again, so later calls find a null pointer rather than one
    // without a root window.
    if (!m_windows->isValid()) {
        EngineLog::write(2, "region", "no root window on screen %d", context.xcbScreen);
        m_windows.reset();
        return false;
    }
    return true;
}

void RegionGroup::stop()
{
    m_windows.reset();
}

CBasePtr<CScreenCropBoxObject> RegionGroup::scShowScreenCropBox(CScreenCropCallback* cb, CRect r,
                                                                bool keepRatio, int ratioWidth,
                                                                int ratioHeight)
{
    if (!ready()) {
        EngineLog::write(2, "region", "scShowScreenCropBox: the engine is not running");
        return {};
    }
    // The size test is written as a negated "at least 1" so that NaN coordinates, for which each
    // comparison is false, are refused as well.
    if (!cb || !(r.right - r.left >= 1 && r.bottom - r.top >= 1)) {
        EngineLog::write(2, "region", "scShowScreenCropBox: %s (%f,%f)-(%f,%f)",
                         cb ? "region under 1 x 1" : "no callback", r.left, r.top, r.right,
                         r.bottom);
        return {};
    }
    return CBasePtr<CScreenCropBoxObject>(new CropBox(cb, r, keepRatio, ratioWidth, ratioHeight));
}

void RegionGroup::SetScreenCropBoxColors(LineColors lines, AnchorColors anchors)
{
    // Lines and anchors are two separate atomics: each is read whole, but the pair is not swapped
    // in one step.
    s_screenLines.store(lines);
    s_screenAnchors.store(anchors);
}

void RegionGroup::SetWindowCropBoxColors(LineColors lines, AnchorColors anchors)
{
    s_windowLines.store(lines);
    s_windowAnchors.store(anchors);
}

LineColors RegionGroup::screenCropBoxLines() { return s_screenLines.load(); }
AnchorColors RegionGroup::screenCropBoxAnchors() { return s_screenAnchors.load(); }
LineColors RegionGroup::windowCropBoxLines() { return s_windowLines.load(); }
AnchorColors RegionGroup::windowCropBoxAnchors() { return s_windowAnchors.load(); }

CBasePtr<CWindowListObject> RegionGroup::scFindWindow(int flags)
{
    std::vector<WindowInfo> windows;
    if (!ready() || !m_windows) {
        EngineLog::write(2, "region", "scFindWindow: the engine is not running, empty list");
        // Callers get an empty list object here, not a null pointer as from the methods that
        // create a box or a preview.
        return CBasePtr<CWindowListObject>(new WindowList(std::move(windows)));
    }
    const bool others = flags & kWindowsOfOthersShown;
    const bool own = flags & kWindowsOwnShown;
    const bool othersRecordable = flags & kWindowsOfOthersRecordable;
    const QHash<uint32_t, QString> ownTitles = ownWindowTitles();
    const uint32_t ownPid = uint32_t(::getpid());

    const std::vector<xcb_window_t> stacking = m_windows->clientsStacking();
    // The stacking list runs bottom to top; the snapshot lists the front-most first.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        const xcb_window_t id = *it;
        // The engine's own overlays are skipped before the flags are looked at, so no flag can
        // bring them into the list.
        if (id == 0 || OverlayRegistry::contains(id))
            continue;
        if (!m_windows->isShown(id) || !m_windows->isOnCurrentDesktop(id))
            continue;
        // The title map catches this process's Qt windows by id; the process id catches those that
        // aren't Qt top-levels.
        const bool isOwn = ownTitles.contains(id) || m_windows->pid(id) == ownPid;
        // Own windows depend on their flag alone. For others, the "shown" flag accepts each type
        // and makes the "recordable" flag redundant; with "recordable" alone, only windows of
        // normal type pass.
        const bool wanted = isOwn ? own
                                  : (others || (othersRecordable && m_windows->isNormalType(id)));
        if (!wanted)
            continue;
        QRect area;
        if (!m_windows->clientRect(id, &area))
            continue;   // closed meanwhile
        area = CurrentDisplay::toUnits(area);
        // Value-initialised, so the bytes of the text arrays after the NUL are zero too.
        WindowInfo info{};
        info.id = id;
        // The application's own title wins for its windows; the X title is read just for the rest.
        copyUtf8(info.title, ownTitles.contains(id) ? ownTitles.value(id) : m_windows->title(id));
        copyUtf8(info.owner, m_windows->owner(id));
        info.width = area.width();
        info.height = area.height();
        windows.push_back(info);
    }
    return CBasePtr<CWindowListObject>(new WindowList(std::move(windows)));
}

CRect RegionGroup::GetWindowRect(uint32_t id)
{
    QRect area;
    if (!ready() || !m_windows || !m_windows->clientRect(id, &area)) {
        EngineLog::write(2, "region", "GetWindowRect: no window 0x%x", id);
        return CRect{0, 0, 0, 0};
    }
    area = CurrentDisplay::toUnits(area);
    // Right and bottom are exclusive, so they are built from the size: QRect::right() would give
    // 109 for left 10 and width 100, where 110 is wanted.
    return CRect{double(area.left()), double(area.top()), double(area.left() + area.width()),
                 double(area.top() + area.height())};
}

int RegionGroup::IsWindowVisible(uint32_t id)
{
    if (!ready() || !m_windows || id == 0)
        return 0;
    // exists() is asked first, so an id whose window is gone gives 0 without a further query.
    return m_windows->exists(id) && m_windows->isShown(id) ? 1 : 0;
}

CBasePtr<CWindowCompositedImageObject> RegionGroup::scCreateWindowCompositedImage(QWidget* view)
{
    if (!ready() || !view) {
        EngineLog::write(2, "region", "scCreateWindowCompositedImage: %s",
                         view ? "the engine is not running" : "no view");
        return {};
    }
    return CBasePtr<CWindowCompositedImageObject>(new WindowPreview(view));
}

} // namespace capengine
