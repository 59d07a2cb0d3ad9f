// Text forms in which a task's parts travel to and from the task daemon: the weekday mask
// ("week") and the recording part ("recinfo"). Pure functions; any thread.
#pragma once

#include "scheduler/recordinfo.h"

#include <QString>

// Seven fields "0"/"1" joined by ","; field k holds bit k-1 (field 1 Sunday, field 7 Saturday).
QString week2Str(short week);

// Reads the text of week2Str back in the same field order. Fewer than seven fields gives 127
// (every day); a field counts only when it is exactly "1"; fields past the seventh are ignored.
short str2week(const QString& text);

// The record as an indented JSON object with sorted keys; an invalid stop date is written as null.
QString convertRecInfo(const RecordInfo& info);

// The record from the text of convertRecInfo. Text that is not a JSON object gives the defaults;
// otherwise every field is taken from the object, a missing member reading as 0, false or an
// invalid date.
RecordInfo parseRecInfo(const QString& text);
