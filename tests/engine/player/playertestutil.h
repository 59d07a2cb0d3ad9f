// Fixtures of the player tests: files whose frames carry their index (two grey fields,
// the index's low and high four bits) and whose sound is a tone, made with the FFmpeg
// command line; reading the index back from a picture; the level of a tone in sound.
#pragma once

#include "engine/player/mediareader.h"

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

namespace PlayerTest {

constexpr int kFps = 30;

// seconds of 320x240 at 30 fps with a 1 kHz tone, encoded with `codec` (the command
// line's arguments for the picture and sound).
inline bool makeIndexedVideoWith(const QString& path, double seconds, const QStringList& codec)
{
    const QString video = QStringLiteral(
        "nullsrc=s=320x240:r=30,format=gray,geq=lum='if(lt(X,W/2),mod(N,16)*16+8,mod(floor(N/16),16)*16+8)'");
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
                                  "sine=frequency=1000:sample_rate=48000", "-t", QString::number(seconds)}
                          + codec + QStringList{path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// H.264 as the recorder writes it (a key frame every `gop` frames, B-frames), AAC sound.
inline QStringList h264Args(int gop)
{
    // No key frames at scene changes: every picture is one here.
    return {"-c:v", "libx264", "-preset", "veryfast", "-crf", "10", "-pix_fmt", "yuv420p", "-g", QString::number(gop),
            "-sc_threshold", "0", "-bf", "2", "-c:a", "aac", "-b:a", "128k"};
}

inline bool makeIndexedVideo(const QString& path, double seconds, int gop = 30)
{
    return makeIndexedVideoWith(path, seconds, h264Args(gop));
}

inline bool makeTone(const QString& path, double seconds, double hz)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(hz), "-t", QString::number(seconds),
                       "-ac", "2", "-c:a", "pcm_s16le", path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// The index a picture carries, from the middle of its two fields; -1 when it is not one.
inline int indexOf(const QImage& image)
{
    if (image.isNull())
        return -1;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    auto field = [&](int x) {
        long sum = 0;
        int n = 0;
        for (int y = gray.height() / 3; y < gray.height() * 2 / 3; y += 4)
            for (int dx = -8; dx <= 8; dx += 4) {
                sum += gray.pixel(x + dx, y) & 0xff;
                ++n;
            }
        return int(std::lround((double(sum) / n - 8) / 16.0));
    };
    const int low = field(gray.width() / 4);
    const int high = field(gray.width() * 3 / 4);
    if (low < 0 || low > 15 || high < 0 || high > 15)
        return -1;
    return high * 16 + low;
}

// Every frame of a file's picture stream as (start time, index).
struct Frame
{
    double time;
    int index;
};
// `dithered`: pictures averaged over 4 × 4 blocks first (a GIF's ordered dither).
inline std::vector<Frame> framesOf(const QString& path, bool dithered = false)
{
    std::vector<Frame> frames;
    capengine::VideoReader reader;
    if (!reader.open(path.toStdString()))
        return frames;
    double t = 0;
    while (AVFrame* f = reader.nextFrame(&t)) {
        QImage image = reader.toImage(f);
        if (dithered)
            image = image.scaled(image.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        frames.push_back({t, indexOf(image)});
    }
    return frames;
}

// Pictures number `first` and `last` (in display order) of a file's picture stream.
inline bool picturesAt(const QString& path, int first, int last, QImage* firstImage, QImage* lastImage)
{
    capengine::VideoReader reader;
    if (!reader.open(path.toStdString()))
        return false;
    double t = 0;
    int i = 0;
    for (AVFrame* f; i <= last && (f = reader.nextFrame(&t)); ++i) {
        if (i == first)
            *firstImage = reader.toImage(f).convertToFormat(QImage::Format_Grayscale8);
        if (i == last)
            *lastImage = reader.toImage(f).convertToFormat(QImage::Format_Grayscale8);
    }
    return i > last;
}

// Mean absolute difference of two grey pictures of one size (0..255); 255 when they differ in size.
inline double pictureDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
    return sum / (double(a.width()) * a.height());
}

// The packets of a file's picture stream in decoding order: frame number (start × 30),
// flags and the MD5 of the data, as ffprobe reads them.
struct PacketRow
{
    int frame;
    QString flags;
    QString hash;
    bool operator==(const PacketRow& o) const { return frame == o.frame && flags == o.flags && hash == o.hash; }
};
inline std::vector<PacketRow> packetsOf(const QString& path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_data_hash", "MD5", "-show_entries",
                        "packet=pts_time,flags,data_hash", "-of", "csv=p=0", path});
    p.waitForFinished(60000);
    std::vector<PacketRow> rows;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(',');
        if (f.size() >= 3)
            rows.push_back({int(std::lround(f[0].toDouble() * kFps)), f[1], f[2]});
    }
    return rows;
}

// Amplitude of one frequency in interleaved stereo float sound (Goertzel on the left
// channel), about the tone's peak amplitude for a pure tone.
inline double toneLevel(const std::vector<float>& stereo, double hz, int rate = 48000)
{
    const size_t n = stereo.size() / 2;
    if (n == 0)
        return 0;
    const double w = 2 * M_PI * hz / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = stereo[i * 2] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / double(n);
}

inline std::vector<float> soundOf(const QString& path, double* seconds = nullptr)
{
    std::vector<float> all;
    capengine::AudioReader reader;
    if (!reader.open(path.toStdString()))
        return all;
    std::vector<float> block(4096 * 2);
    for (int got; (got = reader.read(block.data(), 4096)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + got * 2);
    if (seconds)
        *seconds = all.size() / 2 / 48000.0;
    return all;
}

} // namespace PlayerTest
