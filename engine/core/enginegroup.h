// Base of each part of the real engine (devices, recording, players, ...). The real
// engine creates every part once, before any call, and forwards each free function to
// the part that owns it. Parts answer queries in every state; factories check ready().
// start() and stop() run on the GUI thread inside scInitialize and scUninitialize.
#pragma once

#include <atomic>

struct xcb_connection_t;

namespace capengine {

// What the core hands every part when the engine starts.
struct EngineContext
{
    xcb_connection_t* xcb = nullptr;   // the engine's own X connection
    int xcbScreen = 0;                 // default screen number of that connection
};

class EngineGroup
{
public:
    explicit EngineGroup(const char* name) : m_name(name) {}
    virtual ~EngineGroup() = default;
    EngineGroup(const EngineGroup&) = delete;
    EngineGroup& operator=(const EngineGroup&) = delete;

    const char* name() const { return m_name; }

    // Called by scInitialize in the order the parts are listed in the real engine; a
    // false result fails the start (the parts started so far are stopped again).
    virtual bool start(const EngineContext& context) { return true; }
    // Called by every scUninitialize in reverse order, after every live object became
    // inert, also when the part was never started or its start failed: it then drops
    // what it may hold from before the start (the device listener). After it returns
    // the part makes no callback of any kind.
    virtual void stop() {}

    // True between a successful scInitialize and scUninitialize.
    static bool ready() { return s_ready.load(std::memory_order_acquire); }

private:
    friend class RealEngine;
    const char* m_name;
    static std::atomic<bool> s_ready;
};

} // namespace capengine
