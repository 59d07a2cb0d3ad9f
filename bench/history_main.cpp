// Times the history window over a long history: a store of N entries (real files in
// the sandbox's HOME), then construction, show to first paint, one search keystroke
// and one kind change, each until the list has painted again; and peak memory.
// Run by bench/history inside a fresh HOME.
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
#include <QKeyEvent>
#include <QStandardPaths>

#include <sys/resource.h>

#include <cstdio>

namespace {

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

// Runs the event loop until the watched widget has painted after `before` paints.
double untilPainted(PaintWatch& watch, int before, QElapsedTimer& clock)
{
    while (watch.paints == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    if (entries <= 0) {
        std::fprintf(stderr, "bench_history: the number of entries must be positive\n");
        return 2;
    }
    OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));

    const QString dir = QDir::homePath() + QStringLiteral("/Recordings");
    QDir().mkpath(dir);
    QVariantList stored;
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
    stored.clear();
    const double baseline = peakMiB();

    QElapsedTimer clock;
    clock.start();
    RecordHistoryDlg dialog;
    const double construct = clock.nsecsElapsed() / 1e6;

    HistoryFileListWidget* list = dialog.form()->lstFile;
    PaintWatch watch;
    list->viewport()->installEventFilter(&watch);
    clock.restart();
    dialog.show();
    const double firstPaint = untilPainted(watch, 0, clock);

    int made = 0;
    for (int row = 0; row < list->count(); ++row)
        made += list->madeRowWidget(list->item(row)) ? 1 : 0;

    clock.restart();
    int before = watch.paints;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ShiftModifier, QStringLiteral("V"));
    QCoreApplication::sendEvent(dialog.form()->lineEdit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ShiftModifier, QStringLiteral("V"));
    QCoreApplication::sendEvent(dialog.form()->lineEdit, &release);
    const double keystroke = untilPainted(watch, before, clock);
    int shownAfterSearch = 0;
    for (int row = 0; row < list->count(); ++row)
        shownAfterSearch += list->isRowHidden(row) ? 0 : 1;

    clock.restart();
    before = watch.paints;
    dialog.form()->cmbType->setCurrentIndex(2); // Audio: with the "V" search, none
    const double kindChange = untilPainted(watch, before, clock);
    clock.restart();
    before = watch.paints;
    dialog.form()->lineEdit->clear();
    const double clearSearch = untilPainted(watch, before, clock);
    int shownAudio = 0;
    for (int row = 0; row < list->count(); ++row)
        shownAudio += list->isRowHidden(row) ? 0 : 1;

    const double peak = peakMiB();
    const double opened = construct + firstPaint;
    std::printf("history window, %d entries (%s)\n", entries, qPrintable(QGuiApplication::platformName()));
    std::printf("  construction            %8.1f ms\n", construct);
    std::printf("  show to first paint     %8.1f ms   (%d row widgets made)\n", firstPaint, made);
    std::printf("  constructed and painted %8.1f ms   goal <= 300 ms: %s\n", opened, opened <= 300 ? "PASS" : "FAIL");
    std::printf("  search keystroke \"V\"    %8.1f ms   (%d rows shown)\n", keystroke, shownAfterSearch);
    std::printf("  kind change to Audio    %8.1f ms\n", kindChange);
    std::printf("  search cleared          %8.1f ms   (%d audio rows shown)\n", clearSearch, shownAudio);
    std::printf("  peak memory             %8.1f MiB  (%.1f MiB before the window)\n", peak, baseline);
    return opened <= 300 ? 0 : 3;
}
