// How long the calling thread has waited for a processor while it could run, in ms (the
// kernel's scheduler statistics): on a busy machine the other programs' share, which no
// call of ours holds the thread for. -1 when the kernel keeps none.
#pragma once

#include <QByteArray>
#include <QFile>

inline qint64 msWaitedForAProcessor()
{
    QFile f("/proc/thread-self/schedstat");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(1).toLongLong() / 1000000;
}
