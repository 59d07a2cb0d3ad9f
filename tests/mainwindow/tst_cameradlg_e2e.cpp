// The webcam window end to end: the real program (main_entry in a child process, the
// real engine with its synthetic test camera) on a 1920x1080 X server with a window
// manager and a sound server whose microphone hears a tone, driven from outside as a
// user drives it.
//   - The webcam recorder with the microphone on records 6 s with one pause, is stopped
//     and saved in the preview: one "Camera_<time>.mov" in the output folder, H.264 and
//     AAC at the camera's 640x480, as long as the time it was not paused, with the
//     tone in it; its history entry; the status item through recording, paused,
//     preview and idle; the window above the others only while it records, on every
//     desktop and ready to take the keyboard (its input hint true), before, during and
//     after the recording; the history window after the save above it.
//   - Escape hides the recording recorder and the recording goes on; the start/stop
//     hotkey then stops it and the file is saved.
//   - The overlay during a screen recording that leaves the program's own windows out:
//     the camera's picture is in the frames where the overlay stood; closing the
//     overlay leaves the recording running, and the control bar's Stop ends it with a
//     complete file.
#include "mediaprobe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

#include "e2eharness.h"

namespace {

constexpr uint32_t kKeyS = 0x73;   // Ctrl+Super+S starts and stops
constexpr uint32_t kKeyEscape = 0xff1b;
const QSize kCameraSize(640, 480);

using E2e::rectOf;

// Every status item state the program showed, each change once, sampled every 50 ms.
struct TrayWatch {
    explicit TrayWatch(const E2e::App& app) : app(app)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { sample(); });
        timer.start(50);
    }
    // The last sample, taken by hand once the road has come to its end: the watch's
    // own may not have come round to it yet.
    void stop()
    {
        timer.stop();
        sample();
    }
    void sample()
    {
        const QJsonObject s = app.state();
        if (!s.contains("trayState"))
            return;
        const int state = s.value("trayState").toInt();
        if (states.isEmpty() || states.last() != state)
            states << state;
    }
    const E2e::App& app;
    QList<int> states;
    QTimer timer;
};

// How far an image's pixels stray from grey: the test camera's pattern is all bright
// colours, a desktop or a window's skin nearly none.
double colourfulness(const QImage& image)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            sum += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            ++n;
        }
    }
    return n ? sum / n : 0;
}

QImage frameAt(const QString& file, double seconds, const QString& folder)
{
    const QString png = folder + QStringLiteral("/frame%1.png").arg(int(seconds * 1000));
    QProcess::execute("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(seconds), "-i", file, "-frames:v", "1",
                                 png});
    return QImage(png);
}

} // namespace

class CameraDlgE2eTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void webcamOnly_recordsPausesAndSaves();
    void webcamOnly_escapeHidesThenHotkeyStops();
    void overlay_inScreenRecording_closedWithoutStoppingIt();

private:
    // Starts a fresh program with the test camera listed and the settings of a user who
    // has seen the hotkey reminder and switched the countdown off.
    void startApp(E2e::App& app, const QVariantMap& more = {});
    // Starts the program as startApp does, opens the webcam recorder from its tile and
    // waits for its record button.
    void startInWebcamRecorder(E2e::App& app);
    // After a stop: the one "Camera_…" file, saved and in the history, back to idle.
    // Returns its path.
    QString checkSavedCameraFile(E2e::App& app);
    // Empty when the recorder's window, as the window manager has it now, is on every
    // desktop, above the others exactly when `above`, and takes the keyboard (its input
    // hint is not False); otherwise what it is.
    static QString floatsEverywhere(E2e::App& app, bool above);

    QTemporaryDir m_dir;
    std::unique_ptr<TestTone> m_tone;
};

void CameraDlgE2eTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("DISPLAY").isEmpty(), "needs the X server of the test script");
    QVERIFY(m_dir.isValid());
    // A microphone that hears a 440 Hz tone: an input remapped from a sink the tone
    // plays into, made the default source the recorder records from.
    QCOMPARE(QProcess::execute("pactl", {"load-module", "module-null-sink", "sink_name=micfeed"}), 0);
    QCOMPARE(QProcess::execute("pactl", {"load-module", "module-remap-source", "source_name=testmic",
                                         "master=micfeed.monitor"}),
             0);
    m_tone = std::make_unique<TestTone>(m_dir.path(), 300, "micfeed");
    QCOMPARE(QProcess::execute("pactl", {"set-default-source", "testmic"}), 0);
}

void CameraDlgE2eTest::startApp(E2e::App& app, const QVariantMap& more)
{
    app.setEnv("OV_ENGINE_TEST_CAMERA", "1");
    QVariantMap settings{{"HotkeyRemind", true}, {"CountDown", false}, {"AutoSave", false},
                         {"CameraMicEnable", true}};
    for (auto it = more.begin(); it != more.end(); ++it)
        settings.insert(it.key(), it.value());
    app.seedSettings(settings);
    QVERIFY2(app.start(), "the main window never showed");
}

void CameraDlgE2eTest::startInWebcamRecorder(E2e::App& app)
{
    startApp(app);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(app.clickControl("frmChoseWebCam"));
    QVERIFY2(QTest::qWaitFor([&] {
        return app.window("CameraDlg").value("buttons").toObject().contains("btnRec");
    }, 10000), "the webcam recorder never showed");
    const QJsonObject state = app.state();
    QCOMPARE(state.value("mode").toInt(), 4);
    QVERIFY(!state.value("mainVisible").toBool());
    QCOMPARE(app.window("CameraDlg").value("title").toString(), QStringLiteral("Webcam Recorder"));
}

QString CameraDlgE2eTest::checkSavedCameraFile(E2e::App& app)
{
    // Saved, and the recorder back in its idle view.
    const bool idle = QTest::qWaitFor([&] {
        const QJsonObject s = app.state();
        return s.value("trayState").toInt() == 0 && !s.value("previewing").toBool()
            && !s.value("history").toArray().isEmpty()
            && app.window("CameraDlg").value("buttons").toObject().contains("btnRec");
    }, 60000);
    if (!idle)
        return QStringLiteral("never back to idle with a saved file: ") + QJsonDocument(app.state()).toJson();
    const QJsonObject state = app.state();
    const QDir folder(state.value("outputFolder").toString());
    const QStringList files = folder.entryList(QDir::Files);
    if (files.size() != 1 || !QRegularExpression("^Camera_\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.mov$")
                                  .match(files.value(0)).hasMatch())
        return QStringLiteral("the output folder holds ") + files.join(", ");
    const QJsonArray history = state.value("history").toArray();
    const QJsonObject entry = history.first().toObject();
    if (history.size() != 1 || entry.value("name").toString() != files.first() || entry.value("type").toInt() != 1
        || entry.value("resolution").toString() != QStringLiteral("640*480"))
        return QStringLiteral("history: ") + QJsonDocument(history).toJson();
    if (state.value("previewRuns").toInt() != 1 || state.value("previewPage").toString() != "clip")
        return QStringLiteral("previews: %1 %2").arg(state.value("previewRuns").toInt()).arg(state.value("previewPage").toString());
    return QString();
}

QString CameraDlgE2eTest::floatsEverywhere(E2e::App& app, bool above)
{
    QString seen;
    // The window manager takes the requests one after the other: all are waited for.
    const bool ok = QTest::qWaitFor([&] {
        const QString id = app.window("CameraDlg").value("winId").toString();
        const QString state = E2e::xprop(id, "_NET_WM_STATE");
        const QString desktop = E2e::xprop(id, "_NET_WM_DESKTOP");
        const QString hints = E2e::xprop(id, "WM_HINTS");
        seen = QStringList{id, state, desktop, hints}.join(QStringLiteral("; "));
        return !id.isEmpty() && state.contains("_NET_WM_STATE_ABOVE") == above
            && (state.contains("_NET_WM_STATE_STICKY") || desktop.contains("4294967295"))
            && !hints.contains("input focus: False");
    }, 5000);
    return ok ? QString() : seen;
}

void CameraDlgE2eTest::webcamOnly_recordsPausesAndSaves()
{
    E2e::App app;
    app.setEnv("OVTEST_E2E_HISTORY", "hold");
    startInWebcamRecorder(app);
    if (QTest::currentTestFailed())
        return;
    QString layer = floatsEverywhere(app, false);
    QVERIFY2(layer.isEmpty(), qPrintable(layer));

    TrayWatch tray(app);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(app.clickControl("btnRec"));
    const qint64 started = clock.elapsed();
    QVERIFY(QTest::qWaitFor([&] { return app.state().value("recording").toBool(); }, 5000));
    // It floats above the others while it records (a new native window), still on every
    // desktop, and a click on it still gives it the keyboard.
    layer = floatsEverywhere(app, true);
    QVERIFY2(layer.isEmpty(), qPrintable(layer));

    QTest::qWait(2000);
    QVERIFY(app.clickControl("btnPause"));
    const qint64 paused = clock.elapsed();
    QVERIFY(QTest::qWaitFor([&] { return app.state().value("paused").toBool(); }, 3000));
    layer = floatsEverywhere(app, true);
    QVERIFY2(layer.isEmpty(), qPrintable(layer));
    QTest::qWait(1500);
    QVERIFY(app.clickControl("btnResume"));
    const qint64 resumed = clock.elapsed();
    QVERIFY(QTest::qWaitFor([&] { return !app.state().value("paused").toBool(); }, 3000));
    QTest::qWait(int(6000 - (paused - started)));
    // A press on the picture gives the recorder the keyboard (its Escape hides it): the
    // history after the save must still come above it.
    app.clickAt(rectOf(app.window("CameraDlg").value("rect")).center());
    QVERIFY(app.clickControl("btnStop"));
    const qint64 stopped = clock.elapsed();
    const double unpaused = ((paused - started) + (stopped - resumed)) / 1000.0;

    const QString failure = checkSavedCameraFile(app);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The history window the save opened is above the recorder's window, not behind it.
    QString order;
    const bool historyOnTop = QTest::qWaitFor([&] {
        const QString history = app.window("RecordHistoryDlg").value("winId").toString();
        const QString camera = app.window("CameraDlg").value("winId").toString();
        const QString stacking = E2e::xprop(QString(), "_NET_CLIENT_LIST_STACKING");
        order = QStringLiteral("history %1, camera %2; %3").arg(history, camera, stacking);
        const QStringList ids = stacking.section('#', 1).split(',', Qt::SkipEmptyParts);
        const auto at = [&ids](const QString& id) {
            for (int i = 0; i < ids.size(); ++i) {
                if (!id.isEmpty() && ids.at(i).trimmed().toULongLong(nullptr, 16) == id.toULongLong())
                    return i;
            }
            return -1;
        };
        return at(history) >= 0 && at(camera) >= 0 && at(history) > at(camera);
    }, 5000);
    QVERIFY2(historyOnTop, qPrintable(order));
    QProcess::execute("wmctrl", {"-i", "-c", app.window("RecordHistoryDlg").value("winId").toString()});
    QVERIFY(QTest::qWaitFor([&] { return app.window("RecordHistoryDlg").isEmpty(); }, 5000));
    tray.stop();
    // Recording, paused, recording, stopped (idle until the engine reports the finished
    // file, too short to be seen every time), the preview, idle.
    const QList<int> seen = tray.states;
    QVERIFY2(seen == (QList<int>{0, 1, 3, 1, 0, 2, 0}) || seen == (QList<int>{0, 1, 3, 1, 2, 0}),
             qPrintable(QJsonDocument(QJsonArray::fromVariantList(
                            [&] { QVariantList l; for (int v : seen) l << v; return l; }())).toJson()));
    // Back in its own layer once saved, still on every desktop.
    layer = floatsEverywhere(app, false);
    QVERIFY2(layer.isEmpty(), qPrintable(layer));

    const QString file = QDir(app.state().value("outputFolder").toString()).filePath(
        QDir(app.state().value("outputFolder").toString()).entryList(QDir::Files).first());
    const MediaProbe::Probe probe = MediaProbe::probe(file);
    QVERIFY2(probe.ok, qPrintable(file));
    QCOMPARE(probe.video.value("codec_name").toString(), QStringLiteral("h264"));
    QCOMPARE(probe.video.value("width").toInt(), kCameraSize.width());
    QCOMPARE(probe.video.value("height").toInt(), kCameraSize.height());
    QCOMPARE(probe.audio.value("codec_name").toString(), QStringLiteral("aac"));
    const double seconds = MediaProbe::number(probe.format, "duration");
    QVERIFY2(std::abs(seconds - unpaused) <= 0.5,
             qPrintable(QStringLiteral("%1 s for %2 s recorded unpaused").arg(seconds).arg(unpaused)));
    double soundSeconds = 0;
    const double level = MediaProbe::soundLevel(file, &soundSeconds);
    QVERIFY2(level > 2000, qPrintable(QString::number(level)));
    QVERIFY(soundSeconds > seconds - 1.0);
}

void CameraDlgE2eTest::webcamOnly_escapeHidesThenHotkeyStops()
{
    E2e::App app;
    startInWebcamRecorder(app);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(app.clickControl("btnRec"));
    QVERIFY(QTest::qWaitFor([&] { return app.state().value("recording").toBool(); }, 5000));
    // The start gives the window new flags, and so a new X window: the press waits for
    // the window manager to have it above the others and for the X server to show it in
    // one place, or it could land where the old window was and not yet the new one.
    const QString layer = floatsEverywhere(app, true);
    QVERIFY2(layer.isEmpty(), qPrintable(layer));
    const QRect window = app.settledRect([&] {
        const QJsonObject w = app.window("CameraDlg");
        return w.value("viewable").toBool() ? rectOf(w.value("inner")) : QRect();
    });
    QVERIFY2(!window.isEmpty(), qPrintable("the recorder never showed in one place; shown: " + app.shownWindows()));
    // A press on the window gives it the keyboard (through the window manager, which
    // takes its time under load); Escape, once the window has it, hides it.
    app.clickAt(window.topLeft() + QPoint(window.width() / 2, window.height() / 4));
    const auto cameraWindow = [&] { return app.window("CameraDlg").value("winId").toString().toULongLong(); };
    QVERIFY2(QTest::qWaitFor([&] { return app.inputFocus() == cameraWindow(); }, 5000),
             qPrintable(QStringLiteral("the press gave the recorder 0x%1 no keyboard (with 0x%2); shown: %3; %4")
                            .arg(cameraWindow(), 0, 16)
                            .arg(app.inputFocus(), 0, 16)
                            .arg(app.shownWindows(), app.desktopReport())));
    app.pressKey(kKeyEscape);
    QVERIFY2(QTest::qWaitFor([&] { return app.window("CameraDlg").isEmpty(); }, 5000), "Escape left the window");
    QTest::qWait(4500);   // past the stop lock; the hidden window goes on recording
    QVERIFY(app.state().value("recording").toBool());
    QCOMPARE(app.state().value("trayState").toInt(), 1);
    app.pressCtrlSuper(kKeyS);
    QVERIFY(QTest::qWaitFor([&] { return !app.state().value("recording").toBool(); }, 5000));
    // Saved through the preview; the hidden recorder then closed as Escape asked.
    QVERIFY2(QTest::qWaitFor([&] {
        const QJsonObject s = app.state();
        return s.value("previewRuns").toInt() == 1 && !s.value("previewing").toBool()
            && !s.value("history").toArray().isEmpty();
    }, 60000), "the recording was never saved");
    const QDir folder(app.state().value("outputFolder").toString());
    const QStringList files = folder.entryList({"Camera_*.mov"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const MediaProbe::Probe probe = MediaProbe::probe(folder.filePath(files.first()));
    QVERIFY(probe.ok);
    QCOMPARE(probe.video.value("width").toInt(), kCameraSize.width());
    QVERIFY(MediaProbe::number(probe.format, "duration") >= 4.0);
}

void CameraDlgE2eTest::overlay_inScreenRecording_closedWithoutStoppingIt()
{
    E2e::App app;
    // The overlay small, inside the default region (1280x720 in the screen's middle).
    startApp(app, {{"excludeFloatBar", true}, {"AutoSave", true}, {"CameraSize", QSize(320, 240)},
                   {"CameraPos", QPoint(500, 300)}});
    if (QTest::currentTestFailed())
        return;
    const QString turned = app.openRecorder("frmChoseVideo", 1);
    QVERIFY2(turned.isEmpty(), qPrintable(turned));
    QVERIFY(app.clickControl("btnUseCamera"));
    QVERIFY2(QTest::qWaitFor([&] { return !app.window("CameraDlg").isEmpty(); }, 10000), "no overlay");
    // Shown first, then moved and sized to its place.
    QVERIFY(!app.settledRect([&] { return rectOf(app.window("CameraDlg").value("inner")); }, 10000).isEmpty());
    const QJsonObject overlay = app.window("CameraDlg");
    QCOMPARE(overlay.value("title").toString(), QStringLiteral("Webcam Recorder"));
    const QRect overlayRect = rectOf(overlay.value("inner"));
    QVERIFY(QTest::qWaitFor([&] { return app.state().contains("regionBox"); }, 5000));
    const QRect region = rectOf(app.state().value("regionBox"));
    QVERIFY2(region.contains(overlayRect), qPrintable(QJsonDocument(overlay).toJson()));

    app.pressCtrlSuper(kKeyS);
    QVERIFY(QTest::qWaitFor([&] { return app.state().value("barVisible").toBool(); }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return app.state().value("barSeconds").toInt() >= 2; }, 8000));
    // Closed as the window manager closes a window: the screen recording goes on.
    QProcess::execute("wmctrl", {"-c", "Webcam Recorder"});
    QVERIFY2(QTest::qWaitFor([&] { return app.window("CameraDlg").isEmpty(); }, 5000), "the overlay stayed");
    QTest::qWait(500);
    QVERIFY(app.state().value("recording").toBool());
    QCOMPARE(app.state().value("trayState").toInt(), 1);
    QVERIFY(QTest::qWaitFor([&] { return app.state().value("barSeconds").toInt() >= 4; }, 8000));
    QVERIFY(app.clickControl("btnStop"));
    QVERIFY2(QTest::qWaitFor([&] {
        const QJsonObject s = app.state();
        return !s.value("recording").toBool() && !s.value("previewing").toBool()
            && !s.value("history").toArray().isEmpty();
    }, 60000), "the recording was never saved");

    const QDir folder(app.state().value("outputFolder").toString());
    const QStringList files = folder.entryList({"Video_*"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString file = folder.filePath(files.first());
    const MediaProbe::Probe probe = MediaProbe::probe(file);
    QVERIFY2(probe.ok, qPrintable(file));
    QCOMPARE(probe.video.value("width").toInt(), region.width());
    const double seconds = MediaProbe::number(probe.format, "duration");
    QVERIFY2(seconds >= 3.5, qPrintable(QString::number(seconds)));

    // While it stood, the camera's pattern is where the overlay was; the rest of the
    // region is the plain desktop.
    const QImage early = frameAt(file, 1.0, m_dir.path());
    QVERIFY(!early.isNull());
    const QRect inFrame = overlayRect.translated(-region.topLeft()).adjusted(20, 20, -20, -20);
    const double inside = colourfulness(early.copy(inFrame));
    const double outside = colourfulness(early.copy(QRect(region.width() - 200, region.height() - 150, 150, 100)));
    QVERIFY2(inside > 60 && outside < 10, qPrintable(QStringLiteral("%1 / %2").arg(inside).arg(outside)));
    // After it closed, nothing of it stays.
    const QImage late = frameAt(file, seconds - 0.5, m_dir.path());
    QVERIFY(!late.isNull());
    const double afterwards = colourfulness(late.copy(inFrame));
    QVERIFY2(afterwards < 10, qPrintable(QString::number(afterwards)));
}

QTEST_MAIN(CameraDlgE2eTest)
#include "tst_cameradlg_e2e.moc"
