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

// seconds of 320x240 at 30 fps, a key frame every `gop` frames, a 1 kHz tone.
inline bool makeIndexedVideo(const QString& path, double seconds, int gop = 30, double toneHz = 1000)
{
    const QString video = QStringLiteral(
        "nullsrc=s=320x240:r=30,format=gray,geq=lum='if(lt(X,W/2),mod(N,16)*16+8,mod(floor(N/16),16)*16+8)'");
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(toneHz), "-t",
                       QString::number(seconds), "-c:v", "libx264", "-preset", "veryfast", "-crf", "10", "-pix_fmt",
                       "yuv420p", "-g", QString::number(gop), "-bf", "2", "-c:a", "aac", "-b:a", "128k", path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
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
inline std::vector<Frame> framesOf(const QString& path)
{
    std::vector<Frame> frames;
    capengine::VideoReader reader;
    if (!reader.open(path.toStdString()))
        return frames;
    double t = 0;
    while (AVFrame* f = reader.nextFrame(&t))
        frames.push_back({t, indexOf(reader.toImage(f))});
    return frames;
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
