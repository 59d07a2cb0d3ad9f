/*
 * Keeps one process-wide set of window ids behind a mutex. Each method takes the lock for its
 * whole access, so calls from different threads see a complete list.
 */
#include "engine/region/overlayregistry.h"

#include <algorithm>
#include <mutex>

namespace capengine {

namespace {

struct Registry
{
    std::mutex mutex;
    std::vector<uint32_t> ids;
};

Registry& registry()
{
    static Registry* r = new Registry;   // never destroyed: overlays may outlive statics
    return *r;
}

} // namespace

void OverlayRegistry::add(uint32_t windowId)
{
    if (windowId == 0)
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Ids are kept once and not counted, so a single remove drops an id however often it was
    // added.
    if (std::find(r.ids.begin(), r.ids.end(), windowId) == r.ids.end())
        r.ids.push_back(windowId);
}

void OverlayRegistry::remove(uint32_t windowId)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.ids.erase(std::remove(r.ids.begin(), r.ids.end(), windowId), r.ids.end());
}

bool OverlayRegistry::contains(uint32_t windowId)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return std::find(r.ids.begin(), r.ids.end(), windowId) != r.ids.end();
}

std::vector<uint32_t> OverlayRegistry::windowIds()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The copy is made while the lock is held, so the caller can walk it without locking; later
    // changes don't reach it.
    return r.ids;
}

} // namespace capengine
