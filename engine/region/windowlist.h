// A snapshot of top-level windows, as scFindWindow hands it out. Read on the GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/engineobject.h"

#include <vector>

namespace capengine {

class WindowList final : public EngineObject<CWindowListObject>
{
public:
    explicit WindowList(std::vector<WindowInfo> windows);

    int Count() override;
    WindowInfo GetItem(int index) override;   // all zero for a bad index

private:
    std::vector<WindowInfo> m_windows;
};

} // namespace capengine
