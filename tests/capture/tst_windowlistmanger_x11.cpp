// WindowListManger on the real engine, on a private X server with a window manager: two
// windows of another process are listed with their titles, sizes and places; the webcam
// overlay is found among this process's own windows by its title only; minimised and
// hidden windows read as invisible.
#include "capture/windowlistmanger.h"

#include "../engine/region/helperwindow.h"

#include "engine/capengine.h"

#include "childtestmain.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>

#include <cstring>

namespace {
QString titleOf(uint32_t id)
{
    CBasePtr<CWindowListObject> list = scFindWindow(kWindowsOfOthersShown | kWindowsOwnShown);
    for (int i = 0; list && i < list->Count(); ++i) {
        const WindowInfo info = list->GetItem(i);
        if (info.id == id)
            return QString::fromUtf8(info.title);
    }
    return QString();
}
}

class TestWindowListMangerX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(scInitialize(), 0);
    }
    void cleanupTestCase()
    {
        WindowListManger::release();
        scUninitialize();
    }

    void windowsOfAnotherProcess()
    {
        const QRect geometryA(60, 80, 320, 200);
        const QRect geometryB(500, 300, 240, 160);
        HelperWindow a(QStringLiteral("Alpha document"), geometryA, Qt::red);
        const uint32_t idA = a.waitReady();
        QVERIFY(idA != 0);
        HelperWindow b(QStringLiteral("Beta document"), geometryB, Qt::blue);
        const uint32_t idB = b.waitReady();
        QVERIFY(idB != 0);

        WindowListManger* windows = WindowListManger::instance();
        QList<int> ids;
        QTRY_VERIFY_WITH_TIMEOUT((ids = windows->getWindowsList(), ids.contains(int(idA)) && ids.contains(int(idB))),
                                 5000);
        QVERIFY(ids.indexOf(int(idB)) < ids.indexOf(int(idA)));   // B is in front
        QCOMPARE(titleOf(idA), QStringLiteral("Alpha document"));
        QCOMPARE(titleOf(idB), QStringLiteral("Beta document"));

        int w = 0, h = 0;
        windows->getWindowsRect(int(idA), w, h);
        QCOMPARE(QSize(w, h), geometryA.size());
        windows->getWindowsRect(int(idB), w, h);
        QCOMPARE(QSize(w, h), geometryB.size());
        QTRY_COMPARE_WITH_TIMEOUT(windows->getWindowQPoint(int(idA)), geometryA.topLeft(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(windows->getWindowQPoint(int(idB)), geometryB.topLeft(), 3000);
        QVERIFY(windows->chechWindowVisible({int(idA), int(idB)}, false));
        QVERIFY(windows->chechWindowVisible({int(idB)}, true));
    }

    // Only this process's own window counts as the webcam overlay, whatever the title of
    // other programs' windows.
    void webcamOverlayIsOwnWindow()
    {
        WindowListManger* windows = WindowListManger::instance();
        HelperWindow impostor(QStringLiteral("Webcam Recorder"), QRect(400, 400, 200, 150), Qt::yellow);
        QVERIFY(impostor.waitReady() != 0);
        QWidget other;
        other.setWindowTitle(QStringLiteral("Webcam recorder"));   // differs in case
        other.setGeometry(20, 20, 160, 120);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTest::qWait(300);
        QCOMPARE(windows->getCameraWinId(), 0);

        QWidget webcam;
        webcam.setWindowTitle(QStringLiteral("Webcam Recorder"));
        webcam.setGeometry(100, 100, 160, 120);
        webcam.show();
        QVERIFY(QTest::qWaitForWindowExposed(&webcam));
        QTRY_COMPARE_WITH_TIMEOUT(windows->getCameraWinId(), int(webcam.winId()), 5000);
        // Own windows are not offered for recording.
        QVERIFY(!windows->getWindowsList().contains(int(webcam.winId())));

        webcam.hide();
        QTRY_COMPARE_WITH_TIMEOUT(windows->getCameraWinId(), 0, 5000);
    }

    void hiddenWindowsAreInvisible()
    {
        WindowListManger* windows = WindowListManger::instance();
        QWidget window;
        window.setWindowTitle(QStringLiteral("Visibility"));
        window.setGeometry(200, 200, 200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int id = int(window.winId());
        QTRY_VERIFY_WITH_TIMEOUT(windows->chechWindowVisible({id}, true), 5000);

        window.showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!windows->chechWindowVisible({id}, true), 5000);
        QVERIFY(!windows->chechWindowVisible({id, 0x7ffffff0}, false));

        QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 5000);
        // Restore only once this process has read the window manager's minimising too
        // (the engine reads the server on a connection of its own, ahead of Qt's): Qt
        // drops a restore asked for while it still lags, and the window stays minimised.
        QTRY_VERIFY_WITH_TIMEOUT(!window.windowHandle()->isExposed(), 5000);
        window.showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(windows->chechWindowVisible({id}, true), 5000);
        window.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!windows->chechWindowVisible({id}, true), 5000);
        QCOMPARE(windows->getWindowQPoint(0x7ffffff0), QPoint(0, 0));
    }
};

OV_TEST_MAIN_WITH_CHILD(TestWindowListMangerX11, "--helper-window", 2, runHelperWindow)

#include "tst_windowlistmanger_x11.moc"
