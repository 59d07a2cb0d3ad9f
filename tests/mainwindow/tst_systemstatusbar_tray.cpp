// The tray item in a real tray host (trayer, XEmbed) on a private X server with no
// session bus: the item embeds with a real place, a click there through XTest opens the
// menu with the idle face, a click on the panel's screenshot button reaches sigSnap and
// closes the menu, and what the host shows follows the recording state.
#include "mainwindow/frmtraymenu.h"
#include "mainwindow/systemstatusbar.h"

#include "core/recordparameter.h"
#include "framework/ovdialogbase.h"
#include "framework/ovresourcemgr.h"
#include "history/recordhistorydlg.h"
#include "framework/ovtesthooks.h"
#include "widgets/custommenu.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

const QString kSkin = QStringLiteral(":/skins/Elegance/tray/");

// Clicks as a user would: through the server, from a connection of its own.
void clickAt(const QPoint& global)
{
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, 30);
    XSync(display, False);
    XCloseDisplay(display);
}

// What the tray host shows where the item is.
QImage shownOnScreen(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

} // namespace

class SystemStatusBarTrayTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void clickOpensIdleMenu_snapshotEmitsAndCloses();
    void recordingAnimatesOnScreen_normalRestoresIdle();
    void clickWhileHistoryRuns_opensMenu();

private:
    SystemStatusBar* bar() const { return SystemStatusBar::instance(); }
};

void SystemStatusBarTrayTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    OvTest::reset();
    OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
    RecordParameter* p = RecordParameter::instance();
    p->m_bRecording = false;
    p->m_bPreviewing = false;
    p->setOnlyRecordCamera(false);

    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    bar()->setNormalIcon(kSkin + QStringLiteral("tray_normal.png"));
    bar()->setPauseIcon(kSkin + QStringLiteral("tray_pause.png"));
    QStringList frames;
    for (int i = 1; i <= 4; ++i)
        frames << kSkin + QStringLiteral("tray_recording_%1.png").arg(i);
    bar()->setRecordingIcon(frames.join(QLatin1Char(';')));
    bar()->setSysBarState(SysBarState_Normal);
    bar()->show();
    // The item shows at the origin until the host takes it in; the test's host sits in
    // the top right corner of the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTRY_VERIFY_WITH_TIMEOUT(!bar()->geometry().isEmpty() && bar()->geometry().left() > screen.width() / 2, 5000);
    const QRect area = bar()->geometry();
    QVERIFY2(screen.contains(area), qPrintable(QStringLiteral("%1,%2 %3x%4")
        .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
    QVERIFY(area.width() >= 16 && area.height() >= 16);
}

void SystemStatusBarTrayTest::cleanupTestCase()
{
    SystemStatusBar::release();
}

void SystemStatusBarTrayTest::clickOpensIdleMenu_snapshotEmitsAndCloses()
{
    CustomMenu* menu = bar()->menu();
    FrmTrayMenu* panel = bar()->panel();
    QVERIFY(!menu->isVisible());
    // The face of an earlier recording must not survive into the idle menu.
    panel->initRecording();

    clickAt(bar()->geometry().center());
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QCOMPARE(panel->form()->stackedWidget->currentWidget(), panel->form()->pageNormal);
    QCOMPARE(panel->form()->stackedWidget_2->currentWidget(), panel->form()->pageHome);
    QVERIFY(bar()->exitAction()->isVisible());
    QVERIFY(!bar()->floatAction()->isVisible());
    // The menu opens next to the item, not somewhere else on the screen.
    const QRect item = bar()->geometry();
    QVERIFY(menu->geometry().adjusted(-2, -2, 2, 2).intersects(item.adjusted(-40, -40, 40, 40)));

    QToolButton* snapshot = panel->form()->btnSnapshot;
    QVERIFY(snapshot->isVisible());
    QVERIFY(snapshot->isEnabled());
    QSignalSpy snaps(bar(), &SystemStatusBar::sigSnap);
    QTest::qWait(300); // past the menu's guard against a release right after it opened
    clickAt(snapshot->mapToGlobal(snapshot->rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(snaps.count(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 5000);
    QCOMPARE(snaps.count(), 1);
}

void SystemStatusBarTrayTest::recordingAnimatesOnScreen_normalRestoresIdle()
{
    const QRect area = bar()->geometry();
    QTRY_VERIFY_WITH_TIMEOUT(!shownOnScreen(area).isNull(), 3000);
    const QImage idle = shownOnScreen(area);

    // The start shows the clock's frame at once (3); each tick below then shows another.
    int second = 3;
    bar()->setSecondSource([&second] { return second; });
    bar()->setSysBarState(SysBarState_Recording);
    QVERIFY(bar()->isAnimating());
    QCOMPARE(bar()->shownFrame(), 3);

    // Two ticks of the clock, each showing its own frame in the host.
    QList<QImage> seen;
    for (int tick = 0; tick < 2; ++tick) {
        second = 36 + tick;
        const int before = bar()->shownFrame();
        QTRY_VERIFY_WITH_TIMEOUT(bar()->shownFrame() == second % 4 && bar()->shownFrame() != before, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(area) != idle && !seen.contains(shownOnScreen(area)), 3000);
        seen << shownOnScreen(area);
    }
    QVERIFY(seen.at(0) != seen.at(1));

    bar()->setSysBarState(SysBarState_Normal);
    QVERIFY(!bar()->isAnimating());
    QTRY_COMPARE_WITH_TIMEOUT(shownOnScreen(area), idle, 3000);
}

// Catches: a click on the item doing nothing while the post-save history runs modally
// (the modal dialog held the item's own window back, and a dialog being open was a
// reason to open nothing), until the history was closed.
void SystemStatusBarTrayTest::clickWhileHistoryRuns_opensMenu()
{
    CustomMenu* menu = bar()->menu();
    QVERIFY(!menu->isVisible());
    RecordHistoryDlg history;
    history.setWindowModality(Qt::ApplicationModal);
    bool exposed = false;
    bool opened = false;
    bool exitShown = false;
    QTimer::singleShot(0, &history, [&] {
        exposed = QTest::qWaitForWindowExposed(&history);
        clickAt(bar()->geometry().center());
        opened = QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000);
        exitShown = bar()->exitAction()->isVisible();
        menu->hide();
        history.reject();
    });
    QTimer::singleShot(20000, &history, &QDialog::reject); // never hangs the run
    history.showNormal();
    history.exec();
    QVERIFY(exposed);
    QVERIFY2(opened, "the click on the tray item opened no menu while the history ran");
    QVERIFY(exitShown);
    QCOMPARE(OvDialogBase::getPopupDialogCount(), 0);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SystemStatusBarTrayTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemstatusbar_tray.moc"
