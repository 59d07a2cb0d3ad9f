#include "core/stampclock.h"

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
