// WindowListManger against the fake engine: the listing in the engine's order, sizes and
// positions, visibility of chosen windows, finding the webcam overlay among this process's
// own windows by its exact title, and one snapshot held at a time.
#include "capture/windowlistmanger.h"

#include "engine/fake/fakeengine.h"

#include "fakeenginecheck.h"

#include <QtTest>

// Every test gets its own fake engine from init(), and cleanup() tears it down, so a test may swap
// the windows or script an answer without touching the next one.
class TestWindowListManger : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;

    // The default kinds describe another program's window that is both shown and recordable; a
    // window of this process has to pass kWindowsOwnShown instead.
    static FakeWindow window(uint32_t id, const QString& title, CRect rect, bool visible = true,
                             int kinds = kWindowsOfOthersShown | kWindowsOfOthersRecordable)
    {
        FakeWindow w;
        w.id = id;
        w.title = title;
        w.owner = "Owner of " + title;
        w.rect = rect;
        w.visible = visible;
        w.kinds = kinds;
        return w;
    }

private slots:
    void init()
    {
        // The fake is created and filled before scInitialize(), so the code under test meets the
        // finished desktop from its first call.
        m_fake = new FakeEngine;
        m_fake->setDisplays({{"Primary", CRect{0, 0, 1920, 1080}, 1.0}});
        // Rectangles are left, top, right, bottom: the editor is 740 - 100 = 640 wide and 530 - 50
        // = 480 high. The two webcam titles differ only in the case of one letter.
        m_fake->setWindows({
            window(0x400001, "Editor", CRect{100, 50, 740, 530}),
            window(0x400002, "Terminal", CRect{-20.5, 300, 780, 900}),
            window(0x400003, "Minimised", CRect{0, 0, 300, 200}, false),
            window(0x600001, "Webcam recorder", CRect{10, 10, 330, 250}, true, kWindowsOwnShown),
            window(0x600002, "Webcam Recorder", CRect{1500, 800, 1820, 1040}, true, kWindowsOwnShown),
        });
        scInitialize();
    }
    void cleanup()
    {
        // The singleton still holds its last snapshot, so it is released before the fake is
        // checked. The fake is deleted last, after scUninitialize() has finished with it.
        WindowListManger::release();
        verifyFakeEngineClean(m_fake);
        scUninitialize();
        delete m_fake;
        m_fake = nullptr;
    }

    void listsOtherWindowsInEngineOrder()
    {
        WindowListManger* windows = WindowListManger::instance();
        // The hidden window and this process's own two windows are left out.
        QCOMPARE(windows->getWindowsList(), (QList<int>{0x400001, 0x400002}));
        // The first recorded argument tells the two searches apart: the listing asks with 1, the
        // webcam search in cameraWindowByExactTitle() with 4.
        QCOMPARE(m_fake->calls("scFindWindow").last().value(0).toInt(), 1);
    }

    // Each listing replaces the snapshot: only the newest is held.
    void oneSnapshotAtATime()
    {
        WindowListManger* windows = WindowListManger::instance();
        windows->getWindowsList();
        windows->getWindowsList();
        windows->getCameraWinId();
        // Three searches make three snapshots. The webcam search takes its turn too: its snapshot
        // replaces the one from the second listing.
        const QList<FakeWindowList*> lists = m_fake->objects<FakeWindowList>();
        QCOMPARE(lists.size(), 3);
        QVERIFY(lists.at(0)->isReleased());
        QVERIFY(lists.at(1)->isReleased());
        QVERIFY(!lists.at(2)->isReleased());
        WindowListManger::release();
        QVERIFY(lists.at(2)->isReleased());
    }

    void cameraWindowByExactTitle()
    {
        // The near miss 0x600001 stands earlier in the list, so a comparison that ignored case
        // would return it instead.
        QCOMPARE(WindowListManger::instance()->getCameraWinId(), 0x600002);
        QCOMPARE(m_fake->calls("scFindWindow").last().value(0).toInt(), 4);
    }

    void noCameraWindow()
    {
        // Each window fails one condition only: the first is our own but has the wrong case, the
        // second has the exact title but belongs to others.
        m_fake->setWindows({window(0x600001, "Webcam recorder", CRect{0, 0, 320, 240}, true, kWindowsOwnShown),
                            window(0x400001, "Webcam Recorder", CRect{0, 0, 320, 240})});   // another program's
        QCOMPARE(WindowListManger::instance()->getCameraWinId(), 0);
    }

    // An empty handle where a list was expected reads as no windows.
    void emptyHandleIsNoWindows()
    {
        m_fake->script("scFindWindow", false);
        WindowListManger* windows = WindowListManger::instance();
        QCOMPARE(windows->getWindowsList(), QList<int>());
        QCOMPARE(windows->getCameraWinId(), 0);
        // Starting from -1 shows that both outputs are really written with 0 and not just left
        // alone.
        int w = -1, h = -1;
        windows->getWindowsRect(0x400001, w, h);
        QCOMPARE(w, 0);
        QCOMPARE(h, 0);
    }

    void sizes_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QSize>("size");
        QTest::newRow("listed") << 0x400001 << QSize(640, 480);
        // 780 - (-20.5) = 800.5, which is reported as 800.
        QTest::newRow("fractional left") << 0x400002 << QSize(800, 600);
        QTest::newRow("not shown") << 0x400003 << QSize(0, 0);
        // The window exists, but sizes are looked up among other programs' windows, so it reads
        // the same as an unknown identifier.
        QTest::newRow("own window, not in the list") << 0x600002 << QSize(0, 0);
        QTest::newRow("unknown") << 0x123 << QSize(0, 0);
        QTest::newRow("zero") << 0 << QSize(0, 0);
    }
    void sizes()
    {
        QFETCH(int, id);
        QFETCH(QSize, size);
        int w = -1, h = -1;
        WindowListManger::instance()->getWindowsRect(id, w, h);
        QCOMPARE(QSize(w, h), size);
    }

    // When two records share an identifier, the later one gives the size.
    void sizeOfLastMatch()
    {
        // A search that stopped at the first match would answer 100 x 100.
        m_fake->setWindows({window(7, "A", CRect{0, 0, 100, 100}), window(7, "A again", CRect{0, 0, 300, 200})});
        int w = 0, h = 0;
        WindowListManger::instance()->getWindowsRect(7, w, h);
        QCOMPARE(QSize(w, h), QSize(300, 200));
    }

    void positions()
    {
        WindowListManger* windows = WindowListManger::instance();
        QCOMPARE(windows->getWindowQPoint(0x400001), QPoint(100, 50));
        // Rounding down would give -21 here.
        QCOMPARE(windows->getWindowQPoint(0x400002), QPoint(-20, 300));   // truncated toward zero
        // An unknown window reads as (0, 0), which a caller cannot tell from a window at the
        // screen's corner.
        QCOMPARE(windows->getWindowQPoint(0x999), QPoint(0, 0));
    }

    void visibility_data()
    {
        // With "single" set, the first identifier alone decides; otherwise one visible window
        // among them is enough. An empty list is invisible either way.
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("visible");
        QTest::newRow("empty") << QList<int>() << false << false;
        QTest::newRow("empty, single") << QList<int>() << true << false;
        QTest::newRow("single, shown") << QList<int>{0x400001, 0x400003} << true << true;
        QTest::newRow("single, first hidden") << QList<int>{0x400003, 0x400001} << true << false;
        // The hidden window and the unknown 0x999 are passed over, and the search goes on to the
        // visible third one.
        QTest::newRow("any shown") << QList<int>{0x400003, 0x999, 0x400002} << false << true;
        QTest::newRow("none shown") << QList<int>{0x400003, 0x999} << false << false;
    }
    void visibility()
    {
        QFETCH(QList<int>, ids);
        QFETCH(bool, single);
        QFETCH(bool, visible);
        QCOMPARE(WindowListManger::instance()->chechWindowVisible(ids, single), visible);
    }
};

QTEST_MAIN(TestWindowListManger)
#include "tst_windowlistmanger.moc"
