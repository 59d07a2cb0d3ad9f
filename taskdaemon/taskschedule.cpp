#include "taskdaemon/taskschedule.h"

#include "scheduler/recordinfo.h"
#include "scheduler/taskformat.h"

#include <QJsonDocument>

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

bool parseStart(const StoredTask& task, QDateTime* start)
{
    QDateTime parsed = QDateTime::fromString(task.date, kDateFormat);
    if (!parsed.isValid() && task.repeat) {
        // Only the time of day counts for a repeating task.
        const QTime time = QTime::fromString(task.date.section(QLatin1Char(' '), -1), kTimeFormat);
        if (time.isValid())
            parsed = QDateTime(QDate::currentDate(), time);
    }
    if (!parsed.isValid())
        return false;
    *start = parsed;
    return true;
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
        if (week & (1 << weekdayBit(day)))
            dues.append(QDateTime(day, start.time()));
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
