/*
 * Mirrors the sound server's sinks and sources into an AudioSnapshot. start() opens a context;
 * once it is ready, a refresh sends three requests whose answers fill m_building, and partDone()
 * publishes the result. Server events ask for further refreshes, while a lost connection publishes
 * an empty snapshot and arms a timer that opens a new context. The mainloop lock guards the
 * connection and refresh state, m_startMutex keeps start(), shutdown() and setDefaultSink() apart,
 * and m_snapshotMutex covers just the published copy.
 */
#include "engine/devices/pulsedevices.h"

#include "engine/core/enginelog.h"
#include "engine/devices/pulseclient.h"

#include <pulse/pulseaudio.h>

namespace capengine {

namespace {

constexpr const char* kModule = "devices";

// Set on the sound-server thread by the first callback it runs for us: code reached from
// there must neither wait for that thread nor take its lock again.
thread_local bool t_onServerThread = false;

// Lives on the stack of the waiting caller. done without ok means that the server answered and
// refused.
struct OperationResult
{
    pa_threaded_mainloop* loop;
    bool done = false;
    bool ok = false;
};

// libpulse may pass null strings, from which a std::string must not be built; the copy also
// outlives the callback.
std::string text(const char* s)
{
    return s ? std::string(s) : std::string();
}

} // namespace

// libpulse's C callbacks. They run on the sound-server thread with the mainloop lock
// held, except state changes that libpulse reports inside a call made under the lock.
struct PulseCallbacks
{
    static PulseDevices* enter(void* self)
    {
        auto* devices = static_cast<PulseDevices*>(self);
        pa_threaded_mainloop* loop = devices->m_loop.load();
        // libpulse can report a state change on the caller's own thread, inside a call such as
        // pa_context_connect. Marking that thread would make start(), shutdown() and
        // setDefaultSink() return early there from then on.
        if (loop && pa_threaded_mainloop_in_thread(loop))
            t_onServerThread = true;
        return devices;
    }

    static void contextState(pa_context* c, void* self)
    {
        PulseDevices* d = enter(self);
        if (c != d->m_context)
            return;
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            d->contextReady();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            d->contextLost();
            break;
        default:
            break;
        }
    }

    static void subscription(pa_context* c, pa_subscription_event_type_t, uint32_t, void* self)
    {
        PulseDevices* d = enter(self);
        // The event's details are not needed, because a refresh reads all the lists again.
        if (c == d->m_context && d->m_ready)
            d->requestRefresh();
    }

    static void serverInfo(pa_context* c, const pa_server_info* info, void* self)
    {
        PulseDevices* d = enter(self);
        if (c != d->m_context)
            return;
        if (info) {
            d->m_building.defaultSink = text(info->default_sink_name);
            d->m_building.defaultSource = text(info->default_source_name);
        }
        // A null info means that the request failed; the part still counts as answered, so the
        // refresh can end.
        d->partDone(info != nullptr);
    }

    // An entry of a listed sink or source: the devices, or nullptr when the call is stale
    // (an old context) or the list has ended (that part of the refresh is then done).
    template <class Info>
    static PulseDevices* listEntry(pa_context* c, const Info* info, int eol, void* self)
    {
        PulseDevices* d = enter(self);
        if (c != d->m_context)
            return nullptr;
        // eol is 0 for an entry, positive at the end and negative on an error. Two sinks thus give
        // three calls, and only the last one completes the part.
        if (eol != 0 || !info) {
            d->partDone(eol > 0);
            return nullptr;
        }
        return d;
    }

    static void sinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self)
    {
        if (PulseDevices* d = listEntry(c, info, eol, self))
            d->m_building.sinks.push_back(
                {text(info->name), text(info->description), text(info->monitor_source_name)});
    }

    static void sourceInfo(pa_context* c, const pa_source_info* info, int eol, void* self)
    {
        PulseDevices* d = listEntry(c, info, eol, self);
        if (!d)
            return;
        AudioSnapshot::Source source;
        source.name = text(info->name);
        source.description = text(info->description);
        // A monitor source records what a sink plays; a real input belongs to no sink and has the
        // invalid index here.
        source.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        // Only a definite "no" counts as unplugged. A source without an active port, or with
        // unknown availability, counts as plugged in.
        source.unplugged = info->active_port && info->active_port->available == PA_PORT_AVAILABLE_NO;
        d->m_building.sources.push_back(std::move(source));
    }

    static void retry(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* self)
    {
        PulseDevices* d = enter(self);
        api->time_restart(e, nullptr);   // off until the next failure
        // The timer's callback is outside the old context's callbacks, so the context can be
        // released here.
        d->dropContext();
        d->openContext();
    }

    static void success(pa_context*, int ok, void* result)
    {
        auto* r = static_cast<OperationResult*>(result);
        r->done = true;
        r->ok = ok != 0;
        pa_threaded_mainloop_signal(r->loop, 0);
    }
};

PulseDevices::PulseDevices(std::function<void(int)> onChange) : m_onChange(std::move(onChange)) {}

PulseDevices::~PulseDevices()
{
    shutdown();
}

void PulseDevices::start()
{
    // Waiting here would block the very thread that has to deliver the answer.
    if (t_onServerThread)
        return;
    std::lock_guard<std::mutex> guard(m_startMutex);
    if (m_loop.load())
        return;

    pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
    if (!loop) {
        EngineLog::write(2, kModule, "cannot create the sound-server thread");
        return;
    }
    pa_threaded_mainloop_set_name(loop, "capengine-sound");
    if (pa_threaded_mainloop_start(loop) < 0) {
        pa_threaded_mainloop_free(loop);
        EngineLog::write(2, kModule, "cannot start the sound-server thread");
        return;
    }
    // Stored only once the thread runs, so after a failure above m_loop stays null and the next
    // start() tries afresh.
    m_loop.store(loop);
    m_api = pa_threaded_mainloop_get_api(loop);

    pa_threaded_mainloop_lock(loop);
    // Created without a time, so it stays off until contextLost() arms it.
    m_retry = m_api->time_new(m_api, nullptr, &PulseCallbacks::retry, this);
    m_answered = false;
    m_failureLogged = false;
    // Set before openContext(), which can fail at once and publish from inside this call.
    m_quiet = true;
    openContext();
    // Both a finished refresh and a failed connection set m_answered. After a timeout the attempt
    // goes on, and a snapshot that comes later is reported through the handler, as m_quiet is
    // false by then.
    if (!waitLocked([this] { return m_answered; }, kAnswerTimeoutMs))
        EngineLog::write(2, kModule,
                         "the sound server did not answer within %d ms; no audio devices until it does",
                         kAnswerTimeoutMs);
    m_quiet = false;
    pa_threaded_mainloop_unlock(loop);
}

void PulseDevices::shutdown()
{
    if (t_onServerThread)
        return;
    std::lock_guard<std::mutex> guard(m_startMutex);
    pa_threaded_mainloop* loop = m_loop.load();
    if (!loop)
        return;

    pa_threaded_mainloop_lock(loop);
    dropContext();
    if (m_retry) {
        m_api->time_free(m_retry);
        m_retry = nullptr;
    }
    // Released before stopping, because the stop waits for a thread that needs this lock to leave
    // its loop.
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);   // joins the thread: no callback runs after this
    pa_threaded_mainloop_free(loop);
    m_loop.store(nullptr);
    m_api = nullptr;
    m_answered = false;
    m_quiet = false;
    m_refreshes = 0;
    m_building = AudioSnapshot();

    // Emptied directly and not through publish(), so the handler hears nothing of a shutdown.
    std::lock_guard<std::mutex> lock(m_snapshotMutex);
    m_snapshot = AudioSnapshot();
}

AudioSnapshot PulseDevices::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_snapshotMutex);
    return m_snapshot;
}

bool PulseDevices::setDefaultSink(const std::string& name)
{
    if (t_onServerThread || name.empty())
        return false;
    // Called before m_startMutex is taken, since start() locks it too and the mutex is not
    // recursive. The loop is read again afterwards because starting may have failed.
    start();
    std::lock_guard<std::mutex> guard(m_startMutex);
    pa_threaded_mainloop* loop = m_loop.load();
    if (!loop)
        return false;

    pa_threaded_mainloop_lock(loop);
    OperationResult result{loop};
    if (m_ready) {
        if (pa_operation* op = pa_context_set_default_sink(m_context, name.c_str(),
                                                           &PulseCallbacks::success, &result)) {
            // The wait releases the mainloop lock, which lets the success callback run and fill
            // result.
            waitLocked([&result] { return result.done; }, kAnswerTimeoutMs);
            if (!result.done)
                pa_operation_cancel(op);   // result lives on this stack: no late callback
            pa_operation_unref(op);
        }
    }
    if (result.ok) {
        // Wait for a snapshot taken after the change, so the next query already sees it.
        const uint64_t target = m_refreshes + (m_pendingParts > 0 ? 2 : 1);
        // Answers of a refresh already running may predate the change. With m_refreshes at 4, an
        // idle state gives target 5; with a refresh under way, that one makes 5 and the one
        // requested here makes 6.
        requestRefresh();
        // A lost connection resets m_refreshes, so the target might not be reached; testing
        // m_ready ends the wait at once in that case.
        waitLocked([this, target] { return !m_ready || m_refreshes >= target; }, kAnswerTimeoutMs);
    } else {
        EngineLog::write(2, kModule, "the sound server did not make \"%s\" the default output: %s",
                         name.c_str(),
                         result.done && m_context ? pa_strerror(pa_context_errno(m_context)) : "no answer");
    }
    pa_threaded_mainloop_unlock(loop);
    // This is the server's answer to the change itself; running out of time while waiting for the
    // new snapshot does not make it false.
    return result.ok;
}

// Connecting only begins here, and success arrives later through contextState(). Each failure in
// this method goes to contextLost(), which arms the next attempt if the retry timer exists.
void PulseDevices::openContext()
{
    const QByteArray name = clientName();
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, name.constData());
    m_context = pa_context_new_with_proplist(m_api, name.constData(), props);
    pa_proplist_free(props);
    if (!m_context) {
        contextLost();
        return;
    }
    // Set before connecting, so that no state change is missed.
    pa_context_set_state_callback(m_context, &PulseCallbacks::contextState, this);
    // Never start a server of our own: a missing server means no audio devices.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        contextLost();
}

void PulseDevices::dropContext()
{
    if (!m_context)
        return;
    // Callbacks first, so that disconnecting reports nothing.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);   // also cancels its pending operations
    pa_context_unref(m_context);
    m_context = nullptr;
    m_ready = false;
    // Cancelled requests no longer answer, so the count is cleared by hand. Otherwise
    // requestRefresh() on the next connection would wait for a refresh that never ends.
    m_pendingParts = 0;
    m_refreshWanted = false;
}

void PulseDevices::contextReady()
{
    m_ready = true;
    m_failureLogged = false;
    EngineLog::write(1, kModule, "connected to the sound server %s",
                     pa_context_get_server(m_context) ? pa_context_get_server(m_context) : "");
    // Subscribing comes before the first refresh, so a change that happens while the lists are
    // being read leads to another one.
    pa_context_set_subscribe_callback(m_context, &PulseCallbacks::subscription, this);
    // The server facility is included because a change of the default sink or source is reported
    // there.
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE
                                             | PA_SUBSCRIPTION_MASK_SERVER);
    // This gives up only our reference; the request itself goes on.
    if (pa_operation* op = pa_context_subscribe(m_context, mask, nullptr, nullptr))
        pa_operation_unref(op);
    requestRefresh();
}

// A failing connect can both report its state and return an error, so this may run twice for one
// attempt. m_failureLogged keeps that to one log line, and the timer is merely set again.
void PulseDevices::contextLost()
{
    const bool wasReady = m_ready;
    m_ready = false;
    m_pendingParts = 0;
    m_refreshWanted = false;
    m_refreshes = 0;
    if (!m_failureLogged) {
        const char* why = m_context ? pa_strerror(pa_context_errno(m_context)) : "no context";
        EngineLog::write(2, kModule, "%s: %s; no audio devices, trying again every %d ms",
                         wasReady ? "lost the sound server" : "no sound server", why, kRetryIntervalMs);
        m_failureLogged = true;
    }
    publish(AudioSnapshot());
    // No server is an answer too: start() returns now instead of using up its full timeout.
    m_answered = true;
    signalWaiters();
    // The context is dropped by the retry, not here: this may run inside its callback.
    if (m_retry) {
        const timeval tv = deadlineIn(kRetryIntervalMs);
        m_api->time_restart(m_retry, &tv);
    }
}

// Requests during a running refresh are merged: five events while answers are pending cause one
// further refresh, not five.
void PulseDevices::requestRefresh()
{
    m_refreshWanted = true;
    if (m_pendingParts == 0)
        beginRefresh();
}

void PulseDevices::beginRefresh()
{
    m_refreshWanted = false;
    m_building = AudioSnapshot();
    m_building.connected = true;
    m_buildFailed = false;
    // Set before the first request, because a request that fails at once calls partDone() inside
    // issue(). Starting at 3, one such failure leaves 2, and the refresh still ends only after the
    // other two parts.
    m_pendingParts = 3;
    // A null operation means that no callback will come, so its part is counted as failed here.
    auto issue = [this](pa_operation* op) {
        if (op)
            pa_operation_unref(op);
        else
            partDone(false);
    };
    issue(pa_context_get_server_info(m_context, &PulseCallbacks::serverInfo, this));
    issue(pa_context_get_sink_info_list(m_context, &PulseCallbacks::sinkInfo, this));
    issue(pa_context_get_source_info_list(m_context, &PulseCallbacks::sourceInfo, this));
}

void PulseDevices::partDone(bool ok)
{
    if (!ok)
        m_buildFailed = true;
    // Answers take the count from 3 to 2 to 1 and return; the third reaches 0 and finishes the
    // refresh. The test for 0 ignores a part that comes in after contextLost() cleared the count,
    // which would otherwise go negative.
    if (m_pendingParts == 0 || --m_pendingParts > 0)
        return;
    if (m_buildFailed) {
        // The last good snapshot stays; a lost connection is reported by its state.
        EngineLog::write(2, kModule, "the sound server did not list its devices: %s",
                         m_context ? pa_strerror(pa_context_errno(m_context)) : "no context");
    } else {
        publish(std::move(m_building));
        ++m_refreshes;
    }
    m_building = AudioSnapshot();
    // Set after a failed listing as well, so that start() does not wait for something that may not
    // come.
    m_answered = true;
    signalWaiters();
    // Changes reported during this refresh may be absent from its lists, so they are read once
    // more.
    if (m_refreshWanted && m_ready)
        beginRefresh();
}

void PulseDevices::publish(AudioSnapshot next)
{
    int changes = 0;
    {
        std::lock_guard<std::mutex> lock(m_snapshotMutex);
        // Comparing and replacing under one lock ties the change bits to exactly the snapshot
        // being replaced.
        changes = next.changesFrom(m_snapshot);
        m_snapshot = std::move(next);
    }
    // Called after m_snapshotMutex is released, so the handler can call snapshot(); the mainloop
    // lock is still held.
    if (changes && !m_quiet && m_onChange)
        m_onChange(changes);
}

bool PulseDevices::waitLocked(const std::function<bool()>& done, int timeoutMs)
{
    // The qualified name is needed because this member hides the free function.
    return capengine::waitLocked(m_loop.load(), done, timeoutMs);
}

void PulseDevices::signalWaiters()
{
    if (pa_threaded_mainloop* loop = m_loop.load())
        pa_threaded_mainloop_signal(loop, 0);
}

} // namespace capengine
