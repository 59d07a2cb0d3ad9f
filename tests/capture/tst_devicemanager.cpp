// DeviceManager against the fake engine: display and device queries with
// missing records, the screen-permission rule, the system-sound source rename,
// and hot-plug notifications crossing from an engine thread to the GUI thread.
#include "capture/devicemanager.h"
#include "core/signalstransfer.h"
#include "core/utils.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovsettings.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

// Each test runs on a new fake engine that init() fills with two displays, two microphones and one
// output, and puts its questions to the DeviceManager singleton. A test changes single engine
// answers with script() before it asks, and reads the engine's call log afterwards. cleanup() must
// release the singleton before the engine is deleted, because release() still calls the engine to
// take its listener out. The notification tests connect to SignalsTransfer, fire a change from
// another thread and let the event loop deliver the queued call.
class TestDeviceManager : public QObject {
    Q_OBJECT
private:
    FakeEngine* m_fake = nullptr;

private slots:
    void init()
    {
        m_fake = new FakeEngine;
        // The rectangles hold edges, not sizes: Side runs from x 1920 to 3200 and from y 0 to
        // 1024, so it is 1280 by 1024. The last value is the scale, by which
        // isRetinaCurrentDisplay() says no for 1.0 and yes for 2.0.
        m_fake->setDisplays({{"Primary", CRect{0, 0, 1920, 1080}, 1.0},
                             {"Side", CRect{1920, 0, 3200, 1024}, 2.0}});
        // The last argument is the uid of the default device. It belongs to the second entry, so
        // taking the first one as the default would fail audioDevices().
        m_fake->setAudioCaptureDevices({{"Built-in Mic", "mic-1"}, {"USB Mic", "usb-2"}}, "usb-2");
        m_fake->setAudioRenderDevices({{"Speakers", "out-1"}});
    }
    void cleanup()
    {
        DeviceManager::release();
        delete m_fake;
        m_fake = nullptr;
    }

    void displays()
    {
        DeviceManager* dm = DeviceManager::instance();
        QCOMPARE(dm->getDisplayCount(), 2);
        QCOMPARE(dm->getDisplayName(1), QString("Side"));
        // Exclusive engine edges become an inclusive QRect of the display's size.
        QCOMPARE(dm->getFullScreenRect(1), QRect(1920, 0, 1280, 1024));
        QVERIFY(dm->isFullScreen(QRect(0, 0, 1920, 1080), 0));
        // One pixel more in width is already refused, so a test for merely covering the display
        // would not do.
        QVERIFY(!dm->isFullScreen(QRect(0, 0, 1921, 1080), 0));
        QVERIFY(!dm->isRetinaCurrentDisplay(0));
        QVERIFY(dm->isRetinaCurrentDisplay(1));

        dm->setUseDisplay(1);
        // The first value(0) picks the first logged call, the second its first argument. Without a
        // call this gives 0, which is why the test selects display 1 and not 0.
        QCOMPARE(m_fake->calls("UseDisplay").value(0).value(0).toInt(), 1);
    }

    // A count the engine reports without a record behind it: empty answers.
    void missingDisplayRecord()
    {
        // Only the count is scripted. init() gave records for indexes 0 and 1, so index 2 lies
        // within the count but has nothing behind it.
        m_fake->script("GetDisplayCount", 3);
        DeviceManager* dm = DeviceManager::instance();
        QCOMPARE(dm->getDisplayCount(), 3);
        QCOMPARE(dm->getDisplayName(2), QString());
        QCOMPARE(dm->getFullScreenRect(2), QRect());
        QVERIFY(dm->getFullScreenRect(2).isNull());
        QVERIFY(!dm->isRetinaCurrentDisplay(2));
        QVERIFY(!dm->isFullScreen(QRect(0, 0, 10, 10), 2));
    }

    void selectedDisplayRectIsInclusive()
    {
        m_fake->script("GetSelectedDisplayWidth", 1920);
        m_fake->script("GetSelectedDisplayHeight", 1080);
        QCOMPARE(DeviceManager::instance()->getSelectedDisplayRect(), QRect(0, 0, 1920, 1080));
        // QRect stores the right edge as left + width - 1, here 0 + 1920 - 1 = 1919.
        QCOMPARE(DeviceManager::instance()->getSelectedDisplayRect().right(), 1919);
    }

    void audioDevices()
    {
        DeviceManager* dm = DeviceManager::instance();
        QCOMPARE(dm->getAudioCaptureDeviceCount(), 2);
        QCOMPARE(dm->getAudioCaptureDeviceInfo(1), QString("USB Mic"));
        QCOMPARE(dm->getAudioCaptureDeviceInfo(5), QString());
        QCOMPARE(dm->getAudioCaptureUID("USB Mic"), QString("usb-2"));
        QCOMPARE(dm->getAudioCaptureUID("usb mic"), QString());   // case-sensitive
        QCOMPARE(dm->getAudioCaptureUID("Nothing"), QString());
        QCOMPARE(dm->getAudioCaptureDefaultDevice(), QString("usb-2"));
        QCOMPARE(dm->getAudioRenderDeviceCount(), 1);
        // For outputs the name and the uid come joined by " - ", while getAudioCaptureDeviceInfo()
        // gives the name alone.
        QCOMPARE(dm->getAudioRenderDevUID(0), QString("Speakers - out-1"));
        QCOMPARE(dm->getAudioRenderDevUID(1), QString());
    }

    void screenPermission_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("expected");
        QTest::newRow("granted") << int(Permission_Granted) << int(Permission_Granted);
        QTest::newRow("refused") << int(Permission_Refused) << int(Permission_Refused);
        // "Not asked" has to come out as refused, so a caller needs no third case.
        QTest::newRow("not asked") << int(Permission_NotAsked) << int(Permission_Refused);
    }
    void screenPermission()
    {
        QFETCH(int, engine);
        QFETCH(int, expected);
        m_fake->script("RequestPermissionScreenCapture", engine);
        QCOMPARE(DeviceManager::instance()->isPermissionScreenCapture(), expected);
        // The same question again: the first answer must not change what the second one says.
        QCOMPARE(DeviceManager::instance()->isPermissionScreenCapture(), expected);
        // This system never counts as one that asks first, so the marker stays.
        QVERIFY(!OvSettings::instance()->applicationParam("PermissionScreenCapture").isValid());
    }

    void systemSoundSource()
    {
        const QString ours = Utils::getAudioDriverName();
        // A name that differs from ours forces the rename on the first check.
        m_fake->setVirtualDriverName(ours + "-other");
        // The engine's answer is a code, not a truth value: 0 makes the check true, and 1 further
        // down makes it false.
        m_fake->script("CheckVirtualAudioDriver", 0);
        DeviceManager* dm = DeviceManager::instance();
        QVERIFY(dm->checkVirtualAudioDriver());
        QCOMPARE(m_fake->calls("SetVirtualAudioDriverName").size(), 1);
        QCOMPARE(m_fake->calls("SetVirtualAudioDriverName")[0][0].toString(), ours);

        // With the log emptied, the count below covers the second check alone. The fake still has
        // the name it was given by the first.
        m_fake->clearCalls();
        QVERIFY(dm->checkVirtualAudioDriver());   // now the names agree: no rename
        QCOMPARE(m_fake->calls("SetVirtualAudioDriverName").size(), 0);

        m_fake->script("CheckVirtualAudioDriver", 1);
        QVERIFY(!dm->checkVirtualAudioDriver());
    }

    void notificationsFromAnEngineThreadReachTheGuiThread_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("display") << int(FakeDeviceChange::Display);
        QTest::newRow("capture") << int(FakeDeviceChange::AudioCapture);
        QTest::newRow("render") << int(FakeDeviceChange::AudioRender);
        QTest::newRow("camera") << int(FakeDeviceChange::VideoCapture);
    }
    void notificationsFromAnEngineThreadReachTheGuiThread()
    {
        QFETCH(int, change);
        // Creating the instance registers the listener with the engine. Without it the change
        // would reach nobody.
        DeviceManager::instance();
        QThread* receivedOn = nullptr;
        int received = 0;
        // A typed receiver that notes where it ran.
        auto note = [&] { receivedOn = QThread::currentThread(); ++received; };
        QMetaObject::Connection c;
        switch (static_cast<FakeDeviceChange>(change)) {
        case FakeDeviceChange::Display:
            // With this object as context and a queued connection, the lambda runs in this
            // object's thread, so the plain local variables it writes need no lock.
            c = connect(SignalsTransfer::instance(), &SignalsTransfer::displayChange, this, note, Qt::QueuedConnection);
            break;
        case FakeDeviceChange::AudioCapture:
            c = connect(SignalsTransfer::instance(), &SignalsTransfer::audioCaptureChange, this, note, Qt::QueuedConnection);
            break;
        case FakeDeviceChange::AudioRender:
            c = connect(SignalsTransfer::instance(), &SignalsTransfer::audioRenderChange, this, note, Qt::QueuedConnection);
            break;
        case FakeDeviceChange::VideoCapture:
            c = connect(SignalsTransfer::instance(), &SignalsTransfer::cameraDeviceChange, this, note, Qt::QueuedConnection);
            break;
        }
        m_fake->fireDeviceChange(static_cast<FakeDeviceChange>(change), FakeDelivery::FromThread);
        // The macro runs the event loop while it waits, and that is when the queued call arrives.
        QTRY_COMPARE(received, 1);
        QCOMPARE(receivedOn, QThread::currentThread());
        // The lambda refers to local variables, and this object lives on after the method, so the
        // connection must not stay.
        disconnect(c);
    }

    // The listener is unregistered before it is deleted, so a late change
    // reaches nothing.
    void releaseUnregistersTheListener()
    {
        DeviceManager::instance();
        QVERIFY(m_fake->deviceListener() != nullptr);
        int received = 0;
        auto c = connect(SignalsTransfer::instance(), &SignalsTransfer::displayChange, this,
                         [&] { ++received; }, Qt::QueuedConnection);
        DeviceManager::release();
        QCOMPARE(m_fake->deviceListener(), nullptr);
        // One call registered the listener, the second is release() passing null to take it out.
        QCOMPARE(m_fake->calls("RegisterDeviceNotifies").size(), 2);
        // A null pointer may be logged as a null or as an invalid QVariant, and both count.
        QVERIFY(m_fake->calls("RegisterDeviceNotifies").last().value(0).isNull()
                || !m_fake->calls("RegisterDeviceNotifies").last().value(0).isValid());
        m_fake->fireDeviceChange(FakeDeviceChange::Display, FakeDelivery::FromThread);
        // There is no event to wait for when nothing should come, so the loop runs for 50 ms to
        // give a stray queued call time to show up in the count.
        QTest::qWait(50);
        QCOMPARE(received, 0);
        QVERIFY(m_fake->violations().isEmpty());
        disconnect(c);
    }
};

QTEST_MAIN(TestDeviceManager)
#include "tst_devicemanager.moc"
