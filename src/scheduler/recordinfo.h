// What a scheduled task records and how its recording ends: the "recinfo" part of a task.
// A plain value; any thread may use its own copies.
#pragma once

#include <QDateTime>

struct RecordInfo
{
    // These numbers travel to the task daemon and are stored there: append-only.
    enum RecWhat { RecVideo = 1, RecAudio = 2, RecWebcam = 4 };
    enum StopRule { StopManually = 0, StopAtTime = 1, StopAfterLength = 2, StopAtFileSize = 3 };

    int recwhat = RecVideo;
    int stop = StopAtTime;
    QDateTime date = QDateTime::currentDateTime(); // stop time (local) for StopAtTime
    qint64 length = 180;                            // seconds, for StopAfterLength
    bool loop = false;
    int nloop = 1;
    int completedtask = 0; // action after the recording: 0 nothing, 1 shut down, 2 sleep, 3 exit

    bool operator==(const RecordInfo& other) const;
    bool operator!=(const RecordInfo& other) const { return !(*this == other); }
};
