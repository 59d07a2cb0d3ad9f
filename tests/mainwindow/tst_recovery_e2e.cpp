// A recording left by a crash, end to end: the real program on an X server with a sound
// server playing a tone, killed with SIGKILL while it records the screen, sound alone, or
// the engine's test camera in the webcam recorder.
// The next start offers the recording; Yes and the preview's Save put it in the output
// folder, playable and at least 2 s long, with its history entry. No offer comes after a
// recording that was saved or discarded, after No, or for a temporary file that is empty
// or no media; and while the offer's box is open a start by hotkey, or by a task the
// real task daemon fires, is refused and the file survives. Escape or closing the box is
// no answer: the next start asks again. Other applications' windows minimised for the
// recording come back at the next start.
#include "mediaprobe.h"
#include "otherxclient.h"
#include "scheduler/recordinfo.h"
#include "scheduler/taskdaemonpaths.h"
#include "scheduler/taskformat.h"
#include "../scheduler/taskdaemonprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include "e2eharness.h"

namespace {

constexpr uint32_t kKeyS = 0x73;   // Ctrl+Super+S starts and stops
const QString kOffer = QStringLiteral("An unsaved recording was detected. Restore it now?");
constexpr int kYes = 0x00004000;   // QMessageBox::Yes and No, as the report gives the answers
constexpr int kNo = 0x00010000;
constexpr int kCancel = 0x00400000;   // Escape or the box's close

// The marker the program keeps, as a later start finds it on disk.
struct Marker {
    int kind = 0;
    QString path;
    QString outputVideo;
};

Marker markerOf(const E2e::App& app)
{
    QSettings s(app.settingsFile(), QSettings::IniFormat);
    return Marker{s.value("UnsavedRecording/Kind", 0).toInt(), s.value("UnsavedRecording/Path").toString(),
                  s.value("outputVideo").toString()};
}

// How often the run's report shows the offer, and the answers given to it.
QList<int> offerAnswers(const E2e::App& app)
{
    QList<int> answers;
    for (const QJsonValue& run : app.report().value("execs").toArray()) {
        if (run.toObject().value("text").toString() == kOffer)
            answers << run.toObject().value("answer").toInt();
    }
    return answers;
}

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class RecoveryE2eTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killed_isOfferedAndSaved_data();
    void killed_isOfferedAndSaved();
    void killed_noThenHotkeyWhileAsked();
    void killed_dueTaskWhileAskedIsRefused();
    void endedRecording_isNotOffered_data();
    void endedRecording_isNotOffered();
    void badTemporaryFile_isNotOffered_data();
    void badTemporaryFile_isNotOffered();
    void killed_escapeOrCloseAsksAgain_data();
    void killed_escapeOrCloseAsksAgain();
    void killedWithOthersMinimized_nextStartRestoresThem();

private:
    // A fresh program with a tone playing; settings of a user who has seen the hotkey
    // reminder and switched the countdown off.
    static bool startApp(E2e::App& app, bool autoSave = false);
    // Starts a recording (mode 1: the hotkey on the home page; mode 2: the audio
    // recorder's record control; mode 3: the webcam recorder's record button) and waits
    // until the bar (the webcam recorder: the engine) has counted `seconds`.
    static bool recordFor(E2e::App& app, int mode, int seconds);
    // A fresh program records the screen by hotkey for 3 s and is killed: true when it
    // left its temporary file, with something in it, at `path` (the marker's).
    static bool killedWhileRecording(E2e::App& app, QString& path);
    // Starts the program again with the offer's box held open: true once it shows.
    static bool offerHeldAtNextStart(E2e::App& app);
    // Closes the main window; false when the program did not end with 0.
    static bool closeApp(E2e::App& app);
    // Starts the program again, any offer answered Yes, and closes it: true when it
    // started, ended with 0 and offered nothing.
    static bool nothingOfferedAtNextStart(E2e::App& app);
};

void RecoveryE2eTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("DISPLAY").isEmpty(), "needs the X server of the test script");
}

bool RecoveryE2eTest::startApp(E2e::App& app, bool autoSave)
{
    app.seedSettings({{"HotkeyRemind", true}, {"CountDown", false}, {"AutoSave", autoSave}});
    return app.start();
}

bool RecoveryE2eTest::recordFor(E2e::App& app, int mode, int seconds)
{
    if (mode == 3) {
        const bool started = app.clickControl("frmChoseWebCam") && app.clickControl("btnRec");
        const bool ran = started && QTest::qWaitFor([&] {
            return app.state().value("cameraSeconds").toDouble() >= seconds;
        }, seconds * 1000 + 15000);
        if (!ran) {
            QStringList shown;
            for (const QJsonValue& w : app.state().value("windows").toArray())
                shown << w.toObject().value("class").toString() + QStringLiteral(" ")
                             + QStringList(w.toObject().value("buttons").toObject().keys()).join(QLatin1Char(','));
            qWarning("webcam recording: %s; recording %d, camera seconds %g; windows: %s",
                     started ? "started" : "not started", int(app.state().value("recording").toBool()),
                     app.state().value("cameraSeconds").toDouble(), qPrintable(shown.join(QStringLiteral(" | "))));
        }
        return ran;
    }
    if (mode == 1) {
        app.pressCtrlSuper(kKeyS);
    } else if (const QString turned = app.openRecorder("frmChoseAudio", 2); !turned.isEmpty()) {
        qWarning("no audio recorder page: %s", qPrintable(turned));
        return false;
    } else if (!app.clickControl("frmGif")) {
        return false;
    }
    return QTest::qWaitFor([&] { return app.state().value("barSeconds").toInt() >= seconds; }, seconds * 1000 + 15000);
}

bool RecoveryE2eTest::killedWhileRecording(E2e::App& app, QString& path)
{
    if (!startApp(app) || !recordFor(app, 1, 3) || !app.killHard())
        return false;
    path = markerOf(app).path;
    return !contentsOf(path).isEmpty();
}

bool RecoveryE2eTest::offerHeldAtNextStart(E2e::App& app)
{
    app.setEnv("OVTEST_E2E_UNSAVED", "hold");
    return app.start()
        && QTest::qWaitFor([&] { return app.state().value("unsavedBoxOpen").toBool(); }, 10000);
}

bool RecoveryE2eTest::closeApp(E2e::App& app)
{
    return app.closeMainWindow() && app.exitCode() == 0;
}

bool RecoveryE2eTest::nothingOfferedAtNextStart(E2e::App& app)
{
    app.setEnv("OVTEST_E2E_UNSAVED", "yes");
    if (!app.start())
        return false;
    QTest::qWait(1500);
    return closeApp(app) && offerAnswers(app).isEmpty();
}

void RecoveryE2eTest::killed_isOfferedAndSaved_data()
{
    QTest::addColumn<int>("mode");   // 1 screen, 2 sound alone, 3 webcam
    QTest::newRow("screen") << 1;
    QTest::newRow("sound alone") << 2;
    QTest::newRow("webcam") << 3;
}

void RecoveryE2eTest::killed_isOfferedAndSaved()
{
    QFETCH(int, mode);
    const bool soundOnly = mode == 2;
    const bool webcam = mode == 3;
    E2e::App app;
    TestTone tone(app.root());
    if (webcam)
        app.setEnv("OV_ENGINE_TEST_CAMERA", "1");   // the engine's synthetic 640 x 480 camera
    QVERIFY2(startApp(app), "the main window never showed");
    QVERIFY2(recordFor(app, mode, 3), "the recording never ran 3 s");
    QVERIFY(app.killHard());

    const Marker left = markerOf(app);
    QCOMPARE(left.kind, mode);
    if (!soundOnly) {
        QCOMPARE(left.path, left.outputVideo);
        QVERIFY2(QFileInfo(left.path).size() > 0, qPrintable(left.path));
    }

    app.setEnv("OVTEST_E2E_UNSAVED", "yes");
    QVERIFY2(app.start(), "the main window never showed after the kill");
    QVERIFY2(QTest::qWaitFor([&] {
        const QJsonObject s = app.state();
        return s.value("previewRuns").toInt() == 1 && !s.value("previewing").toBool()
            && s.value("mainVisible").toBool() && !s.value("history").toArray().isEmpty();
    }, 60000), "the offered recording was never saved");
    const QJsonObject state = app.state();
    QCOMPARE(state.value("historyRuns").toInt(), 1);

    const QDir folder(state.value("outputFolder").toString());
    // Named and listed as what it is, whatever recorder the new start came up in (the
    // webcam recorder is closed then).
    const QStringList files = folder.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().startsWith(soundOnly ? "Audio_" : webcam ? "Camera_" : "Video_"), qPrintable(files.first()));
    const QString file = folder.filePath(files.first());
    const QJsonObject first = state.value("history").toArray().first().toObject();
    QCOMPARE(QFileInfo(first.value("path").toString()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
    QCOMPARE(first.value("type").toInt(), soundOnly ? 2 : 1);
    const MediaProbe::Probe probe = MediaProbe::probe(file);
    QVERIFY2(soundOnly ? !probe.format.isEmpty() : probe.ok, qPrintable(file));
    QCOMPARE(probe.video.isEmpty(), soundOnly);
    if (!webcam)   // the webcam recorder records its microphone only when asked
        QVERIFY2(!probe.audio.isEmpty(), "no sound stream");
    const double seconds = MediaProbe::number(probe.format, "duration");
    // Killed 3 s in, two whole one-second stretches are on disk: sound goes there in
    // whole packets (21.3 ms each), so two stretches hold 1.98 s or more.
    QVERIFY2(seconds >= 1.97, qPrintable(QString::number(seconds)));
    if (!soundOnly)
        QCOMPARE(probe.video.value("width").toInt(), webcam ? 640 : 1280);

    QVERIFY(closeApp(app));
    QCOMPARE(offerAnswers(app), QList<int>{kYes});
    QCOMPARE(markerOf(app).kind, 0);
}

// No leaves the file where it is and is asked once; a start by hotkey while the box is
// open is refused, so nothing empties the folder under the offer.
void RecoveryE2eTest::killed_noThenHotkeyWhileAsked()
{
    E2e::App app;
    TestTone tone(app.root());
    QString path;
    QVERIFY2(killedWhileRecording(app, path), "no screen recording was left by the kill");
    const QByteArray left = contentsOf(path);

    QVERIFY2(offerHeldAtNextStart(app), "no offer at the start after the kill");
    app.pressCtrlSuper(kKeyS);
    QTest::qWait(2500);   // a start would have shown the bar by now (no countdown, 0.5 s wait)
    QVERIFY(!app.state().value("recording").toBool());
    QVERIFY(!app.state().contains("barSeconds"));
    QCOMPARE(contentsOf(path), left);

    app.answerHeldBox("no");
    QVERIFY(QTest::qWaitFor([&] { return !app.state().value("unsavedBoxOpen").toBool(); }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return !app.state().value("previewing").toBool(); }, 5000));
    QCOMPARE(app.state().value("previewRuns").toInt(), 0);
    QCOMPARE(contentsOf(path), left);   // No leaves it where it is
    QVERIFY(closeApp(app));
    QCOMPARE(offerAnswers(app), QList<int>{kNo});
    QCOMPARE(markerOf(app).kind, 0);

    // Asked once: the next start offers nothing.
    QVERIFY(nothingOfferedAtNextStart(app));
}

// A task of the real task daemon that falls due while the offer's box is open starts
// nothing; the same task fired once the box is answered starts the recording, so it
// was the box that held it back.
void RecoveryE2eTest::killed_dueTaskWhileAskedIsRefused()
{
    E2e::App app;
    TestTone tone(app.root());
    QString path;
    QVERIFY2(killedWhileRecording(app, path), "no screen recording was left by the kill");
    const QByteArray left = contentsOf(path);

    // The daemon where the program looks for it, with a task that records the screen.
    TaskDaemonProcess daemon;
    QVERIFY(daemon.start(TaskDaemonPaths::socketPath(), app.root() + "/tasks.json", app.root() + "/daemon.log"));
    TaskWireClient client;
    QVERIFY(client.connectTo(TaskDaemonPaths::socketPath()));
    RecordInfo rec;
    rec.recwhat = RecordInfo::RecVideo;
    rec.stop = RecordInfo::StopAfterLength;
    rec.length = 60;
    client.oneWay("addTaskName:enable:repeat:week:date:recinfo:",
                  {"Due", true, false, week2Str(0), "01-01-2031 00:00:00", convertRecInfo(rec)});

    QVERIFY2(offerHeldAtNextStart(app), "no offer at the start after the kill");
    // The program registered with the daemon: a task reaches it.
    QVERIFY2(QTest::qWaitFor([&] { return client.result("test.sendCheckActive").toBool(); }, 15000),
             "the program never registered with the task daemon");
    QCOMPARE(client.result("test.fireTask", {"Due"}).toBool(), true);
    QTest::qWait(2500);   // a task's start shows the bar 0.5 s after the request
    QVERIFY(!app.state().value("recording").toBool());
    QVERIFY(!app.state().contains("barSeconds"));
    QCOMPARE(contentsOf(path), left);

    app.answerHeldBox("no");
    QVERIFY(QTest::qWaitFor([&] { return !app.state().value("previewing").toBool(); }, 5000));
    QCOMPARE(contentsOf(path), left);
    QCOMPARE(client.result("test.fireTask", {"Due"}).toBool(), true);
    QVERIFY2(QTest::qWaitFor([&] { return app.state().value("recording").toBool(); }, 15000),
             "the task fired after the answer never started");
    QVERIFY(app.killHard());
    QCOMPARE(daemon.stop(), 0);
}

void RecoveryE2eTest::endedRecording_isNotOffered_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("preview");   // OVTEST_E2E_PREVIEW
    QTest::newRow("saved") << true << "";
    QTest::newRow("discarded") << false << "discard";
}

void RecoveryE2eTest::endedRecording_isNotOffered()
{
    QFETCH(bool, autoSave);
    QFETCH(QString, preview);
    E2e::App app;
    TestTone tone(app.root());
    app.setEnv("OVTEST_E2E_PREVIEW", preview);
    QVERIFY2(startApp(app, autoSave), "the main window never showed");
    QVERIFY2(recordFor(app, 1, 5), "the recording never ran 5 s");   // past the 4-second stop lock
    app.pressCtrlSuper(kKeyS);
    QVERIFY2(QTest::qWaitFor([&] {
        const QJsonObject s = app.state();
        // A save opens the history window once the stop road is done: closed before it
        // has been and gone, the program could be told to close that window instead.
        return s.value("previewRuns").toInt() == 1 && !s.value("previewing").toBool() && s.value("mainVisible").toBool()
            && (!autoSave || s.value("historyRuns").toInt() == 1);
    }, 60000), "the preview never ended");
    QCOMPARE(markerOf(app).kind, 0);
    QVERIFY(closeApp(app));
    QVERIFY(nothingOfferedAtNextStart(app));
}

void RecoveryE2eTest::badTemporaryFile_isNotOffered_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no media") << QByteArray("not a recording\n").repeated(4096);
}

// A marker left for a file the engine cannot read: nothing is offered, the marker goes
// and the file stays as it was.
void RecoveryE2eTest::badTemporaryFile_isNotOffered()
{
    QFETCH(QByteArray, contents);
    E2e::App app;
    const QString path = app.root() + "/home/.ScreenRecorder.mp4";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    app.seedSettings({{"UnsavedRecording/Kind", 1}, {"UnsavedRecording/Path", path}, {"outputVideo", path}});
    app.setEnv("OVTEST_E2E_UNSAVED", "yes");
    QVERIFY2(startApp(app), "the main window never showed");
    QVERIFY(QTest::qWaitFor([&] { return markerOf(app).kind == 0; }, 5000));
    QVERIFY(!app.state().value("previewing").toBool());
    QVERIFY(closeApp(app));
    QCOMPARE(offerAnswers(app), QList<int>{});
    QVERIFY(QFile::exists(path));
    QCOMPARE(contentsOf(path), contents);
}

void RecoveryE2eTest::killed_escapeOrCloseAsksAgain_data()
{
    QTest::addColumn<QString>("answer");   // as the held box is answered
    QTest::newRow("Escape") << "escape";
    QTest::newRow("the box closed") << "close";
}

// A stray key is no answer: Escape, or closing the box, keeps the recording on offer for
// the next start, where No then forgets it.
void RecoveryE2eTest::killed_escapeOrCloseAsksAgain()
{
    QFETCH(QString, answer);
    E2e::App app;
    TestTone tone(app.root());
    QString path;
    QVERIFY2(killedWhileRecording(app, path), "no screen recording was left by the kill");
    const QByteArray left = contentsOf(path);

    QVERIFY2(offerHeldAtNextStart(app), "no offer at the start after the kill");
    app.answerHeldBox(answer);
    QVERIFY(QTest::qWaitFor([&] {
        const QJsonObject s = app.state();
        return !s.value("unsavedBoxOpen").toBool() && !s.value("previewing").toBool();
    }, 5000));
    QCOMPARE(app.state().value("previewRuns").toInt(), 0);
    QCOMPARE(markerOf(app).kind, 1);
    QCOMPARE(markerOf(app).path, path);
    QVERIFY(closeApp(app));
    QCOMPARE(offerAnswers(app), QList<int>{kCancel});

    app.setEnv("OVTEST_E2E_UNSAVED", "no");
    QVERIFY2(app.start(), "the main window never showed at the next start");
    QVERIFY(QTest::qWaitFor([&] { return markerOf(app).kind == 0; }, 10000));
    QVERIFY(closeApp(app));
    QCOMPARE(offerAnswers(app), QList<int>{kNo});
    QCOMPARE(contentsOf(path), left);
    QVERIFY(nothingOfferedAtNextStart(app));
}

// Other applications' windows minimised for a recording ("HideDesktop") come back at the
// next start when the program was killed before it could bring them back itself.
void RecoveryE2eTest::killedWithOthersMinimized_nextStartRestoresThem()
{
    const auto hidden = [](const OtherClient& w) {
        return E2e::xprop(QString::number(w.window()), "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN");
    };
    OtherClient first;
    OtherClient second;
    QVERIFY(second.isOnScreen());
    QVERIFY(first.activate());
    QVERIFY(!hidden(first) && !hidden(second));

    E2e::App app;
    TestTone tone(app.root());
    app.seedSettings({{"HideDesktop", true}});
    QVERIFY2(startApp(app), "the main window never showed");
    QVERIFY2(recordFor(app, 1, 2), "the recording never ran 2 s");
    QVERIFY2(QTest::qWaitFor([&] { return hidden(first) && hidden(second); }, 5000),
             "the other windows were not minimised for the recording");
    QVERIFY(app.killHard());
    QTest::qWait(500);
    QVERIFY2(hidden(first) && hidden(second), "a window came back without the program");

    app.setEnv("OVTEST_E2E_UNSAVED", "no");
    QVERIFY2(app.start(), "the main window never showed after the kill");
    QVERIFY2(QTest::qWaitFor([&] { return !hidden(first) && !hidden(second); }, 10000),
             "the windows left minimised did not come back at the next start");
    QVERIFY(closeApp(app));
    QCOMPARE(QSettings(app.settingsFile(), QSettings::IniFormat).value("MinimizedWindows").toString(), QString());
}

QTEST_GUILESS_MAIN(RecoveryE2eTest)
#include "tst_recovery_e2e.moc"
