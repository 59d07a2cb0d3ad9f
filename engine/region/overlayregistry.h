// The native window ids of the overlays the engine shows (region box, countdown
// picture, ...). Recordings leave these windows out, and window lists never show them.
// Any thread: the recorder reads the set on its capture thread.
#pragma once

#include <cstdint>
#include <vector>

namespace capengine {

class OverlayRegistry
{
public:
    static void add(uint32_t windowId);
    static void remove(uint32_t windowId);
    static bool contains(uint32_t windowId);
    static std::vector<uint32_t> windowIds();
};

} // namespace capengine
