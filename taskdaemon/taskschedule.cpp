#include "taskdaemon/taskschedule.h"

#include "scheduler/recordinfo.h"
#include "scheduler/taskformat.h"

#include <QJsonDocument>
#include <QTimeZone>

namespace {
const QString kDateFormat = QStringLiteral("MM-dd-yyyy hh:mm:ss");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");

// Qt counts Monday 1 .. Sunday 7; the mask has Sunday in bit 0.
int weekdayBit(const QDate& day)
{
    return day.dayOfWeek() % 7;
}
} // namespace

namespace TaskSchedule {

QDateTime firstValidAt(const QDate& day, const QTime& time)
{
    const QDateTime at(day, time);
    if (at.isValid() || !day.isValid() || !time.isValid())
        return at;
    // The wall time falls into a gap: the clocks jumped over it. The gap ends at the
    // zone's first transition after the day began.
    QDateTime from(day, QTime(0, 0));
    if (!from.isValid())
        from = QDateTime(day.addDays(-1), QTime(12, 0));
    const QTimeZone::OffsetData next = QTimeZone::systemTimeZone().nextTransition(from);
    if (!next.atUtc.isValid())
        return QDateTime();
    const QDateTime after = next.atUtc.toLocalTime();
    return after.date() == day && after.time() > time ? after : QDateTime();
}

bool parseStart(const StoredTask& task, QDateTime* start)
{
    const QTime time = QTime::fromString(task.date.section(QLatin1Char(' '), -1), kTimeFormat);
    if (task.repeat) {
        // Only the time of day counts for a repeating task; in UTC, so no day's
        // daylight-saving change can make it unreadable.
        if (!time.isValid())
            return false;
        *start = QDateTime(QDate(2000, 1, 1), time, Qt::UTC);
        return true;
    }
    QDateTime parsed = QDateTime::fromString(task.date, kDateFormat);
    if (!parsed.isValid() && task.date.count(QLatin1Char(' ')) == 1) {
        // A start the clocks skip that day fires when they have jumped.
        parsed = firstValidAt(QDate::fromString(task.date.section(QLatin1Char(' '), 0, 0),
                                                QStringLiteral("MM-dd-yyyy")),
                              time);
    }
    if (!parsed.isValid())
        return false;
    *start = parsed;
    return true;
}

QDate skippedInGap(const StoredTask& task, const QDateTime& now)
{
    QDateTime start;
    if (!task.enable || !task.repeat || !parseStart(task, &start))
        return QDate();
    const QDate day = now.date();
    if (!(str2week(task.week) & (1 << weekdayBit(day))))
        return QDate();
    return QDateTime(day, start.time()).isValid() ? QDate() : day;
}

QList<QDateTime> dueInstantsAround(const StoredTask& task, const QDateTime& around)
{
    QDateTime start;
    if (!parseStart(task, &start))
        return {};
    if (!task.repeat)
        return {start};

    const short week = str2week(task.week);
    QList<QDateTime> dues;
    for (int offset = -1; offset <= 1; ++offset) {
        const QDate day = around.date().addDays(offset);
        // A time the clocks skip that day has no occurrence (skippedInGap tells of it).
        const QDateTime due(day, start.time());
        if ((week & (1 << weekdayBit(day))) && due.isValid())
            dues.append(due);
    }
    return dues;
}

QDateTime dueToFire(const StoredTask& task, const QDateTime& now)
{
    if (!task.enable)
        return QDateTime();
    // The latest instant inside its window; yesterday's is looked at too, so a task
    // just before midnight still fires just after it.
    const QList<QDateTime> dues = dueInstantsAround(task, now);
    for (auto it = dues.crbegin(); it != dues.crend(); ++it) {
        const QDateTime& due = *it;
        if (due <= now && now < due.addSecs(kFireWindowSeconds)
            && (!task.lastFired.isValid() || task.lastFired < due))
            return due;
    }
    return QDateTime();
}

bool startsSoon(const StoredTask& task, const QDateTime& now)
{
    if (!task.enable)
        return false;
    const QDateTime end = now.addSecs(kFireWindowSeconds);
    const QList<QDateTime> dues = dueInstantsAround(task, now);
    for (const QDateTime& due : dues) {
        if (now <= due && due <= end)
            return true;
    }
    return false;
}

QString recinfoForOccurrence(const StoredTask& task, const QDateTime& due)
{
    if (!task.repeat || !QJsonDocument::fromJson(task.recinfo.toUtf8()).isObject())
        return task.recinfo;
    RecordInfo info = parseRecInfo(task.recinfo);
    if (info.stop != RecordInfo::StopAtTime || !info.date.isValid())
        return task.recinfo;
    QDateTime stop(due.date(), info.date.time());
    if (stop <= due)
        stop = stop.addDays(1);
    info.date = stop;
    return convertRecInfo(info);
}

} // namespace TaskSchedule
