// The real engine without an X server (offscreen): scInitialize fails cleanly and can be
// retried, and before a start, after a failed start and after scUninitialize every factory
// gives an empty handle, the window list is empty but present and queries give their
// failure results.
#include "enginetestutil.h"

#include "engine/capengine.h"
#include "engine/core/realengine.h"

#include <QDir>
#include <QWidget>
#include <QtTest>

class TestEngineLifecycle : public QObject
{
    Q_OBJECT
private slots:
    // Runs first, so that its first row really meets an engine never started.
    void inactiveEngine_givesFailureResultsWithoutCrashing_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("before scInitialize") << 0;
        QTest::newRow("after a failed scInitialize") << 1;
        QTest::newRow("after scUninitialize") << 2;
    }
    void inactiveEngine_givesFailureResultsWithoutCrashing()
    {
        QFETCH(int, state);
        if (state >= 1)
            QVERIFY(scInitialize() != 0);
        if (state == 2)
            scUninitialize();

        QWidget view;
        QCOMPARE(factoriesGivingObjects(&view), QStringList());

        CBasePtr<CWindowListObject> windows = scFindWindow(kWindowsOfOthersShown);
        QVERIFY2(windows, "scFindWindow must give a list, even an empty one");
        QCOMPARE(windows->Count(), 0);
        QCOMPARE(windows->GetItem(0).id, 0u);
        const CRect r = GetWindowRect(12345);
        QVERIFY(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0);
        QCOMPARE(IsWindowVisible(12345), 0);

        // Bad indexes give nullptr records, texts are never nullptr, sizes and free space
        // of what is not there fail.
        QVERIFY(GetDisplayInfo(-1) == nullptr);
        QVERIFY(GetAudioCaptureDeviceInfo(-1) == nullptr);
        QVERIFY(GetAudioRenderDeviceInfo(1 << 20) == nullptr);
        QVERIFY(GetCameraDevice(-1) == nullptr);
        QVERIFY(GetCameraDefaultDevice() != nullptr);
        QVERIFY(GetFileSystemFreeSize(nullptr) < 0);
        QVERIFY(GetFileSystemFreeSize("/nonexistent/folder") < 0);
        QCOMPARE(GetFileSize(nullptr), int64_t(0));
        const MediaFileInfo media = GetMediaFileInfo("/nonexistent.mp4");
        QVERIFY(media.duration == 0 && !media.hasVideo && media.width == 0 && media.height == 0);
        QVERIFY(GetAVFormatCodecs(OutputVideoFileType(7)) == nullptr);

        // Setters are accepted in every state.
        UseDisplay(3);
        SetWatermark(nullptr, 0, 0, 0, 0);
        SetZoomTipsFormat(nullptr);
        RegisterDeviceNotifies(nullptr);
        SetVirtualAudioDriverName(QStringLiteral("x"));
        DeleteAudioRecordTempFiles();
    }

    void scInitialize_failsWithoutX11AndCanBeRetried()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QCOMPARE(scInitialize(), int(capengine::RealEngine::InitNoX11));
        QVERIFY(readEngineLog().contains("the session is not X11"));
        // A later call tries again instead of pretending to be ready.
        QCOMPARE(scInitialize(), int(capengine::RealEngine::InitNoX11));
        scUninitialize();
        scUninitialize();
    }
};

QTEST_MAIN(TestEngineLifecycle)
#include "tst_engine_lifecycle.moc"
