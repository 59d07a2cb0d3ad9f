// The recording road end to end: the real program on a 1920x1080 X server with a window
// manager, a tray host and a sound server playing a tone. A user starts a screen
// recording with the start/stop hotkey (or from the status item's menu), stops it
// after 5 s (hotkey, Escape on the bar, the menu or the bar's Stop), and finds the
// file: in the output folder, playable, 1280x720 (the default region; full screen and
// sound alone in their own cases), as long as the control bar counted, with sound,
// first in the history; the main window, the region box and the idle status item come
// back, and closing the window ends the program with 0. The bar is on the screen by the
// recording's first frame, also with every processor busy.
#include "mediaprobe.h"
#include "sanitizedbuild.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "e2eharness.h"

namespace {

constexpr uint32_t kKeyS = 0x73;   // Ctrl+Super+S starts and stops
constexpr uint32_t kKeyEscape = 0xff1b;
// The longest the recording may start after its control bar came on the screen (see
// waitForRecordingSeconds).
constexpr qint64 kLongestStartAfterBarMs = 250;

using E2e::rectOf;

// What the bar shows, sampled every 50 ms (the time it painted and hid, to the
// millisecond, comes from the program's own stamps).
struct BarWatch {
    explicit BarWatch(const E2e::App& app)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, &app] {
            const QJsonObject s = app.state();
            if (s.contains("barSeconds")) {
                seconds = s.value("barSeconds").toInt();
                time = s.value("barTime").toString();
            }
        });
        timer.start(50);
    }
    int seconds = -1;
    QString time;
    QTimer timer;
};

// Busy loops on every processor for as long as it lives, as other programs keep a
// machine busy.
class BusyProcessors
{
public:
    BusyProcessors()
    {
        for (int i = 0; i < QThread::idealThreadCount(); ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyProcessors()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }
    BusyProcessors(const BusyProcessors&) = delete;
    BusyProcessors& operator=(const BusyProcessors&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace

class RecordRoadE2eTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hotkey_recordsAndSaves_data();
    void hotkey_recordsAndSaves();
    void statusItemMenu_startsAndStops();
    void mainWindow_startsAndBarStops_data();
    void mainWindow_startsAndBarStops();
    void fullScreen_barKeepsOffTheTopPanel();
    void firstRun_reminderAndCountdown();

private:
    // Starts a fresh program with a tone playing; settings as a new user who has seen
    // the hotkey reminder and switched the countdown off.
    void startApp(E2e::App& app, bool autoSave, bool topMost = false);
    // Waits for the bar to show and count to 5 s, recording what it showed; `mode`: the
    // recorder page the window went to (1 video, 2 audio).
    void waitForRecordingSeconds(E2e::App& app, int seconds, BarWatch& watch, int mode = 1);
    // After the stop: the file (of the recorded size; an empty size for a sound-only
    // "Audio_…" file), the history, the way back to idle, and the exit.
    // `alsoShown`: dialogs besides the preview and the history window that came up.
    void checkRecordingAndReturn(E2e::App& app, BarWatch& watch, const QString& previewPage,
                                 QSize size = QSize(1280, 720), const QStringList& alsoShown = {});
};

void RecordRoadE2eTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("DISPLAY").isEmpty(), "needs the X server of the test script");
    QVERIFY2(XTestInput().keycodeOf(kKeyS) != 0, "no key for S on the display");
}

void RecordRoadE2eTest::startApp(E2e::App& app, bool autoSave, bool topMost)
{
    app.seedSettings({{"HotkeyRemind", true}, {"CountDown", false}, {"AutoSave", autoSave}, {"TopMost", topMost}});
    QVERIFY2(app.start(), "the main window never showed");
    // "TopMost" keeps the window above others, as the window manager sees it.
    const QString mainId = app.state().value("mainWinId").toString();
    QVERIFY(QTest::qWaitFor([&] {
        return E2e::xprop(mainId, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE") == topMost;
    }, 3000));
    // The window is idle on its home page and the status item is in its host.
    QCOMPARE(app.state().value("mode").toInt(), 0);
    QVERIFY(QTest::qWaitFor([&] { return app.state().value("trayVisible").toBool(); }, 5000));
}

void RecordRoadE2eTest::waitForRecordingSeconds(E2e::App& app, int seconds, BarWatch& watch, int mode)
{
    QVERIFY2(QTest::qWaitFor([&] { return app.state().value("barVisible").toBool(); }, 10000), "the control bar never showed");
    // The bar is on the screen as the recording starts: the start waits for it. When it
    // was shown after the start, behind what the start makes on the GUI thread (the
    // engine's boundary and drawing canvas), it came 0.27-0.64 s after the first frame on
    // a quiet machine and 0.7-1.06 s with every processor busy. Now it is there 3-20 ms
    // before, quiet or busy, and the start follows within a turn of the event loop and
    // the file's creation: far less than kLongestStartAfterBarMs, while a start that
    // waited out its 1 s for a bar never seen would come later.
    qint64 exposedAt = 0;
    QVERIFY2(QTest::qWaitFor([&] {
        exposedAt = app.state().value("barExposedAt").toString().toLongLong();
        return exposedAt > 0;
    }, 10000), "the control bar's window was never on the screen");
    QList<qint64> starts;
    QVERIFY2(QTest::qWaitFor([&] {
        starts = app.engineLogStamps("recording started");
        return !starts.isEmpty();
    }, 10000), "the engine's log has no start");
    const qint64 barAfterStartMs = exposedAt - starts.last();
    qInfo("The bar came on the screen %lld ms after the recording's first frame", barAfterStartMs);
    QVERIFY2(barAfterStartMs <= 0 && barAfterStartMs >= -kLongestStartAfterBarMs,
             qPrintable(QStringLiteral("the bar came %1 ms after the recording's start").arg(barAfterStartMs)));
    const QJsonObject state = app.state();
    QCOMPARE(state.value("mode").toInt(), mode);
    QVERIFY(!state.value("mainVisible").toBool());
    QCOMPARE(state.value("trayState").toInt(), 1);
    // Floats at the region's edge, inside the screen.
    const QRect bar = rectOf(state.value("barRect"));
    QVERIFY2(QRect(0, 0, 1920, 1080).contains(bar), qPrintable(QStringLiteral("%1,%2").arg(bar.x()).arg(bar.y())));
    // Above other windows and on every desktop, as the window manager has it, and it
    // did not take the focus from what the user works in.
    const QString barId = state.value("barWinId").toString();
    // The window manager takes the two requests one after the other: both are waited for.
    QString sticky;
    const bool aboveEverywhere = QTest::qWaitFor([&] {
        sticky = E2e::xprop(barId, "_NET_WM_STATE") + E2e::xprop(barId, "_NET_WM_DESKTOP");
        return sticky.contains("_NET_WM_STATE_ABOVE")
               && (sticky.contains("_NET_WM_STATE_STICKY") || sticky.contains("4294967295"));
    }, 10000);
    QVERIFY2(aboveEverywhere, qPrintable(sticky));
    // (The X input focus, not _NET_ACTIVE_WINDOW: the window manager leaves that naming
    // a window that has gone, and a later program's window may get the same id.)
    QVERIFY(app.inputFocus() != barId.toULongLong());
    const QString hints = E2e::xprop(barId, "WM_HINTS");
    QVERIFY2(hints.contains("input focus: False"), qPrintable(hints));
    QVERIFY(QTest::qWaitFor([&] { return watch.seconds >= seconds; }, seconds * 1000 + 5000));
}

void RecordRoadE2eTest::checkRecordingAndReturn(E2e::App& app, BarWatch& watch, const QString& previewPage,
                                                QSize size, const QStringList& alsoShown)
{
    // Saved and back to idle: no bar, no preview, the window and region box shown.
    QVERIFY2(QTest::qWaitFor([&] { return !app.state().contains("barSeconds"); }, 10000), "the bar stayed");
    watch.timer.stop();
    QVERIFY2(QTest::qWaitFor([&] {
        const QJsonObject s = app.state();
        // A save opens the history window once the stop road is done, after the main
        // window is back: closed before that window has been and gone, the program
        // could be told to close it instead of the main window.
        return s.value("trayState").toInt() == 0 && !s.value("previewing").toBool() && s.value("mainVisible").toBool()
            && !s.value("history").toArray().isEmpty() && s.value("historyRuns").toInt() == 1;
    }, 60000), "the road never came back to idle with a saved file");
    const QJsonObject state = app.state();
    QCOMPARE(state.value("previewRuns").toInt(), 1);
    QCOMPARE(state.value("previewPage").toString(), previewPage);
    QVERIFY(!state.contains("barVisible"));   // the bar is gone
    QVERIFY(!state.value("recording").toBool());
    const bool soundOnly = size.isEmpty();
    QCOMPARE(state.value("mode").toInt(), soundOnly ? 2 : 1);
    if (!soundOnly) {
        QVERIFY(QTest::qWaitFor([&] { return app.state().contains("regionBox"); }, 5000));
        const QRect box = rectOf(app.state().value("regionBox"));
        QCOMPARE(box.size(), size);
        QVERIFY2((box.center() - QPoint(960, 540)).manhattanLength() <= 2, qPrintable(QString::number(box.x())));
    }

    // One "Video_…" (or "Audio_…") file in the output folder, the history's first entry.
    const QDir folder(state.value("outputFolder").toString());
    const QStringList files = folder.entryList({soundOnly ? "Audio_*" : "Video_*"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QCOMPARE(folder.entryList(QDir::Files).size(), 1);
    const QString file = folder.filePath(files.first());
    const QJsonObject first = state.value("history").toArray().first().toObject();
    QCOMPARE(QFileInfo(first.value("path").toString()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
    QCOMPARE(first.value("resolution").toString(),
             soundOnly ? QString() : QStringLiteral("%1*%2").arg(size.width()).arg(size.height()));

    const MediaProbe::Probe probe = MediaProbe::probe(file);
    if (soundOnly) {
        QVERIFY2(probe.video.isEmpty(), qPrintable(file));
    } else {
        QVERIFY2(probe.ok, qPrintable(file));
        QCOMPARE(probe.video.value("width").toInt(), size.width());
        QCOMPARE(probe.video.value("height").toInt(), size.height());
    }
    QVERIFY2(!probe.audio.isEmpty(), "no sound stream");
    // The file holds what the bar showed, to one frame and the stop's latency. At its
    // stop the bar had shown `shown` for (stoppedAt - shownAt) ms; the engine ended the
    // recording stopLatencyMs after the bar hid (its log stamps that moment); the file's
    // streams end at most one frame past it (a picture is shown until the next is due;
    // the sound ends in a whole frame of samples). A bar whose second is painted late (a
    // GUI thread held up around the tick) or a file running on past the engine's stop
    // fails here. The bar may run ahead of the file by the little its count starts before
    // the engine's clock (the engine opens the file first: the second painted up to 5 ms
    // before the recording's own). Allowed besides: kStampsMs, for three stamps of whole
    // milliseconds and the paint's turn of the event loop after its tick (the program's own
    // work, slower in a sanitized build). And what the GUI thread waited for a processor
    // before it painted the second (the launcher reads it from the kernel): on a machine
    // kept busy the tick and its paint wait their turn (14 ms beside 8 busy loops), which
    // is the machine's share, not a hold of the program's.
    constexpr double kStampsMs = 10 * OvTest::kSanitizerSlowdown;
    constexpr double kBarLeadMs = 20;
    const QString shown = state.value("lastBarTime").toString();
    const QTime shownTime = QTime::fromString(shown, "hh:mm:ss");
    QVERIFY2(shownTime.isValid() && shownTime.second() >= 5, qPrintable(shown));
    const qint64 shownAt = state.value("lastBarTimeAt").toString().toLongLong();
    const qint64 paintWaitedMs = state.value("lastBarTimeWaitMs").toString().toLongLong();
    const qint64 stoppedAt = state.value("lastBarHiddenAt").toString().toLongLong();
    const qint64 startedAt = app.engineLogStamps("recording started").last();
    const QList<qint64> engineStops = app.engineLogStamps("recording stopped");
    QVERIFY2(!engineStops.isEmpty(), "the engine's log has no stop");
    const qint64 stopLatencyMs = engineStops.last() - stoppedAt;
    QVERIFY2(stopLatencyMs >= -2 && stopLatencyMs < 1000, qPrintable(QString::number(stopLatencyMs)));
    const auto rate = [](const QJsonObject& stream, const char* key) {
        const QStringList parts = stream.value(key).toString().split('/');
        return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble() : 0.0;
    };
    double frameMs = 0;
    if (!probe.video.isEmpty()) {
        QVERIFY(rate(probe.video, "r_frame_rate") > 0);
        frameMs = 1000.0 / rate(probe.video, "r_frame_rate");
    }
    // AAC codes sound in frames of 1024 samples, MP3 in 1152; an MP3 file also begins with
    // its encoder's delay (1105 samples), which its length counts.
    const QString soundCodec = probe.audio.value("codec_name").toString();
    QVERIFY2(soundCodec == "aac" || soundCodec == "mp3", qPrintable(soundCodec));
    const double sampleRate = MediaProbe::number(probe.audio, "sample_rate");
    QVERIFY(sampleRate > 0);
    frameMs = std::max(frameMs, (soundCodec == "aac" ? 1024 : 1152 + 1105) * 1000.0 / sampleRate);
    const double seconds = MediaProbe::number(probe.format, "duration");
    const double barAtStopMs = shownTime.msecsSinceStartOfDay() + double(stoppedAt - shownAt);
    const double overBarMs = seconds * 1000 - barAtStopMs;
    const qint64 paintLateMs = shownAt - startedAt - shownTime.msecsSinceStartOfDay();
    // The wait excuses no more than the second was late (it may also count a wait before
    // the tick was due).
    const qint64 excusedMs = std::clamp<qint64>(paintWaitedMs, 0, std::max<qint64>(paintLateMs, 0));
    qInfo("The file lasts %.3f s; the bar showed %s for %lld ms before its stop: %.0f ms more than the bar (its "
          "second painted %lld ms late, the engine's stop %lld ms after the bar's, the file %.0f ms past it; one "
          "frame %.1f ms)",
          seconds, qPrintable(shown), stoppedAt - shownAt, overBarMs, paintLateMs, stopLatencyMs,
          seconds * 1000 - double(engineStops.last() - startedAt), frameMs);
    // Each second's paint against when it was due, to tell a program held up once from
    // lateness carried from second to second.
    QStringList secondsLate;
    const QJsonArray paintedAt = state.value("barSecondsPaintedAt").toArray();
    for (const QJsonValue& painted : paintedAt) {
        const QJsonArray pair = painted.toArray();
        secondsLate << QString::number(pair.at(1).toString().toLongLong() - startedAt - pair.at(0).toInt() * 1000);
    }
    qInfo("The test launcher's longest state on the GUI thread while the bar showed: %s ms, %s ms of one between the "
          "last second's tick and its paint; the GUI thread waited %lld ms for a processor before it painted the last "
          "second; each second painted (ms after it was due): %s",
          qPrintable(state.value("longestStateWriteMs").toString()),
          qPrintable(state.value("lastBarTimeHeldByWriteMs").toString()), paintWaitedMs,
          qPrintable(secondsLate.join(' ')));
    QVERIFY2(overBarMs >= -kBarLeadMs - kStampsMs
                 && overBarMs <= std::max<qint64>(stopLatencyMs, 0) + frameMs + kStampsMs + double(excusedMs),
             qPrintable(QStringLiteral("%1 s for the bar's %2 shown %3 ms before its stop, the engine's stop %4 ms "
                                       "after the bar's")
                            .arg(seconds).arg(shown).arg(stoppedAt - shownAt).arg(stopLatencyMs)));
    // The tone is in it (a silent track would measure near 0; the tone about 11000).
    double soundSeconds = 0;
    const double level = MediaProbe::soundLevel(file, &soundSeconds);
    QVERIFY2(level > 2000, qPrintable(QString::number(level)));
    QVERIFY(soundSeconds > seconds - 1.0);

    QVERIFY2(app.closeMainWindow(),
             qPrintable("closing the window did not end the program; windows: " + app.shownWindows() + "; "
                        + app.closeReport()));
    QCOMPARE(app.exitCode(), 0);
    const QJsonObject report = app.report();
    QCOMPARE(report.value("exitCode").toInt(), 0);
    // No box or dialog other than the preview, the history window and those expected came
    // up on the way, and each expected one came up once.
    QStringList others;
    for (const QJsonValue& run : report.value("execs").toArray()) {
        const QString name = run.toObject().value("className").toString();
        if (name != "DlgVideoClip" && name != "RecordHistoryDlg")
            others << name;
    }
    QCOMPARE(others, alsoShown);
}

void RecordRoadE2eTest::hotkey_recordsAndSaves_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("previewPage");   // "clip": the preview, "waiting": saved at once
    QTest::addColumn<bool>("topMost");
    QTest::addColumn<bool>("escapeStops");   // stopped with Escape on the bar, not the hotkey
    QTest::addColumn<bool>("busy");          // every processor busy from the start to the stop
    QTest::newRow("preview, saved there") << false << "clip" << true << false << false;
    QTest::newRow("AutoSave") << true << "waiting" << false << false << false;
    QTest::newRow("Escape on the bar") << true << "waiting" << false << true << false;
    QTest::newRow("AutoSave, every processor busy") << true << "waiting" << false << false << true;
}

void RecordRoadE2eTest::hotkey_recordsAndSaves()
{
    QFETCH(bool, autoSave);
    QFETCH(QString, previewPage);
    QFETCH(bool, topMost);
    QFETCH(bool, escapeStops);
    QFETCH(bool, busy);
    E2e::App app;
    TestTone tone(app.root());
    startApp(app, autoSave, topMost);
    if (QTest::currentTestFailed())
        return;

    std::optional<BusyProcessors> load;
    if (busy)
        load.emplace();
    app.pressCtrlSuper(kKeyS);
    BarWatch watch(app);
    waitForRecordingSeconds(app, 5, watch);
    if (QTest::currentTestFailed())
        return;
    if (escapeStops) {
        // The bar never takes the keyboard on its own; a click on its body (not a
        // button) gives it the keyboard, and Escape then stops.
        app.clickAt(rectOf(app.state().value("barRect")).center());
        QTest::qWait(300);
        QVERIFY2(app.state().value("recording").toBool(), "the click on the bar's body did something");
        app.pressKey(kKeyEscape);
    } else {
        app.pressCtrlSuper(kKeyS);
    }
    checkRecordingAndReturn(app, watch, previewPage);
    load.reset();
}

void RecordRoadE2eTest::statusItemMenu_startsAndStops()
{
    E2e::App app;
    TestTone tone(app.root());
    startApp(app, true);
    if (QTest::currentTestFailed())
        return;
    // The item shows at the origin until the tray host (top right) has taken it in.
    QRect item;
    QVERIFY(QTest::qWaitFor([&] {
        const QRect now = rectOf(app.state().value("trayRect"));
        const bool settled = now == item && now.left() > 960;
        item = now;
        return settled;
    }, 5000));

    // Opens the status item's menu and clicks one of its controls, as a user does.
    // Returns what went wrong, or "".
    const auto clickInMenu = [&app](const QString& control) -> QString {
        const QRect item = rectOf(app.state().value("trayRect"));
        app.clickAt(item.center());
        if (!QTest::qWaitFor([&] { return !app.window("CustomMenu").isEmpty(); }, 5000))
            return QStringLiteral("the menu did not open for a click at %1,%2").arg(item.center().x()).arg(item.center().y());
        QTest::qWait(300);   // past the menu's guard against the release of the opening click
        const QPoint at = app.buttonCenter("CustomMenu", control);
        if (at.isNull())
            return "no " + control + " in " + QJsonDocument(app.window("CustomMenu")).toJson();
        app.clickAt(at);
        return QString();
    };
    QString failure = clickInMenu("recGif");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    BarWatch watch(app);
    waitForRecordingSeconds(app, 5, watch);
    if (QTest::currentTestFailed())
        return;
    failure = clickInMenu("btnStop");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    checkRecordingAndReturn(app, watch, "waiting");
}

void RecordRoadE2eTest::mainWindow_startsAndBarStops_data()
{
    QTest::addColumn<QString>("tile");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");   // empty: sound alone, an "Audio_…" file
    QTest::newRow("Video Recorder") << "frmChoseVideo" << 1 << QSize(1280, 720);
    QTest::newRow("Audio Recorder") << "frmChoseAudio" << 2 << QSize();
}

// As a user without hotkeys: a recorder tile, its record control, and the control bar's
// Stop; the preview opens and saves (sound alone is converted on the way).
void RecordRoadE2eTest::mainWindow_startsAndBarStops()
{
    QFETCH(QString, tile);
    QFETCH(int, mode);
    QFETCH(QSize, size);
    E2e::App app;
    TestTone tone(app.root());
    startApp(app, false);
    if (QTest::currentTestFailed())
        return;
    const QString turned = app.openRecorder(tile, mode);
    QVERIFY2(turned.isEmpty(), qPrintable("no recorder page behind " + tile + ": " + turned));
    QVERIFY2(app.clickControl("frmGif"), "no record control on the recorder page");
    BarWatch watch(app);
    waitForRecordingSeconds(app, 5, watch, mode);
    if (QTest::currentTestFailed())
        return;
    const QPoint stop = app.buttonCenter("VideoRecCtlWdg", "btnStop");
    QVERIFY2(!stop.isNull(), "no Stop on the control bar");
    app.clickAt(stop);
    checkRecordingAndReturn(app, watch, "clip", size);
}

// Full screen under a desktop panel along the top: the bar floats below the panel, not
// over it, where it would hide the panel and the status item in it.
void RecordRoadE2eTest::fullScreen_barKeepsOffTheTopPanel()
{
    constexpr int kPanelHeight = 40;
    E2e::TopPanel panel(kPanelHeight);
    QVERIFY2(QTest::qWaitFor([] {
        return E2e::xprop(QString(), "_NET_WORKAREA").contains(QStringLiteral("= 0, %1, 1920, %2").arg(kPanelHeight).arg(1080 - kPanelHeight));
    }, 5000), qPrintable(E2e::xprop(QString(), "_NET_WORKAREA")));
    E2e::App app;
    TestTone tone(app.root());
    startApp(app, true);
    if (QTest::currentTestFailed())
        return;
    const QString turned = app.openRecorder("frmChoseVideo", 1);
    QVERIFY2(turned.isEmpty(), qPrintable("no video recorder page: " + turned));
    QVERIFY2(app.clickControl("btnFull"), "no Full on the video recorder page");
    QVERIFY(QTest::qWaitFor([&] { return rectOf(app.state().value("regionBox")).size() == QSize(1920, 1080); }, 5000));

    app.pressCtrlSuper(kKeyS);
    BarWatch watch(app);
    waitForRecordingSeconds(app, 5, watch);
    if (QTest::currentTestFailed())
        return;
    const QRect bar = rectOf(app.state().value("barRect"));
    QVERIFY2(bar.top() >= kPanelHeight, qPrintable(QStringLiteral("bar at %1,%2").arg(bar.x()).arg(bar.y())));
    app.pressCtrlSuper(kKeyS);
    checkRecordingAndReturn(app, watch, "waiting", QSize(1920, 1080));
}

// A new user's first recording, with nothing set: the hotkey reminder comes up first
// ("Don't remind me" and OK clicked), then the countdown, then the recording; the
// reminder's choice is kept.
void RecordRoadE2eTest::firstRun_reminderAndCountdown()
{
    E2e::App app;
    TestTone tone(app.root());
    QVERIFY2(app.start(), "the main window never showed");
    QVERIFY(QTest::qWaitFor([&] { return app.state().value("trayVisible").toBool(); }, 5000));

    app.pressCtrlSuper(kKeyS);
    QVERIFY2(app.clickControl("chbRemindAgain"), "no hotkey reminder");
    QTest::qWait(200);
    QVERIFY(app.clickControl("btnOK"));
    QVERIFY(QTest::qWaitFor([&] { return app.window("DlgHotKeyMessage").isEmpty(); }, 5000));
    BarWatch watch(app);
    // The countdown runs before the bar shows.
    QTest::qWait(1000);
    QVERIFY2(!app.state().value("barVisible").toBool(), "no countdown before the recording");
    waitForRecordingSeconds(app, 5, watch);
    if (QTest::currentTestFailed())
        return;
    app.pressCtrlSuper(kKeyS);
    checkRecordingAndReturn(app, watch, "clip", QSize(1280, 720), {"DlgHotKeyMessage"});
    QSettings settings(app.settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value("HotkeyRemind").toString(), QStringLiteral("true"));
}

QTEST_GUILESS_MAIN(RecordRoadE2eTest)
#include "tst_recordroad_e2e.moc"
