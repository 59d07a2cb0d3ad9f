// The real camera part with the synthetic test camera, under a private X server and sound
// server: the list, the live preview in a widget (and a widget destroyed first), one
// device opened twice, stills, a recording with a microphone tone paused once (checked
// with ffprobe), the single OnFinishRecording after the file is complete, a start that
// cannot write, and a camera that fails during a recording.
#include "engine/capengine.h"
#include "engine/camera/cameradevicelist.h"
#include "engine/camera/cameragroup.h"
#include "engine/camera/cameraobject.h"
#include "engine/camera/camerapreview.h"
#include "engine/camera/camerarecording.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <memory>

#include "mediaprobe.h"
#include "processorwait.h"
#include "testtone.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

const char* const kTestUid = "ov-test-camera";
const QSize kCameraSize(640, 480);

struct Events : CCameraCallback
{
    void OnErrorOccurred() override { add("error"); }
    void OnRecordingErrorOccurred() override { add("recordingError"); }
    void OnFinishRecording(bool failed) override
    {
        // The file must be complete when this comes: note its size now.
        sizeAtFinish = QFileInfo(path).size();
        add(failed ? "finish failed" : "finish ok");
    }
    void add(const QString& e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events << e;
    }
    QStringList list()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    std::mutex mutex;
    QStringList events;
    QString path;
    qint64 sizeAtFinish = -1;
};

using MediaProbe::Probe;
using MediaProbe::probe;
using MediaProbe::soundLevel;

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

struct Listener : CDeviceNotifies
{
    void OnDisplayChanged() override {}
    void OnAudioCaptureChanged() override {}
    void OnAudioRenderChanged() override {}
    void OnVideoCaptureChanged() override { ++cameras; }
    std::atomic<int> cameras{0};
};

QStringList cameraUids()
{
    QStringList uids;
    const int count = GetCameraDeviceCount();
    for (int i = 0; i < count; ++i)
        if (const CameraDeviceInfo* info = GetCameraDevice(i))
            uids << QString(info->uid);
    return uids;
}

capengine::CameraObject* engineCamera(const CBasePtr<CCameraObject>& handle)
{
    return dynamic_cast<capengine::CameraObject*>(handle.get());
}

} // namespace

class TestEngineCamera : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestTone> m_tone;

    QString micUid()
    {
        const QString uid = GetAudioCaptureDefaultDevice();
        return uid;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("OV_ENGINE_TEST_CAMERA", "1");
        QCOMPARE(scInitialize(), 0);

        // A microphone that hears a 440 Hz tone: an input (not a monitor) remapped from a
        // sink the tone plays into, paced by the server's own clock. A pipe source fed by a
        // real-time writer was tried first: while nothing read it the writer blocked, then
        // caught up in a burst of seconds of sound that came in stamped seconds late.
        QCOMPARE(QProcess::execute("pactl", {"load-module", "module-null-sink", "sink_name=micfeed"}), 0);
        QCOMPARE(QProcess::execute("pactl", {"load-module", "module-remap-source", "source_name=testmic",
                                             "master=micfeed.monitor"}),
                 0);
        m_tone = std::make_unique<TestTone>(m_dir.path(), 120, "micfeed");
        QCOMPARE(QProcess::execute("pactl", {"set-default-source", "testmic"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(QString(GetAudioCaptureDefaultDevice()), QString("testmic"), 5000);
    }
    void cleanupTestCase()
    {
        QCOMPARE(capengine::LiveObject::liveCount(), 0);
        scUninitialize();
        m_tone.reset();
    }

    // Only the test set-up's variable lists the synthetic camera; it is the default
    // when no other camera exists.
    void listsTheTestCamera()
    {
        const int count = GetCameraDeviceCount();
        QVERIFY(count >= 1);
        const CameraDeviceInfo* last = GetCameraDevice(count - 1);
        QVERIFY(last);
        QCOMPARE(QString(last->uid), QString(kTestUid));
        QCOMPARE(QString(last->name), QString("Test Camera"));
        QVERIFY(GetCameraDevice(count) == nullptr);
        QVERIFY(GetCameraDevice(-1) == nullptr);
        if (count == 1)
            QCOMPARE(QString(GetCameraDefaultDevice()), QString(kTestUid));
    }

    // Only capture devices are listed: nodes that do not answer VIDIOC_QUERYCAP as a
    // capture device (here a character device that is no camera, a plain file and names
    // that only look like video nodes) are left out.
    void listingSkipsWhatIsNoCaptureDevice()
    {
        QTemporaryDir dev;
        QVERIFY(QFile::link("/dev/null", dev.filePath("video0")));
        QFile plain(dev.filePath("video1"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QFile::link("/dev/zero", dev.filePath("videoX")));
        QVERIFY(QFile::link("/dev/zero", dev.filePath("video")));
        QVERIFY(capengine::CameraDeviceList::scanV4L2(dev.path().toStdString()).empty());
        QVERIFY(capengine::CameraDeviceList::scanV4L2("/no/such/folder").empty());
    }

    // A camera plugged in or pulled out reaches the device listener once per change; the
    // list follows, and a camera that is gone cannot be opened.
    void hotPlugNotifiesTheListener()
    {
        capengine::CameraGroup* group = capengine::CameraGroup::instance();
        QVERIFY(group);
        Listener listener;
        RegisterDeviceNotifies(&listener);
        group->setTestCameraPluggedForTest(false);
        QTRY_COMPARE(listener.cameras.load(), 1);
        QVERIFY(!cameraUids().contains(kTestUid));
        Events events;
        QVERIFY(!OpenCamera(&events, nullptr, kTestUid, true));
        group->setTestCameraPluggedForTest(false);   // no change: no notification
        group->setTestCameraPluggedForTest(true);
        QTRY_COMPARE(listener.cameras.load(), 2);
        QVERIFY(cameraUids().contains(kTestUid));
        QTest::qWait(100);
        QCOMPARE(listener.cameras.load(), 2);
        RegisterDeviceNotifies(nullptr);
    }

    // Catches: the listener called inside GetCameraDeviceCount when that call is what
    // finds the change (a callback re-entering the application's own call).
    void changeFoundByACall_isHeardAfterIt()
    {
        capengine::CameraGroup* group = capengine::CameraGroup::instance();
        QVERIFY(group);
        struct Inside : Listener
        {
            bool counting = false;
            bool heardInside = false;
            void OnVideoCaptureChanged() override
            {
                heardInside = heardInside || counting;
                Listener::OnVideoCaptureChanged();
            }
        } listener;
        RegisterDeviceNotifies(&listener);
        for (const bool plugged : {false, true}) {
            const int before = listener.cameras.load();
            group->setTestCameraPluggedForTest(plugged, false);
            listener.counting = true;
            const int count = GetCameraDeviceCount();
            listener.counting = false;
            QCOMPARE(cameraUids().contains(kTestUid), plugged);
            QVERIFY(count >= 0);
            QVERIFY(!listener.heardInside);
            QTRY_COMPARE(listener.cameras.load(), before + 1);   // heard, from the event loop
        }
        RegisterDeviceNotifies(nullptr);
    }

    // Catches: camera calls that hold the GUI thread (a still waiting for a new picture,
    // a new recording waiting for the previous file to be finished).
    void callsNeverHoldTheGuiThread()
    {
        Events events;
        CBasePtr<CCameraObject> camera = OpenCamera(&events, nullptr, kTestUid, true);
        QVERIFY(camera);
        QTest::qWait(300);   // the reader has pictures
        // Each tick's lateness counts without the time the thread waited for a processor:
        // with every core busy, ticks were 116-238 ms late, 78-191 ms of it waiting for a
        // processor, while the calls themselves take 10-45 ms (opening the encoder, the
        // first JPEG). A call that waits (a join, a lock, a sleep) still counts whole.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, lastWaited = 0, worst = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            const qint64 waited = msWaitedForAProcessor();
            worst = std::max(worst, now - last - 16 - (waited - lastWaited));
            last = now;
            lastWaited = waited;
        });
        ticker.start(16);
        last = clock.elapsed();
        lastWaited = msWaitedForAProcessor();
        QVERIFY2(lastWaited >= 0, "no scheduler statistics for this thread");
        // Each call from a tick of the event loop, as the application makes them.
        const QString first = m_dir.filePath("gui-first.mov"), second = m_dir.filePath("gui-second.mov");
        const auto step = [&](const std::function<void()>& call) {
            QTimer::singleShot(0, call);
            QTest::qWait(200);
        };
        for (int i = 0; i < 3; ++i)
            step([&] { QCOMPARE(camera->Capture(qPrintable(m_dir.filePath(QString("gui%1.jpg").arg(i)))), 0); });
        step([&] { QCOMPARE(camera->Record(first.toUtf8().constData()), 0); });
        QTest::qWait(800);
        step([&] {
            QCOMPARE(camera->StopRecord(), 0);
            QCOMPARE(camera->Record(second.toUtf8().constData()), 0);   // at once, another file
        });
        QTest::qWait(500);
        step([&] { QCOMPARE(camera->StopRecord(), 0); });
        ticker.stop();
        qInfo("the GUI thread's 16 ms timer was late by %lld ms at most, besides waits for a processor",
              (long long)worst);
        QVERIFY2(worst <= 100, qPrintable(QString("late by %1 ms").arg(worst)));
        QTRY_COMPARE_WITH_TIMEOUT(events.list().size(), 2, 10000);
        camera.reset();
        QVERIFY(probe(first).ok);
        QVERIFY(probe(second).ok);
    }

    void openFailsForBadArguments()
    {
        Events events;
        QWidget view;
        QVERIFY(!OpenCamera(&events, &view, "no-such-camera", true));
        QVERIFY(!OpenCamera(&events, &view, nullptr, true));
        QVERIFY(!OpenCamera(nullptr, &view, kTestUid, true));
    }

    // Pictures reach the widget and move; the size is the camera's.
    void previewFramesReachTheWidget()
    {
        Events events;
        QWidget view;
        view.resize(320, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        CBasePtr<CCameraObject> camera = OpenCamera(&events, &view, kTestUid, true);
        QVERIFY(camera);
        int w = 0, h = 0;
        camera->GetVideoSize(w, h);
        QCOMPARE(QSize(w, h), kCameraSize);

        capengine::CameraPreview* preview = engineCamera(camera)->previewWidget();
        QVERIFY(preview);
        QCOMPARE(preview->parentWidget(), &view);
        QTRY_VERIFY_WITH_TIMEOUT(preview->paintedFrames() >= 5, 5000);
        const QImage first = view.grab().toImage();
        QVERIFY2(distinctColours(first) > 8, "the widget shows no picture");
        QTest::qWait(300);
        const QImage later = view.grab().toImage();
        QVERIFY2(first != later, "the picture does not move");
        // The preview follows the widget's size.
        view.resize(400, 300);
        QTRY_COMPARE(preview->size(), QSize(400, 300));
        camera.reset();
        QVERIFY(view.findChildren<capengine::CameraPreview*>().isEmpty());
        QVERIFY(events.list().isEmpty());
    }

    // The webcam window shows the whole picture (bars beside it in a wide widget); the
    // overlay during a screen recording is filled edge to edge.
    void previewFitsOrFills_data()
    {
        QTest::addColumn<bool>("recorderWindow");
        QTest::addColumn<bool>("barsBeside");
        QTest::newRow("recorder window: letterbox") << true << true;
        QTest::newRow("overlay: crop to fill") << false << false;
    }
    void previewFitsOrFills()
    {
        QFETCH(bool, recorderWindow);
        QFETCH(bool, barsBeside);
        Events events;
        QWidget view;
        view.resize(400, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        CBasePtr<CCameraObject> camera = OpenCamera(&events, &view, kTestUid, recorderWindow);
        QVERIFY(camera);
        QTRY_VERIFY_WITH_TIMEOUT(engineCamera(camera)->previewWidget()->paintedFrames() >= 2, 5000);
        // A 4:3 picture 100 pixels high is 133 wide: letterboxed, x < 130 is bar.
        const QImage leftStrip = view.grab(QRect(0, 0, 120, 100)).toImage();
        QCOMPARE(distinctColours(leftStrip) == 1, barsBeside);
        if (barsBeside)
            QCOMPARE(QColor(leftStrip.pixel(10, 50)), QColor(Qt::black));
    }

    // The application's widget may go before the camera: drawing stops, nothing crashes.
    void widgetDestroyedFirst()
    {
        Events events;
        auto* view = new QWidget;
        view->resize(200, 150);
        view->show();
        CBasePtr<CCameraObject> camera = OpenCamera(&events, view, kTestUid, false);
        QVERIFY(camera);
        QTRY_VERIFY_WITH_TIMEOUT(engineCamera(camera)->previewWidget()
                                     && engineCamera(camera)->previewWidget()->paintedFrames() > 0, 5000);
        delete view;
        QVERIFY(!engineCamera(camera)->previewWidget());
        QTest::qWait(200);   // pictures keep coming; none is drawn
        QCOMPARE(camera->Capture(qPrintable(m_dir.filePath("after.png"))), 0);
        camera.reset();
    }

    // The bridge opens the new camera before it releases the old one.
    void oneDeviceOpenedTwice()
    {
        Events events;
        QWidget a, b;
        a.resize(160, 120);
        b.resize(160, 120);
        a.show();
        b.show();
        CBasePtr<CCameraObject> first = OpenCamera(&events, &a, kTestUid, true);
        CBasePtr<CCameraObject> second = OpenCamera(&events, &b, kTestUid, true);
        QVERIFY(first);
        QVERIFY(second);
        QCOMPARE(engineCamera(first)->reader(), engineCamera(second)->reader());
        first.reset();
        capengine::CameraPreview* preview = engineCamera(second)->previewWidget();
        const int painted = preview->paintedFrames();
        QTRY_VERIFY_WITH_TIMEOUT(preview->paintedFrames() > painted + 5, 5000);
        QCOMPARE(second->Capture(qPrintable(m_dir.filePath("second.jpg"))), 0);
        second.reset();
    }

    void stillIsAPictureOfTheCamera_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "still.png" << QByteArray("png");
        QTest::newRow("PNG upper case") << "STILL.PNG" << QByteArray("png");
        QTest::newRow("jpeg") << "still.jpg" << QByteArray("jpeg");
        QTest::newRow("no suffix: jpeg") << "still" << QByteArray("jpeg");
    }
    void stillIsAPictureOfTheCamera()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        Events events;
        CBasePtr<CCameraObject> camera = OpenCamera(&events, nullptr, kTestUid, true);
        QVERIFY(camera);
        const QString path = m_dir.filePath(name);
        // Right after opening: Capture waits for the first picture.
        QCOMPARE(camera->Capture(path.toUtf8().constData()), 0);
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        const QImage still = reader.read();
        QVERIFY(!still.isNull());
        QCOMPARE(still.size(), kCameraSize);
        QVERIFY(distinctColours(still) > 8);
        QVERIFY(camera->Capture(qPrintable(m_dir.filePath("missing/folder/x.png"))) != 0);
        QVERIFY(camera->Capture("") != 0);
    }

    // 1.5 s, a 1 s pause, 1.5 s more: a 3 s H.264 file of the camera's size with the tone.
    void recordingWithMicrophonePausedOnce()
    {
        Events events;
        events.path = m_dir.filePath("camera.mov");
        CBasePtr<CCameraObject> camera = OpenCamera(&events, nullptr, kTestUid, true);
        QVERIFY(camera);
        QCOMPARE(camera->Duration(), 0.0);
        QVERIFY(camera->StopRecord() != 0);   // nothing to stop
        camera->SetMicrophone(qPrintable(micUid()));
        QCOMPARE(camera->Record(events.path.toUtf8().constData()), 0);
        QVERIFY(camera->Record(events.path.toUtf8().constData()) != 0);   // one at a time
        QTest::qWait(1500);
        camera->Pause();
        const double atPause = camera->Duration();
        QVERIFY2(atPause > 1.3 && atPause < 1.8, qPrintable(QString::number(atPause)));
        QTest::qWait(1000);
        QVERIFY(std::abs(camera->Duration() - atPause) < 0.05);   // frozen while paused
        camera->Resume();
        QTest::qWait(1500);
        QVERIFY(camera->FileSize() > 0);
        const double total = camera->Duration();
        QVERIFY2(total > 2.8 && total < 3.4, qPrintable(QString::number(total)));
        QCOMPARE(camera->StopRecord(), 0);
        QVERIFY(camera->StopRecord() != 0);   // already stopped
        QTRY_COMPARE_WITH_TIMEOUT(events.list(), QStringList{"finish ok"}, 10000);
        QTest::qWait(500);
        QCOMPARE(events.list(), QStringList{"finish ok"});   // exactly once
        QCOMPARE(events.sizeAtFinish, QFileInfo(events.path).size());   // complete then
        QCOMPARE(camera->Duration(), 0.0);

        const Probe p = probe(events.path);
        QVERIFY(p.ok);
        QCOMPARE(p.video.value("codec_name").toString(), QString("h264"));
        QCOMPARE(p.video.value("width").toInt(), kCameraSize.width());
        QCOMPARE(p.video.value("height").toInt(), kCameraSize.height());
        const double duration = p.format.value("duration").toString().toDouble();
        QVERIFY2(duration > 2.6 && duration < 3.6, qPrintable(QString::number(duration)));
        QVERIFY(p.format.value("format_name").toString().contains("mov"));
        QCOMPARE(p.audio.value("codec_name").toString(), QString("aac"));
        const double level = soundLevel(events.path);
        QVERIFY2(level > 1000, qPrintable(QString("sound level %1").arg(level)));
        camera.reset();
    }

    // Catches: the default input recorded instead of the microphone chosen for the
    // camera (here the default hears a tone and the chosen one is silent).
    void chosenMicrophone_isRecordedNotTheDefault()
    {
        QProcess load;
        load.start("pactl", {"load-module", "module-null-source", "source_name=silentmic"});
        QVERIFY(load.waitForFinished(5000));
        const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
        QVERIFY(!module.isEmpty());
        const auto listed = [] {
            for (int i = 0; i < GetAudioCaptureDeviceCount(); ++i) {
                const AudioDeviceInfo* info = GetAudioCaptureDeviceInfo(i);
                if (info && QString(info->uid) == "silentmic")
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(), 5000);
        QCOMPARE(QString(GetAudioCaptureDefaultDevice()), QString("testmic"));

        Events events;
        events.path = m_dir.filePath("chosen-mic.mov");
        CBasePtr<CCameraObject> camera = OpenCamera(&events, nullptr, kTestUid, true);
        QVERIFY(camera);
        camera->SetMicrophone("silentmic");
        QCOMPARE(camera->Record(events.path.toUtf8().constData()), 0);
        QTest::qWait(1500);
        QCOMPARE(camera->StopRecord(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(events.list(), QStringList{"finish ok"}, 10000);
        camera.reset();
        QProcess::execute("pactl", {"unload-module", module});

        const Probe p = probe(events.path);
        QVERIFY(p.ok);
        QCOMPARE(p.audio.value("codec_name").toString(), QString("aac"));
        const double level = soundLevel(events.path);
        QVERIFY2(level < 100, qPrintable(QString("sound level %1: not the chosen, silent input").arg(level)));
    }

    // No microphone, or one the engine does not know: a file without sound.
    void recordingWithoutMicrophone_data()
    {
        QTest::addColumn<QByteArray>("microphone");
        QTest::addColumn<bool>("null");
        QTest::newRow("null") << QByteArray() << true;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("unknown") << QByteArray("no-such-mic") << false;
    }
    void recordingWithoutMicrophone()
    {
        QFETCH(QByteArray, microphone);
        QFETCH(bool, null);
        Events events;
        events.path = m_dir.filePath("silent.mp4");
        CBasePtr<CCameraObject> camera = OpenCamera(&events, nullptr, kTestUid, true);
        camera->SetMicrophone(null ? nullptr : microphone.constData());
        QCOMPARE(camera->Record(events.path.toUtf8().constData()), 0);
        QTest::qWait(700);
        QCOMPARE(camera->StopRecord(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(events.list(), QStringList{"finish ok"}, 10000);
        const Probe p = probe(events.path);
        QVERIFY(p.ok);
        QVERIFY(p.audio.isEmpty());
    }

    // Release during a recording completes the file, without any callback.
    void releaseWhileRecordingCompletesTheFile()
    {
        Events events;
        events.path = m_dir.filePath("released.mov");
        CBasePtr<CCameraObject> camera = OpenCamera(&events, nullptr, kTestUid, true);
        QCOMPARE(camera->Record(events.path.toUtf8().constData()), 0);
        QTest::qWait(800);
        camera.reset();
        const Probe p = probe(events.path);
        QVERIFY(p.ok);
        QVERIFY(p.format.value("duration").toString().toDouble() > 0.4);
        QTest::qWait(200);
        QVERIFY(events.list().isEmpty());
    }

    void recordThatCannotWriteStartsNothing()
    {
        Events events;
        CBasePtr<CCameraObject> camera = OpenCamera(&events, nullptr, kTestUid, true);
        QVERIFY(camera->Record(qPrintable(m_dir.filePath("missing/folder/x.mov"))) != 0);
        QVERIFY(camera->Record("") != 0);
        QVERIFY(camera->StopRecord() != 0);
        QTest::qWait(200);
        QVERIFY(events.list().isEmpty());
    }

    // An unplugged camera during a recording: the recording's error first, its file
    // closed as far as written, then the camera's error; no OnFinishRecording.
    void cameraFailsDuringRecording()
    {
        Events events;
        events.path = m_dir.filePath("unplugged.mov");
        CBasePtr<CCameraObject> camera = OpenCamera(&events, nullptr, kTestUid, true);
        QCOMPARE(camera->Record(events.path.toUtf8().constData()), 0);
        QTest::qWait(800);
        engineCamera(camera)->reader()->failForTest();
        QTRY_COMPARE_WITH_TIMEOUT(events.list(), QStringList({"recordingError", "error"}), 10000);
        QVERIFY(camera->StopRecord() != 0);
        QVERIFY(camera->Record(events.path.toUtf8().constData()) != 0);
        const Probe p = probe(events.path);
        QVERIFY(p.ok);
        QVERIFY(p.format.value("duration").toString().toDouble() > 0.3);
        camera.reset();
        // A new open gets a fresh reader of the device.
        CBasePtr<CCameraObject> again = OpenCamera(&events, nullptr, kTestUid, true);
        QVERIFY(again);
        QCOMPARE(again->Capture(qPrintable(m_dir.filePath("again.png"))), 0);
    }
    // Catches: a camera that gives fewer pictures than its rate (a slow machine, little
    // light) leaving seconds of the recording in the encoder, which holds a number of
    // frames for its lookahead, not a time: a crash then lost them all. What is on disk
    // while the recording runs reaches within a second of its clock, and the finished
    // file keeps the frame rate with the pictures held.
    void slowCamera_isOnDiskUpToTheLastSecond_data()
    {
        QTest::addColumn<int>("picturesPerSecond");
        QTest::newRow("5 pictures a second") << 5;
        QTest::newRow("12 pictures a second") << 12;
    }
    void slowCamera_isOnDiskUpToTheLastSecond()
    {
        QFETCH(int, picturesPerSecond);
        capengine::CameraRecording recording([] {});
        capengine::CameraRecording::Setup setup;
        const QString file = m_dir.filePath(QStringLiteral("slow%1.mov").arg(picturesPerSecond));
        setup.path = file.toStdString();
        setup.width = 320;
        setup.height = 240;
        setup.fps = 30;
        QVERIFY(recording.start(setup));
        QImage picture(setup.width, setup.height, QImage::Format_RGB32);
        for (int n = 0; recording.durationSeconds() < 3.0; ++n) {
            picture.fill(QColor::fromHsv(n * 37 % 360, 200, 200));
            recording.push(picture);
            QThread::msleep(1000 / picturesPerSecond);
        }
        const double at = recording.durationSeconds();
        const QString copy = m_dir.filePath(QStringLiteral("slow%1-so-far.mov").arg(picturesPerSecond));
        QFile::remove(copy);
        QVERIFY(QFile::copy(file, copy));
        const double onDisk = MediaProbe::number(probe(copy).format, "duration");
        QVERIFY2(onDisk >= at - 1.0, qPrintable(QStringLiteral("%1 s on disk at %2 s").arg(onDisk).arg(at)));

        QVERIFY(recording.finish());
        const Probe whole = probe(file, true);
        QVERIFY(whole.ok);
        const double seconds = MediaProbe::number(whole.format, "duration");
        QVERIFY2(seconds >= at - 0.1, qPrintable(QString::number(seconds)));
        const double frames = MediaProbe::number(whole.video, "nb_read_frames");
        QVERIFY2(frames >= 0.9 * 30 * seconds, qPrintable(QStringLiteral("%1 frames in %2 s").arg(frames).arg(seconds)));
    }
};

QTEST_MAIN(TestEngineCamera)
#include "tst_engine_camera.moc"
