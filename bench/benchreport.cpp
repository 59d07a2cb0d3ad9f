#include "benchreport.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The goals the engine's recorder is held to.
constexpr double kMemoryRatioGoal = 0.5;    // × the command line's peak memory
constexpr double kFramesGoal = 0.995;       // frames delivered / expected
constexpr double kStartGoalMs = 50;    // Start → first frame
constexpr double kStopGoalMs = 500;

// The figures the report shows for one recorder, from one round or the medians over the
// rounds. -1 where there is none: the recording failed, or did not get that far.
struct Side
{
    double cpuSeconds = -1;
    double cpuPercent = -1;      // CPU time per recorded second, % of one core
    double memoryMB = -1;
    double framesPercent = -1;   // frames in the file / frames expected
    double picturesPercent = -1; // pictures read from the screen / frames expected
    double startMs = -1;
    double stopMs = -1;
};

struct Figures
{
    Side engine;
    Side ffmpeg;
    double cpuRatio = -1;        // engine / ffmpeg
    double memoryRatio = -1;
};

// a / b, or -1 when a is missing or b is not positive.
double ratio(double a, double b)
{
    return a >= 0 && b > 0 ? a / b : -1;
}

double percent(double a, double b)
{
    const double r = ratio(a, b);
    return r < 0 ? -1 : 100 * r;
}

Side sideOf(const RecorderFigures& r)
{
    Side s;
    if (r.ran) {
        s.cpuSeconds = r.cpuSeconds;
        s.cpuPercent = percent(r.cpuSeconds, r.recordedSeconds);
        s.memoryMB = r.peakKilobytes / 1024.0;
        s.framesPercent = percent(double(r.fileFrames), double(r.expectedFrames));
        if (r.newPictures >= 0)
            s.picturesPercent = percent(double(r.newPictures), double(r.expectedFrames));
    }
    s.startMs = r.startMs;
    s.stopMs = r.stopMs;
    return s;
}

Figures figuresOf(const BenchRound& round)
{
    Figures f;
    f.engine = sideOf(round.engine);
    f.ffmpeg = sideOf(round.ffmpeg);
    f.cpuRatio = ratio(f.engine.cpuSeconds, f.ffmpeg.cpuSeconds);
    f.memoryRatio = ratio(f.engine.memoryMB, f.ffmpeg.memoryMB);
    return f;
}

// The median of one figure over the rounds that have it (the mean of the middle two for
// an even count); -1 when none has it.
template <class Get>
double median(const std::vector<Figures>& rounds, Get figure)
{
    std::vector<double> values;
    for (const Figures& round : rounds) {
        if (figure(round) >= 0)
            values.push_back(figure(round));
    }
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Every figure's median on its own; the ratios are the medians of the rounds' ratios, not
// the ratio of the medians.
Figures medians(const std::vector<Figures>& rounds)
{
    Figures m;
    for (double Side::*figure : {&Side::cpuSeconds, &Side::cpuPercent, &Side::memoryMB,
                                 &Side::framesPercent, &Side::picturesPercent, &Side::startMs, &Side::stopMs}) {
        m.engine.*figure = median(rounds, [&](const Figures& f) { return f.engine.*figure; });
        m.ffmpeg.*figure = median(rounds, [&](const Figures& f) { return f.ffmpeg.*figure; });
    }
    m.cpuRatio = median(rounds, [](const Figures& f) { return f.cpuRatio; });
    m.memoryRatio = median(rounds, [](const Figures& f) { return f.memoryRatio; });
    return m;
}

// The value in the format, or "-" when it is missing.
std::string format(const char* fmt, double value)
{
    if (value < 0)
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

const char* verdict(double value, bool met)
{
    return value < 0 ? "n/a" : met ? "PASS" : "MISS";
}

void row(const char* what, const std::string& engine, const std::string& ffmpeg,
         const std::string& ratio, const std::string& goal, const char* result)
{
    std::printf("%-26s %14s %14s %9s   %-20s %s\n", what, engine.c_str(), ffmpeg.c_str(),
                ratio.c_str(), goal.c_str(), result);
}

} // namespace

BenchReport::BenchReport(double seconds, int fps, int quality, const std::string& preset, int crf,
                         double cpuRatioGoal, int load)
    : m_seconds(seconds), m_fps(fps), m_quality(quality), m_preset(preset), m_crf(crf),
      m_cpuRatioGoal(cpuRatioGoal), m_load(load)
{
}

void BenchReport::printRound(int number, const BenchRound& round)
{
    const Figures f = figuresOf(round);
    std::printf("round %d: CPU %s/%s s = %s, memory %s/%s MB = %s, frames %s/%s %%, pictures %s/%s %%, "
                "start %s ms, stop %s ms%s\n",
                number, format("%.2f", f.engine.cpuSeconds).c_str(),
                format("%.2f", f.ffmpeg.cpuSeconds).c_str(), format("%.3f", f.cpuRatio).c_str(),
                format("%.1f", f.engine.memoryMB).c_str(), format("%.1f", f.ffmpeg.memoryMB).c_str(),
                format("%.3f", f.memoryRatio).c_str(), format("%.2f", f.engine.framesPercent).c_str(),
                format("%.2f", f.ffmpeg.framesPercent).c_str(), format("%.2f", f.engine.picturesPercent).c_str(),
                format("%.2f", f.ffmpeg.picturesPercent).c_str(),
                format("%.1f", f.engine.startMs).c_str(), format("%.1f", f.engine.stopMs).c_str(),
                round.engine.ran && round.ffmpeg.ran ? "" : " (a recording failed)");
    std::fflush(stdout);
}

void BenchReport::print(const std::vector<BenchRound>& rounds) const
{
    if (rounds.empty())
        return;
    std::vector<Figures> perRound;
    for (const BenchRound& round : rounds)
        perRound.push_back(figuresOf(round));
    const Figures m = medians(perRound);
    const BenchRound& last = rounds.back();
    const RecorderFigures& e = last.engine;
    const RecorderFigures& f = last.ffmpeg;
    const bool allRan = std::all_of(rounds.begin(), rounds.end(), [](const BenchRound& r) {
        return r.engine.ran && r.ffmpeg.ran;
    });

    std::printf("\n");
    std::printf("Recording %dx%d at %d fps, H.264 (libx264 preset %s, %s %d = quality %d), "
                "%.1f s each\n",
                e.width ? e.width : f.width, e.height ? e.height : f.height, m_fps,
                m_preset.c_str(), m_quality == 6 ? "qp" : "crf", m_crf, m_quality, m_seconds);
    std::printf("Only the recording process is counted; the moving content and the X server "
                "run apart.\n");
    if (m_load > 0)
        std::printf("Both recorders ran beside %d busy loops at their own priority.\n", m_load);
    std::printf("Figures are medians of %zu round%s (engine and ffmpeg first in turn)%s; each "
                "ratio is the median of the rounds' ratios.\n\n",
                rounds.size(), rounds.size() == 1 ? "" : "s",
                allRan ? "" : ", leaving out failed recordings");
    row("", "engine", "ffmpeg", "ratio", "goal", "result");
    row("", "------", "------", "-----", "----", "------");

    row("CPU time (user+sys)", format("%.2f s", m.engine.cpuSeconds),
        format("%.2f s", m.ffmpeg.cpuSeconds), format("%.3f", m.cpuRatio),
        format("<= %.2f x ffmpeg", m_cpuRatioGoal), verdict(m.cpuRatio, m.cpuRatio <= m_cpuRatioGoal));
    row("  per recorded second", format("%.1f %% core", m.engine.cpuPercent),
        format("%.1f %% core", m.ffmpeg.cpuPercent), "", "", "");
    row("peak memory (max RSS)", format("%.1f MB", m.engine.memoryMB),
        format("%.1f MB", m.ffmpeg.memoryMB), format("%.3f", m.memoryRatio),
        format("<= %.2f x ffmpeg", kMemoryRatioGoal),
        verdict(m.memoryRatio, m.memoryRatio <= kMemoryRatioGoal));
    row("frames delivered/expected", format("%.2f %%", m.engine.framesPercent),
        format("%.2f %%", m.ffmpeg.framesPercent), "", format(">= %.1f %%", 100 * kFramesGoal),
        verdict(m.engine.framesPercent, m.engine.framesPercent >= 100 * kFramesGoal));
    // The pictures read from the screen, not counting repeats for late ticks (the engine)
    // or duplicated frames (the command line): what a busy machine takes from each. With
    // busy loops beside them, the engine is held to the command line's.
    const bool atLeastCommandLine = m.engine.picturesPercent >= m.ffmpeg.picturesPercent;
    row("pictures read/expected", format("%.2f %%", m.engine.picturesPercent),
        format("%.2f %%", m.ffmpeg.picturesPercent), "", m_load > 0 ? ">= ffmpeg's" : "",
        m_load > 0 ? verdict(m.ffmpeg.picturesPercent < 0 ? -1 : m.engine.picturesPercent, atLeastCommandLine) : "");
    row("start latency", format("%.1f ms", m.engine.startMs), format("%.1f ms", m.ffmpeg.startMs),
        "", format("<= %.0f ms", kStartGoalMs),
        verdict(m.engine.startMs, m.engine.startMs <= kStartGoalMs));
    row("stop latency", format("%.1f ms", m.engine.stopMs), format("%.1f ms", m.ffmpeg.stopMs), "",
        format("<= %.1f s", kStopGoalMs / 1000),
        verdict(m.engine.stopMs, m.engine.stopMs <= kStopGoalMs));

    std::printf("\nDetails of round %zu (%s first)\n", rounds.size(),
                last.engineFirst ? "engine" : "ffmpeg");
    for (const RecorderFigures* r : {&e, &f}) {
        std::printf("  %s:", r->name.c_str());
        if (!r->ran) {
            std::printf(" FAILED: %s\n", r->failure.c_str());
            continue;
        }
        std::printf(" %s %dx%d, %lld of %lld frames, %.3f s in the file, %.1f MB, %.3f s "
                    "recorded\n",
                    r->codec.c_str(), r->width, r->height, (long long)r->fileFrames,
                    (long long)r->expectedFrames, r->fileSeconds, r->fileBytes / 1e6,
                    r->recordedSeconds);
        if (!r->detail.empty())
            std::printf("%s", r->detail.c_str());
        std::printf("    meanwhile, not counted: moving content %.2f s CPU, X server %.2f s CPU\n",
                    r->contentCpuSeconds, r->xserverCpuSeconds);
    }
    std::printf("\n");
}
