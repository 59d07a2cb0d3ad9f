// What the engine's clients of the sound server share: the name they give it, the
// deadlines of libpulse's timers, and a bounded wait for what a threaded mainloop's
// callbacks signal. Any thread; waitLocked() as it says.
#pragma once

#include <QByteArray>

#include <functional>

#include <sys/time.h>

struct pa_threaded_mainloop;

namespace capengine {

// The application's name (or "capengine"), as the server lists its clients.
QByteArray clientName();

// The moment ms milliseconds from now, as libpulse's timers take it.
timeval deadlineIn(int ms);

// Called with that mainloop's lock held, from any thread but the mainloop's own.
// Waits until done() holds, at most timeoutMs; returns done(). The lock is released
// while waiting, so the mainloop's callbacks run and signal.
bool waitLocked(pa_threaded_mainloop* loop, const std::function<bool()>& done, int timeoutMs);

} // namespace capengine
