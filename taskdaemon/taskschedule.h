// When a stored task is due, and what the daemon sends when it fires. Pure functions
// of a task and a time; any thread.
#pragma once

#include "taskdaemon/taskstore.h"

#include <QDateTime>
#include <QList>

namespace TaskSchedule {

// A task may fire from its due instant until this much later, and only then: an instant
// missed by longer (daemon stopped, machine asleep) is not made up for.
constexpr qint64 kFireWindowSeconds = 10;

// The start time the task's date text gives; false when the text cannot be read
// ("MM-dd-yyyy hh:mm:ss"; a repeating task needs only its time of day, and gets it on a
// day of no meaning). A one-off start that falls into a daylight-saving gap is moved to
// the first valid time after the gap.
bool parseStart(const StoredTask& task, QDateTime* start);

// The local date and time `time` on `day`, or when the clocks skip it that day, the end of
// the gap (the first valid time after it). Invalid when neither exists.
QDateTime firstValidAt(const QDate& day, const QTime& time);

// The day of now when a repeating task is due that day at a time the clocks skip: that
// occurrence does not happen. Invalid otherwise.
QDate skippedInGap(const StoredTask& task, const QDateTime& now);

// The task's due instants on the day of `around` and the days before and after, in
// ascending order: the start itself for a one-off task, the start's time of day on each
// of those days whose weekday is set for a repeating one. Empty when the date is
// unreadable.
QList<QDateTime> dueInstantsAround(const StoredTask& task, const QDateTime& around);

// The due instant to fire at `now` (due <= now < due + window, after lastFired), or an
// invalid one. Disabled tasks are never due.
QDateTime dueToFire(const StoredTask& task, const QDateTime& now);

// Whether a due instant of an enabled task lies within the next window from now.
bool startsSoon(const StoredTask& task, const QDateTime& now);

// The recinfo text to send for the occurrence due at `due`. A repeating task that stops
// at a time gets its stop moved to that occurrence's day (the next day when that time is
// not after the start), so every occurrence records as long as the first; otherwise the
// stored text unchanged.
QString recinfoForOccurrence(const StoredTask& task, const QDateTime& due);

} // namespace TaskSchedule
