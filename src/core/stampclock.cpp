/*
 * Builds time-stamped file names and picks one that is free, reading the time from the system or
 * from a clock set by a test.
 */
#include "core/stampclock.h"

#include <QFileInfo>

namespace {

std::function<QDateTime()>& testClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

QString StampClock::fileStamp()
{
    const std::function<QDateTime()>& clock = testClock();
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    return now.toString(QStringLiteral("yy-MM-dd_hh-mm-ss"));
}

void StampClock::setClockForTest(std::function<QDateTime()> clock)
{
    testClock() = std::move(clock);
}

QString StampClock::numberedPath(const QString& folder, const QString& prefix, const QString& suffix,
                                 QString& lastStamp, unsigned int& index)
{
    const QString stamp = fileStamp();
    // Two pictures in one second get the plain stamp, then the stamp with (1); a new second starts
    // again at 0.
    if (stamp == lastStamp) {
        ++index;
    } else {
        lastStamp = stamp;
        index = 0;
    }
    // index belongs to the caller, so numbers passed over here stay passed over for its next
    // picture in that second.
    for (;; ++index) {
        const QString name = index == 0 ? prefix + stamp + suffix
                                        : QStringLiteral("%1%2(%3)%4").arg(prefix, stamp, QString::number(index), suffix);
        const QString path = folder + QLatin1Char('/') + name;
        if (!QFileInfo::exists(path))
            return path;
    }
}
