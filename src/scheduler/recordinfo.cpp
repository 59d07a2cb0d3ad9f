/*
 * Decides whether two recording setups are equal.
 */
#include "scheduler/recordinfo.h"

bool RecordInfo::operator==(const RecordInfo& other) const
{
    // Two default-built values can differ, as each reads date from the clock.
    return recwhat == other.recwhat && stop == other.stop && date == other.date
        && length == other.length && loop == other.loop && nloop == other.nloop
        && completedtask == other.completedtask;
}
