// Times the history window's first opening over a long history: a store of N entries
// (real files in the sandbox's HOME) written by a child process, so that this process
// reads the store from disk as the program does when the window first shows; then
// construction, show to first paint, show to the whole list, the longest time the event
// loop stood still meanwhile, one search keystroke and one kind change, each until the
// list has painted again; and peak memory. Run by bench/history inside a fresh HOME.
//
//   bench_history ENTRIES            the benchmark
//   bench_history --store ENTRIES    the child: writes the store and the files, and ends
#include "history/historyfilelistwidget.h"
#include "history/recordhistorydlg.h"

#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "widgets/searchedit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The window shows at once, and the program answers while the history is read: no turn
// of the event loop longer than a frame or two of an animation.
constexpr double kOpenGoalMs = 300;
constexpr double kStallGoalMs = 100;

// Counts paints of one widget.
class PaintWatch : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The event loop, turned by hand: each turn is timed, so the longest time the program
// could not answer the user is known.
struct Loop
{
    double longestMs = 0;
    void turn()
    {
        QElapsedTimer turnClock;
        turnClock.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestMs = std::max(longestMs, turnClock.nsecsElapsed() / 1e6);
    }
};

// Turns the event loop until the watched widget has painted after `before` paints.
double untilPainted(Loop& loop, PaintWatch& watch, int before, QElapsedTimer& clock)
{
    while (watch.paints == before)
        loop.turn();
    return clock.nsecsElapsed() / 1e6;
}

// The child: the store of `entries` entries, newest first, each a real file.
int writeStore(int entries)
{
    const QString dir = QDir::homePath() + QStringLiteral("/Recordings");
    QDir().mkpath(dir);
    QVariantList stored;
    stored.reserve(entries);
    static const char* const kPrefix[] = { "Snapshot_", "Video_", "Audio_" };
    static const char* const kSuffix[] = { ".png", ".mp4", ".mp3" };
    for (int i = 0; i < entries; ++i) {
        const int type = i % 3;
        const QString name = QString::fromLatin1(kPrefix[type]) + QString::number(i).rightJustified(6, QLatin1Char('0'))
            + QString::fromLatin1(kSuffix[type]);
        const QString path = dir + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "bench_history: cannot write %s\n", qPrintable(path));
            return 1;
        }
        stored.append(QStringList{ name, path, QString::number(type), QStringLiteral("1920*1080"),
                                   QStringLiteral("00:01:00"), QStringLiteral("12.5 MB") });
    }
    OvSettings::instance()->setApplicationParam(QStringLiteral("Path/SavefilesHistroy"), stored);
    return 0;
}

// What the settings folder holds on disk (the settings and the history beside them).
qint64 settingsBytes()
{
    qint64 bytes = 0;
    for (const QFileInfo& info : QFileInfo(OvSettings::instance()->fileName()).dir().entryInfoList(QDir::Files))
        bytes += info.size();
    return bytes;
}

int parseEntries(const char* text)
{
    const int entries = QString::fromLocal8Bit(text).toInt();
    if (entries <= 0)
        std::fprintf(stderr, "bench_history: the number of entries must be positive\n");
    return entries;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--store") == 0) {
        QCoreApplication app(argc, argv);
        const int entries = parseEntries(argv[2]);
        return entries > 0 ? writeStore(entries) : 2;
    }

    QApplication app(argc, argv);
    const int entries = argc > 1 ? parseEntries(argv[1]) : 10000;
    if (entries <= 0)
        return 2;
    OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));

    // Written by another process: read here, the store comes from the disk, not from
    // what this process's settings store keeps in memory after writing it.
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--store"), QString::number(entries) });
    if (!writer.waitForFinished(600000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
        std::fprintf(stderr, "bench_history: the store was not written\n");
        return 1;
    }
    const qint64 storeBytes = settingsBytes();
    const double baseline = peakMiB();

    Loop loop;
    QElapsedTimer clock;
    clock.start();
    RecordHistoryDlg dialog;
    const double construct = clock.nsecsElapsed() / 1e6; // done at start-up, not at the opening

    HistoryFileListWidget* list = dialog.form()->lstFile;
    PaintWatch watch;
    list->viewport()->installEventFilter(&watch);
    clock.restart();
    {
        QElapsedTimer showClock;
        showClock.start();
        dialog.show();
        loop.longestMs = std::max(loop.longestMs, showClock.nsecsElapsed() / 1e6);
    }
    const double firstPaint = untilPainted(loop, watch, 0, clock);
    const int listedAtFirstPaint = list->count();
    while (list->count() < entries && clock.elapsed() < 120000)
        loop.turn();
    const double whole = clock.nsecsElapsed() / 1e6;
    const int listed = list->count();
    // The rows that came after the first paint show too.
    int before = watch.paints;
    list->viewport()->update();
    untilPainted(loop, watch, before, clock);
    const double stall = loop.longestMs;

    int made = 0;
    for (int row = 0; row < list->count(); ++row)
        made += list->madeRowWidget(list->item(row)) ? 1 : 0;

    clock.restart();
    before = watch.paints;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ShiftModifier, QStringLiteral("V"));
    QCoreApplication::sendEvent(dialog.form()->lineEdit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ShiftModifier, QStringLiteral("V"));
    QCoreApplication::sendEvent(dialog.form()->lineEdit, &release);
    const double keystroke = untilPainted(loop, watch, before, clock);
    int shownAfterSearch = 0;
    for (int row = 0; row < list->count(); ++row)
        shownAfterSearch += list->isRowHidden(row) ? 0 : 1;

    clock.restart();
    before = watch.paints;
    dialog.form()->cmbType->setCurrentIndex(2); // Audio: with the "V" search, none
    const double kindChange = untilPainted(loop, watch, before, clock);
    clock.restart();
    before = watch.paints;
    dialog.form()->lineEdit->clear();
    const double clearSearch = untilPainted(loop, watch, before, clock);
    int shownAudio = 0;
    for (int row = 0; row < list->count(); ++row)
        shownAudio += list->isRowHidden(row) ? 0 : 1;

    const double peak = peakMiB();
    const double opened = construct + firstPaint;
    const bool openedInTime = opened <= kOpenGoalMs;
    const bool answering = stall <= kStallGoalMs;
    std::printf("history window, first opening, %d entries, store %.1f MB (%s)\n", entries, storeBytes / 1e6,
                qPrintable(QGuiApplication::platformName()));
    std::printf("  construction            %8.1f ms\n", construct);
    std::printf("  show to first paint     %8.1f ms   (%d rows listed, %d row widgets made)\n", firstPaint,
                listedAtFirstPaint, made);
    std::printf("  constructed and painted %8.1f ms   goal <= %.0f ms: %s\n", opened, kOpenGoalMs,
                openedInTime ? "PASS" : "FAIL");
    std::printf("  show to whole list      %8.1f ms   (%d rows)\n", whole, listed);
    std::printf("  longest stall           %8.1f ms   goal <= %.0f ms: %s\n", stall, kStallGoalMs,
                answering ? "PASS" : "FAIL");
    std::printf("  search keystroke \"V\"    %8.1f ms   (%d rows shown)\n", keystroke, shownAfterSearch);
    std::printf("  kind change to Audio    %8.1f ms\n", kindChange);
    std::printf("  search cleared          %8.1f ms   (%d audio rows shown)\n", clearSearch, shownAudio);
    std::printf("  peak memory             %8.1f MiB  (%.1f MiB before the window)\n", peak, baseline);
    if (listed != entries) {
        std::fprintf(stderr, "bench_history: %d of %d entries listed\n", listed, entries);
        return 1;
    }
    return openedInTime && answering ? 0 : 3;
}
