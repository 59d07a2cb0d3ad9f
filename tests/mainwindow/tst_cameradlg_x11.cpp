// The webcam-only recorder end to end on the real engine, under a private X server and
// sound server with the engine's synthetic test camera: chosen from the presets menu,
// started and stopped by the start/stop hotkey, a still by the screenshot hotkey, and
// the finished recording handed to the preview is a file ffprobe reads at the camera's
// size; closing the recorder gives the previous mode back. A microphone that turns up
// after the window opened is recorded once switched on, and its going shows the switch
// off.
#include "capture/cameramanager.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/utils.h"
#include "mainwindow/cameradlg.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/persetmenu.h"

#include "engine/capengine.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include "mediaprobe.h"
#include "testtone.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

class TestCameraDlgX11 : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_snapDir;

    // The settings of a user past the hotkey reminder who saves in the preview.
    static void seedSettings(bool microphone)
    {
        OvSettings* settings = OvSettings::instance();
        settings->setApplicationParam("HotkeyRemind", true);
        settings->setApplicationParam("AutoSave", false);
        settings->setApplicationParam("TimerEnable", false);
        settings->setApplicationParam("CameraMicEnable", microphone);
    }

    // Each run of the preview counted and its file handed to `look`; it is then closed.
    static void watchPreviews(int& previews, std::function<void(const QString&)> look)
    {
        OvTest::setStrict(true);
        OvTest::setExecHandler([&previews, look](QDialog* dialog) -> std::optional<int> {
            if (dialog->metaObject()->className() != QByteArray("DlgVideoClip"))
                return std::nullopt;
            ++previews;
            look(OvSettings::instance()->applicationParam("outputVideo", QString()).toString());
            return 0;
        });
    }

private slots:
    void initTestCase()
    {
        // The engine lists its synthetic 640 x 480 camera only when asked to.
        qputenv("OV_ENGINE_TEST_CAMERA", "1");
        QVERIFY(m_snapDir.isValid());
        // As the program starts: with its skin, which also colours the camera list.
        OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
        QCOMPARE(scInitialize(), 0);
    }

    void cleanupTestCase()
    {
        scUninitialize();
    }

    void webcamOnly_recordsAtTheCameraSize()
    {
        seedSettings(false);
        Utils::setSnapshotPath(m_snapDir.path());

        MediaProbe::Probe probed;
        qint64 sizeAtPreview = -1;
        int previews = 0;
        watchPreviews(previews, [&](const QString& path) {
            sizeAtPreview = QFileInfo(path).size();
            probed = MediaProbe::probe(path);
        });

        auto* base = new MainWindowBase(nullptr);
        base->show();
        MainWindow* mw = base->mainWindow();
        PersetMenu::instance()->getButtonByName("Audio Recorder")->click();
        PersetMenu::instance()->getButtonByName("Webcam Recorder")->click();
        QPointer<CameraDlg> recorder(base->findChild<CameraDlg*>());
        QVERIFY(recorder);
        QVERIFY(recorder->isRecorderWindow());
        QCOMPARE(recorder->form()->cmbCamera->itemData(0).toString(), QStringLiteral("Test Camera"));
        QVERIFY(CameraManager::instance()->isCameraRunning());
        QVERIFY(recorder->colorBacHover().isValid());

        // Start by the hotkey; the stop is locked for 4 seconds.
        mw->onHotKeyPressed(1);
        QVERIFY(RecordParameter::instance()->m_bRecording);
        QTest::qWait(1500);
        mw->onHotKeyPressed(1);
        QVERIFY(RecordParameter::instance()->m_bRecording);

        // A still of the live picture.
        mw->onHotKeyPressed(2);
        const QStringList stills = QDir(m_snapDir.path()).entryList({"Camera_*.jpg"}, QDir::Files);
        QCOMPARE(stills.size(), 1);
        QCOMPARE(QImageReader(m_snapDir.path() + '/' + stills.first()).size(), QSize(640, 480));

        QTRY_VERIFY_WITH_TIMEOUT(recorder->form()->btnStop->isEnabled(), 10000);
        QTest::qWait(800);
        mw->onHotKeyPressed(1);
        QVERIFY(!RecordParameter::instance()->m_bRecording);
        QTRY_COMPARE_WITH_TIMEOUT(previews, 1, 20000);

        QVERIFY(probed.ok);
        QCOMPARE(probed.video.value("width").toInt(), 640);
        QCOMPARE(probed.video.value("height").toInt(), 480);
        QCOMPARE(probed.video.value("codec_name").toString(), QStringLiteral("h264"));
        const double seconds = MediaProbe::number(probed.format, "duration");
        QVERIFY2(seconds >= 4.0 && seconds < 12.0, qPrintable(QString::number(seconds)));
        QVERIFY(probed.audio.isEmpty());
        QVERIFY(sizeAtPreview > 0);

        // Closing the recorder gives the mode used before it back.
        recorder->close();
        QTRY_VERIFY(recorder.isNull());
        QCOMPARE(mw->currentMode(), 2);
        delete base;
        OvTest::reset();
    }

    void webcamOnly_microphoneAddedAfterOpening_isRecorded()
    {
        seedSettings(true);
        MediaProbe::Probe probed;
        double level = 0;
        int previews = 0;
        watchPreviews(previews, [&](const QString& path) {
            probed = MediaProbe::probe(path);
            level = MediaProbe::soundLevel(path);
        });

        // The test's sound server has no microphone yet: the switch shows off whatever
        // was stored.
        auto* base = new MainWindowBase(nullptr);
        base->show();
        MainWindow* mw = base->mainWindow();
        PersetMenu::instance()->getButtonByName("Webcam Recorder")->click();
        QPointer<CameraDlg> recorder(base->findChild<CameraDlg*>());
        QVERIFY(recorder);
        Ui_CameraDlg* ui = recorder->form();
        QCOMPARE(ui->cmbMicrophone->count(), 0);
        QVERIFY(!recorder->micOn());
        QVERIFY(ui->btnMic->isHidden());

        // A microphone that hears a 440 Hz tone comes now, while the window is open.
        const auto load = [](const QStringList& args) {
            QProcess pactl;
            pactl.start("pactl", QStringList{"load-module"} + args);
            pactl.waitForFinished(10000);
            return QString::fromLatin1(pactl.readAllStandardOutput()).trimmed();
        };
        const QString sink = load({"module-null-sink", "sink_name=latemicfeed"});
        const QString source = load({"module-remap-source", "source_name=latemic", "master=latemicfeed.monitor"});
        QVERIFY2(!sink.isEmpty() && !source.isEmpty(), "pactl could not load the microphone's modules");
        QCOMPARE(QProcess::execute("pactl", {"set-default-source", "latemic"}), 0);
        QTemporaryDir toneDir;
        auto tone = std::make_unique<TestTone>(toneDir.path(), 60, "latemicfeed");
        // The engine's report of the new microphone fills the window's list by itself.
        QTRY_COMPARE_WITH_TIMEOUT(ui->cmbMicrophone->count(), 1, 10000);

        ui->btnMicOff->click();
        QVERIFY(recorder->micOn());
        QVERIFY(!ui->btnMic->isHidden());
        mw->onHotKeyPressed(1);
        QVERIFY(RecordParameter::instance()->m_bRecording);
        QTRY_VERIFY_WITH_TIMEOUT(ui->btnStop->isEnabled(), 10000);
        mw->onHotKeyPressed(1);
        QTRY_COMPARE_WITH_TIMEOUT(previews, 1, 20000);
        QVERIFY(probed.ok);
        QVERIFY2(!probed.audio.isEmpty(), "the recording has no sound stream with the microphone shown on");
        QCOMPARE(probed.audio.value("codec_name").toString(), QStringLiteral("aac"));
        QVERIFY2(level > 2000, qPrintable(QString::number(level)));

        // The microphone goes: the switch shows off, so no recording runs silent under
        // a switch that shows on.
        tone.reset();
        QCOMPARE(QProcess::execute("pactl", {"unload-module", source}), 0);
        QCOMPARE(QProcess::execute("pactl", {"unload-module", sink}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(ui->cmbMicrophone->count(), 0, 10000);
        QVERIFY(!recorder->micOn());
        QVERIFY(ui->btnMic->isHidden());
        QVERIFY(!ui->btnMicOff->isHidden());
        delete base;
        OvTest::reset();
    }
};

QTEST_MAIN(TestCameraDlgX11)
#include "tst_cameradlg_x11.moc"
