// bench_recorder: compares the engine's screen recorder with the FFmpeg command line on
// the same moving screen, in rounds of one recording with each, and prints each round's
// figures and then their medians against the goals. Started by bench/run on a private X
// server; see bench/README.md.
//
//   bench_recorder --out-dir DIR [--seconds 60] [--fps 30] [--quality 3] [--rounds 3]
//                  [--xserver-pid PID] [--load N]
//
// Each round's recordings and logs go to DIR/round-N. Exit status: 0 when all the
// recordings ran (whether or not the goals are met), 1 when one of them failed (no round
// follows it), 2 for bad arguments.
#include "benchreport.h"
#include "childprocess.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = ChildProcess::Clock;
using std::chrono::milliseconds;

struct Options
{
    std::string outDir;
    std::string binDir;
    double seconds = 60;
    int fps = 30;
    int quality = 3;
    int rounds = 3;
    pid_t xserverPid = 0;
    std::string content = "full";   // full, still or small (bench_content)
    int load = 0;                   // busy loops bench/run keeps running meanwhile
};

// The engine's H.264 settings for each quality (its video encoder): preset veryfast, a key
// frame a second, CRF by quality, lossless as QP 0. The command line gets the same, so
// the two encoders do the same work. Keep in step with the engine.
const char* const kPreset = "veryfast";
// The engine's x264 parameters beyond the preset. The command line gets them too: a
// shorter rate-control lookahead costs a little quality (about 0.2-0.4 dB PSNR here)
// and saves x264 work, so leaving it out would flatter the engine.
const char* const kX264Params = "sync-lookahead=0:rc-lookahead=8";

int crfFor(int quality)
{
    switch (quality) {
    case 1: return 32;
    case 2: return 28;
    case 4: return 20;
    case 5: return 17;
    case 6: return 0;   // qp 0
    default: return 23;
    }
}

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

std::map<std::string, std::string> keyValues(const std::vector<std::string>& lines)
{
    std::map<std::string, std::string> values;
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

int64_t fileSize(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// Runs ffprobe on the file, counting the decoded frames; false when it cannot read it.
bool probe(const std::string& path, const std::string& logDir, RecorderFigures& r)
{
    ChildProcess p;
    if (!p.start({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                  "-show_entries", "stream=codec_name,width,height,nb_read_frames:format=duration",
                  "-of", "default=noprint_wrappers=1", path},
                 logDir + "/ffprobe.log")) {
        r.failure = "ffprobe: " + p.errorText();
        return false;
    }
    std::vector<std::string> lines;
    std::string line;
    const auto deadline = Clock::now() + std::chrono::minutes(5);
    while (p.readLine(line, deadline))
        lines.push_back(line);
    if (!p.wait(deadline) || p.exitCode() != 0) {
        p.kill();
        r.failure = "ffprobe cannot read " + path + " (see ffprobe.log)";
        return false;
    }
    auto v = keyValues(lines);
    r.codec = v["codec_name"];
    r.width = std::atoi(v["width"].c_str());
    r.height = std::atoi(v["height"].c_str());
    r.fileFrames = std::atoll(v["nb_read_frames"].c_str());
    r.fileSeconds = std::atof(v["duration"].c_str());
    r.fileBytes = fileSize(path);
    if (r.codec.empty() || r.fileFrames <= 0) {
        r.failure = "no video frames in " + path;
        return false;
    }
    return true;
}

// The option string libx264 writes into the stream ("x264 - core ... options: ..."),
// so the report can show that both files were encoded alike.
std::string x264Options(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(4 << 20, '\0');
    in.read(&head[0], std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    const size_t at = head.find("options: ");
    if (at == std::string::npos)
        return {};
    const size_t end = head.find('\0', at);
    return head.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9);
}

std::string optionDifferences(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& s) {
        std::map<std::string, std::string> m;
        size_t i = 0;
        while (i < s.size()) {
            size_t end = s.find(' ', i);
            if (end == std::string::npos)
                end = s.size();
            const std::string item = s.substr(i, end - i);
            const size_t eq = item.find('=');
            if (eq != std::string::npos)
                m[item.substr(0, eq)] = item.substr(eq + 1);
            i = end + 1;
        }
        return m;
    };
    const auto ma = split(a), mb = split(b);
    std::string diff;
    for (const auto& [key, value] : ma) {
        const auto other = mb.find(key);
        const std::string otherValue = other == mb.end() ? "-" : other->second;
        if (otherValue != value)
            diff += " " + key + "=" + value + "/" + otherValue;
    }
    return diff;
}

// Whether the options differ in what the preset and the quality decide: then the command
// line no longer asks for what the engine asks for. Other differences (threads, the
// lookahead's length) are the engine's own tuning, which is what is being compared.
bool presetOrQualityDiffers(const std::string& differences)
{
    static const char* const kDecidedByPresetOrQuality[] = {
        "rc", "crf", "qp", "rc_lookahead", "keyint", "subme", "me", "ref", "trellis", "analyse", "bframes",
        "b_adapt", "mixed_ref", "8x8dct", "weightp", "direct", "me_range", "psy_rd", "deblock"};
    size_t i = 0;
    while ((i = differences.find(' ', i)) != std::string::npos) {
        ++i;
        const std::string key = differences.substr(i, differences.find('=', i) - i);
        if (std::find(std::begin(kDecidedByPresetOrQuality), std::end(kDecidedByPresetOrQuality),
                      key) != std::end(kDecidedByPresetOrQuality))
            return true;
    }
    return false;
}

double wallClockSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The input's "start:" in ffmpeg's log, in seconds of the wall clock; 0 if absent. The
// log is appended to, so the last one belongs to this run.
double firstGrabSeconds(const std::string& log)
{
    std::ifstream in(log);
    std::string line;
    double start = 0;
    while (std::getline(in, line)) {
        const size_t at = line.find(", start: ");
        if (at != std::string::npos && line.find("Duration") != std::string::npos)
            start = std::atof(line.c_str() + at + 9);
    }
    return start;
}

struct Sampler
{
    pid_t content = 0, xserver = 0;
    double contentStart = 0, xserverStart = 0;
    void begin()
    {
        contentStart = ChildProcess::processCpuSeconds(content);
        xserverStart = xserver ? ChildProcess::processCpuSeconds(xserver) : -1;
    }
    void end(RecorderFigures& r) const
    {
        r.contentCpuSeconds = ChildProcess::processCpuSeconds(content) - contentStart;
        r.xserverCpuSeconds = xserver ? ChildProcess::processCpuSeconds(xserver) - xserverStart : -1;
    }
};

// Records with the engine's recorder into dir/engine.mp4.
RecorderFigures runEngine(const Options& o, const std::string& dir, Sampler& sampler)
{
    RecorderFigures r;
    r.name = "engine";
    const std::string file = dir + "/engine.mp4";
    ChildProcess p;
    sampler.begin();
    const bool started =
        p.start({o.binDir + "/bench_engine", "--out", file, "--seconds", std::to_string(o.seconds),
                 "--fps", std::to_string(o.fps), "--quality", std::to_string(o.quality)},
                dir + "/engine.log");
    if (!started) {
        r.failure = p.errorText();
        return r;
    }
    std::vector<std::string> lines;
    std::string line;
    const auto deadline = Clock::now() + milliseconds(int64_t(o.seconds * 1000) + 120000);
    while (p.readLine(line, deadline))
        lines.push_back(line);
    if (!p.wait(deadline)) {
        p.kill();
        r.failure = "the engine's recorder did not end in time (see engine.log)";
        return r;
    }
    sampler.end(r);
    auto v = keyValues(lines);
    if (p.exitCode() != 0) {
        r.failure = "bench_engine exited with " + std::to_string(p.exitCode()) +
                    (v.count("error") ? ", OnError " + v["error"] : std::string()) +
                    " (see engine.log and engine-log.txt)";
        return r;
    }
    r.cpuSeconds = p.cpuSeconds();
    r.peakKilobytes = p.peakKilobytes();
    r.startMs = std::atof(v["start_ms"].c_str());
    r.stopMs = std::atof(v["stop_ms"].c_str());
    r.recordedSeconds = std::atof(v["recorded_s"].c_str());
    r.expectedFrames = std::llround(r.recordedSeconds * o.fps);
    char detail[512];
    std::snprintf(detail, sizeof detail,
                  "    scVideoRecord %s ms, then Start -> first frame %.1f ms; GetFrameCount %s "
                  "at Release (%s repeated for late ticks, %s ticks skipped; the capture waited for the encoder "
                  "%s times); CPU from scVideoRecord to after Release %s s\n",
                  v["prepare_ms"].c_str(), r.startMs, v["frames"].c_str(), v["repeated"].c_str(),
                  v["skipped"].c_str(), v["waits"].c_str(), v["cpu_s"].c_str());
    r.detail = detail;
    r.ran = probe(file, dir, r);
    // The pictures read from the screen: a late tick repeats the last one.
    const long long repeated = std::atoll(v["repeated"].c_str());
    if (r.ran && repeated >= 0)
        r.newPictures = r.fileFrames - repeated;
    return r;
}

// Records with the FFmpeg command line into dir/ffmpeg.mp4.
RecorderFigures runFfmpeg(const Options& o, const std::string& dir, Sampler& sampler, int width,
                          int height)
{
    RecorderFigures r;
    r.name = "ffmpeg";
    const std::string file = dir + "/ffmpeg.mp4";
    const char* display = std::getenv("DISPLAY");
    std::vector<std::string> args = {
        // At "info" the log holds the input's start time: the wall-clock time of the
        // first grab (x11grab stamps frames with it), which places the first frame.
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "info", "-nostats",
        // Progress on standard output after every frame: the first "frame=" line with a
        // count above 0 marks the first frame handed to the encoder.
        "-progress", "pipe:1", "-stats_period", "0.01",
        "-f", "x11grab", "-framerate", std::to_string(o.fps),
        "-video_size", std::to_string(width) + "x" + std::to_string(height),
        "-i", std::string(display ? display : ":0") + "+0,0",
        "-c:v", "libx264", "-preset", kPreset, "-x264-params", kX264Params,
        "-g", std::to_string(o.fps), "-pix_fmt", "yuv420p"};
    if (o.quality == 6) {
        args.insert(args.end(), {"-qp", "0"});
    } else {
        args.insert(args.end(), {"-crf", std::to_string(crfFor(o.quality))});
    }
    args.insert(args.end(), {"-y", file});

    ChildProcess p;
    sampler.begin();
    const double launchedWallClock = wallClockSeconds();
    const auto launched = Clock::now();
    if (!p.start(args, dir + "/ffmpeg.log")) {
        r.failure = p.errorText();
        return r;
    }
    Clock::time_point firstFrame;
    bool haveFirst = false;
    long long firstCount = 0;
    std::string lastDup = "0", lastDrop = "0";
    std::string line;
    const auto startDeadline = launched + std::chrono::seconds(30);
    while (!haveFirst && p.readLine(line, startDeadline)) {
        if (line.rfind("frame=", 0) == 0 && std::atoll(line.c_str() + 6) > 0) {
            firstFrame = Clock::now();
            firstCount = std::atoll(line.c_str() + 6);
            haveFirst = true;
        }
    }
    if (!haveFirst) {
        p.signal(SIGINT);
        p.wait(Clock::now() + std::chrono::seconds(10));
        p.kill();
        r.failure = "ffmpeg gave no frame (see ffmpeg.log)";
        return r;
    }
    auto onLine = [&](const std::string& l) {
        if (l.rfind("dup_frames=", 0) == 0)
            lastDup = l.substr(11);
        else if (l.rfind("drop_frames=", 0) == 0)
            lastDrop = l.substr(12);
    };
    // The input's start time is in the log by now (it is written before the first frame
    // is processed): record for the asked time from the first grab, as the engine does
    // from Start, so both files cover the same span.
    const double firstGrab = firstGrabSeconds(dir + "/ffmpeg.log");
    const auto timeLineStart =
        firstGrab > 0 ? launched + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(firstGrab - launchedWallClock))
                      : firstFrame;
    p.drainUntil(timeLineStart + milliseconds(int64_t(o.seconds * 1000)), onLine);
    // SIGINT is ffmpeg's graceful stop, acted on at once ('q' is read only every 0.1 s):
    // it flushes the encoder, writes the index and exits with 255.
    const auto stopAsked = Clock::now();
    p.signal(SIGINT);
    if (!p.wait(stopAsked + std::chrono::seconds(60))) {
        p.kill();
        r.failure = "ffmpeg did not stop within 60 s of SIGINT";
        return r;
    }
    sampler.end(r);
    if (p.exitCode() != 0 && p.exitCode() != 255) {
        r.failure = "ffmpeg exited with " + std::to_string(p.exitCode()) + " (see ffmpeg.log)";
        return r;
    }
    r.cpuSeconds = p.cpuSeconds();
    r.peakKilobytes = p.peakKilobytes();
    r.stopMs = msBetween(stopAsked, p.exitTime());
    // The first frame in the file was grabbed before the first progress report (while
    // the input was probed and the encoder opened): its time line starts at that grab.
    const double progressMs = msBetween(launched, firstFrame);
    r.startMs = msBetween(launched, timeLineStart);
    r.recordedSeconds = msBetween(timeLineStart, stopAsked) / 1000;
    r.expectedFrames = std::llround(r.recordedSeconds * o.fps);
    char detail[512];
    std::snprintf(detail, sizeof detail,
                  "    start = launch -> first grab (%s); first frame counted in its progress "
                  "%.1f ms after launch (frame %lld); duplicated %s, dropped %s frames to keep "
                  "the rate (its own count)\n",
                  firstGrab > 0 ? "its input's start time" : "not in its log, so progress",
                  progressMs, firstCount, lastDup.c_str(), lastDrop.c_str());
    r.detail = detail;
    r.ran = probe(file, dir, r);
    // The pictures grabbed: a duplicated frame fills a tick it could not grab in time.
    if (r.ran)
        r.newPictures = r.fileFrames - std::atoll(lastDup.c_str());
    return r;
}

// Adds to the command line's details how libx264 was set up in the two files of a round.
void compareX264Options(const std::string& dir, RecorderFigures& ffmpeg)
{
    const std::string a = x264Options(dir + "/engine.mp4");
    const std::string b = x264Options(dir + "/ffmpeg.mp4");
    const std::string differences = optionDifferences(a, b);
    if (a.empty() || b.empty())
        ffmpeg.detail += "    x264 settings: not found in the files\n";
    else
        ffmpeg.detail += "    x264 options, engine/ffmpeg where they differ:" +
                         (differences.empty() ? std::string(" none") : differences) + "\n";
    if (presetOrQualityDiffers(differences))
        ffmpeg.detail += "    NOTE: the engine's preset or quality settings are no longer "
                         "the command line's; update kPreset, kX264Params and crfFor in bench_main.cpp\n";
}

// Prints the last lines of a round's logs on standard error: the reason for a failed
// recording is there.
void printLogTails(const std::string& dir)
{
    for (const char* name : {"engine.log", "ffmpeg.log", "ffprobe.log"}) {
        const std::string path = dir + "/" + name;
        std::ifstream in(path);
        std::deque<std::string> last;
        std::string line;
        while (std::getline(in, line)) {
            last.push_back(line);
            if (last.size() > 20)
                last.pop_front();
        }
        if (last.empty())
            continue;
        std::fprintf(stderr, "--- %s\n", path.c_str());
        for (const std::string& l : last)
            std::fprintf(stderr, "%s\n", l.c_str());
    }
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* v = argv[++i];
        if (a == "--out-dir")
            o.outDir = v;
        else if (a == "--seconds")
            o.seconds = std::atof(v);
        else if (a == "--fps")
            o.fps = std::atoi(v);
        else if (a == "--quality")
            o.quality = std::atoi(v);
        else if (a == "--rounds") {
            char* end = nullptr;
            const long rounds = std::strtol(v, &end, 10);
            if (end == v || *end != '\0' || rounds < 1 || rounds > INT_MAX)
                return false;
            o.rounds = int(rounds);
        }
        else if (a == "--xserver-pid")
            o.xserverPid = pid_t(std::atoi(v));
        else if (a == "--content")
            o.content = v;
        else if (a == "--load")
            o.load = std::atoi(v);
        else
            return false;
    }
    return !o.outDir.empty() && o.seconds > 0 && o.fps >= 1 && o.fps <= 60 && o.quality >= 0 &&
           o.quality <= 6;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_recorder --out-dir DIR [--seconds S] [--fps N] "
                             "[--quality 0..6] [--rounds N (a positive whole number)] "
                             "[--xserver-pid PID] [--content full|still|small] [--load N]\n");
        return 2;
    }
    std::string self = argv[0];
    o.binDir = self.find('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
    if (o.quality == 0)
        o.quality = 3;
    // A child that dies must not take the benchmark with it through a broken pipe.
    std::signal(SIGPIPE, SIG_IGN);

    ChildProcess content;
    if (!content.start({o.binDir + "/bench_content", "--fps", std::to_string(o.fps), "--content", o.content},
                       o.outDir + "/content.log")) {
        std::fprintf(stderr, "bench: cannot start the moving content: %s\n",
                     content.errorText().c_str());
        return 1;
    }
    std::string line;
    int width = 0, height = 0;
    if (!content.readLine(line, Clock::now() + std::chrono::seconds(20)) ||
        std::sscanf(line.c_str(), "ready %dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "bench: the moving content did not appear (see content.log)\n");
        return 1;
    }
    static const std::map<std::string, const char*> kContent = {
        {"full", "full-screen moving content"}, {"still", "a still screen"},
        {"small", "a 320x240 moving area on a still screen"}};
    const auto named = kContent.find(o.content);
    std::printf("%s on a %dx%d screen; %d round%s of %.1f s with each recorder%s\n",
                named == kContent.end() ? o.content.c_str() : named->second, width, height, o.rounds,
                o.rounds == 1 ? "" : "s", o.seconds,
                o.load > 0 ? (" beside " + std::to_string(o.load) + " busy loops").c_str() : "");
    std::fflush(stdout);

    // A still screen should cost a small part of what the command line spends on it, a
    // small moving area less than half, full-screen motion no more than it does today.
    static const std::map<std::string, double> kCpuRatioGoals = {{"full", 0.85}, {"still", 0.3}, {"small", 0.45}};
    const auto goal = kCpuRatioGoals.find(o.content);
    const BenchReport report(o.seconds, o.fps, o.quality, kPreset, crfFor(o.quality),
                             goal == kCpuRatioGoals.end() ? 0.85 : goal->second, o.load);
    Sampler sampler{content.pid(), o.xserverPid};
    std::vector<BenchRound> rounds;
    std::string roundDir;
    bool allRan = true;
    for (int n = 1; n <= o.rounds && allRan; ++n) {
        roundDir = o.outDir + "/round-" + std::to_string(n);
        if (::mkdir(roundDir.c_str(), 0755) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "bench: cannot create %s: %s\n", roundDir.c_str(),
                         std::strerror(errno));
            return 1;
        }
        // Each recorder goes first in every other round, so that the machine growing
        // busier or quieter over the run does not favour either.
        BenchRound round;
        round.engineFirst = n % 2 == 1;
        std::printf("round %d: %s\n", n,
                    round.engineFirst ? "engine, then ffmpeg..." : "ffmpeg, then engine...");
        std::fflush(stdout);
        for (bool engineTurn : {round.engineFirst, !round.engineFirst}) {
            // Lets the content settle before the first recording, and the machine after
            // each one.
            std::this_thread::sleep_for(milliseconds(1000));
            if (engineTurn)
                round.engine = runEngine(o, roundDir, sampler);
            else
                round.ffmpeg = runFfmpeg(o, roundDir, sampler, width, height);
        }
        if (round.engine.ran && round.ffmpeg.ran)
            compareX264Options(roundDir, round.ffmpeg);
        allRan = round.engine.ran && round.ffmpeg.ran;
        BenchReport::printRound(n, round);
        rounds.push_back(round);
    }
    content.signal(SIGTERM);
    content.wait(Clock::now() + std::chrono::seconds(5));
    content.kill();

    report.print(rounds);
    // Other work on the machine shifts every figure: say how busy it was.
    std::ifstream loadavg("/proc/loadavg");
    double load1 = 0, load5 = 0, load15 = 0;
    loadavg >> load1 >> load5 >> load15;
    std::printf("machine: %ld cores, load average %.2f %.2f %.2f (1, 5, 15 min; a recording "
                "with its moving content adds about 2)\n",
                ::sysconf(_SC_NPROCESSORS_ONLN), load1, load5, load15);
    if (!allRan) {
        printLogTails(roundDir);
        return 1;
    }
    return 0;
}
