// CameraManager and CameraCallback against the fake engine: the camera list (every
// camera, the default first), opening by name and the old camera released when an open
// fails, the "replace, then release" order of the default open, the microphone rules of
// record() and setMic(), operations without a camera, and engine callbacks from a
// foreign thread reaching the hub's receivers queued on the GUI thread.
#include "capture/cameracallback.h"
#include "capture/cameramanager.h"
#include "capture/devicemanager.h"
#include "core/signalstransfer.h"

#include "engine/fake/fakeengine.h"

#include "fakeenginecheck.h"

#include <QSignalSpy>
#include <QThread>
#include <QWidget>
#include <QtTest>

class TestCameraManager : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    QWidget* m_preview = nullptr;

    FakeCamera* lastCamera() const { return m_fake->last<FakeCamera>(); }

private slots:
    void init()
    {
        m_fake = new FakeEngine;
        m_fake->setDisplays({{"Primary", CRect{0, 0, 1920, 1080}, 1.0}});
        m_fake->setCameras({{"Front", "cam-front"}, {"USB Cam", "cam-usb"}, {"Desk", "cam-desk"}});
        m_fake->setAudioCaptureDevices({{"Built-in Mic", "mic-1"}, {"USB Mic", "usb-2"}}, "usb-2");
        QCOMPARE(scInitialize(), 0);
        m_preview = new QWidget;
    }
    void cleanup()
    {
        CameraManager::release();
        DeviceManager::release();
        delete m_preview;
        verifyFakeEngineClean(m_fake);
        scUninitialize();
        delete m_fake;
        m_fake = nullptr;
    }

    // A list with only the default camera would leave the chooser with one row.
    void camerasListEveryCameraDefaultFirst_data()
    {
        QTest::addColumn<QString>("defaultUid");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first is default") << "cam-front" << QStringList{"Front", "USB Cam", "Desk"};
        QTest::newRow("second is default") << "cam-usb" << QStringList{"USB Cam", "Front", "Desk"};
        QTest::newRow("last is default") << "cam-desk" << QStringList{"Desk", "Front", "USB Cam"};
        QTest::newRow("no default") << "" << QStringList{"Front", "USB Cam", "Desk"};
        QTest::newRow("uid case differs") << "CAM-USB" << QStringList{"Front", "USB Cam", "Desk"};
    }
    void camerasListEveryCameraDefaultFirst()
    {
        QFETCH(QString, defaultUid);
        QFETCH(QStringList, expected);
        m_fake->script("GetCameraDefaultDevice", defaultUid);
        QCOMPARE(CameraManager::instance()->getCameras(), expected);
        QCOMPARE(CameraManager::instance()->getDefualCamera(), defaultUid);
    }

    void noCamerasGiveAnEmptyList()
    {
        m_fake->setCameras({});
        CameraManager* cm = CameraManager::instance();
        QVERIFY(cm->getCameras().isEmpty());
        QCOMPARE(cm->getDefualCamera(), QString());
        QVERIFY(!cm->openCamera(m_preview, true));
        QVERIFY(!cm->isCameraRunning());
    }

    // A record the engine does not give is skipped, not read.
    void missingRecordIsSkipped()
    {
        m_fake->script("GetCameraDeviceCount", 5);
        QCOMPARE(CameraManager::instance()->getCameras(), QStringList({"Front", "USB Cam", "Desk"}));
    }

    void openByNameUsesThatCamera_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("recorderWindow");
        QTest::newRow("default") << "Front" << "cam-front" << true;
        QTest::newRow("second, overlay") << "USB Cam" << "cam-usb" << false;
    }
    void openByNameUsesThatCamera()
    {
        QFETCH(QString, name);
        QFETCH(QString, uid);
        QFETCH(bool, recorderWindow);
        CameraManager* cm = CameraManager::instance();
        QVERIFY(cm->openCamera(name, m_preview, recorderWindow));
        QVERIFY(cm->isCameraRunning());
        FakeCamera* camera = lastCamera();
        QVERIFY(camera);
        QCOMPARE(camera->uid(), uid);
        QCOMPARE(camera->preview(), m_preview);
        QCOMPARE(camera->recorderWindow(), recorderWindow);
        const QVariantList args = m_fake->calls("OpenCamera").last();
        QVERIFY(args.value(4).isNull());   // the reserved argument
    }

    // The name is matched exactly; a failed open leaves no camera open, even the old one.
    void failedOpenClosesThePreviousCamera_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("engineRefuses");
        QTest::newRow("unknown name") << "Nothing" << false;
        QTest::newRow("name case differs") << "usb cam" << false;
        QTest::newRow("engine refuses") << "USB Cam" << true;
    }
    void failedOpenClosesThePreviousCamera()
    {
        QFETCH(QString, name);
        QFETCH(bool, engineRefuses);
        CameraManager* cm = CameraManager::instance();
        QVERIFY(cm->openCamera(m_preview, true));
        FakeCamera* first = lastCamera();
        QVERIFY(first && !first->isReleased());
        if (engineRefuses)
            m_fake->script("OpenCamera", false);
        QVERIFY(!cm->openCamera(name, m_preview, true));
        QVERIFY(first->isReleased());
        QVERIFY(!cm->isCameraRunning());
        QCOMPARE(m_fake->liveObjectCount(), 0);
        // Operations without a camera fail or do nothing.
        QVERIFY(!cm->record("/tmp/x.mov", "mic"));
        QVERIFY(!cm->stopRecord());
        QVERIFY(!cm->capture("/tmp/x.png"));
        cm->pause();
        cm->resume();
        QCOMPARE(cm->getVideoDuration(), 0.0);
        QCOMPARE(cm->getVideoFileSize(), qint64(0));
        int w = -1, h = -1;
        cm->getVideoSize(w, h);
        QCOMPARE(w, 0);
        QCOMPARE(h, 0);
    }

    // The webcam window reopens the default camera while one is open: the new one must be
    // open before the old one goes, so that a camera opened twice keeps its device.
    void defaultOpenReplacesThenReleases()
    {
        CameraManager* cm = CameraManager::instance();
        QVERIFY(cm->openCamera(m_preview, true));
        FakeCamera* first = lastCamera();
        bool firstAliveAtSecondOpen = false;
        m_fake->onCall("OpenCamera", [&](const QVariantList&) {
            firstAliveAtSecondOpen = !first->isReleased();
            return QVariant(true);
        });
        QVERIFY(cm->openCamera(m_preview, false));
        QVERIFY(firstAliveAtSecondOpen);
        QVERIFY(first->isReleased());
        QVERIFY(lastCamera() != first);
        QCOMPARE(lastCamera()->uid(), QString("cam-front"));
        QCOMPARE(m_fake->liveObjectCount(), 1);
    }

    // Any non-empty text records with the system's default microphone, not the text.
    void recordMicrophoneRules_data()
    {
        QTest::addColumn<QString>("microphone");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("a name") << "Built-in Mic" << QVariant(QString("usb-2"));
        QTest::newRow("any text") << "whatever" << QVariant(QString("usb-2"));
        QTest::newRow("empty") << "" << QVariant();
    }
    void recordMicrophoneRules()
    {
        QFETCH(QString, microphone);
        QFETCH(QVariant, expected);
        CameraManager* cm = CameraManager::instance();
        QVERIFY(cm->openCamera(m_preview, true));
        QVERIFY(cm->record("/tmp/cam.mov", microphone));
        const QStringList names = m_fake->callNames();
        const int mic = names.lastIndexOf("CCameraObject::SetMicrophone");
        const int rec = names.lastIndexOf("CCameraObject::Record");
        QVERIFY(mic >= 0 && mic < rec);   // the microphone is set before the recording starts
        QCOMPARE(m_fake->calls("CCameraObject::SetMicrophone").last().value(0), expected);
        QCOMPARE(m_fake->calls("CCameraObject::Record").last().value(0).toString(), QString("/tmp/cam.mov"));
        QVERIFY(lastCamera()->isRecording());
    }

    void setMicPassesTheText()
    {
        CameraManager* cm = CameraManager::instance();
        QVERIFY(cm->openCamera(m_preview, true));
        cm->setMic("mic-1");
        QCOMPARE(lastCamera()->microphone(), QString("mic-1"));
        cm->setMic(QString());
        QVERIFY(!m_fake->calls("CCameraObject::SetMicrophone").last().value(0).isValid());
    }

    void operationsReachTheCamera()
    {
        CameraManager* cm = CameraManager::instance();
        QVERIFY(cm->openCamera(m_preview, true));
        FakeCamera* camera = lastCamera();
        camera->script("GetVideoSize", QSize(1280, 720));
        camera->script("Duration", 2.5);
        camera->script("FileSize", qint64(123456));
        int w = 0, h = 0;
        cm->getVideoSize(w, h);
        QCOMPARE(QSize(w, h), QSize(1280, 720));
        QVERIFY(cm->capture("/tmp/still.png"));
        camera->script("Capture", 1);
        QVERIFY(!cm->capture("/tmp/still.png"));
        camera->scriptOnce("Record", 2);
        QVERIFY(!cm->record("/tmp/cam.mov", ""));
        QVERIFY(!cm->stopRecord());   // nothing was started
        QVERIFY(cm->record("/tmp/cam.mov", ""));
        cm->pause();
        QVERIFY(lastCamera()->isPaused());
        cm->resume();
        QVERIFY(!lastCamera()->isPaused());
        QCOMPARE(cm->getVideoDuration(), 2.5);
        QCOMPARE(cm->getVideoFileSize(), qint64(123456));
        QVERIFY(cm->stopRecord());
        QVERIFY(!cm->stopRecord());
        QVERIFY(!cm->isSupportPreset(CAMERA_RESOLUTION_FIRST));
    }

    // The engine calls back on its own thread; the webcam window connects queued and
    // must be called on the GUI thread, once per event, with the value the engine gave.
    void callbacksFromAnEngineThreadReachTheHubQueued()
    {
        CameraManager* cm = CameraManager::instance();
        QVERIFY(cm->openCamera(m_preview, true));
        QVERIFY(cm->record("/tmp/cam.mov", "mic"));
        QStringList events;
        QList<QThread*> threads;
        SignalsTransfer* hub = SignalsTransfer::instance();
        auto c1 = connect(hub, &SignalsTransfer::cameraRecordFinish, this, [&](bool failed) {
            events << QString("finish %1").arg(failed);
            threads << QThread::currentThread();
        }, Qt::QueuedConnection);
        auto c2 = connect(hub, &SignalsTransfer::cameraRecordError, this, [&] {
            events << "recordError";
            threads << QThread::currentThread();
        }, Qt::QueuedConnection);
        auto c3 = connect(hub, &SignalsTransfer::cameraErrorOccurred, this, [&](bool ok) {
            events << QString("error %1").arg(ok);
            threads << QThread::currentThread();
        }, Qt::QueuedConnection);

        QVERIFY(cm->stopRecord());
        lastCamera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(false); }, FakeDelivery::FromThread);
        lastCamera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(true); }, FakeDelivery::FromThread);
        lastCamera()->fire([](CCameraCallback* cb) { cb->OnRecordingErrorOccurred(); }, FakeDelivery::FromThread);
        lastCamera()->fire([](CCameraCallback* cb) { cb->OnErrorOccurred(); }, FakeDelivery::FromThread);
        QVERIFY(events.isEmpty());   // nothing runs on the engine's thread
        QTRY_COMPARE(events.size(), 4);
        QCOMPARE(events, QStringList({"finish 0", "finish 1", "recordError", "error 0"}));
        for (QThread* t : threads)
            QCOMPARE(t, QThread::currentThread());
        // The handle stays after a camera error, until the next open or release().
        QVERIFY(cm->isCameraRunning());
        disconnect(c1);
        disconnect(c2);
        disconnect(c3);
    }

    // release() releases the camera before the callback goes; a late event is dropped.
    void releaseClosesTheCameraAndStartsAfresh()
    {
        CameraManager* cm = CameraManager::instance();
        QVERIFY(cm->openCamera(m_preview, true));
        FakeCamera* camera = lastCamera();
        QVERIFY(cm->record("/tmp/cam.mov", ""));
        CameraManager::release();
        QVERIFY(camera->isReleased());
        QVERIFY(!CameraManager::instance()->isCameraRunning());
    }
};

QTEST_MAIN(TestCameraManager)
#include "tst_cameramanager.moc"
