/*
 * Compares two tasks field by field, names and start dates by exact case, and leaves the recording
 * part to the comparison of RecordInfo. The differing name length is tested first as a cheap way
 * out.
 */
#include "scheduler/taskinfo.h"

bool TaskInfo::operator==(const TaskInfo& other) const
{
    return name.size() == other.name.size()
        && name.compare(other.name, Qt::CaseSensitive) == 0
        && enable == other.enable && repeat == other.repeat && week == other.week
        && date.compare(other.date, Qt::CaseSensitive) == 0
        && recInfo == other.recInfo;
}
