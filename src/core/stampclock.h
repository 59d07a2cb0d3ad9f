// The local time that stamps the names of saved files ("Snapshot_yy-MM-dd_hh-mm-ss"),
// read from the system clock or, in tests, from a clock of their own. Any thread; a
// test sets its clock before the code under test runs and restores it afterwards.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class StampClock
{
public:
    // The local time now as "yy-MM-dd_hh-mm-ss".
    static QString fileStamp();
    // A path in folder for a picture made now that no file holds: folder/prefix + stamp +
    // suffix, or within the second of the caller's last one (lastStamp and index, its
    // memory of that one, both updated) prefix + stamp + "(n)" + suffix, n counting up
    // from 1; any name a file already holds is passed over, so no picture replaces another.
    static QString numberedPath(const QString& folder, const QString& prefix, const QString& suffix,
                                QString& lastStamp, unsigned int& index);
    // Tests only: the clock behind fileStamp (an empty function restores the system clock),
    // so names that depend on the second they were made in can be checked without racing it.
    static void setClockForTest(std::function<QDateTime()> clock);
};
