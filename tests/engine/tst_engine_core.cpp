// The engine's core: the owning handle, callback delivery through a gate (never inside
// the call, dropped after the end), and the life cycle of engine objects (Release final,
// release from inside a callback, objects made inert by scUninitialize).
#include "engine/capengine.h"
#include "engine/core/callbackgate.h"
#include "engine/core/engineobject.h"
#include "engine/core/enginepaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// An engine object that counts its releases and lets a test look at the handle while
// Release runs.
class Probe final : public CPictureObject
{
public:
    explicit Probe(int* releases, std::function<void()> onRelease = {})
        : m_releases(releases), m_onRelease(std::move(onRelease))
    {
    }
    void SetPicture(const char*) override {}
    void Show(bool) override {}
    void Release() override
    {
        ++*m_releases;
        if (m_onRelease)
            m_onRelease();
        delete this;
    }

private:
    int* m_releases;
    std::function<void()> m_onRelease;
};

// A real-core engine object with a callback, the way every engine part builds them.
class CountingObject final : public capengine::EngineObject<CPictureObject>
{
public:
    explicit CountingObject(int* destroyed, int* shutdowns)
        : EngineObject<CPictureObject>("CPictureObject"), m_destroyed(destroyed), m_shutdowns(shutdowns)
    {
    }
    ~CountingObject() override { ++*m_destroyed; }
    void SetPicture(const char*) override {}
    void Show(bool) override {}
    void postCallback(std::function<void()> fn) { gate()->post(std::move(fn)); }

protected:
    void shutdown() override { ++*m_shutdowns; }

private:
    int* m_destroyed;
    int* m_shutdowns;
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestEngineCore : public QObject
{
    Q_OBJECT
private slots:
    // ---- CBasePtr ------------------------------------------------------------------

    void handle_releasesExactlyOnce_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("destruction") << 0;
        QTest::newRow("reset, then destruction") << 1;
        QTest::newRow("reset twice") << 2;
        QTest::newRow("assigned nullptr") << 3;
        QTest::newRow("replaced by move-assignment") << 4;
        QTest::newRow("moved into another handle") << 5;
    }
    void handle_releasesExactlyOnce()
    {
        QFETCH(int, way);
        int releases = 0;
        int otherReleases = 0;
        {
            CBasePtr<CPictureObject> handle(new Probe(&releases));
            switch (way) {
            case 1: handle.reset(); break;
            case 2: handle.reset(); handle.reset(); break;
            case 3: handle = nullptr; break;
            case 4: handle = CBasePtr<CPictureObject>(new Probe(&otherReleases)); break;
            case 5: {
                CBasePtr<CPictureObject> other(std::move(handle));
                QVERIFY(!handle);
                QVERIFY(other);
                QCOMPARE(releases, 0);
                break;
            }
            default: break;
            }
        }
        QCOMPARE(releases, 1);
        QCOMPARE(otherReleases, way == 4 ? 1 : 0);
    }

    void handle_resetClearsBeforeRelease()
    {
        CBasePtr<CPictureObject> handle;
        int releases = 0;
        bool emptyDuringRelease = false;
        handle = CBasePtr<CPictureObject>(new Probe(&releases, [&] { emptyDuringRelease = !handle; }));
        handle.reset();
        QVERIFY2(emptyDuringRelease, "the handle still held the object while it was released");
        QCOMPARE(releases, 1);
    }

    void handle_moveAssignStoresNewBeforeReleasingOld()
    {
        // CameraManager::openCamera and DlgSnapshot rely on "replace, then release the old".
        CBasePtr<CPictureObject> handle;
        int releases = 0;
        CPictureObject* seenDuringRelease = nullptr;
        handle = CBasePtr<CPictureObject>(new Probe(&releases, [&] { seenDuringRelease = handle.get(); }));
        CPictureObject* replacement = new Probe(&releases);
        handle = CBasePtr<CPictureObject>(replacement);
        QCOMPARE(seenDuringRelease, replacement);
        QCOMPARE(releases, 1);
        QCOMPARE(handle.get(), replacement);
    }

    void handle_emptyHandleIsFalseAndSafe()
    {
        CBasePtr<CPictureObject> handle;
        QVERIFY(!handle);
        QVERIFY(!CBasePtr<CPictureObject>(nullptr));
        handle.reset();
        handle = nullptr;
        handle = CBasePtr<CPictureObject>();
        QVERIFY(handle.get() == nullptr);
    }

    // ---- CallbackGate ----------------------------------------------------------------

    void gate_postedCallbackNeverRunsInsideTheCall()
    {
        auto gate = capengine::CallbackGate::create("test");
        int ran = 0;
        gate->post([&] { ++ran; });
        QCOMPARE(ran, 0);
        settle();
        QCOMPARE(ran, 1);
    }

    void gate_keepsOrderAndRunsOnGuiThread()
    {
        auto gate = capengine::CallbackGate::create("test");
        QStringList order;
        QThread* ranOn = nullptr;
        gate->post([&] { order << "first"; });
        std::thread([&] { gate->post([&] { order << "second"; ranOn = QThread::currentThread(); }); }).join();
        gate->post([&] { order << "third"; });
        settle();
        QCOMPARE(order, QStringList({"first", "second", "third"}));
        QCOMPARE(ranOn, QCoreApplication::instance()->thread());
    }

    void gate_closeDropsPostedCallbacks()
    {
        auto gate = capengine::CallbackGate::create("test");
        int ran = 0;
        gate->post([&] { ++ran; });
        gate->close();
        settle();
        QCOMPARE(ran, 0);
        QVERIFY(!gate->call([&] { ++ran; }));
        QCOMPARE(ran, 0);
    }

    void gate_closeWaitsForCallbackOnAnotherThread()
    {
        auto gate = capengine::CallbackGate::create("test");
        std::atomic<bool> entered{false};
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            gate->call([&] {
                entered = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                finished = true;
            });
        });
        while (!entered)
            std::this_thread::yield();
        gate->close();
        const bool finishedWhenCloseReturned = finished;
        worker.join();
        QVERIFY2(finishedWhenCloseReturned, "close() returned while a callback was still running");
    }

    void gate_closeInsideOwnCallbackDefersUntilItReturns()
    {
        auto gate = capengine::CallbackGate::create("test");
        QStringList order;
        gate->post([&] {
            gate->close();   // must not wait for itself
            gate->afterCallbacks([&] { order << "after"; });
            order << "callback end";
        });
        gate->post([&] { order << "dropped"; });
        settle();
        QCOMPARE(order, QStringList({"callback end", "after"}));
    }

    // ---- Engine objects (real core) -------------------------------------------------------

    void object_releaseIsFinalEvenWithCallbackPosted()
    {
        int destroyed = 0, shutdowns = 0, ran = 0;
        auto* object = new CountingObject(&destroyed, &shutdowns);
        CBasePtr<CPictureObject> handle(object);
        object->postCallback([&] { ++ran; });
        handle.reset();
        QCOMPARE(shutdowns, 1);
        QCOMPARE(destroyed, 1);
        settle();
        QCOMPARE(ran, 0);
    }

    void object_releaseInsideOwnCallbackFreesAfterItReturns()
    {
        int destroyed = 0, shutdowns = 0;
        int destroyedRightAfterRelease = -1;
        auto* object = new CountingObject(&destroyed, &shutdowns);
        CBasePtr<CPictureObject> handle(object);
        object->postCallback([&] {
            handle.reset();   // as DlgSnapshot does on OnClose
            destroyedRightAfterRelease = destroyed;
        });
        settle();
        QCOMPARE(destroyedRightAfterRelease, 0);
        QCOMPARE(destroyed, 1);
        QCOMPARE(shutdowns, 1);
    }

    void object_scUninitializeMakesLiveObjectsInert()
    {
        int destroyed = 0, shutdowns = 0, ran = 0;
        auto* object = new CountingObject(&destroyed, &shutdowns);
        CBasePtr<CPictureObject> handle(object);
        const int liveBefore = capengine::LiveObject::liveCount();
        object->postCallback([&] { ++ran; });
        scUninitialize();
        QCOMPARE(shutdowns, 1);
        QVERIFY(object->isInert());
        settle();
        QCOMPARE(ran, 0);
        QCOMPARE(destroyed, 0);   // still the application's until it releases it
        handle.reset();
        QCOMPARE(destroyed, 1);
        QCOMPARE(shutdowns, 1);   // not stopped a second time
        QCOMPARE(capengine::LiveObject::liveCount(), liveBefore - 1);
    }

    // ---- Data folder ------------------------------------------------------------------------

    void dataFolder_isEngineAudioUnderTheAppDataFolder()
    {
        // Never the recorder's temporary root, which the application empties.
        const QString expected =
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/EngineAudio";
        QVERIFY(expected.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(!QDir(expected).exists());
        QCOMPARE(capengine::engineDataFolder(), expected);
        QVERIFY(QDir(expected).exists());
    }
};

QTEST_MAIN(TestEngineCore)
#include "tst_engine_core.moc"
