// ScreenRegion, its box and selection callbacks and RECT2QRect against the fake engine:
// the conversion table (minimum size, display size, edges, a display away from the
// origin), the box made once and moved afterwards, the callback order of a drag, the
// area selection's replacement and results, and the permission gate.
#include "capturetestutil.h"

#include "capture/devicemanager.h"
#include "capture/screencapturecallback.h"
#include "capture/screencropcallback.h"
#include "capture/screenregion.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include "fakeenginecheck.h"

#include <QDialog>
#include <QSignalSpy>
#include <QtTest>

class TestScreenRegion : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    QStringList m_hubEvents;   // hub signals in the order they came

    void listenToHub()
    {
        SignalsTransfer* hub = SignalsTransfer::instance();
        connect(hub, &SignalsTransfer::toHideMainWindow, this, [this] { m_hubEvents << "hide"; });
        connect(hub, &SignalsTransfer::toShowWindowAndRegion, this, [this] { m_hubEvents << "show"; });
        connect(hub, &SignalsTransfer::toSetVideoEnable, this,
                [this](bool on) { m_hubEvents << QString("video %1").arg(on); });
        connect(hub, &SignalsTransfer::endSelectRegion, this, [this](QRect r) {
            m_hubEvents << QString("end %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        });
    }

private slots:
    void init()
    {
        m_fake = new FakeEngine;
        m_fake->setDisplays(CaptureTest::twoDisplays());
        scInitialize();
        m_hubEvents.clear();
        listenToHub();
    }
    void cleanup()
    {
        ScreenRegion::release();
        verifyFakeEngineClean(m_fake);   // nothing left on screen
        CaptureTest::releaseAppAndFakeEngine(m_fake);
    }

    void rect2QRect_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<CRect>("source");
        QTest::addColumn<QRect>("expected");

        // Display 0 is 1920 x 1080 at the origin; display 1 is 1280 x 1024 at (1920, 200).
        QTest::newRow("fractions truncate, tiny grows to 64") << 0 << CRect{5.9, 5.9, 16.6, 26.1} << QRect(5, 5, 64, 64);
        QTest::newRow("63 grows to 64") << 0 << CRect{10, 10, 73, 73} << QRect(10, 10, 64, 64);
        QTest::newRow("64 stays") << 0 << CRect{10, 10, 74, 74} << QRect(10, 10, 64, 64);
        QTest::newRow("65 stays") << 0 << CRect{10, 10, 75, 75} << QRect(10, 10, 65, 65);
        QTest::newRow("exclusive edges keep the size") << 0 << CRect{100, 50, 740, 530} << QRect(100, 50, 640, 480);
        QTest::newRow("fractional edges keep a whole width") << 0 << CRect{1.2, 2.3, 201.2, 102.3} << QRect(1, 2, 200, 100);
        QTest::newRow("wider than the display") << 0 << CRect{-100, 0, 2100, 500} << QRect(0, 0, 1920, 500);
        QTest::newRow("taller than the display") << 0 << CRect{0, 0, 300, 5000} << QRect(0, 0, 300, 1080);
        QTest::newRow("over the right edge moves left") << 0 << CRect{1800, 100, 2000, 300} << QRect(1720, 100, 200, 200);
        QTest::newRow("over the bottom edge moves up") << 0 << CRect{0, 1000, 100, 1200} << QRect(0, 880, 100, 200);
        QTest::newRow("negative x moves right") << 0 << CRect{-30.5, 20, 69.5, 120} << QRect(0, 20, 100, 100);
        QTest::newRow("negative y moves down") << 0 << CRect{20, -64, 120, 36} << QRect(20, 0, 100, 100);
        QTest::newRow("whole display") << 0 << CRect{0, 0, 1920, 1080} << QRect(0, 0, 1920, 1080);
        // The region is the selected display's own: its size bounds it, its origin does
        // not shift it.
        QTest::newRow("display away from origin, inside") << 1 << CRect{100, 100, 300, 300} << QRect(100, 100, 200, 200);
        QTest::newRow("display away from origin, its right edge") << 1 << CRect{1200, 10, 1400, 210} << QRect(1080, 10, 200, 200);
        QTest::newRow("display away from origin, its bottom edge") << 1 << CRect{0, 1000, 100, 1100} << QRect(0, 924, 100, 100);
        QTest::newRow("display away from origin, its width") << 1 << CRect{0, 0, 1600, 1000} << QRect(0, 0, 1280, 1000);
        QTest::newRow("display away from origin, whole") << 1 << CRect{0, 0, 1280, 1024} << QRect(0, 0, 1280, 1024);
    }
    void rect2QRect()
    {
        QFETCH(int, display);
        QFETCH(CRect, source);
        QFETCH(QRect, expected);
        DeviceManager::instance()->setUseDisplay(display);
        QCOMPARE(RECT2QRect(source), expected);
    }

    // Without any display the region keeps its own size instead of collapsing.
    void rect2QRect_noDisplay()
    {
        m_fake->setDisplays({});
        QCOMPARE(RECT2QRect(CRect{10, 10, 20, 20}), QRect(10, 10, 64, 64));
        QCOMPARE(RECT2QRect(CRect{10, 10, 810, 610}), QRect(10, 10, 800, 600));
    }

    void boxCreatedOnceThenMoved()
    {
        RecordParameter::instance()->setKeepRatio(true);
        ScreenRegion* region = ScreenRegion::instance();
        QVERIFY(!region->hasScreenRegion());

        region->showRegionBox(QRect(0, 0, 101, 51));   // odd sizes round down to even
        QCOMPARE(m_fake->callCount("scShowScreenCropBox"), 1);
        FakeCropBox* box = m_fake->last<FakeCropBox>();
        QVERIFY(box);
        QCOMPARE(box->rect(), (CRect{0, 0, 100, 50}));
        QVERIFY(box->keepRatio());
        QCOMPARE(box->ratioWidth(), 100);
        QCOMPARE(box->ratioHeight(), 50);
        QVERIFY(region->hasScreenRegion());
        QCOMPARE(OvSettings::instance()->applicationParam("VideoLast/VideoRect").toRect(), QRect(0, 0, 100, 64));

        region->showRegionBox(QRect(10, 20, 200, 100));
        region->showRegionBox();   // already shown: nothing
        QCOMPARE(m_fake->callCount("scShowScreenCropBox"), 1);
        QCOMPARE(m_fake->objects<FakeCropBox>().size(), 1);
        QCOMPARE(box->calls("SetRect").size(), 1);
        QCOMPARE(box->rect(), (CRect{10, 20, 210, 120}));
        QCOMPARE(region->resultRegion(), QRect(10, 20, 200, 100));
        QCOMPARE(OvSettings::instance()->applicationParam("VideoLast/VideoRect").toRect(), QRect(10, 20, 200, 100));

        // Hidden, then shown again at the kept rectangle: a new box.
        region->hideRegionBox();
        QVERIFY(box->isReleased());
        region->showRegionBox();
        QCOMPARE(m_fake->callCount("scShowScreenCropBox"), 2);
        QCOMPARE(m_fake->last<FakeCropBox>()->rect(), (CRect{10, 20, 210, 120}));
    }

    // An empty handle leaves the box hidden, and the next call tries again.
    void refusedBoxIsTriedAgain()
    {
        m_fake->scriptOnce("scShowScreenCropBox", false);
        ScreenRegion* region = ScreenRegion::instance();
        region->showRegionBox(QRect(0, 0, 200, 100));
        QCOMPARE(m_fake->objects<FakeCropBox>().size(), 0);
        region->showRegionBox(QRect(0, 0, 300, 100));
        QCOMPARE(m_fake->objects<FakeCropBox>().size(), 1);
        QCOMPARE(m_fake->last<FakeCropBox>()->rect(), (CRect{0, 0, 300, 100}));
    }

    // A drag: hide the main window at its start, keep every rectangle, and report the
    // last one, at least 64 on each side, once the drag ends.
    void dragCallbackOrder()
    {
        ScreenRegion* region = ScreenRegion::instance();
        region->showRegionBox(QRect(100, 100, 400, 300));
        FakeCropBox* box = m_fake->last<FakeCropBox>();
        QVERIFY(box);
        m_hubEvents.clear();

        box->fire([](CScreenCropCallback* cb) { cb->OnBeginDrag(); });
        box->fire([](CScreenCropCallback* cb) { cb->OnScreenRectChanged(CRect{150, 120, 450, 320}); });
        box->fire([](CScreenCropCallback* cb) { cb->OnScreenRectChanged(CRect{160.7, 130.2, 180, 140}); });
        box->fire([](CScreenCropCallback* cb) { cb->OnEndDrag(); });
        QVERIFY(m_hubEvents.isEmpty());   // posted, not run inside fire()
        QTRY_COMPARE(m_hubEvents, (QStringList{"hide", "end 160,130 64x64"}));

        // The enforced minimum is kept as the box's rectangle.
        QCOMPARE(region->resultRegion(), QRect(160, 130, 64, 64));
        QVERIFY(region->hasScreenRegion());
        // The engine moved the box itself: no SetRect back to it.
        QCOMPARE(box->callCount("SetRect"), 0);
    }

    void selectionReplacedAndReported()
    {
        ScreenRegion* region = ScreenRegion::instance();
        region->startSelect();
        FakeImageCapture* first = m_fake->last<FakeImageCapture>();
        QVERIFY(first);
        region->startSelect();
        FakeImageCapture* second = m_fake->last<FakeImageCapture>();
        QVERIFY(second != first);
        QVERIFY(first->isReleased());
        QVERIFY(!second->isReleased());

        bool kept = true;
        second->fire([&kept](CImageCaptureCallback* cb) { kept = cb->OnScreenSelCompleted(CRect{1850.2, 30, 2050.2, 90}); });
        QTRY_COMPARE(m_hubEvents, (QStringList{"end 1720,30 200x64"}));
        QVERIFY(!kept);   // the selection ends: the engine removes it

        // The resize events change nothing.
        second->fire([](CImageCaptureCallback* cb) {
            cb->OnBeginResize();
            cb->OnSizeChanged(CRect{0, 0, 10, 10});
            cb->OnEndResize();
        });
        second->fire([](CImageCaptureCallback* cb) { cb->OnClose(); });
        QTRY_COMPARE(m_hubEvents, (QStringList{"end 1720,30 200x64", "show"}));
        QVERIFY(!region->hasScreenRegion());

        // Showing the box ends a running selection.
        region->showRegionBox(QRect(0, 0, 200, 200));
        QVERIFY(second->isReleased());
        region->startSelect();
        FakeImageCapture* third = m_fake->last<FakeImageCapture>();
        region->hideRegionBox();
        QVERIFY(third->isReleased());
        QVERIFY(m_fake->last<FakeCropBox>()->isReleased());
    }

    // Callbacks posted before the release are dropped with the objects.
    void releaseDropsPendingCallbacks()
    {
        ScreenRegion* region = ScreenRegion::instance();
        region->showRegionBox(QRect(0, 0, 200, 200));
        region->startSelect();
        m_fake->last<FakeCropBox>()->fire([](CScreenCropCallback* cb) { cb->OnEndDrag(); });
        m_fake->last<FakeImageCapture>()->fire([](CImageCaptureCallback* cb) { cb->OnClose(); });
        ScreenRegion::release();
        QTest::qWait(50);
        QVERIFY(m_hubEvents.isEmpty());
    }

    // Refused in the guide: no box, video recording off, and the main window hidden
    // during the guide and shown again after it. A check made while the guide is open
    // answers false at once.
    void permissionRefused()
    {
        RecordParameter::instance()->setVideoEnable(true);
        m_fake->script("RequestPermissionScreenCapture", int(Permission_NotAsked));
        int guides = 0;
        bool nested = true;
        OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
            if (d->metaObject()->className() == QByteArray("DlgSetPermissions")) {
                ++guides;
                nested = ScreenRegion::instance()->checkScreenRecordPermission();
                m_hubEvents << "guide";
            }
            return 0;
        });
        OvTest::setStrict(true);

        ScreenRegion::instance()->showRegionBox(QRect(0, 0, 200, 200));
        QCOMPARE(guides, 1);
        QVERIFY(!nested);
        QCOMPARE(m_fake->objects<FakeCropBox>().size(), 0);
        QVERIFY(!RecordParameter::instance()->getVideoEnable());
        QCOMPARE(m_hubEvents, (QStringList{"hide", "guide", "show", "video 0"}));
    }

    // Granted in the guide: the box appears.
    void permissionGrantedInGuide()
    {
        m_fake->scriptOnce("RequestPermissionScreenCapture", int(Permission_Refused));
        OvTest::setExecHandler([](QDialog*) -> std::optional<int> { return 0; });
        OvTest::setStrict(true);
        ScreenRegion::instance()->showRegionBox(QRect(0, 0, 200, 200));
        QCOMPARE(OvTest::execLog().size(), 1);
        QCOMPARE(OvTest::execLog().first().className, QString("DlgSetPermissions"));
        QCOMPARE(m_fake->objects<FakeCropBox>().size(), 1);
        QCOMPARE(m_hubEvents, (QStringList{"hide", "show"}));
    }
};

QTEST_MAIN(TestScreenRegion)
#include "tst_screenregion.moc"
