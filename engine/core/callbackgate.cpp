/*
 * Runs callbacks through a gate that can be shut for good. post() hands a function to the
 * application object's event loop, where it passes through call(); call() records the thread id in
 * m_running around the function, and close() waits on m_idle until no other thread's id is left.
 * Work given to afterCallbacks() inside a callback sits in m_deferred until the outermost call()
 * on that thread unwinds. m_mutex guards this state but is not held while a callback runs.
 */
#include "engine/core/callbackgate.h"

#include "engine/core/enginelog.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

namespace capengine {

std::shared_ptr<CallbackGate> CallbackGate::create(const char* owner)
{
    return std::shared_ptr<CallbackGate>(new CallbackGate(owner ? owner : "object"));
}

void CallbackGate::post(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        EngineLog::write(2, "engine", "%s: callback dropped, no application object", m_owner);
        return;
    }
    // The queued lambda owns a reference, so the gate outlives its object and call() can still
    // find it closed.
    std::shared_ptr<CallbackGate> self = shared_from_this();
    QMetaObject::invokeMethod(
        app, [self, fn = std::move(fn)]() { self->call(fn); }, Qt::QueuedConnection);
}

bool CallbackGate::call(const std::function<void()>& fn)
{
    // The callback may release the object that holds this gate.
    std::shared_ptr<CallbackGate> self = shared_from_this();
    const std::thread::id me = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            return false;
        m_running.push_back(me);
    }
    fn();
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running.erase(std::find(m_running.begin(), m_running.end(), me));
        // Nested calls add one entry each: with this id present twice, the inner return leaves one
        // and deferred work waits for the outer.
        if (!runningOnThread(me)) {
            for (auto it = m_deferred.begin(); it != m_deferred.end();) {
                if (it->first == me) {
                    ready.push_back(std::move(it->second));
                    it = m_deferred.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    m_idle.notify_all();
    for (auto& f : ready)
        f();
    return true;
}

void CallbackGate::close()
{
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_open = false;
    // Entries of the calling thread are ignored: that callback cannot return before close() does,
    // so waiting for it would never end.
    m_idle.wait(lock, [&] {
        return std::all_of(m_running.begin(), m_running.end(),
                           [&](std::thread::id id) { return id == me; });
    });
}

bool CallbackGate::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

bool CallbackGate::inCallbackOnThisThread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return runningOnThread(std::this_thread::get_id());
}

void CallbackGate::afterCallbacks(std::function<void()> fn)
{
    const std::thread::id me = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (runningOnThread(me)) {
            m_deferred.emplace_back(me, std::move(fn));
            return;
        }
    }
    fn();
}

bool CallbackGate::runningOnThread(std::thread::id id) const
{
    return std::find(m_running.begin(), m_running.end(), id) != m_running.end();
}

} // namespace capengine
