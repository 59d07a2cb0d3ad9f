/*
 * Serves a vector of window records by index, fixed at construction; no call here queries the X
 * server, so an entry may describe a window that has since moved or closed.
 */
#include "engine/region/windowlist.h"

#include "engine/core/enginelog.h"

namespace capengine {

WindowList::WindowList(std::vector<WindowInfo> windows)
    : EngineObject<CWindowListObject>("CWindowListObject"), m_windows(std::move(windows))
{
}

int WindowList::Count()
{
    return int(m_windows.size());
}

WindowInfo WindowList::GetItem(int index)
{
    if (index < 0 || index >= int(m_windows.size())) {
        EngineLog::write(2, "region", "window list: no item %d of %d", index, int(m_windows.size()));
        return WindowInfo{};
    }
    return m_windows[size_t(index)];
}

} // namespace capengine
