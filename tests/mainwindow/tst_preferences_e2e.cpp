// What a user chooses in Preferences is what the next recordings do, end to end: the
// real program on a 1920x1080 X server with a window manager and a sound server playing
// a tone. Preferences is opened from the video recorder's output button and driven with
// clicks through the X server: another output and screenshot folder (the folder panels
// answered with a fresh folder), MP4, 24 fps, OGG sound and JPEG screenshots, OK. Then a
// screen recording by the start/stop hotkey, a sound-only recording and a screenshot of a
// dragged area each land in that folder as the chosen kind of file (ffprobe), and the
// next start of the program shows the same choices in Preferences.
#include "mediaprobe.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include "e2eharness.h"

namespace {

constexpr uint32_t kKeyS = 0x73;   // Ctrl+Super+S starts and stops

using E2e::rectOf;

// The rows chosen in Preferences, and what the dialog shows for them.
struct Choice {
    const char* combo;
    const char* before;   // a new user's setting
    const char* chosen;
};
// The container first: choosing it puts the frame rate back to the container's default.
const Choice kChoices[] = {
    {"cbType", "MOV", "MP4"},
    {"cbVideoFrameRate", "30 fps", "24 fps"},
    {"cbAudioFormat", "MP3", "OGG"},
    {"cmbImgFormat", "PNG", "JPG/JPEG"},
};

// The one file of the folder whose name matches, or "".
QString onlyFile(const QString& folder, const QString& pattern)
{
    const QStringList files = QDir(folder).entryList({pattern}, QDir::Files);
    return files.size() == 1 ? QDir(folder).filePath(files.first()) : QString();
}

// "24/1" -> 24.
double rate(const QJsonObject& stream, const char* key)
{
    const QStringList parts = stream.value(key).toString().split('/');
    return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble() : 0;
}

} // namespace

class PreferencesE2eTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choices_actOnTheNextRecordingsAndStay();

private:
    // Opens Preferences from the video recorder's output button; what went wrong, or "".
    static QString openPreferences(E2e::App& app);
    // Waits until the preview of the n-th recording has saved it and the window is back.
    static bool waitForSaved(E2e::App& app, int recordings);
};

void PreferencesE2eTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("DISPLAY").isEmpty(), "needs the X server of the test script");
    QVERIFY2(XTestInput().keycodeOf(kKeyS) != 0, "no key for S on the display");
}

QString PreferencesE2eTest::openPreferences(E2e::App& app)
{
    if (const QString failure = app.openRecorder("frmChoseVideo", 1); !failure.isEmpty())
        return "no video recorder page: " + failure;
    if (!app.clickControl("btnOutputSetting"))
        return "no output settings button on the recorder page";
    // Open at the Output group, which holds every control chosen here.
    if (QTest::qWaitFor([&] { return !app.comboText("OptionDialog", "cbType").isEmpty(); }, 5000))
        return QString();
    if (!app.running())
        return "the program ended when Preferences was asked for";
    return "Preferences never showed; windows: " + app.shownWindows();
}

bool PreferencesE2eTest::waitForSaved(E2e::App& app, int recordings)
{
    return QTest::qWaitFor([&] {
        const QJsonObject s = app.state();
        return s.value("previewRuns").toInt() == recordings && !s.value("previewing").toBool()
            && !s.value("recording").toBool() && s.value("mainVisible").toBool()
            && s.value("history").toArray().size() == recordings;
    }, 60000);
}

void PreferencesE2eTest::choices_actOnTheNextRecordingsAndStay()
{
    E2e::App app;
    TestTone tone(app.root());
    const QString chosen = app.root() + "/chosen";
    QVERIFY(QDir().mkpath(chosen));
    app.setEnv("OVTEST_E2E_FOLDER", chosen);
    app.seedSettings({{"HotkeyRemind", true}, {"CountDown", false}, {"AutoSave", false}});
    QVERIFY2(app.start(), "the main window never showed");

    // --- Preferences: the choices, then OK.
    QString failure = openPreferences(app);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    for (const Choice& c : kChoices)
        QCOMPARE(app.comboText("OptionDialog", c.combo), QString::fromLatin1(c.before));
    const QString defaultFolder = app.fieldText("OptionDialog", "edtSaveFile");
    QVERIFY(!defaultFolder.isEmpty() && defaultFolder != chosen);
    QVERIFY(app.clickControl("btnOutputFolderBrowse"));
    QVERIFY(QTest::qWaitFor([&] { return app.fieldText("OptionDialog", "edtSaveFile") == chosen; }, 5000));
    QVERIFY(app.clickControl("btnSnapshotBrowse"));
    QVERIFY(QTest::qWaitFor([&] { return app.fieldText("OptionDialog", "edtSnapshotFile") == chosen; }, 5000));
    for (const Choice& c : kChoices) {
        failure = app.chooseInCombo(c.combo, c.chosen);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QVERIFY(app.clickControl("btnOK"));
    QVERIFY2(QTest::qWaitFor([&] { return app.window("OptionDialog").isEmpty(); }, 5000), "OK left Preferences open");
    QCOMPARE(app.state().value("outputFolder").toString(), chosen);

    // --- A screen recording by the start/stop hotkey, stopped past the bar's four-second
    // stop lock; the preview saves it.
    app.pressCtrlSuper(kKeyS);
    QVERIFY2(QTest::qWaitFor([&] { return app.state().value("barSeconds").toInt() >= 4; }, 20000),
             "the recording never ran 4 s");
    app.pressCtrlSuper(kKeyS);
    QVERIFY2(waitForSaved(app, 1), "the screen recording was never saved");
    const QString video = onlyFile(chosen, "Video_*");
    QVERIFY2(video.endsWith(".mp4"), qPrintable(QDir(chosen).entryList().join(' ')));
    const MediaProbe::Probe picture = MediaProbe::probe(video, true);
    QVERIFY2(picture.ok, qPrintable(video));
    // MP4, not the QuickTime file a MOV is (the same reader reads both; the brand tells).
    QVERIFY2(picture.format.value("format_name").toString().contains("mp4"),
             qPrintable(picture.format.value("format_name").toString()));
    QCOMPARE(picture.format.value("tags").toObject().value("major_brand").toString(), QStringLiteral("isom"));
    QCOMPARE(picture.video.value("codec_name").toString(), QStringLiteral("h264"));
    QCOMPARE(picture.audio.value("codec_name").toString(), QStringLiteral("aac"));
    QCOMPARE(picture.video.value("width").toInt(), 1280);
    // 24 pictures a second: every picture's time is on the 1/24 s grid (ffprobe's
    // r_frame_rate), and the file holds no more than 24 a second (one more at the ends). A
    // busy machine may hold fewer: the recorder leaves out pictures it could not take in
    // time (85 in 4.1 s were measured beside another recording test).
    QCOMPARE(rate(picture.video, "r_frame_rate"), 24.0);
    const double videoSeconds = MediaProbe::number(picture.video, "duration");
    const int frames = picture.video.value("nb_read_frames").toString().toInt();
    QVERIFY2(videoSeconds >= 3.75, qPrintable(QString::number(videoSeconds)));
    QVERIFY2(frames > 0 && frames <= videoSeconds * 24 + 1,
             qPrintable(QStringLiteral("%1 frames in %2 s").arg(frames).arg(videoSeconds)));

    // --- A sound-only recording from the audio recorder, stopped with the bar's Stop.
    QString turned = app.goHome();
    QVERIFY2(turned.isEmpty(), qPrintable("the window never went back to its home page: " + turned));
    turned = app.openRecorder("frmChoseAudio", 2);
    QVERIFY2(turned.isEmpty(), qPrintable("no audio recorder page: " + turned));
    QVERIFY2(app.clickControl("frmGif"), "no record control on the audio recorder page");
    QVERIFY2(QTest::qWaitFor([&] { return app.state().value("barSeconds").toInt() >= 4; }, 20000),
             "the sound recording never ran 4 s");
    QVERIFY(app.clickControl("btnStop"));
    QVERIFY2(waitForSaved(app, 2), "the sound recording was never saved");
    const QString sound = onlyFile(chosen, "Audio_*");
    QVERIFY2(sound.endsWith(".ogg"), qPrintable(QDir(chosen).entryList().join(' ')));
    const MediaProbe::Probe heard = MediaProbe::probe(sound);
    QCOMPARE(heard.format.value("format_name").toString(), QStringLiteral("ogg"));
    QCOMPARE(heard.audio.value("codec_name").toString(), QStringLiteral("vorbis"));
    QVERIFY(heard.video.isEmpty());
    double soundSeconds = 0;
    const double level = MediaProbe::soundLevel(sound, &soundSeconds);
    QVERIFY2(level > 2000, qPrintable(QString::number(level)));   // the tone, not silence
    QVERIFY2(soundSeconds >= 3.75, qPrintable(QString::number(soundSeconds)));

    // --- A screenshot of a dragged area, saved from its bar; the save panel is accepted
    // with the name and folder it proposes.
    QVERIFY(app.clickControl("btnSnapshot"));
    QVERIFY2(QTest::qWaitFor([&] { return !app.window("SelectionOverlay").isEmpty(); }, 10000),
             "no area selection");
    QTest::qWait(300);   // the overlay holds the frozen screen before it takes the drag
    app.drag(QPoint(700, 400), QPoint(1100, 700));
    QVERIFY2(app.clickControl("btnSaveToDisc"), "no save button by the selected area");
    QVERIFY2(QTest::qWaitFor([&] { return app.state().value("history").toArray().size() == 3; }, 15000),
             "the screenshot was never saved");
    const QString shot = onlyFile(chosen, "Snapshot_*");
    QVERIFY2(shot.endsWith(".jpg"), qPrintable(QDir(chosen).entryList().join(' ')));
    const MediaProbe::Probe still = MediaProbe::probe(shot);
    QVERIFY2(still.ok, qPrintable(shot));
    QCOMPARE(still.video.value("codec_name").toString(), QStringLiteral("mjpeg"));
    QCOMPARE(QSize(still.video.value("width").toInt(), still.video.value("height").toInt()), QSize(400, 300));
    QCOMPARE(QDir(chosen).entryList(QDir::Files).size(), 3);   // nothing else came there

    QCOMPARE(app.state().value("panels").toArray().toVariantList(),
             (QVariantList{"Select Output Folder", "Select Output Folder", "Save as..."}));
    QVERIFY2(app.closeMainWindow(), qPrintable("closing the window did not end the program; " + app.closeReport()));
    QCOMPARE(app.exitCode(), 0);
    // No box came up on the way (a refused format or a warning would stand here).
    QStringList others;
    for (const QJsonValue& run : app.report().value("execs").toArray()) {
        const QString name = run.toObject().value("className").toString();
        if (name != "OptionDialog" && name != "DlgVideoClip" && name != "RecordHistoryDlg")
            others << name + ": " + run.toObject().value("text").toString();
    }
    QVERIFY2(others.isEmpty(), qPrintable(others.join(" | ")));

    // --- The next start shows the same choices; Cancel closes without a question.
    QVERIFY2(app.start(), "the main window never showed again");
    failure = openPreferences(app);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    for (const Choice& c : kChoices)
        QCOMPARE(app.comboText("OptionDialog", c.combo), QString::fromLatin1(c.chosen));
    QCOMPARE(app.fieldText("OptionDialog", "edtSaveFile"), chosen);
    QCOMPARE(app.fieldText("OptionDialog", "edtSnapshotFile"), chosen);
    QVERIFY(app.clickControl("btnCancel"));
    QVERIFY2(QTest::qWaitFor([&] { return app.window("OptionDialog").isEmpty(); }, 5000), "Cancel left Preferences open");
    QVERIFY(app.closeMainWindow());
    QCOMPARE(app.exitCode(), 0);
    QStringList runs;
    for (const QJsonValue& run : app.report().value("execs").toArray())
        runs << run.toObject().value("className").toString();
    QCOMPARE(runs, QStringList{"OptionDialog"});
}

QTEST_GUILESS_MAIN(PreferencesE2eTest)
#include "tst_preferences_e2e.moc"
