// Shared by the tests of screen recordings on the real engine: the recorder callback
// that counts errors, the video options of a short test recording, and a colour check
// loose enough for decoded H.264 frames.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginelog.h"

#include <QColor>
#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <cstdlib>

namespace ScreenRecordingTest {

struct Callback : CRecoderCallback
{
    std::atomic<int> errors{0};
    std::atomic<int> error{0};   // the last one
    void OnError(SRErrorCode code) override
    {
        ++errors;
        error = int(code);
    }
    void OnRecordingRegionBeginDrag() override {}
    void OnRecordingRegionEndDrag(CRect) override {}
};

// The engine's log of this process so far.
inline QString engineLog()
{
    QFile log(capengine::EngineLog::filePath(0));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// The number in the engine's last log line matching the pattern's first capture; -1 if none.
inline long long lastLoggedNumber(const QString& pattern)
{
    long long number = -1;
    for (auto it = QRegularExpression(pattern).globalMatch(engineLog()); it.hasNext();)
        number = it.next().captured(1).toLongLong();
    return number;
}

inline bool near(const QColor& c, const QColor& want)
{
    return std::abs(c.red() - want.red()) < 60 && std::abs(c.green() - want.green()) < 60 &&
           std::abs(c.blue() - want.blue()) < 60;
}

// H.264 at 10 fps of the rectangle (display coordinates).
inline VideoOpt video(CRect rect)
{
    VideoOpt v{};
    v.rect = rect;
    v.fps = 10;
    v.codec = 1;
    v.quality = 5;
    return v;
}

} // namespace ScreenRecordingTest
