// Where flash/beep marker pairs sit in a file: the times its picture's centre turns
// white and its sound turns loud, on the time line a player shows (edit lists and the
// codec's start padding applied), measured with FFmpeg's command line. Shared by the
// recording and export sync tests.
#pragma once

#include "mediaprobe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdlib>

namespace SyncMarkers {

// Lines of FFmpeg's showinfo filters for one stream of a file, decoded as a player
// would: edit lists and the codec's start padding applied.
inline QStringList showInfo(const QString& file, const QString& stream, const QString& filter)
{
    QProcess p;
    const QString option = stream.contains(":a") ? "-af" : "-vf";
    p.start("ffmpeg", {"-v", "info", "-nostats", "-i", file, "-map", stream, option, filter, "-f",
                       "null", "-"});
    p.waitForFinished(60000);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split('\n')) {
        if (line.contains("pts_time:"))
            lines << line;
    }
    return lines;
}

inline double field(const QString& line, const QString& name)
{
    const QRegularExpression re(name + ":\\s*\\[?\\s*(-?[0-9.]+)");
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Times on the file's time line where the centre of the picture turns white (frames
// whose 2×2 centre is bright after dark ones).
inline QVector<double> pictureOnsets(const QString& file)
{
    QVector<double> onsets;
    bool bright = false;
    for (const QString& line : showInfo(file, "0:v:0", "crop=2:2:(iw-2)/2:(ih-2)/2,showinfo")) {
        const bool now = field(line, "mean") > 200;
        if (now && !bright)
            onsets << field(line, "pts_time");
        bright = now;
    }
    return onsets;
}

// The grey level (0-255, the picture's limited-range luma read back as RGB grey) of the
// 2×2 centre of each frame, with the frame's time on the file's time line.
struct Shade
{
    double time;
    double level;
};

inline QVector<Shade> pictureShades(const QString& file)
{
    QVector<Shade> shades;
    for (const QString& line : showInfo(file, "0:v:0", "crop=2:2:(iw-2)/2:(ih-2)/2,showinfo"))
        shades.push_back({field(line, "pts_time"), (field(line, "mean") - 16) * 255 / 219});
    return shades;
}

// Times on the file's time line where the sound turns loud (the first 1 ms above half
// scale after at least 100 ms of quiet). Each decoded block is placed at its own time.
inline QVector<double> soundOnsets(const QString& file)
{
    QVector<double> starts;
    for (const QString& line : showInfo(file, "0:a:0", "ashowinfo"))
        starts << field(line, "pts_time");
    const QByteArray data = MediaProbe::monoSamples(file, 48000);
    const auto* s = reinterpret_cast<const int16_t*>(data.constData());
    const int n = data.size() / 2;
    QVector<double> onsets;
    if (starts.isEmpty())
        return onsets;
    // The decoder's blocks are contiguous from the first one's time.
    const double first = starts.first();
    double lastLoud = -1;
    for (int i = 0; i + 48 <= n; i += 48) {
        int peak = 0;
        for (int k = 0; k < 48; ++k)
            peak = std::max(peak, std::abs(int(s[i + k])));
        const double t = first + i / 48000.0;
        if (peak > 10000) {
            if (lastLoud < 0 || t - lastLoud > 0.1)
                onsets << t;
            lastLoud = t;
        }
    }
    return onsets;
}

} // namespace SyncMarkers

using SyncMarkers::pictureOnsets;
using SyncMarkers::pictureShades;
using SyncMarkers::soundOnsets;
