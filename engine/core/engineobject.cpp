#include "engine/core/engineobject.h"

#include "engine/core/enginelog.h"

#include <mutex>
#include <set>
#include <vector>

namespace capengine {

namespace {

struct Registry
{
    std::mutex mutex;
    std::set<LiveObject*> objects;
};

Registry& registry()
{
    static Registry* r = new Registry;   // never destroyed: objects may outlive statics
    return *r;
}

bool isRegistered(LiveObject* object)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.objects.count(object) != 0;
}

} // namespace

LiveObject::LiveObject(const char* kind)
    : m_kind(kind ? kind : "object"), m_gate(CallbackGate::create(m_kind))
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.objects.insert(this);
}

LiveObject::~LiveObject()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.objects.erase(this);
}

void LiveObject::makeInert()
{
    if (m_inert.exchange(true))
        return;
    m_gate->close();
    shutdown();
}

void LiveObject::makeAllInert()
{
    std::vector<LiveObject*> snapshot;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        snapshot.assign(r.objects.begin(), r.objects.end());
    }
    // Stopping one object may release another; only objects still registered are touched.
    for (LiveObject* object : snapshot) {
        if (isRegistered(object))
            object->makeInert();
    }
}

int LiveObject::liveCount()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return int(r.objects.size());
}

void LiveObject::releaseObject()
{
    if (m_released) {
        // Only reachable while a deferred free is pending: a second Release from inside
        // the same callback.
        EngineLog::write(2, "engine", "%s released twice", m_kind);
        return;
    }
    m_released = true;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.objects.erase(this);
    }
    makeInert();
    // Released from inside one of its own callbacks: free it once that callback returns.
    std::shared_ptr<CallbackGate> gate = m_gate;
    gate->afterCallbacks([this] { delete this; });
}

} // namespace capengine
