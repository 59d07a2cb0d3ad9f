#include "benchreport.h"

#include <cstdio>
#include <string>

namespace {

// The goals the engine's recorder is held to.
constexpr double kCpuRatioGoal = 0.9;       // × the command line's CPU time
constexpr double kMemoryRatioGoal = 0.6;    // × the command line's peak memory
constexpr double kFramesGoal = 0.995;       // frames delivered / expected
constexpr double kStartGoalMs = 150;
constexpr double kStopGoalMs = 500;

std::string format(const char* fmt, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

std::string frames(const RecorderFigures& r)
{
    if (r.fileFrames < 0)
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%lld/%lld", (long long)r.fileFrames,
                  (long long)r.expectedFrames);
    return text;
}

double frameShare(const RecorderFigures& r)
{
    return r.expectedFrames > 0 && r.fileFrames >= 0 ? double(r.fileFrames) / r.expectedFrames : 0;
}

const char* verdict(bool measured, bool met)
{
    return !measured ? "n/a" : met ? "PASS" : "MISS";
}

void row(const char* what, const std::string& engine, const std::string& ffmpeg,
         const std::string& ratio, const std::string& goal, const char* result)
{
    std::printf("%-26s %14s %14s %9s   %-20s %s\n", what, engine.c_str(), ffmpeg.c_str(),
                ratio.c_str(), goal.c_str(), result);
}

} // namespace

BenchReport::BenchReport(double seconds, int fps, int quality, const std::string& preset, int crf)
    : m_seconds(seconds), m_fps(fps), m_quality(quality), m_preset(preset), m_crf(crf)
{
}

void BenchReport::print(const RecorderFigures& e, const RecorderFigures& f) const
{
    const bool both = e.ran && f.ran;
    std::printf("\n");
    std::printf("Recording %dx%d at %d fps, H.264 (libx264 preset %s, %s %d = quality %d), "
                "%.1f s each\n",
                e.width ? e.width : f.width, e.height ? e.height : f.height, m_fps,
                m_preset.c_str(), m_quality == 6 ? "qp" : "crf", m_crf, m_quality, m_seconds);
    std::printf("Only the recording process is counted; the moving content and the X server "
                "run apart.\n\n");
    row("", "engine", "ffmpeg", "ratio", "goal", "result");
    row("", "------", "------", "-----", "----", "------");

    const double cpuRatio = f.cpuSeconds > 0 ? e.cpuSeconds / f.cpuSeconds : 0;
    row("CPU time (user+sys)", e.ran ? format("%.2f s", e.cpuSeconds) : "-",
        f.ran ? format("%.2f s", f.cpuSeconds) : "-", both ? format("%.3f", cpuRatio) : "-",
        format("<= %.2f x ffmpeg", kCpuRatioGoal), verdict(both, cpuRatio <= kCpuRatioGoal));
    row("  per recorded second",
        e.ran ? format("%.1f %% core", 100 * e.cpuSeconds / e.recordedSeconds) : "-",
        f.ran ? format("%.1f %% core", 100 * f.cpuSeconds / f.recordedSeconds) : "-", "", "", "");

    const double memRatio = f.peakKilobytes > 0 ? double(e.peakKilobytes) / f.peakKilobytes : 0;
    row("peak memory (max RSS)", e.ran ? format("%.1f MB", e.peakKilobytes / 1024.0) : "-",
        f.ran ? format("%.1f MB", f.peakKilobytes / 1024.0) : "-",
        both ? format("%.3f", memRatio) : "-", format("<= %.2f x ffmpeg", kMemoryRatioGoal),
        verdict(both, memRatio <= kMemoryRatioGoal));

    row("frames delivered/expected", frames(e), frames(f),
        e.ran ? format("%.2f %%", 100 * frameShare(e)) : "-",
        format(">= %.1f %%", 100 * kFramesGoal), verdict(e.ran, frameShare(e) >= kFramesGoal));
    if (f.ran)
        row("  ffmpeg's share", "", "", format("%.2f %%", 100 * frameShare(f)), "", "");

    row("start latency", e.startMs >= 0 ? format("%.1f ms", e.startMs) : "-",
        f.startMs >= 0 ? format("%.1f ms", f.startMs) : "-", "",
        format("<= %.0f ms", kStartGoalMs), verdict(e.startMs >= 0, e.startMs <= kStartGoalMs));
    row("stop latency", e.stopMs >= 0 ? format("%.1f ms", e.stopMs) : "-",
        f.stopMs >= 0 ? format("%.1f ms", f.stopMs) : "-", "",
        format("<= %.1f s", kStopGoalMs / 1000), verdict(e.stopMs >= 0, e.stopMs <= kStopGoalMs));

    std::printf("\nDetails\n");
    for (const RecorderFigures* r : {&e, &f}) {
        std::printf("  %s:", r->name.c_str());
        if (!r->ran) {
            std::printf(" FAILED: %s\n", r->failure.c_str());
            continue;
        }
        std::printf(" %s %dx%d, %.3f s in the file, %.1f MB, %.3f s recorded\n", r->codec.c_str(),
                    r->width, r->height, r->fileSeconds, r->fileBytes / 1e6, r->recordedSeconds);
        if (!r->detail.empty())
            std::printf("%s", r->detail.c_str());
        std::printf("    meanwhile, not counted: moving content %.2f s CPU, X server %.2f s CPU\n",
                    r->contentCpuSeconds, r->xserverCpuSeconds);
    }
    std::printf("\n");
}
