// The main window's region choices on the real engine, a private X server with a window
// manager and a private sound server: a window picked in the chooser, an around-mouse
// size and a region dragged out with the pointer (XTest) each record a file of exactly
// that size, read back with ffprobe from the temporary recording the preview gets.
#include "../engine/region/helperwindow.h"

#include "mediaprobe.h"

#include "capture/screenrecorder.h"
#include "core/recordparameter.h"
#include "mainwindow/dlglockwindow.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/persetmenu.h"
#include "mainwindow/videorecctlwdg.h"
#include "widgets/customspin.h"

#include "engine/imagecapture/selectionoverlay.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include "childtestmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// A pointer gesture as the user makes it, through the X server.
void xtestDrag(const QPoint& from, const QPoint& to)
{
    // The drag uses its own X connection, apart from Qt's. Requests on it are buffered, so each
    // one is flushed before the wait; otherwise the press, moves and release could reach the
    // server in one burst, giving the application no time to react in between.
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    XTestFakeMotionEvent(display, -1, from.x(), from.y(), CurrentTime);
    XFlush(display);
    QTest::qWait(100);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    QTest::qWait(100);
    for (int step = 1; step <= 10; ++step) {
        // Multiplying before dividing makes the last step land exactly on the end point: from
        // (300,200) to (700,500), step 1 gives (340,230) and step 10 gives (700,500).
        const QPoint p = from + (to - from) * step / 10;
        XTestFakeMotionEvent(display, -1, p.x(), p.y(), CurrentTime);
        XFlush(display);
        QTest::qWait(30);
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
}

} // namespace

// Each test gets a new main window from init(), picks a region its own way, then shares
// recordAndProbe(). The result comes back through the dialog handler set in init(), which fills
// m_probe and m_previews while the preview dialog would be running.
class TestMainWindowModesX11 : public QObject
{
    Q_OBJECT

private:
    // Owned here: built in init() and deleted in cleanup(), so mw(), ui() and pointers taken from
    // them are valid only inside one test.
    MainWindowBase* m_base = nullptr;
    // The time in milliseconds that VideoRecCtlWdg sees; it stands still unless a test changes it.
    qint64 m_nowMs = 0;
    MediaProbe::Probe m_probe;
    int m_previews = 0;

    MainWindow* mw() { return m_base->mainWindow(); }
    Ui_MainWindow* ui() { return mw()->form(); }
    RecordParameter* rp() { return RecordParameter::instance(); }

    void chooseMode(const char* name)
    {
        QAbstractButton* button = PersetMenu::instance()->getButtonByName(QString::fromLatin1(name));
        QVERIFY(button);
        mw()->onChangePerset(button);
    }

    // The recording runs a moment, then stops past the four-second lock; the preview
    // reads the temporary file while it is offered.
    void recordAndProbe()
    {
        // Both conditions count, because the control widget is used below. On a timeout the logged
        // dialogs go into the failure text, since a dialog answered by the hooks leaves nothing on
        // screen to explain the stall.
        if (!QTest::qWaitFor([this] { return mw()->videoRecCtl() && rp()->m_bRecording; }, 15000)) {
            QStringList runs;
            for (const OvTest::ExecRecord& r : OvTest::execLog())
                runs << r.className + ": " + r.text;
            QFAIL(qPrintable("the recording did not start; modal runs: " + runs.join(" | ")));
        }
        // (a refusal on the way would stand in the modal runs)
        QVERIFY2(OvTest::execLog().isEmpty(), qPrintable(OvTest::execLog().value(0).text));
        QTest::qWait(1500);
        // Only about 1.5 seconds really pass; the test clock jumps from 0 to 5020 ms, 1020 ms
        // beyond the lock. It has to move before the two calls below.
        m_nowMs = 5020;
        mw()->videoRecCtl()->onShowMessage();
        mw()->videoRecCtl()->onBtnStopClicked();
        // The handler stores the probe before it raises the count, so a count of 1 means m_probe
        // holds this recording's result.
        QTRY_COMPARE_WITH_TIMEOUT(m_previews, 1, 20000);
        QVERIFY2(m_probe.ok, "ffprobe read no picture stream");
    }

    // Returns null until a visible overlay exists, so callers poll it.
    static QWidget* selectionOverlay()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && dynamic_cast<capengine::SelectionOverlay*>(w))
                return w;
        return nullptr;
    }

    // A missing width or height converts to 0, so a failed probe can't match an expected size.
    QSize probedSize() const
    {
        return QSize(m_probe.video.value("width").toInt(), m_probe.video.value("height").toInt());
    }

private slots:
    // XTest and X window ids need the xcb platform; a failure here keeps the tests from running at
    // all.
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void init()
    {
        m_nowMs = 0;
        m_previews = 0;
        m_probe = MediaProbe::Probe();
        OvTest::setStrict(true);
        VideoRecCtlWdg::setClockForTest([this] { return m_nowMs; });
        // The settings object is a shared instance, so every test writes the values it relies on
        // instead of taking what an earlier one left. This happens before the window is built.
        OvSettings* settings = OvSettings::instance();
        settings->setApplicationParam("HotkeyRemind", true);
        settings->setApplicationParam("CountDown", false);
        settings->setApplicationParam("AutoSave", false);
        settings->setApplicationParam("VideoEnable", true);
        settings->setApplicationParam("CameraEnable", false);
        settings->setApplicationParam("Video/MicEnable", false);
        settings->setApplicationParam("Video/AudioEnable", false);
        settings->setApplicationParam("TimerEnable", false);
        OvTest::setExecHandler([this](QDialog* dialog) -> std::optional<int> {
            // The QByteArray makes this a comparison of text; two plain char pointers would
            // compare addresses. Returning 0 is QDialog::Rejected, and other dialogs get no answer
            // from this handler.
            if (dialog->metaObject()->className() == QByteArray("DlgVideoClip")) {
                m_probe = MediaProbe::probe(ScreenRecorder::instance()->getTmpFilePath());
                ++m_previews;
                return 0;
            }
            return std::nullopt;
        });
        m_base = new MainWindowBase(nullptr);
        m_base->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_base));
    }

    void cleanup()
    {
        // The window goes first, and pending events are run, while the test clock and dialog
        // handler are still in place.
        delete m_base;
        m_base = nullptr;
        QCoreApplication::processEvents();
        VideoRecCtlWdg::setClockForTest({});
        OvTest::reset();
    }

    void windowRecorder_oneWindowPicked_recordsAtItsSize()
    {
        HelperWindow helper(QStringLiteral("Modes helper"), QRect(200, 150, 480, 360), QColor(30, 160, 60));
        const uint32_t id = helper.waitReady();
        QVERIFY(id != 0);
        chooseMode("Window Recorder");
        DlgLockWindow* chooser = m_base->findChild<DlgLockWindow*>();
        QVERIFY(chooser);
        QVERIFY(QTest::qWaitForWindowExposed(chooser));
        chooser->form()->btnSingle->click();
        QListWidget* list = chooser->form()->listWdgWindow;
        int row = -1;
        // The list is refilled on every poll, because the window manager may report the helper
        // window late. Rows are matched by window id, not by title.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     chooser->initWindowList();
                                     for (int i = 0; i < list->count(); ++i)
                                         if (list->item(i)->data(Qt::UserRole).toUInt() == id)
                                             row = i;
                                     return row >= 0;
                                 }()),
                                 5000);
        list->setCurrentRow(row);
        QCOMPARE(uint32_t(chooser->selectedId()), id);
        chooser->form()->btnRecord->click();
        // Recording starts only after the chooser has closed and the main window is back.
        QTRY_VERIFY(!mw()->isWindowChooserOpen());
        QTRY_VERIFY(m_base->isVisible());
        QVERIFY(ui()->lblWindowRecord->text().contains("Modes") || ui()->lblWindowRecord->toolTip().contains("Modes"));
        mw()->onBtnRecClicked();
        recordAndProbe();
        QCOMPARE(probedSize(), QSize(480, 360));
    }

    void aroundMouse_640x480_records640x480()
    {
        chooseMode("Video Recorder");
        QAction* size = nullptr;
        for (QAction* a : ui()->btnAroundMouse->menu()->actions())
            if (a->menu())
                for (QAction* s : a->menu()->actions())
                    if (s->text() == "640x480")
                        size = s;
        QVERIFY(size);
        // Triggering the size action starts the recording by itself, so there is no
        // onBtnRecClicked() as in the other tests.
        size->trigger();
        recordAndProbe();
        QCOMPARE(probedSize(), QSize(640, 480));
    }

    void selectedRegion_recordsThatRegion()
    {
        chooseMode("Video Recorder");
        mw()->onCustomMenu(ui()->actionsleect);
        // The drag goes to the selection overlay once it is on screen with the keyboard
        // (a busy machine takes its time to show it).
        QWidget* overlay = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((overlay = selectionOverlay()) != nullptr, 15000);
        QVERIFY(QTest::qWaitForWindowExposed(overlay, 15000));
        QTRY_COMPARE_WITH_TIMEOUT(QWidget::keyboardGrabber(), overlay, 15000);
        xtestDrag(QPoint(300, 200), QPoint(700, 500));
        // The drag spans 700 - 300 = 400 by 500 - 200 = 300; the tolerance of 2 allows for how the
        // edge pixels are counted.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(rp()->getVideoRect().width() - 400) <= 2
                                     && qAbs(rp()->getVideoRect().height() - 300) <= 2,
                                 5000);
        // From here on the region actually selected is the reference, so the later checks can be
        // exact.
        const QRect region = rp()->getVideoRect();
        QCOMPARE(ui()->editWidth->value(), region.width());
        QCOMPARE(OvSettings::instance()->applicationParam("VideoLast/VideoRect").toRect().size(), region.size());
        mw()->onBtnRecClicked();
        recordAndProbe();
        // Even sides, as the encoder needs them.
        QCOMPARE(probedSize(), QSize(region.width() / 2 * 2, region.height() / 2 * 2));
    }
};

OV_TEST_MAIN_WITH_CHILD(TestMainWindowModesX11, "--helper-window", 2, runHelperWindow)

#include "tst_mainwindow_modes_x11.moc"
