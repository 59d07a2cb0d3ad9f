// Reading back recorded files in tests with the FFmpeg command-line tools:
// container and stream facts from ffprobe, the decoded sound and its loudness.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>

namespace MediaProbe {

struct Probe {
    QJsonObject format;
    QJsonObject video;
    QJsonObject audio;
    bool ok = false;   // ffprobe read the file and found a picture stream
};

// countFrames decodes the file to count its frames ("nb_read_frames").
inline Probe probe(const QString& path, bool countFrames = false)
{
    QStringList args{"-v", "error", "-of", "json", "-show_streams", "-show_format"};
    if (countFrames)
        args << "-count_frames";
    args << path;
    QProcess p;
    p.start("ffprobe", args);
    p.waitForFinished(60000);
    Probe r;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    r.format = root.value("format").toObject();
    for (const QJsonValue& v : root.value("streams").toArray()) {
        const QJsonObject s = v.toObject();
        if (s.value("codec_type").toString() == "video")
            r.video = s;
        else if (s.value("codec_type").toString() == "audio")
            r.audio = s;
    }
    r.ok = p.exitCode() == 0 && !r.video.isEmpty();
    return r;
}

// ffprobe writes many numbers as text.
inline double number(const QJsonObject& o, const char* key)
{
    return o.value(key).toString().toDouble();
}

// The first audio stream decoded to 16-bit mono samples at the given rate, as raw
// native-endian bytes; empty when there is none.
inline QByteArray monoSamples(const QString& path, int rate)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar",
                       QString::number(rate), "-f", "s16le", "-"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// Root mean square of the first audio stream, as 16-bit mono samples at
// 8 kHz; seconds receives the decoded length.
inline double soundLevel(const QString& path, double* seconds = nullptr)
{
    const QByteArray data = monoSamples(path, 8000);
    const auto* s = reinterpret_cast<const int16_t*>(data.constData());
    const int n = data.size() / 2;
    if (seconds)
        *seconds = n / 8000.0;
    if (n == 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / n);
}

} // namespace MediaProbe
