// One scheduled recording task as the task daemon holds it and the application mirrors it.
// A plain value; any thread may use its own copies.
#pragma once

#include "scheduler/recordinfo.h"

#include <QString>

struct TaskInfo
{
    QString name;      // the task's key everywhere; compared case-sensitively
    bool enable = false;
    bool repeat = false;
    short week = 0;    // bit 0 Sunday, bit 1 Monday ... bit 6 Saturday; 127 = every day
    QString date;      // start, "MM-dd-yyyy hh:mm:ss" (24-hour clock)
    RecordInfo recInfo;

    // True when every field is equal; the editor uses it to tell whether the user changed a task.
    bool operator==(const TaskInfo& other) const;
    bool operator!=(const TaskInfo& other) const { return !(*this == other); }
};
