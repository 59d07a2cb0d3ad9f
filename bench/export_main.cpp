// bench_export: exports begin..end of a recording through the engine's player, as the
// preview-and-trim dialog does, and prints what it measured, one "key=value" a line:
//   wall_s   Export called → OnExportCompleted
//   cpu_s    this process's user + system time over the same span
//   peak_kb  this process's peak resident memory
//   ok       1 when the export completed
// Usage: bench_export <recording> <begin> <end> <output.mp4|mov|m4v|gif>
#include "engine/capengine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {
struct Status : CAVPlayerCallback
{
    int status = 0;
    void OnStatueChanged(AVPlayerItemStatus s) override { status = int(s); }
    void OnTrimCancel() override {}
    void OnTrimOK(double, double) override {}
};
struct Done : CAVPlayerExportCallback
{
    int result = -1;
    void OnExportCompleted(bool ok) override { result = ok ? 1 : 0; }
};
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_export <recording> <begin> <end> <output.mp4>\n");
        return 2;
    }
    QApplication app(argc, argv);
    if (scInitialize() != 0) {
        std::fprintf(stderr, "bench_export: the engine did not start (no X display?)\n");
        return 3;
    }
    QWidget view;
    view.resize(640, 360);
    Status status;
    Done done;
    CBasePtr<CAVPlayerObject> player = CreateAVPlayer(&status, argv[1], &view);
    while (player && status.status == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!player || status.status != 1) {
        std::fprintf(stderr, "bench_export: %s cannot be played\n", argv[1]);
        return 4;
    }
    player->SetTrimEnd(std::atof(argv[3]));
    player->SetTrimBegin(std::atof(argv[2]));
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // The container follows the output's suffix, as in the preview dialog.
    const QString suffix = QFileInfo(QString::fromLocal8Bit(argv[4])).suffix().toLower();
    const OutputVideoFileType type = suffix == "mov"   ? OutputVideo_MOV
                                     : suffix == "m4v" ? OutputVideo_M4V
                                     : suffix == "gif" ? OutputVideo_GIF
                                                       : OutputVideo_MP4;
    if (player->Export(argv[4], type, &done) != 0)
        return 5;
    while (done.result < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double wallS = wall.nsecsElapsed() / 1e9;
    const double cpuS = cpuSeconds() - cpu0;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("wall_s=%.3f\ncpu_s=%.3f\npeak_kb=%ld\nok=%d\n", wallS, cpuS, long(u.ru_maxrss), done.result);
    player.reset();
    scUninitialize();
    return done.result == 1 ? 0 : 1;
}
