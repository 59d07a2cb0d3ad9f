/*
 * Serves window records from the list copied at construction, so later changes to the caller's
 * list do not show.
 */
#include "engine/fake/fakewindowlist.h"

FakeWindowList::FakeWindowList(FakeEngine* engine, int flags, const QList<WindowInfo>& windows)
    : FakeEngineObject<CWindowListObject>(engine, "CWindowListObject"), m_flags(flags), m_windows(windows)
{
}

int FakeWindowList::Count()
{
    op("Count");
    return int(m_windows.size());
}

WindowInfo FakeWindowList::GetItem(int index)
{
    op("GetItem", {index});
    // The index is checked after op(), so bad ones go through it too.
    if (index < 0 || index >= m_windows.size())
        return WindowInfo{};
    return m_windows.at(index);
}
