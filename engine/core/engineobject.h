// Base of the engine's own objects. Release is synchronous and final: it closes the
// object's callback gate, stops the object and frees it once no callback of it runs on
// the releasing thread. scUninitialize makes the objects still alive inert the same way;
// their later Release only frees them. GUI thread only, except gate(), which the
// object's worker threads use to deliver callbacks.
#pragma once

#include "engine/core/callbackgate.h"

#include <atomic>
#include <memory>

namespace capengine {

class LiveObject
{
public:
    // kind names the object in the engine log ("CPictureObject").
    explicit LiveObject(const char* kind);
    virtual ~LiveObject();
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;

    const std::shared_ptr<CallbackGate>& gate() const { return m_gate; }
    bool isInert() const { return m_inert.load(); }
    const char* kind() const { return m_kind; }

    // Closes the gate, then stops the object (shutdown). Runs once; later calls do nothing.
    void makeInert();

    // scUninitialize: every object still alive becomes inert.
    static void makeAllInert();
    // Tests and diagnostics: objects not yet released.
    static int liveCount();

protected:
    // Stops the object's work synchronously: threads joined, files finished, overlays
    // gone. Called once, after the gate is closed, so it never races a callback.
    virtual void shutdown() {}

    // The body of Release.
    void releaseObject();

private:
    const char* m_kind;
    std::shared_ptr<CallbackGate> m_gate;
    std::atomic<bool> m_inert{false};
    bool m_released = false;
};

// Joins an engine interface (CPictureObject, CCameraObject, ...) with the life cycle above.
template <class Interface>
class EngineObject : public Interface, public LiveObject
{
public:
    explicit EngineObject(const char* kind) : LiveObject(kind) {}
    void Release() final { releaseObject(); }
};

} // namespace capengine
