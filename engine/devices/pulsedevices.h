// The sound server's sources and sinks (PulseAudio, or PipeWire's pulse server), kept
// current through libpulse on the engine's sound-server thread, a pa_threaded_mainloop
// that also reconnects by itself when the server goes away or comes later.
// snapshot() may be called from any thread. start(), shutdown() and setDefaultSink()
// are called from the GUI thread; on the sound-server thread they do nothing. The change
// handler runs on the sound-server thread.
#pragma once

#include "engine/devices/audiosnapshot.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

struct pa_context;
struct pa_mainloop_api;
struct pa_threaded_mainloop;
struct pa_time_event;

namespace capengine {

class PulseDevices
{
public:
    // A local server answers within milliseconds; this bounds a hung or overloaded one,
    // so that a device query never freezes the GUI for long.
    static constexpr int kAnswerTimeoutMs = 1000;
    // While no server can be reached, one quiet attempt this often (a failed connect to
    // a missing socket costs next to nothing).
    static constexpr int kRetryIntervalMs = 2000;

    // onChange gets AudioSnapshot::Change bits whenever the published snapshot changes,
    // except for the first one filled inside start().
    explicit PulseDevices(std::function<void(int)> onChange);
    ~PulseDevices();
    PulseDevices(const PulseDevices&) = delete;
    PulseDevices& operator=(const PulseDevices&) = delete;

    // Starts the sound-server thread unless it runs, and waits at most kAnswerTimeoutMs
    // for the first snapshot (or for the news that no server is there).
    void start();

    // Ends the thread and the connection. When it returns the change handler is not
    // running and will not run again until the next start(); the snapshot is empty.
    void shutdown();

    AudioSnapshot snapshot() const;

    // Makes the sink the server's default output and waits (bounded) until the snapshot
    // shows it. False when the server refused or did not answer.
    bool setDefaultSink(const std::string& name);

private:
    // All below: the mainloop lock is held (sound-server thread, or a caller that took it).
    void openContext();
    void dropContext();
    void contextReady();
    void contextLost();
    void requestRefresh();
    void beginRefresh();
    void partDone(bool ok);
    void publish(AudioSnapshot next);
    bool waitLocked(const std::function<bool()>& done, int timeoutMs);
    void signalWaiters();

    friend struct PulseCallbacks;   // libpulse's C callbacks, in the source file

    const std::function<void(int)> m_onChange;

    std::mutex m_startMutex;                          // start() and shutdown()
    std::atomic<pa_threaded_mainloop*> m_loop{nullptr};
    pa_mainloop_api* m_api = nullptr;

    // Owned by the mainloop lock.
    pa_context* m_context = nullptr;
    pa_time_event* m_retry = nullptr;
    bool m_ready = false;              // m_context is connected
    bool m_answered = false;           // the first outcome since start() is known
    bool m_quiet = false;              // start() is filling the first snapshot
    bool m_failureLogged = false;      // one log line per streak of failed attempts
    int m_pendingParts = 0;            // answers still awaited by the running refresh
    bool m_refreshWanted = false;      // another refresh after the running one
    bool m_buildFailed = false;
    uint64_t m_refreshes = 0;          // refreshes published on this connection
    AudioSnapshot m_building;

    mutable std::mutex m_snapshotMutex;
    AudioSnapshot m_snapshot;
};

} // namespace capengine
