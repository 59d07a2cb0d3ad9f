// Delivers the callbacks of one engine object (or of the device listener) and makes its
// end final: once close() returns, no callback of the gate runs on another thread and
// none will start; callbacks already posted are dropped when they arrive.
// post() and call() may be used from any thread; close() from the thread that releases.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace capengine {

class CallbackGate : public std::enable_shared_from_this<CallbackGate>
{
public:
    // owner names the object in the engine log.
    static std::shared_ptr<CallbackGate> create(const char* owner);

    // Queues fn for the GUI thread's event loop; it never runs inside the calling
    // function. It is dropped if the gate is closed before it runs.
    void post(std::function<void()> fn);

    // Runs fn now on the calling thread unless the gate is closed; true when it ran.
    // This is how callbacks that may come on an engine thread are made.
    bool call(const std::function<void()>& fn);

    // Closes the gate for good and waits until callbacks running on other threads have
    // returned. A callback of this gate further up the calling thread's own stack (an
    // object released from inside its own callback) goes on to its end.
    void close();

    bool isOpen() const;

    // True while the calling thread is inside one of this gate's callbacks.
    bool inCallbackOnThisThread() const;

    // Runs fn as soon as no callback of this gate runs on the calling thread: at once,
    // or right after the callback further up the stack returns.
    void afterCallbacks(std::function<void()> fn);

    const char* owner() const { return m_owner; }

private:
    explicit CallbackGate(const char* owner) : m_owner(owner) {}
    bool runningOnThread(std::thread::id id) const;   // mutex held

    const char* m_owner;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    bool m_open = true;
    std::vector<std::thread::id> m_running;   // one entry per callback now running
    std::vector<std::pair<std::thread::id, std::function<void()>>> m_deferred;
};

} // namespace capengine
