// bench_engine: records the whole current display through the engine's public
// interface for a given time and prints what it measured, one "key=value" a line:
//   prepare_ms   scVideoRecord (encoder, muxer and capture opened)
//   start_ms     Start called → the first frame counted by GetFrameCount (the encoder and its
//                buffers are made ready by scVideoRecord, before the application's countdown)
//   recorded_s   Start → Release called
//   frames       GetFrameCount just before Release
//   stop_ms      Release called → returned (the file is complete)
//   cpu_s        this process's user + system time from scVideoRecord to after Release
//   repeated     frames the engine filled with the last picture because a tick came late
//   waits        times the capture found the queue to the encoder full and waited (both
//                from the engine's log; -1 when its line is missing)
//   skipped      ticks the capture left out, too far behind (from the log; 0 when none)
// Exit status 0 when the recording ran, non-zero (with a message) when it could not.
#include "engine/capengine.h"
#include "engine/core/enginelog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

struct ErrorCatcher : CRecoderCallback
{
    std::atomic<int> code{0};
    void OnError(SRErrorCode c) override { code = int(c); }
    void OnRecordingRegionBeginDrag() override {}
    void OnRecordingRegionEndDrag(CRect) override {}
};

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ms(qint64 ns)
{
    return ns / 1e6;
}

// The counts of late ticks from the engine's own log line for the finished recording;
// -1 when the line is not there.
void lateTicks(long long& repeated, long long& waits, long long& skipped)
{
    repeated = waits = -1;
    skipped = 0;
    QFile log(capengine::EngineLog::filePath(0));
    if (!log.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const int skip = line.indexOf("capture: ");
        if (skip >= 0 && line.contains(" ticks skipped"))
            std::sscanf(line.constData() + skip, "capture: %lld ticks skipped", &skipped);
        const int at = line.indexOf("recording finished: ");
        if (at < 0)
            continue;
        long long frames = 0;
        std::sscanf(line.constData() + at, "recording finished: %lld frames (%lld repeated for late ticks, %lld waits",
                    &frames, &repeated, &waits);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string out;
    double seconds = 60;
    int fps = 30, quality = 3;
    bool cursor = true;
    bool sound = false;
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (value && std::strcmp(argv[i], "--out") == 0)
            out = argv[++i];
        else if (value && std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[++i]);
        else if (value && std::strcmp(argv[i], "--fps") == 0)
            fps = std::atoi(argv[++i]);
        else if (value && std::strcmp(argv[i], "--quality") == 0)
            quality = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--no-cursor") == 0)
            cursor = false;
        else if (std::strcmp(argv[i], "--sound") == 0)
            sound = true;
    }
    if (out.empty() || seconds <= 0) {
        std::fprintf(stderr, "usage: bench_engine --out FILE.mp4 [--seconds S] [--fps N] "
                             "[--quality 1..6] [--no-cursor] [--sound]\n");
        return 2;
    }

    const int init = scInitialize();
    if (init != 0) {
        std::fprintf(stderr, "bench_engine: scInitialize failed (%d)\n", init);
        return 3;
    }
    UseDisplay(0);
    const int width = GetSelectedDisplayWidth(), height = GetSelectedDisplayHeight();

    VideoOpt video{};
    video.rect = CRect{0, 0, double(width), double(height)};
    video.fps = fps;
    video.codec = kVideoCodecH264;
    video.quality = quality;
    AudioOpt audio{};   // no sound unless asked: the command line it is compared with records none
    audio.systemSound = sound;
    audio.codec = kAudioCodecAAC;
    audio.quality = 3;
    audio.channels = 2;
    MouseOpt mouse{};
    mouse.cursor = cursor;

    ErrorCatcher callback;
    QElapsedTimer clock;
    const double cpuBefore = cpuSeconds();
    clock.start();
    CBasePtr<CScreenRecoderObject> recorder =
        scVideoRecord(&callback, OutputVideo_MP4, out.c_str(), video, audio, mouse, false,
                      WindowList_None, nullptr, 0, nullptr, 0);
    const qint64 prepared = clock.nsecsElapsed();
    if (!recorder) {
        std::fprintf(stderr, "bench_engine: scVideoRecord refused %dx%d at %d fps into %s\n",
                     width, height, fps, out.c_str());
        scUninitialize();
        return 4;
    }
    const qint64 startCalled = clock.nsecsElapsed();
    recorder->Start();

    qint64 firstFrame = -1, releaseCalled = 0, released = 0;
    int64_t frames = 0;
    // Watches for the first frame on a fine timer; afterwards only the stop timer runs,
    // so the measurement itself adds no wake-ups to the recording.
    QTimer firstFrameWatch;
    firstFrameWatch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&firstFrameWatch, &QTimer::timeout, &app, [&] {
        if (recorder && recorder->GetFrameCount() > 0) {
            firstFrame = clock.nsecsElapsed();
            firstFrameWatch.stop();
        }
    });
    firstFrameWatch.start(1);
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &app, [&] {
        firstFrameWatch.stop();
        frames = recorder->GetFrameCount();
        releaseCalled = clock.nsecsElapsed();
        recorder.reset();
        released = clock.nsecsElapsed();
        app.quit();
    });
    app.exec();
    const double cpuAfter = cpuSeconds();

    std::printf("size=%dx%d\n", width, height);
    std::printf("prepare_ms=%.1f\n", ms(prepared));
    std::printf("start_ms=%.1f\n", firstFrame < 0 ? -1.0 : ms(firstFrame - startCalled));
    std::printf("recorded_s=%.4f\n", (releaseCalled - startCalled) / 1e9);
    std::printf("frames=%lld\n", (long long)frames);
    std::printf("stop_ms=%.1f\n", ms(released - releaseCalled));
    std::printf("cpu_s=%.3f\n", cpuAfter - cpuBefore);
    std::printf("error=%d\n", callback.code.load());
    long long repeated = -1, waits = -1, skipped = 0;
    lateTicks(repeated, waits, skipped);
    std::printf("repeated=%lld\nwaits=%lld\nskipped=%lld\n", repeated, waits, skipped);
    std::fflush(stdout);
    scUninitialize();
    return callback.code.load() == 0 && firstFrame >= 0 ? 0 : 5;
}
