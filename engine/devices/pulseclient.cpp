/*
 * Gives libpulse clients a common name, deadlines, and a wait on the mainloop that a timer event
 * cuts off.
 */
#include "engine/devices/pulseclient.h"

#include <QCoreApplication>

#include <pulse/pulseaudio.h>

namespace capengine {

namespace {

struct WaitTimer
{
    pa_threaded_mainloop* loop;
    bool fired = false;
};

void timedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* timer)
{
    auto* t = static_cast<WaitTimer*>(timer);
    t->fired = true;
    pa_threaded_mainloop_signal(t->loop, 0);
}

} // namespace

QByteArray clientName()
{
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    return name.isEmpty() ? QByteArrayLiteral("capengine") : name;
}

timeval deadlineIn(int ms)
{
    timeval tv;
    pa_gettimeofday(&tv);
    // Widened before multiplying, so the product cannot overflow an int: 1000 ms becomes 1000000
    // microseconds.
    pa_timeval_add(&tv, pa_usec_t(ms) * PA_USEC_PER_MSEC);
    return tv;
}

bool waitLocked(pa_threaded_mainloop* loop, const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    WaitTimer timer{loop};
    const timeval tv = deadlineIn(timeoutMs);
    pa_time_event* event = api->time_new(api, &tv, &timedOut, &timer);
    // Any signal on this loop ends the wait, so both conditions are tested again each time.
    while (!done() && !timer.fired)
        pa_threaded_mainloop_wait(loop);
    // The event points at timer on this stack and must be gone before the function returns.
    api->time_free(event);
    return done();
}

} // namespace capengine
