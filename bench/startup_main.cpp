// Times the program's start-up with a long history against an empty one: from the
// start of the process to the first paint of the main window, in rounds that
// alternate the two homes. Run by bench/history --startup inside a fresh HOME.
//
//   bench_startup ENTRIES ROUNDS     the benchmark (prints its row; exit 3 when the
//                                    long history's median is over 1.2 x the empty one's)
//   bench_startup --child            the program itself (main_entry), which prints the
//                                    time of the main window's first paint and quits
#include "framework/ovtesthooks.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

extern "C" int main_entry(int argc, char** argv);

namespace {

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// In the child: notes the first paint of the main window (or of a widget in it), then
// lets the program end as it does when asked to quit.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window()->inherits("MainWindowBase")) {
            m_done = true;
            std::printf("shown %lld\n", static_cast<long long>(monotonicNs()));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    bool m_done = false;
};

void watchFirstPaint()
{
    qApp->installEventFilter(new FirstPaint);
}

int childMain(int argc, char** argv)
{
    // Whatever start-up asks in a box is answered at once, the same in every round.
    OvTest::watchAllModals(true);
    OvTest::setExecHandler([](QDialog*) -> std::optional<int> { return 0; });
    qAddPreRoutine(watchFirstPaint);
    return main_entry(argc, argv);
}

// A home of its own for the program, with `entries` history entries in its settings.
// Returns the settings file's size in bytes.
qint64 makeHome(const QString& root, int entries)
{
    for (const char* sub : {"home", "config", "data", "cache", "state"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    const QString settings = root + QStringLiteral("/config/ScreenRecorder/ScreenRecorder/settings.ini");
    QSettings store(settings, QSettings::IniFormat);
    // As the first start leaves them: no reminder of the hotkeys, no countdown.
    store.setValue(QStringLiteral("HotkeyRemind"), true);
    store.setValue(QStringLiteral("CountDown"), false);
    if (entries > 0) {
        const QString dir = root + QStringLiteral("/home/Documents/Screen Recorder");
        static const char* const kPrefix[] = {"Snapshot_", "Video_", "Audio_"};
        static const char* const kSuffix[] = {".png", ".mp4", ".mp3"};
        QVariantList list;
        list.reserve(entries);
        for (int i = 0; i < entries; ++i) {
            const int type = i % 3;
            const QString name = QLatin1String(kPrefix[type]) + QStringLiteral("2026-12-13 21-%1")
                                 .arg(i, 6, 10, QLatin1Char('0')) + QLatin1String(kSuffix[type]);
            list.append(QStringList{name, dir + QLatin1Char('/') + name, QString::number(type),
                                    QStringLiteral("1920*1080"), QStringLiteral("00:01:00"),
                                    QStringLiteral("12.5 MB")});
        }
        store.setValue(QStringLiteral("Path/SavefilesHistroy"), list);
    }
    store.sync();
    return QFileInfo(settings).size();
}

// One start: milliseconds from the start of the process to the main window's first
// paint, or a negative value when it never showed.
double startOnce(const QString& root)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(root + QStringLiteral("/stderr.log"), QIODevice::Append);
    const qint64 started = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("shown "))
            return (line.mid(6).toLongLong() - started) / 1e6;
    }
    return -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);

    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 9;
    if (entries <= 0 || rounds <= 0) {
        std::fprintf(stderr, "bench_startup: the entries and rounds must be positive\n");
        return 2;
    }
    const QString emptyRoot = QDir::homePath() + QStringLiteral("/startup-empty");
    const QString longRoot = QDir::homePath() + QStringLiteral("/startup-long");
    makeHome(emptyRoot, 0);
    const qint64 storeBytes = makeHome(longRoot, entries);

    // A first start of each warms the disk cache and Qt's plugin cache for both. The
    // long history is written where earlier versions kept it, in the settings file:
    // this first start moves it to its own file.
    const double firstEmpty = startOnce(emptyRoot);
    const double firstLong = startOnce(longRoot);
    std::vector<double> empty;
    std::vector<double> full;
    for (int round = 0; round < rounds; ++round) {
        // Alternating, so a machine growing busier or quieter favours neither.
        for (const bool longFirst : {round % 2 == 1, round % 2 == 0}) {
            const double ms = startOnce(longFirst ? longRoot : emptyRoot);
            if (ms < 0) {
                std::fprintf(stderr, "bench_startup: the main window never showed (%s home); its errors are in %s\n",
                             longFirst ? "long" : "empty", qPrintable((longFirst ? longRoot : emptyRoot) + "/stderr.log"));
                return 1;
            }
            (longFirst ? full : empty).push_back(ms);
        }
    }
    const double emptyMs = median(empty);
    const double fullMs = median(full);
    const double ratio = fullMs / emptyMs;
    const auto range = [](const std::vector<double>& v) {
        return QStringLiteral("%1-%2").arg(*std::min_element(v.begin(), v.end()), 0, 'f', 0)
            .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 0);
    };
    std::printf("start-up to the main window's first paint, median of %d starts each (%s)\n", rounds,
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"))));
    std::printf("  empty history            %8.1f ms   (%s ms)\n", emptyMs, qPrintable(range(empty)));
    std::printf("  %7d history entries  %8.1f ms   (%s ms; settings file %.1f MB)\n", entries, fullMs,
                qPrintable(range(full)), storeBytes / 1e6);
    std::printf("  ratio                    %8.2f      goal <= 1.2: %s\n", ratio, ratio <= 1.2 ? "PASS" : "FAIL");
    std::printf("  first starts, not counted: empty %.1f ms, long %.1f ms (the history moved out of the settings file)\n",
                firstEmpty, firstLong);
    return ratio <= 1.2 ? 0 : 3;
}
