// The main window's mode tiles, presets, scheduled starts, child dialogs, region
// choice and screenshots, offscreen on the fake engine with every box and file panel
// answered through the seams and the global hotkeys on the fake backend.
#include "faketaskdaemon.h"
#include "mainwindowtestutil.h"

#include "core/utils.h"
#include "mainwindow/cameradlg.h"
#include "mainwindow/dlglockwindow.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/persetmenu.h"
#include "mainwindow/recordhistorytool.h"
#include "mainwindow/systemstatusbar.h"
#include "mainwindow/videorecctlwdg.h"
#include "preferences/shortcuttool.h"
#include "scheduler/taskmanage.h"
#include "snapshot/dlgpainttoscreen.h"
#include "snapshot/dlgsnapshot.h"
#include "widgets/custommenu.h"
#include "widgets/customspin.h"
#include "widgets/ffmenu.h"
#include "widgets/ffswitchbutton.h"

#include "engine/fake/fakeaudiorecorder.h"
#include "engine/fake/fakecamera.h"
#include "engine/fake/fakecropbox.h"
#include "engine/fake/fakeimagecapture.h"
#include "engine/fake/fakescreenrecorder.h"
#include "core/osserviceutils.h"
#include "framework/ovsettings.h"
#include "platform/fakehotkeybackend.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

using namespace MainWindowTest;

// A start request as the daemon client accepts it, stamped on the scheduler's clock.
class TaskManageTest
{
public:
    // Only recwhat is filled in; every other field keeps RecordInfo's default. The tests pass 1
    // for video, 2 for audio and 4 for the webcam, and 3 as a kind that must start nothing.
    static void request(int what)
    {
        RecordInfo info;
        info.recwhat = what;
        TaskManage::instance()->acceptStartRequest(TaskManage::convertRecInfo(info));
    }
};

namespace {

// A translation that puts the number first, as some languages do.
class NumberFirstDisplays : public QTranslator
{
public:
    // Returning a null string for every other source text makes Qt carry on with the next
    // translator and in the end use the source text itself, so only the display names change.
    QString translate(const char* /*context*/, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        return QByteArray(source) == "Display %1" ? QStringLiteral("%1. Bildschirm") : QString();
    }
    // The base class reports empty because no translation file was loaded, and Qt sends no
    // LanguageChange event when an empty translator is installed. The override is what makes the
    // installation take notice.
    bool isEmpty() const override { return false; }
};

// German names of the recorder modes, whatever the context.
class GermanModes : public QTranslator
{
public:
    QString translate(const char* /*context*/, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        static const QHash<QByteArray, QString> names = {{"Video Recorder", "Bildschirmaufnahme"},
                                                         {"Audio Recorder", "Tonaufnahme"},
                                                         {"Window Recorder", "Fensteraufnahme"}};
        // A text missing from the table yields a null QString, which Qt treats as "not
        // translated", so everything but the three modes stays English. "Webcam Recorder" is one
        // of those.
        return names.value(QByteArray(source));
    }
    bool isEmpty() const override { return false; }
};

} // namespace

// Every test function, and every data row of one, runs between its own init() and cleanup() with a
// new fake engine and a new main window. RecordParameter, TaskManage and OvSettings are reached
// through instance(), so a flag a test sets there has to be put back by the test or by cleanup().
class TestMainWindowModes : public QObject
{
    Q_OBJECT

private:
    // Made by startFakeEngine() in init() and deleted in cleanup(), after the window that uses it.
    FakeEngine* m_fake = nullptr;
    // Owned by the test: created in init(), deleted first in cleanup(). It is null while a _data
    // function runs, since QtTest calls that before init().
    MainWindowBase* m_base = nullptr;
    // Not owned. HotkeyBackend takes the object over in initTestCase(), and this pointer is kept
    // to look at the grabs and to press keys.
    FakeHotkeyBackend* m_hotkeys = nullptr;
    // The scheduler's present time. The clock installed in init() reads this field on each call,
    // so a test lets time pass by assigning to it and without waiting.
    QDateTime m_taskNow;

    MainWindow* mw() { return m_base->mainWindow(); }
    Ui_MainWindow* ui() { return mw()->form(); }
    RecordParameter* rp() { return RecordParameter::instance(); }
    OvSettings* settings() { return OvSettings::instance(); }

    void chooseMode(const char* name) { MainWindowTest::chooseMode(mw(), name); }

    bool regionBoxShown() const
    {
        // No box was ever made when last() gives null; a released box counts as hidden. Both cases
        // read as "not shown".
        FakeCropBox* box = m_fake->last<FakeCropBox>();
        return box && !box->isReleased();
    }

    static QList<DlgSnapshot*> snapshotDialogs()
    {
        // The dialogs are looked up among the application's top-level windows. One that was closed
        // but is still waiting for its deferred deletion is found too, which is why tests send the
        // DeferredDelete events before they expect an empty list.
        QList<DlgSnapshot*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<DlgSnapshot*>(w))
                found << d;
        return found;
    }

    DlgLockWindow* chooser() const { return m_base->findChild<DlgLockWindow*>(); }


    // Serves both uses of CameraDlg, the webcam recorder and the webcam overlay; callers tell them
    // apart with isRecorderWindow(). Gives null when neither exists.
    static CameraDlg* webcamWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CameraDlg*>(w))
                return d;
        return nullptr;
    }

    // The size fields as a user types into them (valueChanged from the field).
    void typeSize(CustomSpin* field, int value) { field->setValue(value); }

private slots:
    void initTestCase()
    {
        auto backend = std::make_unique<FakeHotkeyBackend>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty. Done
        // once for all tests, ahead of the first window, so that each window registers its hotkeys
        // with the fake.
        m_hotkeys = backend.get();
        HotkeyBackend::setInstance(std::move(backend));
    }

    void init()
    {
        // The engine, the clock and the settings are in place before the window is built at the
        // end of init(), so whatever its constructor reads is already the test's.
        m_fake = startFakeEngine();
        OvTest::setStrict(true);
        m_taskNow = QDateTime(QDate(2026, 12, 13), QTime(1, 0, 0));
        // The lambda captures this and not the time, so a later change of m_taskNow is seen at
        // once.
        TaskManage::instance()->setClockForTest([this] { return m_taskNow; });
        seedNewUserSettings();
        // With "restart" set, the first screenshot request is swallowed and only clears the flag,
        // as snapshot_restart_clearedWithoutDialog shows. The other screenshot tests need it off.
        settings()->setApplicationParam("restart", false);
        // Answers the video clip dialog, which may come up after a recording, and returns nullopt
        // for the rest. A test that installs its own handler replaces this one and must answer
        // DlgVideoClip itself if it can appear.
        OvTest::setExecHandler([](QDialog* dialog) -> std::optional<int> {
            if (dialog->metaObject()->className() == QByteArray("DlgVideoClip"))
                return 0;
            return std::nullopt;
        });
        m_base = new MainWindowBase(nullptr);
        m_base->show();
    }

    void cleanup()
    {
        // The window goes first, while the fake engine is still there for its destructor, and the
        // events it left behind are handled before anything else is taken down.
        delete m_base;
        m_base = nullptr;
        QCoreApplication::processEvents();
        // The flag sits on the TaskManage singleton and outlives the window. Left set, it would
        // make the next test's scheduled start look like a second one and be dropped.
        TaskManage::instance()->m_bTaskRecording = false;
        TaskManage::instance()->setClockForTest({});
        MainWindow::setDevicePixelRatioSourceForTest({});
        Utils::setFileDialogHook(nullptr);
        // Checked only after the window is gone, so calls made during its destruction count as
        // well.
        QVERIFY2(m_fake->violations().isEmpty(), qPrintable(m_fake->violations().join("; ")));
        delete m_fake;
        m_fake = nullptr;
        OvTest::reset();
    }

    // ---- Tiles and presets

    void tiles_enterTheirMode_data()
    {
        // The rows carry the tile's object name and not its pointer, because no window exists yet
        // when this function runs. The mode number doubles as the value the history list is
        // expected to filter by.
        QTest::addColumn<QString>("tile");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("video") << "frmChoseVideo" << 1 << "Video Recorder";
        QTest::newRow("audio") << "frmChoseAudio" << 2 << "Audio Recorder";
        QTest::newRow("window") << "frmChoseWindow" << 3 << "Window Recorder";
    }
    void tiles_enterTheirMode()
    {
        QFETCH(QString, tile);
        QFETCH(int, mode);
        QFETCH(QString, name);
        const QMap<QString, QWidget*> tiles = {{"frmChoseVideo", ui()->frmChoseVideo},
                                               {"frmChoseAudio", ui()->frmChoseAudio},
                                               {"frmChoseWindow", ui()->frmChoseWindow}};
        QWidget* frame = tiles.value(tile);
        QVERIFY(frame);
        // The spy is connected before the press so that the count covers the whole click; exactly
        // one inited signal may come from it.
        QSignalSpy slid(mw(), &MainWindow::inited);
        // Press and release are sent apart because they do different things: the press only marks
        // the tile as selected, and the release clears the mark and enters the mode.
        QTest::mousePress(frame, Qt::LeftButton);
        QCOMPARE(frame->property("selected").toBool(), true);
        QTest::mouseRelease(frame, Qt::LeftButton);
        QCOMPARE(frame->property("selected").toBool(), false);
        QCOMPARE(mw()->currentMode(), mode);
        QCOMPARE(slid.count(), 1);
        QCOMPARE(ui()->btnPresetMenu->text(), name);
        QAbstractButton* preset = PersetMenu::instance()->getButtonByName(name);
        QVERIFY(preset && preset->isChecked());
        QVERIFY(SystemStatusBar::instance()->isHomeEnabled());
        QCOMPARE(ui()->recordHistory->chooseWhat(), mode);
        // Only the window recorder opens the chooser.
        QCOMPARE(bool(chooser()), mode == 3);

        // Going home must undo each part of entering: the mode returns to 0, the status bar's home
        // entry is disabled and the history filter goes back to 0.
        QSignalSpy home(mw(), &MainWindow::goHome);
        QTest::mouseRelease(ui()->btnHome, Qt::LeftButton);
        QCOMPARE(mw()->currentMode(), 0);
        QCOMPARE(home.count(), 1);
        QVERIFY(!SystemStatusBar::instance()->isHomeEnabled());
        QCOMPARE(ui()->recordHistory->chooseWhat(), 0);
    }

    void tiles_webcamAndScreenshot_pressStyleAndAct()
    {
        // No camera: the webcam recorder tells so; the tile still styles and sets mode 4.
        OvTest::setExecHandler([](QDialog*) -> std::optional<int> { return QMessageBox::Ok; });
        for (QWidget* tile : {static_cast<QWidget*>(ui()->frmChoseWebCam), static_cast<QWidget*>(ui()->frmChoseSnap)}) {
            // The tile and its direct child labels are styled together. The count of three below,
            // one frame and two labels, guards against the loop silently checking the frame alone.
            QList<QWidget*> styled{tile};
            for (QWidget* w : tile->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (qobject_cast<QLabel*>(w))
                    styled << w;
            QCOMPARE(styled.size(), 3);
            QTest::mousePress(tile, Qt::LeftButton);
            for (QWidget* w : styled) {
                QVERIFY(w->property("selected").toBool());
                // Qt does not look at property selectors again when a dynamic property changes.
                // Assigning a style sheet, even one that holds just a comment, forces the restyle
                // that makes "selected" visible.
                QCOMPARE(w->styleSheet(), QString("/* */"));
            }
            QTest::mouseRelease(tile, Qt::LeftButton);
            for (QWidget* w : styled)
                QVERIFY(!w->property("selected").toBool());
        }
        // The screenshot tile is no mode: it opens the screenshot selection.
        QCOMPARE(mw()->currentMode(), 0);
        QCOMPARE(snapshotDialogs().size(), 1);
        QCOMPARE(boxesContaining("No camera devices detected"), 1);
    }

    // Minimising the window hides the region box with it; the window shown again brings
    // the box back.
    void minimise_hidesTheRegionBox_showBringsItBack()
    {
        chooseMode("Video Recorder");
        QVERIFY(regionBoxShown());
        m_base->showMinimized();
        QVERIFY(!regionBoxShown());
        // Hiding the minimised window makes the showNormal() below a real show, and the box must
        // not come back before that.
        m_base->hide();
        QVERIFY(!regionBoxShown());
        m_base->showNormal();
        QVERIFY(m_base->isVisible());
        QVERIFY(regionBoxShown());
    }

    void home_fromWindowRecorder_hidesRegionBoxEvenWithVideoOff()
    {
        chooseMode("Video Recorder");
        QVERIFY(regionBoxShown());
        // Video is switched off before the change of mode, so the box can disappear at the end
        // only if going home hides it without asking whether video is enabled.
        rp()->setVideoEnable(false);
        chooseMode("Window Recorder");
        // The chooser is open over a region box of the multi-window modes.
        ScreenRegion::instance()->showRegionBox(rp()->getVideoRect());
        QVERIFY(regionBoxShown());
        mw()->onShowHome();
        QVERIFY(!regionBoxShown());
        QCOMPARE(mw()->currentMode(), 0);
    }

    void presets_modeInForce_onlyHidesThePopup()
    {
        chooseMode("Video Recorder");
        QAbstractButton* video = PersetMenu::instance()->getButtonByName("Video Recorder");
        QMenu* popup = ui()->btnPresetMenu->menu();
        QVERIFY(popup);
        popup->popup(QPoint(0, 0));
        QTRY_VERIFY(popup->isVisible());
        // The panel rebuild would show the region box again.
        ScreenRegion::instance()->hideRegionBox();
        mw()->onChangePerset(video);
        QCOMPARE(mw()->currentMode(), 1);
        QVERIFY(!regionBoxShown());
        QVERIFY(!popup->isVisible());
        // Another mode rebuilds it.
        chooseMode("Audio Recorder");
        chooseMode("Video Recorder");
        QVERIFY(regionBoxShown());
    }

    void presets_webcamEntry_keepsCheckAndText()
    {
        QAbstractButton* audio = PersetMenu::instance()->getButtonByName("Audio Recorder");
        mw()->onShowHome();
        QTest::mouseClick(audio, Qt::LeftButton); // as the user picks it in the popup
        QCOMPARE(mw()->currentMode(), 2);
        QVERIFY(audio->isChecked());
        // The webcam entry is an action and not a preset: it cannot be checked, so the audio entry
        // keeps its check and the menu button its text, although the mode does become 4.
        QAbstractButton* webcam = PersetMenu::instance()->getButtonByName("Webcam Recorder");
        QVERIFY(webcam && !webcam->isCheckable());
        QTest::mouseClick(webcam, Qt::LeftButton);
        QCOMPARE(mw()->currentMode(), 4);
        QCOMPARE(ui()->btnPresetMenu->text(), QString("Audio Recorder"));
        QVERIFY(audio->isChecked());
    }

    void presets_afterALanguageChange_lookUpTheNewNames()
    {
        chooseMode("Audio Recorder");
        GermanModes german;
        QCoreApplication::installTranslator(&german); // sends the language change
        // Qt posts the language change to the top-level windows, so the new text appears only
        // after the event loop has run; hence the retry.
        QTRY_COMPARE(ui()->btnPresetMenu->text(), QString("Tonaufnahme"));
        QAbstractButton* window = PersetMenu::instance()->getButtonByName("Fensteraufnahme");
        QVERIFY(window);
        // The lookup goes by the names shown at present, so the English name must stop matching
        // once the German one does.
        QVERIFY(!PersetMenu::instance()->getButtonByName("Window Recorder"));
        QCOMPARE(PersetMenu::instance()->getChooseWhat("Fensteraufnahme"), 3);
        mw()->onChangePerset(window);
        QCOMPARE(mw()->currentMode(), 3);
        QCOMPARE(ui()->btnPresetMenu->text(), QString("Fensteraufnahme"));
        mw()->hidePopupDialog(); // the chooser the window recorder opened
        QCoreApplication::removeTranslator(&german);
        // Waits until the English names are back, so that the test ends with the names it started
        // with.
        QTRY_VERIFY(PersetMenu::instance()->getButtonByName("Window Recorder"));
    }

    // ---- Scheduled starts

    void taskStart_dropped_data()
    {
        // Each row sets one of three flags, and any one of them alone must be enough to drop the
        // request.
        QTest::addColumn<QString>("busy");
        QTest::newRow("tasking") << "tasking";
        QTest::newRow("recording") << "recording";
        QTest::newRow("previewing") << "previewing";
    }
    void taskStart_dropped()
    {
        QFETCH(QString, busy);
        chooseMode("Video Recorder");
        if (busy == "tasking")
            TaskManage::instance()->m_bTaskRecording = true;
        else if (busy == "recording")
            rp()->m_bRecording = true;
        else
            rp()->m_bPreviewing = true;
        // Audio is asked for while the video page is open, so even the switch of mode, which comes
        // before the start, would be noticed.
        TaskManageTest::request(2);
        // A start comes half a second after the switch, so 700 ms is long enough to show that none
        // is on its way.
        QTest::qWait(700);
        QCOMPARE(mw()->currentMode(), 1);
        QVERIFY(!mw()->videoRecCtl());
        // RecordParameter is a singleton and cleanup() does not touch these flags, so they are
        // cleared here. The third one, m_bTaskRecording, is cleared there.
        rp()->m_bRecording = false;
        rp()->m_bPreviewing = false;
    }

    void taskStart_audioOnTheVideoPage_switchesThenStartsWithoutReminder()
    {
        // With this setting false a start by hand does run the reminder, as
        // reminder_hotkeysOffAndRecordStopIgnored shows. Its absence below is therefore owed to
        // the start being scheduled.
        settings()->setApplicationParam("HotkeyRemind", false);
        settings()->setApplicationParam("CountDown", true);
        chooseMode("Video Recorder");
        // The watchers are set up before the request so that they also catch a state that comes
        // and goes between two checks, such as a countdown shown for a moment or hotkeys switched
        // off briefly.
        FirstSeen bar([this] { return mw()->videoRecCtl() != nullptr; });
        FirstSeen countdownSeen([this] { return mw()->countdown() != nullptr; });
        FirstSeen hotkeysOff([this] { return !mw()->hotkeysEnabled(); });
        TaskManageTest::request(2);
        QTRY_COMPARE(mw()->currentMode(), 2);
        QCOMPARE(ui()->btnPresetMenu->text(), QString("Audio Recorder"));
        QVERIFY(TaskManage::instance()->m_bTaskRecording);
        QTRY_VERIFY_WITH_TIMEOUT(bar.seen(), 5000);
        // The bound is 450 and not 500 because a coarse Qt timer may fire up to 5 percent early,
        // which for 500 ms means 475 ms.
        QVERIFY2(bar.afterMs() >= 450, qPrintable(QString::number(bar.afterMs()))); // the half-second delay
        QTRY_VERIFY_WITH_TIMEOUT(mw()->videoRecCtl() && rp()->m_bRecording, 5000);
        QCOMPARE(runsOf("DlgHotKeyMessage"), 0);
        QVERIFY(rp()->isAudioOnly());
        // No countdown either (the setting is on): none was made, and the hotkeys were
        // never switched off for one.
        FakeAudioRecorder* recorder = m_fake->last<FakeAudioRecorder>();
        QVERIFY(recorder);
        QTRY_VERIFY_WITH_TIMEOUT(recorder->isStarted(), 10000);
        QVERIFY(!countdownSeen.seen());
        QVERIFY(!hotkeysOff.seen());
    }

    void taskStart_staleRequest_droppedAfterTheSwitch()
    {
        chooseMode("Video Recorder");
        TaskManageTest::request(2);
        // The request was stamped 01:00:00 on arrival and the clock reads 01:00:05 when the window
        // gets to it. The page still switches to audio, but the recording must not start.
        m_taskNow = m_taskNow.addSecs(5); // handled behind a modal dialog
        QTRY_COMPARE(mw()->currentMode(), 2);
        // Longer than the half second between the switch and the start, so a start that was still
        // coming would have shown.
        QTest::qWait(700);
        QVERIFY(!TaskManage::instance()->m_bTaskRecording);
        QVERIFY(!mw()->videoRecCtl());
    }

    // A request the window does not start is told to the daemon for its occurrence, which
    // keeps it as missed; one the daemon sent late (it had to start the program) still runs.
    void taskStart_requestNotStarted_toldToTheDaemon_data()
    {
        // The meanwhile column names what the test does as the request arrives; lateSeconds says
        // how long before the present the occurrence was due. Only the first can stop a recording:
        // the 30 s late row has to start.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("lateSeconds");
        QTest::addColumn<QString>("reason"); // empty: the recording starts
        QTest::newRow("taken 5 s after it came") << "stale" << 0 << "out-of-date";
        QTest::newRow("a recording started first") << "recording" << 0 << "busy-recording";
        QTest::newRow("sent 30 s after its due time") << "" << 30 << "";
    }
    void taskStart_requestNotStarted_toldToTheDaemon()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, lateSeconds);
        QFETCH(QString, reason);
        // The daemon must be listening before connectXPCServer() is called, since the client
        // connects to it there.
        FakeTaskDaemon daemon;
        QVERIFY(daemon.listen());
        TaskManage* tasks = TaskManage::instance();
        QVERIFY(tasks->connectXPCServer());
        chooseMode("Video Recorder");
        // What happens between the request's arrival and the window taking it.
        const QMetaObject::Connection between = connect(tasks, &TaskManage::sigStartRecord, this, [&] {
            if (meanwhile == "stale")
                m_taskNow = m_taskNow.addSecs(5);
            else if (meanwhile == "recording")
                rp()->m_bRecording = true;
        });
        RecordInfo rec;
        rec.recwhat = 2;
        rec.stop = RecordInfo::StopAfterLength;
        rec.length = 180;
        // The token joins the task id and the due time with a line break. With lateSeconds 30 and
        // the clock at 01:00:00 the due time is 00:59:30.000. A refusal must send back this same
        // token, so that the daemon knows which occurrence was missed.
        const QString token = "T\n" + m_taskNow.addSecs(-lateSeconds).toString(Qt::ISODateWithMs);
        daemon.sendToClients("sendPerformTaskRecInfo:", {TaskManage::convertRecInfo(rec), token, "T",
                                                         m_taskNow.addSecs(-lateSeconds).toString(Qt::ISODateWithMs)});
        if (reason.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(mw()->videoRecCtl() && rp()->m_bRecording, 5000);
            QVERIFY(tasks->m_bTaskRecording);
            // Gives a refusal sent by mistake time to cross the connection before its absence is
            // checked.
            QTest::qWait(300);
            QCOMPARE(daemon.received("taskStartRefused:reason:").size(), 0);
        } else {
            // Exactly one refusal may arrive, carrying the token unchanged and the reason as its
            // two arguments.
            QTRY_COMPARE_WITH_TIMEOUT(daemon.received("taskStartRefused:reason:").size(), 1, 5000);
            QCOMPARE(daemon.received("taskStartRefused:reason:").at(0)["args"].toArray(),
                     (QJsonArray{token, reason}));
            QVERIFY(!tasks->m_bTaskRecording);
        }
        // The lambda refers to this row's local variables, while the TaskManage singleton that
        // calls it lives on into the next row.
        disconnect(between);
        rp()->m_bRecording = false;
    }

    void taskStart_kinds_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<int>("mode");
        QTest::newRow("video from home") << 1 << 1;
        QTest::newRow("unknown kind: nothing") << 3 << 0;
    }
    void taskStart_kinds()
    {
        QFETCH(int, what);
        QFETCH(int, mode);
        TaskManageTest::request(what);
        // For the unknown kind the mode is 0 from the start, so this passes at once and proves
        // nothing yet; the 700 ms wait below is the real check for that row.
        QTRY_COMPARE(mw()->currentMode(), mode);
        // The recording starts half a second later: waited for on its own when it must
        // start, and given that half second and more to stay off when not.
        if (what == 1)
            QTRY_VERIFY_WITH_TIMEOUT(mw()->videoRecCtl(), 5000);
        else
            QTest::qWait(700);
        QCOMPARE(bool(mw()->videoRecCtl()), what == 1);
        QCOMPARE(TaskManage::instance()->m_bTaskRecording, what == 1);
    }

    void taskStart_webcam_recordsWithTheWebcamRecorder()
    {
        m_fake->setCameras({{"Front", "cam-front"}});
        // Supplies the free disk space, so that the start does not depend on the machine the test
        // runs on.
        CameraDlg::setFreeDiskSourceForTest([](const QString&) { return kPlentyOfDisk; });
        // The window is looked up anew at each check, because it does not exist before the request
        // has been handled.
        FirstSeen recording([] { return webcamWindow() && webcamWindow()->isBusyRecording(); });
        TaskManageTest::request(4);
        QTRY_COMPARE(mw()->currentMode(), 4);
        CameraDlg* recorder = nullptr;
        // The retry macro evaluates its expression again and again, so the assignment inside it
        // keeps the pointer from the attempt that succeeded.
        QTRY_VERIFY((recorder = webcamWindow()));
        QVERIFY(recorder->isRecorderWindow());
        QVERIFY(TaskManage::instance()->m_bTaskRecording);
        QTRY_VERIFY_WITH_TIMEOUT(recording.seen(), 5000);
        QVERIFY2(recording.afterMs() >= 450, qPrintable(QString::number(recording.afterMs()))); // half a second later
        QVERIFY(recorder->isBusyRecording());
        QCOMPARE(runsOf("DlgHotKeyMessage"), 0);
        // Taken back here because cleanup() does not reset this source.
        CameraDlg::setFreeDiskSourceForTest({});
    }

    void takePhoto_onlyWithTheWebcamOverlay()
    {
        m_fake->setCameras({{"Front", "cam-front"}});
        chooseMode("Video Recorder");
        ui()->btnTakePhoto->click(); // no overlay: nothing
        QVERIFY(!webcamWindow());
        // The overlay is a CameraDlg like the recorder window, hence the isRecorderWindow() check
        // below: this one must be the overlay.
        ui()->btnUseCamera->setBtnChecked(true);
        QTRY_VERIFY(webcamWindow());
        QVERIFY(!webcamWindow()->isRecorderWindow());
        QTRY_VERIFY(m_fake->last<FakeCamera>());
        FakeCamera* camera = m_fake->last<FakeCamera>();
        // Stands in for the camera's capture by writing a real 64 x 48 JPEG to the path in the
        // first argument. It returns 0 when the file was saved and 1 when not.
        camera->onCall("Capture", [](const QVariantList& args) -> QVariant {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            return picture.save(args.value(0).toString(), "JPG") ? 0 : 1;
        });
        // The stills go to a temporary folder, which is removed when the test function ends.
        QTemporaryDir stills;
        Utils::setSnapshotPath(stills.path());
        ui()->btnTakePhoto->click();
        QTRY_COMPARE(camera->callCount("Capture"), 1);
    }

    // ---- Preferences and the window chooser

    static int hotkeyHolders()
    {
        // Counted by class name among the top-level windows, hidden ones included. The main window
        // is expected to keep one DlgHotKeyMessage while its hotkeys are on and none while they
        // are off.
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->metaObject()->className() == QByteArray("DlgHotKeyMessage") ? 1 : 0;
        return n;
    }

    void preferences_noHotkeysWhileOpen_fiveAfter()
    {
        QCOMPARE(hotkeyHolders(), 1);
        QCOMPARE(m_hotkeys->grabs().size(), 5);
        // Both start with values the checks below reject, so the test fails if the handler is
        // never run for the preferences dialog.
        int holdersWhileOpen = -1;
        bool enabledWhileOpen = true;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            if (dialog->metaObject()->className() != QByteArray("OptionDialog"))
                return std::nullopt;
            QCoreApplication::processEvents();
            holdersWhileOpen = hotkeyHolders();
            enabledWhileOpen = mw()->hotkeysEnabled();
            return 0;
        });
        // The handler runs inside this emit, so what it noted is ready on the next line.
        emit SystemStatusBar::instance()->sigSetting();
        QCOMPARE(holdersWhileOpen, 0);
        QCOMPARE(enabledWhileOpen, false);
        QVERIFY(mw()->hotkeysEnabled());
        QCOMPARE(hotkeyHolders(), 1);
        QTRY_COMPARE(m_hotkeys->grabs().size(), 5);
        // A grabbed key reaches the main window again.
        QSignalSpy pressed(SignalsTransfer::instance(), &SignalsTransfer::hotKeyPressed);
        // Uses a grab that is registered now, after the dialog closed, so a press that arrives
        // proves the new registration and not the old one.
        const auto grab = m_hotkeys->grabs().first();
        QVERIFY(m_hotkeys->press(grab.keysym, grab.modifiers));
        QTRY_COMPARE(pressed.count(), 1);
    }

    // While the hotkey reminder is up the hotkeys are off and a stop announced meanwhile
    // is not acted on: no screenshot dialog opens over the start, and the hidden window
    // stays hidden.
    void reminder_hotkeysOffAndRecordStopIgnored()
    {
        // False makes the reminder come up, which this test needs.
        settings()->setApplicationParam("HotkeyRemind", false);
        chooseMode("Video Recorder");
        int reminders = 0;
        bool enabledDuring = true;
        // Starts at -1, a count that cannot occur, so a reminder that never ran cannot pass for
        // one without screenshots.
        int screenshotsDuring = -1;
        bool shownDuring = true;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            const QByteArray name = dialog->metaObject()->className();
            // This handler replaces the one from init(), so the video clip dialog has to be
            // answered here again.
            if (name == "DlgVideoClip")
                return 0;
            if (name != "DlgHotKeyMessage")
                return std::nullopt;
            ++reminders;
            enabledDuring = mw()->hotkeysEnabled();
            // The signals are emitted directly, past the switched-off registrations. This shows
            // that the main window itself ignores presses while the hotkeys are off, such as one
            // already queued when they were turned off.
            for (int id : {0, 2, 3, 4})
                emit SignalsTransfer::instance()->hotKeyPressed(id);
            emit SignalsTransfer::instance()->recordStop();
            QTest::qWait(50);   // the queued presses are handled
            screenshotsDuring = int(snapshotDialogs().size());
            shownDuring = m_base->isVisible();
            return 0;
        });
        mw()->onBtnRecClicked();
        QCOMPARE(reminders, 1);
        QVERIFY(!enabledDuring);
        QCOMPARE(screenshotsDuring, 0);
        QVERIFY(!shownDuring);
        QVERIFY(mw()->hotkeysEnabled());
        // Once the reminder is answered the start goes on as usual. The checks after it show that
        // the presses and the stop were dropped and not merely put off until the hotkeys came
        // back.
        QTRY_VERIFY(mw()->videoRecCtl() && !mw()->videoRecCtl()->isHidden());
        QVERIFY(!rp()->m_bPaused);
        QVERIFY(!rp()->getCamerastream());
        QVERIFY(snapshotDialogs().isEmpty());
    }

    // While the countdown runs the bar exists but the engine has not started: pause,
    // screenshot and show-the-bar presses do nothing then; the hotkeys come back with the
    // recording.
    void countdown_hotkeysOff()
    {
        settings()->setApplicationParam("CountDown", true);
        chooseMode("Video Recorder");
        mw()->onBtnRecClicked();
        QVERIFY(mw()->countdown());
        // The recorder object already exists while the countdown runs, so its call counts can show
        // that no press got through to it.
        FakeScreenRecorder* recorder = m_fake->last<FakeScreenRecorder>();
        QVERIFY(recorder);
        QVERIFY(mw()->videoRecCtl());
        QVERIFY(!mw()->hotkeysEnabled());
        for (int id : {0, 2, 4})
            emit SignalsTransfer::instance()->hotKeyPressed(id);
        QCoreApplication::processEvents();
        // Handled while still counting down (3.5 s in all).
        QVERIFY(!recorder->isStarted());
        QCOMPARE(recorder->callCount("Pause"), 0);
        QCOMPARE(recorder->callCount("Snapshot"), 0);
        QVERIFY(!rp()->m_bPaused);
        // The show-the-bar press was among those emitted, so a bar that is still hidden means it
        // was ignored.
        QVERIFY(mw()->videoRecCtl()->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(recorder->isStarted(), 10000);
        QVERIFY(mw()->hotkeysEnabled());
        QVERIFY(!mw()->countdown());
        QVERIFY(!mw()->videoRecCtl()->isHidden());
    }

    void hidePopupDialog_withChooserOpen_thenQueuedClose()
    {
        chooseMode("Window Recorder");
        QVERIFY(chooser());
        QVERIFY(mw()->isWindowChooserOpen());
        QVERIFY(m_base->isHidden());
        QVERIFY(!SystemStatusBar::instance()->isActionEnabled());
        // Closes the chooser by force. Its own end is queued and arrives later, so everything it
        // would have restored, the status item included, has to be restored by this call.
        mw()->hidePopupDialog();
        QVERIFY(!mw()->isWindowChooserOpen());
        // The status item's menu and Preferences are offered again (a screenshot after a
        // forced close would otherwise leave the status item dead).
        QVERIFY(SystemStatusBar::instance()->isActionEnabled());
        QVERIFY(ui()->actionOptions->isEnabled());
        // The chooser's queued end arrives now: it must neither crash nor show the
        // window in the middle of the start that closed the chooser.
        QCoreApplication::processEvents();
        // processEvents() does not carry out a deleteLater() posted at the same event loop level,
        // so the deletions are sent explicitly, with ordinary events handled before and after.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(!chooser());
        QVERIFY(m_base->isHidden());
        // A direct call after the forced close is inert too.
        mw()->onWindowSelectClose(1);
        QVERIFY(m_base->isHidden());
    }

    void chooser_acceptedOneWindow_namesTheWindow()
    {
        // One window to choose from. The rectangle is given by its edges, left, top, right and
        // bottom, so it is 640 x 480.
        m_fake->setWindows({{1001, "Helper window", "helper", CRect{100, 100, 740, 580}, true}});
        chooseMode("Window Recorder");
        DlgLockWindow* dlg = chooser();
        QVERIFY(dlg);
        QVERIFY(!ui()->actionOptions->isEnabled());
        dlg->form()->btnSingle->click();
        // Waits for the list to be filled before a row is selected; setting row 0 of an empty list
        // would select nothing.
        QTRY_VERIFY(dlg->form()->listWdgWindow->count() > 0);
        dlg->form()->listWdgWindow->setCurrentRow(0);
        dlg->form()->btnRecord->click();
        QTRY_VERIFY(!mw()->isWindowChooserOpen());
        QVERIFY(m_base->isVisible());
        QVERIFY(ui()->actionOptions->isEnabled());
        QCOMPARE(rp()->getWindowModle(), WINDOW_MODLE_ONE);
        // The name may stand in the label's text or only in its tooltip; either is accepted.
        QVERIFY(ui()->lblWindowRecord->text().contains("Helper") || ui()->lblWindowRecord->toolTip().contains("Helper"));
    }

    // ---- Region choice

    void region_default_data()
    {
        QTest::addColumn<QSize>("display");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRect>("region");
        // The centre is half the size, here 720 and 450, and the corner lies half of size minus
        // one before it: 720 - 639 = 81 and 450 - 359 = 91.
        QTest::newRow("1440x900: 720p centred") << QSize(1440, 900) << 1.0 << QRect(81, 91, 1280, 720);
        // Each side on its own: the width is the display's, the height 720.
        QTest::newRow("1024x768: its width, 720 high") << QSize(1024, 768) << 1.0 << QRect(0, 25, 1024, 720);
        QTest::newRow("1024x600: the display") << QSize(1024, 600) << 1.0 << QRect(0, 0, 1024, 600);
        // The ratio scales the default size, 1280 x 720 times 2. The corner comes out at -559,
        // -269, as the region is larger than the display's 1440 x 900.
        QTest::newRow("ratio 2 on 1440x900: 2560x1440 centred")
            << QSize(1440, 900) << 2.0 << QRect(720 - 1279, 450 - 719, 2560, 1440);
    }
    void region_default()
    {
        QFETCH(QSize, display);
        QFETCH(double, ratio);
        QFETCH(QRect, region);
        m_fake->setDisplays({{"Primary", CRect{0, 0, double(display.width()), double(display.height())}, 1.0}});
        // The ratio is captured by value, since the source stays installed until cleanup(), after
        // this function has returned.
        MainWindow::setDevicePixelRatioSourceForTest([ratio] { return ratio; });
        // An empty rectangle stands for "nothing stored", which is what makes the default region
        // apply.
        settings()->setApplicationParam("VideoLast/VideoRect", QRect());
        mw()->onSetVideoEnable(true);
        QCOMPARE(rp()->getVideoRect(), region);
        QCOMPARE(ui()->btnFull->isChecked(), region.size() == display);
    }

    void region_stored_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("region");
        QTest::newRow("valid: kept") << QRect(10, 20, 640, 480) << QRect(10, 20, 640, 480);
        // Only the side that does not fit is replaced: 2000 becomes 1280 and 500 stays. The region
        // is then centred on 1920 x 1080: 960 - 639 = 321 and 540 - 249 = 291.
        QTest::newRow("wider than the display: default width, stored height")
            << QRect(100, 100, 2000, 500) << QRect(321, 291, 1280, 500);
        // The same the other way round: 800 stays and 1200 becomes 720, giving 960 - 399 = 561 and
        // 540 - 359 = 181.
        QTest::newRow("taller than the display: default height, stored width")
            << QRect(10, 10, 800, 1200) << QRect(561, 181, 800, 720);
        // 800 would fit, but a corner left of the display rejects the horizontal side as a whole,
        // so the width falls back to 1280 while the height of 600 stays.
        QTest::newRow("left of the display") << QRect(-5, 10, 800, 600) << QRect(321, 241, 1280, 600);
        // 64 is the smallest side accepted, so 63 is just too small.
        QTest::newRow("too narrow") << QRect(10, 10, 63, 600) << QRect(321, 241, 1280, 600);
        QTest::newRow("whole display: Full") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080);
    }
    void region_stored()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, region);
        settings()->setApplicationParam("VideoLast/VideoRect", stored);
        mw()->onSetVideoEnable(true);
        QCOMPARE(rp()->getVideoRect(), region);
        QCOMPARE(ui()->editWidth->value(), region.width());
        QCOMPARE(ui()->editHeight->value(), region.height());
        // Full and Custom must exclude each other: Full stands for the region having the display's
        // size, Custom for any other.
        QCOMPARE(ui()->btnFull->isChecked(), region.size() == QSize(1920, 1080));
        QCOMPARE(ui()->btnCustom->isChecked(), region.size() != QSize(1920, 1080));
        QVERIFY(regionBoxShown());
    }

    void region_ratioLock_data()
    {
        QTest::addColumn<QSize>("start");
        QTest::addColumn<bool>("width");
        QTest::addColumn<int>("typed");
        QTest::addColumn<QSize>("result");
        // The other side follows the ratio in force at the lock: 1000 x 600 / 800 = 750.
        QTest::newRow("4:3, width 1000") << QSize(800, 600) << true << 1000 << QSize(1000, 750);
        QTest::newRow("4:3, height 900") << QSize(800, 600) << false << 900 << QSize(1200, 900);
        // 1920 would need a height of 1440. That is cut to the display's 1080, and the typed width
        // is then worked out anew from it: 1080 x 4 / 3 = 1440.
        QTest::newRow("4:3, width 1920: height clamped") << QSize(800, 600) << true << 1920 << QSize(1440, 1080);
        // 64 would give a height of 36, below the smallest side. The height is raised to 64 and
        // the width becomes 64 x 16 / 9 = 113.8, cut to 113.
        QTest::newRow("16:9, width 64: height raised") << QSize(640, 360) << true << 64 << QSize(113, 64);
        QTest::newRow("1:2, width 1000: height clamped") << QSize(400, 800) << true << 1000 << QSize(540, 1080);
        // 1000 would need a width of 3000. That is cut to 1920, and the height becomes 1920 / 3 =
        // 640.
        QTest::newRow("3:1, height 1000: width clamped") << QSize(900, 300) << false << 1000 << QSize(1920, 640);
    }
    void region_ratioLock()
    {
        QFETCH(QSize, start);
        QFETCH(bool, width);
        QFETCH(int, typed);
        QFETCH(QSize, result);
        chooseMode("Video Recorder");
        rp()->setVideoRect(QRect(QPoint(10, 10), start));
        // Brings the fields into line with the region that was set behind their back, so that the
        // lock starts from matching numbers.
        mw()->setEditRect(start.width(), start.height());
        // Clicked only when the lock is off, as it may already be on.
        if (!rp()->iskeepRatio())
            ui()->btnLockOff->click();
        QVERIFY(rp()->iskeepRatio());
        typeSize(width ? ui()->editWidth : ui()->editHeight, typed);
        const QRect region = rp()->getVideoRect();
        QCOMPARE(region.size(), result);
        // The region starts at 10, 10, so a result 1920 wide would reach ten pixels past the right
        // edge unless it is moved as well.
        QVERIFY(QRect(0, 0, 1920, 1080).contains(region));
        QCOMPARE(ui()->editWidth->value(), result.width());
        QCOMPARE(ui()->editHeight->value(), result.height());
        QVERIFY(ui()->btnCustom->isChecked());
    }

    void region_sizeMenu()
    {
        chooseMode("Video Recorder");
        // The size in force changes nothing and is not re-centred.
        rp()->setVideoRect(QRect(10, 10, 1280, 720));
        mw()->onCustomMenu(ui()->action1280x720_720p);
        QCOMPARE(rp()->getVideoRect(), QRect(10, 10, 1280, 720));
        // Another size is centred.
        mw()->onCustomMenu(ui()->action640x480);
        // That is the corner 641, 301.
        QCOMPARE(rp()->getVideoRect(), QRect(960 - 319, 540 - 239, 640, 480));
        // The display's own size lies on it, not one pixel past its edges.
        mw()->onCustomMenu(ui()->action1920x1080_1080p);
        // Plain centring would give 960 - 959 = 1 and 540 - 539 = 1, so the region has to be
        // pushed back to 0, 0.
        QCOMPARE(rp()->getVideoRect(), QRect(0, 0, 1920, 1080));
        // Under the ratio lock the menu keeps its height: 4:3 gives 640 x 480 for 854 x 480.
        rp()->setVideoRect(QRect(0, 0, 800, 600));
        ui()->btnLockOff->click();
        QVERIFY(rp()->iskeepRatio());
        mw()->onCustomMenu(ui()->action854x480_480p);
        QCOMPARE(rp()->getVideoRect().size(), QSize(640, 480));
        QVERIFY(ui()->btnCustom->isChecked());
        QVERIFY(!ui()->btnFull->isChecked());
    }

    void region_displayChange_refits_data()
    {
        // The rows differ only in the language of the list's entries. Choosing a display must work
        // the same wherever the number stands in the text.
        QTest::addColumn<bool>("numberFirst");
        QTest::newRow("English") << false;
        QTest::newRow("number first") << true;
    }
    void region_displayChange_refits()
    {
        QFETCH(bool, numberFirst);
        NumberFirstDisplays translator;
        if (numberFirst)
            QCoreApplication::installTranslator(&translator);
        chooseMode("Video Recorder");
        // Edges again: the second display begins at x 1920 and is 1280 x 1024. The regions
        // expected below are relative to the chosen display, so they start from 0 and not from
        // 1920.
        m_fake->setDisplays({{"Primary", CRect{0, 0, 1920, 1080}, 1.0}, {"Second", CRect{1920, 0, 3200, 1024}, 1.0}});
        rp()->setVideoRect(QRect(0, 0, 1600, 900));
        mw()->onDisplayChange();
        QCOMPARE(ui()->cmbDisplay->count(), 2);
        QCOMPARE(ui()->cmbDisplay->itemText(1), numberFirst ? QString("2. Bildschirm") : QString("Display 2"));
        // The rebuilt list re-fits the region to its first display.
        QCOMPARE(rp()->getVideoRect(), QRect(959 - 799, 539 - 449, 1600, 900));
        // The second display is smaller than the region: the whole display, "Full".
        ui()->cmbDisplay->setCurrentIndex(1);
        QCOMPARE(DeviceManager::instance()->getSelectedDisplayRect().size(), QSize(1280, 1024));
        QCOMPARE(rp()->getVideoRect(), QRect(0, 0, 1280, 1024));
        QVERIFY(ui()->btnFull->isChecked());
        QCOMPARE(ui()->editWidth->maximum(), 1280);
        // A region that fits is re-centred on it.
        ui()->cmbDisplay->setCurrentIndex(0);
        rp()->setVideoRect(QRect(0, 0, 800, 600));
        ui()->cmbDisplay->setCurrentIndex(1);
        // The centre of 1280 x 1024 is 639, 511, so the corner is 240, 212.
        QCOMPARE(rp()->getVideoRect(), QRect(639 - 399, 511 - 299, 800, 600));
        QVERIFY(ui()->btnCustom->isChecked());
        // Does nothing in the English row, where the translator was never installed.
        QCoreApplication::removeTranslator(&translator);
    }

    void aroundMouse_currentAreaTooSmall_startsNothing()
    {
        chooseMode("Video Recorder");
        rp()->setVideoRect(QRect(0, 0, 64, 500));
        const QList<QAction*> around = ui()->btnAroundMouse->menu()->actions();
        QMenu* sub = nullptr;
        // The submenu is recognised by having a menu of its own, so the test does not depend on
        // its title or position.
        for (QAction* a : around)
            if (a->menu())
                sub = a->menu();
        QVERIFY(sub);
        // A click renames "Current area" and pops the menu up (closed here).
        QTimer::singleShot(200, ui()->btnAroundMouse->menu(), &QMenu::close);
        emit ui()->btnAroundMouse->clicked();
        QAction* current = sub->actions().first();
        QCOMPARE(current->text(), QString("Current area (64x500)"));
        emit sub->triggered(current);
        // The refused choice must leave no trace: neither the around-the-mouse flag nor a
        // recording bar nor a running recording.
        QVERIFY(!rp()->isAroundMouse());
        QVERIFY(!mw()->videoRecCtl());
        QVERIFY(!rp()->m_bRecording);
    }

    void aroundAndFollow_abortedStart_leavesNoFlag_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::newRow("follow") << true;
        QTest::newRow("around 640x480") << false;
    }
    void aroundAndFollow_abortedStart_leavesNoFlag()
    {
        QFETCH(bool, follow);
        chooseMode("Video Recorder");
        // The start aborts: the temporary folder is refused.
        m_fake->script("GetFileSystemFreeSize", 0);
        QMenu* menu = ui()->btnAroundMouse->menu();
        QAction* action = nullptr;
        // "Follow the mouse" is an entry of the menu itself, while "640x480" sits one level down
        // in a submenu, so the two rows search different levels.
        for (QAction* a : menu->actions()) {
            if (follow && a->text() == "Follow the mouse")
                action = a;
            if (!follow && a->menu())
                for (QAction* s : a->menu()->actions())
                    if (s->text() == "640x480")
                        action = s;
        }
        QVERIFY(action);
        OvTest::setExecHandler([](QDialog*) -> std::optional<int> { return 0; });
        action->trigger();
        QCoreApplication::processEvents();
        QVERIFY(!rp()->m_bRecording);
        // The choice sets its flag before the start is tried. The flag lives on the
        // RecordParameter singleton, so it must be taken back on an abort or it would still be
        // there for the next ordinary start.
        QVERIFY(!rp()->isFollowMouse());
        QVERIFY(!rp()->isAroundMouse());
    }

    // ---- Screenshots

    void snapshot_secondRequestIgnored()
    {
        mw()->onBtnSnapshot();
        QCOMPARE(snapshotDialogs().size(), 1);
        mw()->onBtnSnapshot();
        // The status item's entry is the second way to a screenshot and must respect the open
        // dialog too.
        emit SystemStatusBar::instance()->sigSnap();
        QCOMPARE(snapshotDialogs().size(), 1);
        // A single capture object shows that the later requests stopped before they grabbed the
        // screen, not just before they opened a dialog.
        QCOMPARE(m_fake->objects<FakeImageCapture>().size(), 1);
    }

    void permissionRefused_guideInsteadOfSelection_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("grantedInGuide");
        QTest::newRow("screenshot, refused") << "screenshot" << false;
        QTest::newRow("screenshot, granted in the guide") << "screenshot" << true;
        QTest::newRow("window selection, refused") << "window" << false;
        QTest::newRow("window selection, granted in the guide") << "window" << true;
    }
    void permissionRefused_guideInsteadOfSelection()
    {
        QFETCH(QString, entry);
        QFETCH(bool, grantedInGuide);
        m_fake->script("RequestPermissionScreenCapture", int(Permission_Refused));
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            // The permission is granted while the guide is open. The guide returns 0 in either
            // case, so the outcome can only come from asking for the permission again afterwards.
            if (grantedInGuide)
                m_fake->script("RequestPermissionScreenCapture", int(Permission_Granted));
            return dialog->metaObject()->className() == QByteArray("DlgSetPermissions") ? 0 : 1;
        });
        if (entry == "screenshot")
            mw()->onBtnSnapshot();
        else
            ui()->btnSelectWind->click();
        QCOMPARE(runsOf("DlgSetPermissions"), 1);
        if (entry == "screenshot")
            QCOMPARE(snapshotDialogs().size(), grantedInGuide ? 1 : 0);
        else
            QCOMPARE(mw()->isWindowChooserOpen(), grantedInGuide);
        // Closes the chooser that the granted window rows have opened, so cleanup() does not meet
        // it.
        mw()->hidePopupDialog();
    }

    void snapshot_restart_clearedWithoutDialog()
    {
        settings()->setApplicationParam("restart", true);
        mw()->onBtnSnapshot();
        QVERIFY(snapshotDialogs().isEmpty());
        // The default passed is true, so a key that was removed instead of set to false would fail
        // as well.
        QCOMPARE(settings()->applicationParam("restart", true).toBool(), false);
        mw()->onBtnSnapshot();
        QCOMPARE(snapshotDialogs().size(), 1);
    }

    void snapshot_escapeFromTheDialogsOwnHandler_isSafe()
    {
        // Hidden first, so that the window being visible later proves that the end of the
        // screenshot showed it.
        m_base->hide();
        mw()->onBtnSnapshot();
        QPointer<DlgSnapshot> dialog = snapshotDialogs().value(0);
        QVERIFY(dialog);
        // The key is handled inside the dialog, so the dialog must not be deleted during the call.
        // The QPointer stays set until the deferred deletion is sent and is null after it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
        QVERIFY(m_base->isVisible());
        // A new screenshot may start again.
        mw()->onBtnSnapshot();
        QCOMPARE(snapshotDialogs().size(), 1);
    }

    void snapshot_pins_liveUntilTheyFinish()
    {
        mw()->onBtnSnapshot();
        DlgSnapshot* dialog = snapshotDialogs().value(0);
        QVERIFY(dialog);
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::red);
        emit dialog->paintToScreen(picture);
        emit dialog->paintToScreen(picture);
        const auto pins = [] {
            QList<DlgPaintToScreen*> found;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* pin = qobject_cast<DlgPaintToScreen*>(w))
                    found << pin;
            return found;
        };
        QCOMPARE(pins().size(), 2);
        for (DlgPaintToScreen* pin : pins()) {
            QVERIFY(pin->isVisible());
            // Without a parent no other object deletes a pin, so it has to delete itself when it
            // finishes, as checked next.
            QVERIFY(!pin->parent());
        }
        QPointer<DlgPaintToScreen> first = pins().first();
        // Only the finished pin may go; the other one has to stay.
        first->done(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QCOMPARE(pins().size(), 1);
    }

    void snapshot_saveLoop_data()
    {
        QTest::addColumn<QString>("answers"); // one letter a panel: c cancel, u unwritable, m failed move, s save
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("cancel") << "c" << QStringList{} << false;
        QTest::newRow("unwritable, then cancel") << "uc" << QStringList{"is not writable"} << false;
        QTest::newRow("failed move, then cancel") << "mc" << QStringList{"failed! Please select another one."} << false;
        QTest::newRow("save") << "s" << QStringList{} << true;
        QTest::newRow("unwritable, then save") << "us" << QStringList{"is not writable"} << true;
    }
    void snapshot_saveLoop()
    {
        QFETCH(QString, answers);
        QFETCH(QStringList, boxes);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString temp = dir.path() + "/shot.png";
        // A real picture file, as it is moved to the target and its 40 x 30 pixels show up in the
        // history entry.
        QImage(40, 30, QImage::Format_RGB32).save(temp);
        const QString target = dir.path() + "/pictures/saved.png";
        QDir().mkpath(dir.path() + "/pictures");

        // Hidden here so that the check at the end shows that the window comes back after a cancel
        // as well as after a save.
        m_base->hide();
        mw()->onBtnSnapshot();
        QCOMPARE(snapshotDialogs().size(), 1);
        int panel = 0;
        QList<int> dialogsAtPanel;
        // Takes the place of the file panel. False means cancelled, true means the path put into
        // chosen was picked. Each call uses up one letter of answers, so "uc" is a refused folder
        // followed by a cancel.
        Utils::setFileDialogHook([&](QFileDialog*, QStringList& chosen) {
            dialogsAtPanel << snapshotDialogs().size();
            const QChar answer = answers.at(panel++);
            if (answer == 'c')
                return false;
            if (answer == 'u')
                chosen << dir.path() + "/missing/x.png";
            else if (answer == 'm')
                chosen << dir.path() + "/" + QString(300, 'x') + ".png"; // too long a name
            else
                chosen << target;
            return true;
        });
        OvTest::setExecHandler([](QDialog*) -> std::optional<int> { return QMessageBox::Ok; });
        QSignalSpy history(SignalsTransfer::instance(), &SignalsTransfer::onAddHistoryFile);
        // The whole loop of panels and boxes runs inside this emit; only the dialog's deletion is
        // left for the next line.
        emit snapshotDialogs().first()->pictureSave(temp, QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Every answer was used: the loop neither gave up early nor asked once more after a cancel
        // or a save.
        QCOMPARE(panel, answers.size());
        // The dialog stays open while the folder is refused, and is gone once answered.
        QCOMPARE(dialogsAtPanel.value(0), 1);
        if (answers.startsWith('u'))
            QCOMPARE(dialogsAtPanel.value(1), 1);
        QVERIFY(snapshotDialogs().isEmpty());
        QVERIFY(m_base->isVisible());
        // The total is compared too, so a box that was not expected fails the test even when the
        // expected ones are there.
        QCOMPARE(OvTest::execLog().size(), boxes.size());
        for (const QString& text : boxes)
            QCOMPARE(boxesContaining(text), 1);
        QCOMPARE(history.count(), saved ? 1 : 0);
        QCOMPARE(QFile::exists(target), saved);
        if (saved) {
            const auto entry = history.first().first().value<HistoryFileUtils::HistoryFile>();
            QCOMPARE(entry.path, target);
            QCOMPARE(entry.type, 0);
            QCOMPARE(entry.resolution, QString("40*30"));
            QVERIFY(entry.size.endsWith("B"));
            // The folder of the saved file becomes the folder for the next screenshot.
            QCOMPARE(Utils::getSnapshotPath(), dir.path() + "/pictures");
        }
    }
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// here, below the class.
QTEST_MAIN(TestMainWindowModes)
#include "tst_mainwindow_modes.moc"
