// The webcam window and the main window's sound and camera switches on the fake engine,
// offscreen, every box answered through the seam.
// Webcam window: its two roles, the camera list (elided names, choice by full name,
// the tool tip), the microphone switch, what it stores when it closes, Escape and close,
// a new language, the move to a rectangle, a recording from start to the preview (the
// stop lock, the tick and its stop rules, pause and resume, the engine's finish, its
// errors and a start the engine refuses, with what each step shows and sets), the
// history window opened only once the stop road is over, pause and
// resume that are not its own, the free-space stop and the screenshots with their
// history entry and names that never replace a picture.
// Main window: the microphone refused or missing, the overlay switched off during a
// screenshot, closeCamera waiting for the preview and for a webcam recording, a close
// or Escape while the recorder is busy (recording, finishing, previewing, its end
// action) and one withdrawn when the status item shows it again, the overlay closed
// during a screen recording that the control bar then stops, the
// webcam-only recorder's mode given back, an overlay replaced by the recorder that
// hotkey 3 then leaves alone, one no-camera box, the camera popup and its elided names.
#include "mainwindowtestutil.h"

#include "capture/cameramanager.h"
#include "core/stampclock.h"
#include "core/utils.h"
#include "history/dlgvideoclip.h"
#include "mainwindow/cameradlg.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/persetmenu.h"
#include "mainwindow/recordhistorytool.h"
#include "watermark/dlgwatermarkmanage/dlgwatermarkmanage.h"
#include "mainwindow/systemstatusbar.h"
#include "mainwindow/videorecctlwdg.h"
#include "snapshot/dlgpainttoscreen.h"
#include "scheduler/recordinfo.h"
#include "scheduler/dlgautoshutdowntips.h"
#include "scheduler/taskmanage.h"
#include "widgets/ffswitchbutton.h"

#include "framework/ovsettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolTip>
#include <QTranslator>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

using namespace MainWindowTest;

namespace {

const QString kLongName = QStringLiteral(
    "An Extraordinarily Long Camera Name That Surely Needs More Than One Hundred And Fifty Pixels HD");

// The history entries announced by the hub.
struct HistorySpy : QObject
{
    HistorySpy()
    {
        connect(SignalsTransfer::instance(), &SignalsTransfer::onAddHistoryFile, this,
                [this](const HistoryFileUtils::HistoryFile& file) { entries << file; });
    }
    int count() const { return entries.size(); }
    QList<HistoryFileUtils::HistoryFile> entries;
};

// Counts the pin windows that show (a screenshot's fly-away animation).
struct PinWatch : QObject
{
    PinWatch() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<DlgPaintToScreen*>(watched))
            ++shown;
        return false;
    }
    int shown = 0;
};

// Translates every text of the webcam window to "T:" and the text, as a new language.
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QByteArray(context) == "CameraDlg" ? QStringLiteral("T:") + QString::fromUtf8(source) : QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

// The scheduler's test door: a start request as the daemon's accepted one.
class TaskManageTest
{
public:
    static void accept(const QString& recinfo) { TaskManage::instance()->acceptStartRequest(recinfo); }
};

class TestCameraDlg : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    MainWindowBase* m_base = nullptr;
    CameraDlg* m_dlg = nullptr;
    QTemporaryDir m_snapDir;
    int m_previews = 0;
    int m_previewAnswer = 1;
    QString m_previewFile;
    QString m_previewPage;          // the preview's page when it ran: pageWaiting = saved at once
    int m_previewStatus = -1;       // the status item's state while the preview ran
    std::function<void()> m_onPreview;   // run while the preview is open
    qint64 m_nowMs = 0;             // the control bar's clock

    RecordParameter* rp() { return RecordParameter::instance(); }
    OvSettings* settings() { return OvSettings::instance(); }
    MainWindow* mw() { return m_base->mainWindow(); }
    Ui_MainWindow* ui() { return mw()->form(); }
    CameraDlg* webcam() { return mw()->findChild<CameraDlg*>() ? mw()->findChild<CameraDlg*>() : m_base->findChild<CameraDlg*>(); }
    FakeCamera* camera() { return m_fake->last<FakeCamera>(); }

    // Stills are written by the camera: the fake writes a small picture where asked.
    void captureWritesPictures()
    {
        camera()->onCall("Capture", [](const QVariantList& args) -> QVariant {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            return picture.save(args.value(0).toString(), "JPG") ? 0 : 1;
        });
    }

    void makeBase()
    {
        m_base = new MainWindowBase(nullptr);
        m_base->show();
    }

    void recordUntilRunning(CameraDlg* dlg)
    {
        dlg->on_btnRec_clicked();
        QVERIFY(rp()->m_bRecording);
        QVERIFY(camera()->isRecording());
    }

    // Past the stop lock and the first free-space test.
    void tickAt(CameraDlg* dlg, double seconds)
    {
        camera()->script("Duration", seconds);
        dlg->onUpdateInfo();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_snapDir.isValid());
    }

    void init()
    {
        m_fake = startFakeEngine();
        m_fake->setCameras({{"Front", "cam-front"}, {"USB Cam", "cam-usb"}});
        OvTest::setStrict(true);
        m_previews = 0;
        m_previewAnswer = 1;
        m_previewFile.clear();
        m_previewPage.clear();
        m_previewStatus = -1;
        m_onPreview = {};
        m_nowMs = 0;
        settings()->setApplicationParam("HotkeyRemind", true);
        settings()->setApplicationParam("AutoSave", false);
        settings()->setApplicationParam("TimerEnable", false);
        settings()->setApplicationParam("CameraEnable", false);
        Utils::setSnapshotPath(m_snapDir.path());
        CameraDlg::setFreeDiskSourceForTest([](const QString&) { return kPlentyOfDisk; });
        OvTest::setExecHandler([this](QDialog* dialog) -> std::optional<int> {
            if (dialog->metaObject()->className() == QByteArray("DlgVideoClip")) {
                ++m_previews;
                m_previewFile = settings()->applicationParam("outputVideo", QString()).toString();
                auto* pages = dialog->findChild<QStackedWidget*>("stackedWidget");
                m_previewPage = pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
                m_previewStatus = SystemStatusBar::instance()->state();
                if (m_onPreview)
                    m_onPreview();
                return m_previewAnswer;
            }
            return std::nullopt;
        });
    }

    void cleanup()
    {
        StampClock::setClockForTest({});
        VideoRecCtlWdg::setClockForTest({});
        m_onPreview = {};
        delete m_dlg;
        m_dlg = nullptr;
        if (m_base) {
            delete m_base;
            m_base = nullptr;
        } else {
            CameraManager::release();
            // Read before the engine goes: releasing it deletes the fake.
            const QStringList violations = m_fake->violations();
            releaseAll(m_fake);
            QVERIFY2(violations.isEmpty(), qPrintable(violations.join("; ")));
        }
        TaskManage::instance()->m_bTaskRecording = false;
        CameraDlg::setFreeDiskSourceForTest({});
        if (m_fake) {
            QVERIFY2(m_fake->violations().isEmpty(), qPrintable(m_fake->violations().join("; ")));
            delete m_fake;
            m_fake = nullptr;
        }
        OvTest::reset();
    }

    // ---- The webcam window alone.

    void roles_titleViewAndCamera()
    {
        m_dlg = new CameraDlg(false, nullptr);
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Webcam Recorder"));
        QVERIFY(m_dlg->form()->frmSetting->isHidden());
        QVERIFY(m_dlg->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!m_dlg->isRecorderWindow());
        QVERIFY(camera());
        QCOMPARE(camera()->uid(), QStringLiteral("cam-front"));
        QVERIFY(!camera()->recorderWindow());
        QCOMPARE(camera()->preview(), m_dlg->form()->wdgRender);
        delete m_dlg;
        m_dlg = nullptr;

        m_dlg = new CameraDlg(true, nullptr);
        m_dlg->show();
        Ui_CameraDlg* f = m_dlg->form();
        QVERIFY(m_dlg->isRecorderWindow());
        QVERIFY(!(m_dlg->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(camera()->recorderWindow());
        // The idle view.
        QVERIFY(f->frmSetting->isVisible());
        QVERIFY(f->btnRec->isVisible() && f->frmDevices->isVisible() && f->frmMic->isVisible());
        QVERIFY(f->btnStop->isHidden() && f->frmSize->isHidden() && f->frmPause->isHidden());
        QVERIFY(f->cmbMicrophone->isHidden());
        QCOMPARE(f->cmbCamera->count(), 2);
        QCOMPARE(f->cmbCamera->itemData(0).toString(), QStringLiteral("Front"));
    }

    void cameraList_elidedRowsOpenByFullName()
    {
        m_fake->setCameras({{"Front", "cam-front"}, {kLongName, "cam-long"}});
        m_dlg = new CameraDlg(true, nullptr);
        QComboBox* list = m_dlg->form()->cmbCamera;
        QCOMPARE(list->itemText(0), QStringLiteral("Front"));
        QVERIFY(list->itemText(1) != kLongName);
        QVERIFY(list->itemText(1).endsWith(QChar(0x2026)));
        QVERIFY(QFontMetrics(m_dlg->font()).horizontalAdvance(list->itemText(1)) <= 150);
        QCOMPARE(list->itemData(1).toString(), kLongName);

        list->setCurrentIndex(1);
        QCOMPARE(camera()->uid(), QStringLiteral("cam-long"));
        // An unknown name opens nothing and keeps the open camera.
        const int opened = m_fake->objects<FakeCamera>().size();
        m_dlg->onCameraItemChanged(QStringLiteral("front"));
        QCOMPARE(m_fake->objects<FakeCamera>().size(), opened);
        QVERIFY(CameraManager::instance()->isCameraRunning());
    }

    void noCamera_windowOpensEmpty()
    {
        m_fake->setCameras({});
        m_dlg = new CameraDlg(true, nullptr);
        QCOMPARE(m_dlg->form()->cmbCamera->count(), 0);
        QVERIFY(!camera());
        // A screenshot without a camera leaves nothing behind.
        HistorySpy history;
        m_dlg->snapshot();
        QVERIFY(!m_dlg->isSanping());
        QCOMPARE(history.count(), 0);
    }

    void microphone_switch_data()
    {
        QTest::addColumn<bool>("hasMic");
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("onAfterClick");
        QTest::addColumn<bool>("stored");   // "CameraMicEnable" written by the click
        QTest::newRow("no microphone") << false << 2 << false << true;
        QTest::newRow("granted") << true << 2 << true << true;
        QTest::newRow("refused") << true << 1 << false << false;
        QTest::newRow("undecided, still refused") << true << 0 << false << false;
    }
    void microphone_switch()
    {
        QFETCH(bool, hasMic);
        QFETCH(int, permission);
        QFETCH(bool, onAfterClick);
        QFETCH(bool, stored);
        if (!hasMic)
            m_fake->setAudioCaptureDevices({});
        m_fake->script("RequestPermissionMicrophone", permission);
        settings()->setApplicationParam("CameraMicEnable", true);
        m_dlg = new CameraDlg(true, nullptr);
        // A stored true counts only with a microphone that may be used.
        QCOMPARE(m_dlg->micOn(), hasMic && permission == 2);
        if (m_dlg->micOn())
            m_dlg->form()->btnMic->click();   // off first
        QCOMPARE(m_dlg->micOn(), false);
        const QString unset = QStringLiteral("unset");
        settings()->setApplicationParam("CameraMicEnable", unset);
        m_dlg->form()->btnMicOff->click();
        QCOMPARE(m_dlg->micOn(), onAfterClick);
        QCOMPARE(m_dlg->form()->btnMic->isVisibleTo(m_dlg), onAfterClick);
        QCOMPARE(m_dlg->form()->btnMicOff->isVisibleTo(m_dlg), !onAfterClick);
        const QVariant written = settings()->applicationParam("CameraMicEnable", QVariant());
        QCOMPARE(written.toString() != unset, stored);
        if (stored)
            QCOMPARE(written.toBool(), onAfterClick);
        // The guide is shown only when a microphone exists but may not be used.
        QCOMPARE(runsOf("DlgSetPermissions"), hasMic && permission != 2 ? 1 : 0);
    }

    void close_storesSizeAndPosition_data()
    {
        QTest::addColumn<bool>("recorder");
        QTest::newRow("overlay") << false;
        QTest::newRow("recorder") << true;
    }
    void close_storesSizeAndPosition()
    {
        QFETCH(bool, recorder);
        const QSize sizeBefore(7, 7);
        settings()->setApplicationParam("CameraSize", sizeBefore);
        settings()->setApplicationParam("CameraPos", QPoint(-1, -1));
        rp()->setOnlyRecordCamera(recorder);
        m_dlg = new CameraDlg(recorder, nullptr);
        m_dlg->show();
        m_dlg->resize(400, 300);
        m_dlg->move(120, 90);
        const QPoint at = m_dlg->geometry().topLeft();
        QSignalSpy closes(m_dlg, &CameraDlg::closes);
        QTest::keyClick(m_dlg, Qt::Key_Escape);
        QCOMPARE(closes.count(), 1);
        QCOMPARE(closes.at(0).at(0).toBool(), false);
        QVERIFY(m_dlg->isHidden());
        m_dlg->show();
        m_dlg->close();
        QCOMPARE(closes.count(), 2);
        delete m_dlg;
        m_dlg = nullptr;
        QCOMPARE(settings()->applicationParam("CameraPos", QVariant()).toPoint(), at);
        QCOMPARE(settings()->applicationParam("CameraSize", QVariant()).toSize(),
                 recorder ? sizeBefore : QSize(400, 300));
        QVERIFY(!rp()->isOnlyRecordCamera());
        QVERIFY(!CameraManager::instance()->isCameraRunning());

        // The overlay comes back at its stored size, never under its minimum.
        m_dlg = new CameraDlg(false, nullptr);
        settings()->setApplicationParam("CameraSize", QSize(20, 10));
        m_dlg->resizeView();
        QCOMPARE(m_dlg->size(), QSize(113, 64));
        settings()->setApplicationParam("CameraSize", QSize(500, 280));
        m_dlg->resizeView();
        QCOMPARE(m_dlg->size(), QSize(500, 280));
    }

    void recording_startStopLockFinishAndPreview()
    {
        settings()->setApplicationParam("CameraMicEnable", true);
        m_dlg = new CameraDlg(true, nullptr);
        m_dlg->show();
        Ui_CameraDlg* f = m_dlg->form();
        QSignalSpy showHistory(SignalsTransfer::instance(), &SignalsTransfer::showHistory);
        recordUntilRunning(m_dlg);
        const QString path = Utils::getRecorderTmpRoot() + "/.CaptureCamera.mov";
        QCOMPARE(camera()->calls("Record").value(0).value(0).toString(), path);
        QCOMPARE(settings()->applicationParam("outputVideo", QString()).toString(), path);
        // Any microphone text records with the default microphone.
        QCOMPARE(camera()->microphone(), QStringLiteral("mic-0"));
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Recording);
        QVERIFY(m_dlg->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(m_dlg->isVisible());
        QVERIFY(f->btnRec->isHidden() && f->btnStop->isVisible() && f->frmSize->isVisible());
        QVERIFY(f->frmDevices->isHidden() && f->frmMic->isHidden());
        QVERIFY(!f->btnStop->isEnabled());
        QVERIFY(m_dlg->isBusyRecording());

        // A second start, and every stop in the first 4 seconds, change nothing.
        m_dlg->on_btnRec_clicked();
        QCOMPARE(camera()->callCount("Record"), 1);
        tickAt(m_dlg, 3.9);
        m_dlg->startOrStop();
        m_dlg->close();
        QCOMPARE(camera()->callCount("StopRecord"), 0);
        QVERIFY(rp()->m_bRecording);
        QCOMPARE(f->lblLength->text(), QStringLiteral("00:00:03"));

        // Pause and resume; resume shows the time at once.
        m_dlg->show();
        m_dlg->pauseOrResume();
        QVERIFY(camera()->isPaused());
        QVERIFY(rp()->m_bPaused);
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Pause);
        camera()->script("Duration", 4.2);
        m_dlg->pauseOrResume();
        QVERIFY(!camera()->isPaused());
        QCOMPARE(f->lblLength->text(), QStringLiteral("00:00:04"));
        QVERIFY(f->btnStop->isEnabled());

        m_dlg->startOrStop();
        QCOMPARE(camera()->callCount("StopRecord"), 1);
        QVERIFY(!rp()->m_bRecording);
        QVERIFY(f->btnRec->isVisible() && f->btnStop->isHidden());
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Normal);
        // The engine is still finishing the file: a new start would delete it.
        QVERIFY(m_dlg->isBusyRecording());
        m_dlg->on_btnRec_clicked();
        QCOMPARE(camera()->callCount("Record"), 1);

        camera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(false); }, FakeDelivery::FromThread);
        QTRY_COMPARE(m_previews, 1);
        QCOMPARE(m_previewFile, path);
        QCOMPARE(showHistory.count(), 1);
        QVERIFY(!m_dlg->isBusyRecording());
        QVERIFY(m_dlg->isVisible());
        QVERIFY(!(m_dlg->windowFlags() & Qt::WindowStaysOnTopHint));
    }

    // After a save the history window opens on a finished stop road: the preview gone and
    // its flag cleared, the status item normal, the recorder shown again in its own layer;
    // while the history is up the start/stop hotkey starts the next recording, which
    // still runs once that window has closed.
    void recording_historyOpensAfterTheRoadIsFinished()
    {
        makeBase();
        PersetMenu::instance()->getButtonByName("Webcam Recorder")->click();
        QPointer<CameraDlg> recorder(webcam());
        QVERIFY(recorder && recorder->isRecorderWindow());
        int histories = 0;
        bool previewing = true;
        int previewsLeft = -1;
        SysBarState state = SysBarState_Preview;
        bool shownInItsLayer = false;
        bool hotkeyStarted = false;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            const QByteArray name = dialog->metaObject()->className();
            if (name == "DlgVideoClip") {
                ++m_previews;
                return 1;   // saved
            }
            if (name != "RecordHistoryDlg")
                return std::nullopt;
            ++histories;
            previewing = rp()->m_bPreviewing;
            previewsLeft = int(m_base->findChildren<DlgVideoClip*>().size());
            state = SystemStatusBar::instance()->state();
            shownInItsLayer = recorder && recorder->isVisible()
                && !(recorder->windowFlags() & Qt::WindowStaysOnTopHint);
            emit SignalsTransfer::instance()->hotKeyPressed(1);
            hotkeyStarted = QTest::qWaitFor([this] { return rp()->m_bRecording && camera()->isRecording(); }, 3000);
            return 0;
        });
        recordUntilRunning(recorder);
        tickAt(recorder, 5);
        recorder->startOrStop();
        camera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(false); }, FakeDelivery::FromThread);
        QTRY_COMPARE(histories, 1);
        QCOMPARE(m_previews, 1);
        QVERIFY(!previewing);
        QCOMPARE(previewsLeft, 0);
        QCOMPARE(state, SysBarState_Normal);
        QVERIFY(shownInItsLayer);
        QVERIFY(hotkeyStarted);
        QTest::qWait(100);
        QVERIFY(recorder);
        QVERIFY(rp()->m_bRecording);
        QCOMPARE(camera()->callCount("Record"), 2);
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Recording);
    }

    void recording_timeTextAndLongRecordings_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0.0 << "00:00:00";
        QTest::newRow("negative") << -3.0 << "00:00:00";
        QTest::newRow("an hour and more") << 3723.9 << "01:02:03";
        QTest::newRow("over 99 hours") << 360005.0 << "100:00:05";
    }
    void recording_timeTextAndLongRecordings()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        m_dlg = new CameraDlg(true, nullptr);
        recordUntilRunning(m_dlg);
        tickAt(m_dlg, seconds);
        QCOMPARE(m_dlg->form()->lblLength->text(), text);
    }

    void recording_sizeTextAndFreeSpaceStop()
    {
        qint64 free = kPlentyOfDisk;
        CameraDlg::setFreeDiskSourceForTest([&free](const QString&) { return free; });
        m_dlg = new CameraDlg(true, nullptr);
        recordUntilRunning(m_dlg);
        camera()->script("FileSize", qint64(2048));
        tickAt(m_dlg, 0);
        // Before the first free-space test the free space shows as 0.
        QCOMPARE(m_dlg->form()->lblSize->text(), QStringLiteral("2.00 KB/0.00 KB"));

        // At second 1 too little room: paused, told, and stopped despite the lock.
        free = 4294967295LL;
        OvTest::queueAnswers({QMessageBox::Ok});
        tickAt(m_dlg, 1.2);
        QCOMPARE(boxesContaining("insufficient recording space"), 1);
        QCOMPARE(camera()->callCount("Pause"), 1);
        QCOMPARE(camera()->callCount("StopRecord"), 1);
        QVERIFY(!rp()->m_bRecording);
        QVERIFY(!rp()->m_bPaused);
    }

    void recording_engineResults_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("code");
        QTest::newRow("refused start") << "refused" << "1001";
        QTest::newRow("recording error") << "error" << "1001";
        QTest::newRow("file not finished") << "failed" << "1002";
    }
    void recording_engineResults()
    {
        QFETCH(QString, what);
        QFETCH(QString, code);
        m_dlg = new CameraDlg(true, nullptr);
        m_dlg->show();
        TaskManage::instance()->m_bTaskRecording = true;
        OvTest::queueAnswers({QMessageBox::Cancel});
        if (what == "refused") {
            camera()->script("Record", 5);
            m_dlg->on_btnRec_clicked();
        } else {
            recordUntilRunning(m_dlg);
            if (what == "error") {
                camera()->fire([](CCameraCallback* cb) { cb->OnRecordingErrorOccurred(); }, FakeDelivery::FromThread);
            } else {
                tickAt(m_dlg, 5);
                m_dlg->on_btnStop_clicked();
                camera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(true); }, FakeDelivery::FromThread);
            }
        }
        QTRY_COMPARE(boxesContaining(QStringLiteral("(error code: %1)").arg(code)), 1);
        QVERIFY(!rp()->m_bRecording);
        QVERIFY(!TaskManage::instance()->m_bTaskRecording);
        QVERIFY(!m_dlg->isBusyRecording());
        QCOMPARE(m_previews, 0);
        Ui_CameraDlg* f = m_dlg->form();
        QVERIFY(f->btnRec->isVisible() && f->btnStop->isHidden() && f->frmPause->isHidden());
        // The window can record again.
        camera()->script("Record", 0);
        recordUntilRunning(m_dlg);
    }

    void snapshot_namesHistoryAndAnimation()
    {
        m_dlg = new CameraDlg(true, nullptr);
        m_dlg->show();
        captureWritesPictures();
        HistorySpy history;
        bool snappingSeen = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] { snappingSeen = snappingSeen || m_dlg->isSanping(); });
        probe.start(20);
        m_dlg->snapshot();
        QVERIFY(snappingSeen);
        QVERIFY(!m_dlg->isSanping());
        QCOMPARE(history.count(), 1);
        const QString first = history.entries.at(0).path;
        QVERIFY2(QRegularExpression(QStringLiteral("/Camera_\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.jpg$"))
                     .match(first).hasMatch(), qPrintable(first));
        QCOMPARE(QFileInfo(first).absolutePath(), QDir(m_snapDir.path()).absolutePath());
        QCOMPARE(history.entries.at(0).type, 0);
        QCOMPARE(history.entries.at(0).resolution, QStringLiteral("64*48"));
        QVERIFY(history.entries.at(0).duration.isEmpty());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+(B|KB)$")).match(history.entries.at(0).size).hasMatch(),
                 qPrintable(history.entries.at(0).size));

        // Further screenshots within one second are numbered; a new second starts plain
        // again. The names' clock stands still until moved: the animations take their time,
        // and on a slow machine no two would land in one second of the real clock.
        QDateTime now(QDate(2031, 1, 2), QTime(3, 4, 5, 900));
        StampClock::setClockForTest([&now] { return now; });
        for (int i = 0; i < 3; ++i)
            m_dlg->snapshot();
        now = now.addMSecs(200);
        for (int i = 0; i < 2; ++i)
            m_dlg->snapshot();
        StampClock::setClockForTest({});
        QStringList names;
        for (const HistoryFileUtils::HistoryFile& entry : history.entries)
            names << QFileInfo(entry.path).fileName();
        QCOMPARE(names.mid(1), (QStringList{"Camera_31-01-02_03-04-05.jpg", "Camera_31-01-02_03-04-05(1).jpg",
                                            "Camera_31-01-02_03-04-05(2).jpg", "Camera_31-01-02_03-04-06.jpg",
                                            "Camera_31-01-02_03-04-06(1).jpg"}));
        for (const QString& name : names)
            QVERIFY(QFile::exists(m_snapDir.path() + '/' + name));
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());

        // A failing still: no entry.
        camera()->onCall("Capture", [](const QVariantList&) -> QVariant { return 3; });
        m_dlg->snapshot();
        QCOMPARE(history.count(), names.size());
        QVERIFY(!m_dlg->isSanping());
    }

    // What each step of a webcam recording shows and sets: the view, the two flags, the
    // status item and the window's place on top (set while it records, kept until the
    // finished file's preview, dropped after it). An error while paused leaves nothing
    // paused for the next recording.
    void recording_stepsShowAndSet_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("recordingView");
        QTest::newRow("start accepted") << "start" << true << false << int(SysBarState_Recording) << true << true;
        QTest::newRow("start refused") << "refused" << false << false << int(SysBarState_Normal) << false << false;
        QTest::newRow("pause") << "pause" << true << true << int(SysBarState_Pause) << true << true;
        QTest::newRow("resume") << "resume" << true << false << int(SysBarState_Recording) << true << true;
        QTest::newRow("stop") << "stop" << false << false << int(SysBarState_Normal) << true << false;
        QTest::newRow("error 1001 while paused") << "error" << false << false << int(SysBarState_Normal) << true
                                                 << false;
        QTest::newRow("finish failed 1002") << "failed" << false << false << int(SysBarState_Normal) << true << false;
        QTest::newRow("finish ok") << "finished" << false << false << int(SysBarState_Normal) << false << false;
    }
    void recording_stepsShowAndSet()
    {
        QFETCH(QString, step);
        QFETCH(bool, recording);
        QFETCH(bool, paused);
        QFETCH(int, status);
        QFETCH(bool, onTop);
        QFETCH(bool, recordingView);
        m_dlg = new CameraDlg(true, nullptr);
        m_dlg->show();
        if (step == "refused") {
            OvTest::queueAnswers({QMessageBox::Cancel});
            camera()->script("Record", 5);
            m_dlg->on_btnRec_clicked();
            QCOMPARE(boxesContaining("(error code: 1001)"), 1);
        } else {
            recordUntilRunning(m_dlg);
        }
        if (step == "pause" || step == "resume" || step == "error")
            m_dlg->pauseOrResume();
        if (step == "resume")
            m_dlg->pauseOrResume();
        if (step == "error") {
            QVERIFY(rp()->m_bPaused);
            OvTest::queueAnswers({QMessageBox::Cancel});
            camera()->fire([](CCameraCallback* cb) { cb->OnRecordingErrorOccurred(); }, FakeDelivery::FromThread);
            QTRY_COMPARE(boxesContaining("(error code: 1001)"), 1);
        }
        if (step == "stop" || step == "failed" || step == "finished") {
            tickAt(m_dlg, 5);
            m_dlg->on_btnStop_clicked();
            QCOMPARE(camera()->callCount("StopRecord"), 1);
        }
        if (step == "failed") {
            OvTest::queueAnswers({QMessageBox::Cancel});
            camera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(true); }, FakeDelivery::FromThread);
            QTRY_COMPARE(boxesContaining("(error code: 1002)"), 1);
        }
        if (step == "finished") {
            camera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(false); }, FakeDelivery::FromThread);
            QTRY_COMPARE(m_previews, 1);
            QCOMPARE(m_previewStatus, int(SysBarState_Preview));
        }
        QCOMPARE(bool(rp()->m_bRecording), recording);
        QCOMPARE(bool(rp()->m_bPaused), paused);
        QCOMPARE(int(SystemStatusBar::instance()->state()), status);
        QCOMPARE(bool(m_dlg->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
        QVERIFY(m_dlg->isVisible());
        Ui_CameraDlg* f = m_dlg->form();
        QCOMPARE(f->btnRec->isVisibleTo(m_dlg), !recordingView);
        QCOMPARE(f->frmDevices->isVisibleTo(m_dlg), !recordingView);
        QCOMPARE(f->frmMic->isVisibleTo(m_dlg), !recordingView);
        QCOMPARE(f->btnStop->isVisibleTo(m_dlg), recordingView);
        QCOMPARE(f->frmSize->isVisibleTo(m_dlg), recordingView);
        QCOMPARE(f->frmPause->isVisibleTo(m_dlg), recordingView);
        if (recordingView) {
            QCOMPARE(f->btnPause->isVisibleTo(m_dlg), !paused);
            QCOMPARE(f->btnResume->isVisibleTo(m_dlg), paused);
        }
    }

    // The tick's stop rules stop through the tick itself: the timer's not before the
    // stop lock ends at second 4, a task's at its length, and a free-space query that
    // fails counts as no free space at the next 5-second check.
    void recording_tickStopRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("quietAt");   // a tick that must not stop
        QTest::addColumn<double>("stopsAt");
        QTest::newRow("timer of 2 s, locked until second 4") << "timer" << 3.9 << 4.0;
        QTest::newRow("task of 5 s") << "task" << 4.9 << 5.2;
        QTest::newRow("free-space query fails") << "disk" << 5.9 << 6.0;
    }
    void recording_tickStopRules()
    {
        QFETCH(QString, rule);
        QFETCH(double, quietAt);
        QFETCH(double, stopsAt);
        if (rule == "timer") {
            rp()->setTimerEnable(true);
            rp()->setTimerDuration(QTime(0, 0, 2));
            rp()->setTimerRepeat(false);
            rp()->setTimerStopEvent(REC_STOP_NOTHING);
        } else if (rule == "task") {
            RecordInfo task;
            task.recwhat = RecordInfo::RecWebcam;
            task.stop = RecordInfo::StopAfterLength;
            task.length = 5;
            TaskManageTest::accept(TaskManage::convertRecInfo(task));
            TaskManage::instance()->m_bTaskRecording = true;
        } else {
            // The engine's own answer, and it fails.
            CameraDlg::setFreeDiskSourceForTest({});
            m_fake->script("GetFileSystemFreeSize", qint64(-1));
        }
        m_dlg = new CameraDlg(true, nullptr);
        recordUntilRunning(m_dlg);
        tickAt(m_dlg, quietAt);
        QCOMPARE(camera()->callCount("StopRecord"), 0);
        QVERIFY(rp()->m_bRecording);
        if (rule == "disk")
            OvTest::queueAnswers({QMessageBox::Ok});
        tickAt(m_dlg, stopsAt);
        QCOMPARE(camera()->callCount("StopRecord"), 1);
        QVERIFY(!rp()->m_bRecording);
        QVERIFY(m_dlg->form()->btnRec->isVisibleTo(m_dlg));
        QCOMPARE(boxesContaining("insufficient recording space"), rule == "disk" ? 1 : 0);
        QCOMPARE(camera()->callCount("Pause"), rule == "disk" ? 1 : 0);
    }

    // "AutoSave" alone: the finished recording is saved without the preview's page and
    // the history follows.
    void recording_autoSaveSavesAtOnceThenHistory()
    {
        settings()->setApplicationParam("AutoSave", true);
        m_dlg = new CameraDlg(true, nullptr);
        m_dlg->show();
        QSignalSpy showHistory(SignalsTransfer::instance(), &SignalsTransfer::showHistory);
        recordUntilRunning(m_dlg);
        tickAt(m_dlg, 5);
        m_dlg->on_btnStop_clicked();
        camera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(false); }, FakeDelivery::FromThread);
        QTRY_COMPARE(m_previews, 1);
        QCOMPARE(m_previewPage, QStringLiteral("pageWaiting"));
        QCOMPARE(showHistory.count(), 1);
    }

    // Pause and resume (the hotkey, the status item) on a recorder that records nothing,
    // or on the overlay over a screen recording, change nothing: neither the status item
    // nor the paused flag the next recording starts from.
    void pauseResume_notItsOwnRecording_changeNothing_data()
    {
        QTest::addColumn<bool>("recorder");
        QTest::newRow("idle recorder") << true;
        QTest::newRow("overlay over a screen recording") << false;
    }
    void pauseResume_notItsOwnRecording_changeNothing()
    {
        QFETCH(bool, recorder);
        m_dlg = new CameraDlg(recorder, nullptr);
        m_dlg->show();
        if (!recorder) {
            rp()->m_bRecording = true;
            SystemStatusBar::instance()->setSysBarState(SysBarState_Recording);
        }
        const SysBarState before = SystemStatusBar::instance()->state();
        Ui_CameraDlg* f = m_dlg->form();
        for (int i = 0; i < 3; ++i) {
            if (i == 0)
                m_dlg->pauseOrResume();
            else if (i == 1)
                m_dlg->onPause();
            else
                m_dlg->onResume();
            QCOMPARE(SystemStatusBar::instance()->state(), before);
            QVERIFY(!rp()->m_bPaused);
            QVERIFY(!f->btnPause->isVisibleTo(m_dlg) && !f->btnResume->isVisibleTo(m_dlg));
        }
        QCOMPARE(camera()->callCount("Pause") + camera()->callCount("Resume"), 0);
        QCOMPARE(bool(rp()->m_bRecording), !recorder);
    }

    // Closing the overlay leaves the screen recording under it alone.
    void overlay_closeLeavesTheScreenRecording()
    {
        m_dlg = new CameraDlg(false, nullptr);
        m_dlg->show();
        rp()->m_bRecording = true;
        rp()->m_bPaused = true;
        SystemStatusBar::instance()->setSysBarState(SysBarState_Pause);
        QSignalSpy closes(m_dlg, &CameraDlg::closes);
        m_dlg->close();
        QCOMPARE(closes.count(), 1);
        QVERIFY(rp()->m_bRecording);
        QVERIFY(rp()->m_bPaused);
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Pause);
        QCOMPARE(camera()->callCount("StopRecord"), 0);
        rp()->m_bRecording = false;
        rp()->m_bPaused = false;
    }

    // A new language reaches the tool tips and the note; the title stays as made.
    void language_changesTipsAndNote_notTheTitle()
    {
        m_dlg = new CameraDlg(true, nullptr);
        m_dlg->show();
        Ui_CameraDlg* f = m_dlg->form();
        MarkingTranslator translator;
        QVERIFY(qApp->installTranslator(&translator));
        QTRY_COMPARE(f->btnPause->toolTip(), QStringLiteral("T:Pause"));
        QCOMPARE(f->btnResume->toolTip(), QStringLiteral("T:Resume"));
        QCOMPARE(f->btnStop->toolTip(), QStringLiteral("T:Stop"));
        QCOMPARE(f->btnMic->toolTip(), QStringLiteral("T:Turn on Microphone"));
        QCOMPARE(f->btnSnapshot->toolTip(), QStringLiteral("T:Screen  Capture"));
        QVERIFY2(f->lblTip->text().startsWith(QStringLiteral("T:Note: MOV format")), qPrintable(f->lblTip->text()));
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Webcam Recorder"));
        qApp->removeTranslator(&translator);
        QTRY_COMPARE(f->btnPause->toolTip(), QStringLiteral("Pause"));
    }

    // The camera list's tool tip is its current, elided text.
    void cameraList_toolTipIsTheCurrentText()
    {
        m_fake->setCameras({{kLongName, "cam-long"}, {"Front", "cam-front"}});
        m_dlg = new CameraDlg(true, nullptr);
        m_dlg->show();
        QComboBox* list = m_dlg->form()->cmbCamera;
        QVERIFY(list->currentText() != kLongName);
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), list->mapToGlobal(QPoint(4, 4)));
        QVERIFY(QApplication::sendEvent(list, &help));   // consumed by the window
        QTRY_COMPARE(QToolTip::text(), list->currentText());
        QToolTip::hideText();
    }

    // Moved to a rectangle only while the webcam alone is recorded.
    void moveSize_onlyInTheWebcamOnlyMode()
    {
        m_dlg = new CameraDlg(true, nullptr);
        m_dlg->show();
        m_dlg->resize(500, 400);
        m_dlg->move(20, 30);
        const QRect before = m_dlg->geometry();
        rp()->setOnlyRecordCamera(false);
        m_dlg->onMoveSize(QRect(200, 150, 640, 480));
        QCOMPARE(m_dlg->geometry(), before);
        rp()->setOnlyRecordCamera(true);
        m_dlg->onMoveSize(QRect(200, 150, 640, 480));
        QCOMPARE(m_dlg->size(), QSize(640, 480));
        QCOMPARE(m_dlg->pos(), QPoint(200, 150));
    }

    // Pictures of either window never replace one another: within a second they are
    // numbered, past a picture already there (an earlier window's); a capture that says
    // it worked but left no readable picture, or one that failed, leaves no file, no
    // entry and no animation.
    void snapshot_neverReplacesAPicture_data()
    {
        QTest::addColumn<bool>("recorder");
        QTest::newRow("overlay") << false;
        QTest::newRow("recorder") << true;
    }
    void snapshot_neverReplacesAPicture()
    {
        QFETCH(bool, recorder);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Utils::setSnapshotPath(folder.path());
        m_dlg = new CameraDlg(recorder, nullptr);
        m_dlg->show();
        captureWritesPictures();
        HistorySpy history;
        PinWatch pins;
        QDateTime now(QDate(2031, 1, 2), QTime(3, 4, 5, 100));
        StampClock::setClockForTest([&now] { return now; });
        {
            QFile earlier(folder.filePath("Camera_31-01-02_03-04-05(1).jpg"));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier picture");
        }
        for (int i = 0; i < 3; ++i)
            m_dlg->snapshot();
        now = now.addSecs(1);
        m_dlg->snapshot();
        QStringList names;
        for (const HistoryFileUtils::HistoryFile& entry : history.entries)
            names << QFileInfo(entry.path).fileName();
        QCOMPARE(names, (QStringList{"Camera_31-01-02_03-04-05.jpg", "Camera_31-01-02_03-04-05(2).jpg",
                                     "Camera_31-01-02_03-04-05(3).jpg", "Camera_31-01-02_03-04-06.jpg"}));
        QCOMPARE(pins.shown, 4);
        QFile earlier(folder.filePath("Camera_31-01-02_03-04-05(1).jpg"));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("an earlier picture"));
        const QStringList filesBefore = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(filesBefore.size(), 5);

        // Reported as taken, but what it wrote is no picture; then a failure that left
        // half a file.
        for (int result : {0, 1}) {
            camera()->onCall("Capture", [result](const QVariantList& args) -> QVariant {
                QFile f(args.value(0).toString());
                f.open(QIODevice::WriteOnly);
                f.write("not a picture");
                return result;
            });
            m_dlg->snapshot();
            QVERIFY(!m_dlg->isSanping());
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), filesBefore);
        QCOMPARE(history.count(), 4);
        QCOMPARE(pins.shown, 4);
    }

    // ---- The main window's switches.

    void switches_microphoneRefusedOrMissing_data()
    {
        QTest::addColumn<int>("permission");
        QTest::addColumn<int>("status");
        QTest::newRow("refused") << 1 << 0;
        QTest::newRow("undecided, then refused") << 0 << 0;
        QTest::newRow("no usable microphone") << 2 << 1;
    }
    void switches_microphoneRefusedOrMissing()
    {
        QFETCH(int, permission);
        QFETCH(int, status);
        settings()->setApplicationParam("Video/MicEnable", false);
        makeBase();
        PersetMenu::instance()->getButtonByName("Video Recorder")->click();
        m_fake->script("RequestPermissionMicrophone", permission);
        m_fake->script("GetAudioCaptureDeviceStatus", status);
        QSignalSpy clicked(ui()->btnUseMic, &FfSwitchButton::clicked);
        mw()->onSetMicEnable(true);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!ui()->btnUseMic->isChecked());
        QVERIFY(!rp()->getMicEnable());
        QVERIFY(!ui()->lblMicorphone->isVisibleTo(mw()));
        QVERIFY(ui()->lblMicorphoneNotUsed->isVisibleTo(mw()));
        QCOMPARE(runsOf("DlgSetPermissions"), permission != 2 ? 1 : 0);
    }

    void switches_systemSound_data()
    {
        QTest::addColumn<int>("driverCheck");   // the engine's answer: 0 installed
        QTest::addColumn<bool>("on");
        QTest::newRow("plug-in present") << 0 << true;
        QTest::newRow("plug-in missing, not installed") << 1 << false;
    }
    void switches_systemSound()
    {
        QFETCH(int, driverCheck);
        QFETCH(bool, on);
        settings()->setApplicationParam("Video/AudioEnable", false);
        settings()->setApplicationParam("Video/MicEnable", false);
        settings()->setApplicationParam("VideoEnable", false);
        makeBase();
        PersetMenu::instance()->getButtonByName("Video Recorder")->click();
        m_fake->script("CheckVirtualAudioDriver", driverCheck);
        QSignalSpy clicked(ui()->btnUseAudio, &FfSwitchButton::clicked);
        ui()->btnUseAudio->setBtnChecked(true);
        QCOMPARE(clicked.count(), 1);   // only the request itself
        QCOMPARE(ui()->btnUseAudio->isChecked(), on);
        QCOMPARE(rp()->getSysAudioEnable(), on);
        QCOMPARE(ui()->lblAudio->isVisibleTo(mw()), on);
        QCOMPARE(ui()->lblAudioNotUse->isVisibleTo(mw()), !on);
        QCOMPARE(ui()->lblAudioName->isEnabled(), on);
        // With nothing else to record, the record button follows the switch.
        QCOMPARE(ui()->frameRecord->isEnabled(), on);
        QCOMPARE(runsOf("AudioDriverManager"), on ? 0 : 1);
    }

    void switches_overlayOffDuringScreenshot_actsLater()
    {
        makeBase();
        ui()->btnUseCamera->setBtnChecked(true);
        CameraDlg* overlay = webcam();
        QVERIFY(overlay);
        QVERIFY(!overlay->isRecorderWindow());
        QVERIFY(rp()->getCamerastream());
        captureWritesPictures();
        QPointer<CameraDlg> watched(overlay);
        bool stillThere = false;
        // The switch goes off while the screenshot's animation runs.
        QTimer::singleShot(30, this, [&] {
            QVERIFY(overlay->isSanping());
            ui()->btnUseCamera->setBtnChecked(false);
            stillThere = !watched.isNull() && rp()->getCamerastream();
        });
        overlay->snapshot();
        QVERIFY(stillThere);
        QTRY_VERIFY(watched.isNull());
        QVERIFY(!rp()->getCamerastream());
        QVERIFY(!ui()->btnTakePhoto->isEnabled());
        QVERIFY(m_fake->violations().isEmpty());
    }

    void switches_closeCameraWaitsForPreviewAndRecording()
    {
        makeBase();
        ui()->btnUseCamera->setBtnChecked(true);
        QPointer<CameraDlg> overlay(webcam());
        QVERIFY(overlay);
        // The preview of another recording is open: 1-second steps until it closes.
        rp()->m_bPreviewing = true;
        mw()->closeCamera();
        mw()->closeCamera();   // a second request adds no second chain
        QTest::qWait(1300);
        QVERIFY(overlay);
        rp()->m_bPreviewing = false;
        QTRY_VERIFY_WITH_TIMEOUT(overlay.isNull(), 1500);

        // A webcam recording, then its file still being finished: the window stays.
        PersetMenu::instance()->getButtonByName("Video Recorder")->click();
        PersetMenu::instance()->getButtonByName("Webcam Recorder")->click();
        QPointer<CameraDlg> recorder(webcam());
        QVERIFY(recorder && recorder->isRecorderWindow());
        recordUntilRunning(recorder);
        mw()->closeCamera();
        QVERIFY(recorder);
        tickAt(recorder, 5);
        recorder->on_btnStop_clicked();
        QTest::qWait(1200);
        QVERIFY(recorder);
        camera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(false); }, FakeDelivery::FromThread);
        QTRY_COMPARE(m_previews, 1);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isNull(), 1500);
        // The file was previewed whole: the camera was released only after the finish.
        QCOMPARE(m_previewFile, Utils::getRecorderTmpRoot() + "/.CaptureCamera.mov");

        // A request withdrawn by opening again leaves the window open.
        ui()->btnUseCamera->setBtnChecked(true);
        QPointer<CameraDlg> again(webcam());
        rp()->m_bPreviewing = true;
        mw()->closeCamera();
        mw()->openCamera();
        rp()->m_bPreviewing = false;
        QTest::qWait(1300);
        QVERIFY(again);
    }

    void switches_closeCameraWaitsForTheHistory()
    {
        makeBase();
        RecordHistoryTool* tool = ui()->recordHistory;
        ui()->btnUseCamera->setBtnChecked(true);
        QPointer<CameraDlg> overlay(webcam());
        QVERIFY(overlay);
        bool keptWhileShown = false;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            if (dialog->metaObject()->className() != QByteArray("RecordHistoryDlg"))
                return std::nullopt;
            mw()->closeCamera();
            QTest::qWait(1300);
            keptWhileShown = !overlay.isNull();
            return 0;
        });
        tool->onShowHistory();
        QVERIFY(keptWhileShown);
        QTRY_VERIFY_WITH_TIMEOUT(overlay.isNull(), 1500);
    }

    void switches_cameraRefused_noWindow_data()
    {
        QTest::addColumn<int>("permission");
        QTest::newRow("refused") << 1;
        QTest::newRow("undecided, then refused") << 0;
    }
    void switches_cameraRefused_noWindow()
    {
        QFETCH(int, permission);
        makeBase();
        PersetMenu::instance()->getButtonByName("Video Recorder")->click();
        m_fake->script("RequestPermissionCamera", permission);
        QSignalSpy clicked(ui()->btnUseCamera, &FfSwitchButton::clicked);
        mw()->onSetCameraEnable(true);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!ui()->btnUseCamera->isChecked());
        QVERIFY(!rp()->getCamerastream());
        QVERIFY(!ui()->btnTakePhoto->isEnabled());
        QVERIFY(!webcam());
        // The webcam recorder asks the same and opens nothing either.
        mw()->onCameraRedord();
        QVERIFY(!webcam());
        QVERIFY(!rp()->isOnlyRecordCamera());
        QCOMPARE(runsOf("DlgSetPermissions"), 2);
        QVERIFY(m_base->isVisible());
    }

    void switches_closingRecorderRestoresPreviousMode()
    {
        makeBase();
        PersetMenu::instance()->getButtonByName("Audio Recorder")->click();
        QCOMPARE(mw()->currentMode(), 2);
        PersetMenu::instance()->getButtonByName("Webcam Recorder")->click();
        QCOMPARE(mw()->currentMode(), 4);
        QPointer<CameraDlg> recorder(webcam());
        QVERIFY(recorder && recorder->isRecorderWindow());
        QVERIFY(rp()->isOnlyRecordCamera());
        QCOMPARE(recorder->size(), QSize(1047, 745));
        QVERIFY(m_base->isHidden());
        recorder->close();
        QTRY_VERIFY(recorder.isNull());
        QCOMPARE(mw()->currentMode(), 2);
        QVERIFY(!rp()->isOnlyRecordCamera());
        QVERIFY(m_base->isVisible());
    }

    void switches_overlayThenRecorderThenHotkey3_keepsRecorder()
    {
        makeBase();
        PersetMenu::instance()->getButtonByName("Video Recorder")->click();
        ui()->btnUseCamera->setBtnChecked(true);
        QPointer<CameraDlg> overlay(webcam());
        QVERIFY(overlay && !overlay->isRecorderWindow());
        PersetMenu::instance()->getButtonByName("Webcam Recorder")->click();
        QVERIFY(overlay.isNull());
        QPointer<CameraDlg> recorder(webcam());
        QVERIFY(recorder && recorder->isRecorderWindow());
        QCOMPARE(mw()->currentMode(), 4);
        mw()->onHotKeyPressed(3);
        QTest::qWait(50);
        QVERIFY(recorder);
        QCOMPARE(mw()->currentMode(), 4);

        // The hotkeys reach the recorder: start, pause, screenshot.
        captureWritesPictures();
        HistorySpy history;
        mw()->onHotKeyPressed(1);
        QVERIFY(rp()->m_bRecording);
        mw()->onHotKeyPressed(0);
        QVERIFY(camera()->isPaused());
        mw()->onHotKeyPressed(2);
        QCOMPARE(history.count(), 1);
        QCOMPARE(runsOf("DlgSnapshot"), 0);
    }

    void switches_webcamTask_startsTheRecorder_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("starts");
        QTest::newRow("fresh") << 0 << true;
        QTest::newRow("5 s old") << 5 << false;
    }
    void switches_webcamTask_startsTheRecorder()
    {
        QFETCH(int, ageSeconds);
        QFETCH(bool, starts);
        makeBase();
        QDateTime now = QDateTime::currentDateTime();
        TaskManage* tasks = TaskManage::instance();
        tasks->setClockForTest([&now] { return now; });
        RecordInfo info;
        info.recwhat = RecordInfo::RecWebcam;
        info.stop = RecordInfo::StopManually;
        TaskManageTest::accept(TaskManage::convertRecInfo(info));
        now = now.addSecs(ageSeconds);
        QTRY_VERIFY(webcam());
        QVERIFY(webcam()->isRecorderWindow());
        QCOMPARE(mw()->currentMode(), 4);
        // The recording starts half a second after the window: waited for on its own
        // when it must start, and given that half second and more to stay off when not.
        if (starts)
            QTRY_VERIFY_WITH_TIMEOUT(rp()->m_bRecording.load(), 5000);
        else
            QTest::qWait(700);
        tasks->setClockForTest({});
        QCOMPARE(tasks->m_bTaskRecording, starts);
        QCOMPARE(rp()->m_bRecording.load(), starts);
        QCOMPARE(camera()->callCount("Record"), starts ? 1 : 0);
        if (!starts)
            return;
        // The task's recording is saved without asking and opens no history.
        QSignalSpy showHistory(SignalsTransfer::instance(), &SignalsTransfer::showHistory);
        tickAt(webcam(), 5);
        webcam()->on_btnStop_clicked();
        camera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(false); }, FakeDelivery::FromThread);
        QTRY_COMPARE(m_previews, 1);
        QCOMPARE(showHistory.count(), 0);
        QTRY_VERIFY(!tasks->m_bTaskRecording);
    }

    // After a timed or scheduled webcam recording is saved, its end action comes half a
    // second later as the 30 s countdown.
    void recording_endActionHalfASecondLater_data()
    {
        addEndActionRows();
    }
    void recording_endActionHalfASecondLater()
    {
        QFETCH(QString, source);
        QFETCH(QString, word);
        CameraDlg* dlg = nullptr;
        if (source == "timer") {
            setExitTimer();
            m_dlg = dlg = new CameraDlg(true, nullptr);
            m_dlg->show();
            recordUntilRunning(m_dlg);
        } else {
            // A webcam task whose own end action is sleep.
            makeBase();
            RecordInfo task;
            task.recwhat = RecordInfo::RecWebcam;
            task.stop = RecordInfo::StopManually;
            task.completedtask = REC_STOP_SLEEP;
            TaskManageTest::accept(TaskManage::convertRecInfo(task));
            QTRY_VERIFY(webcam() && rp()->m_bRecording);
            dlg = webcam();
            QVERIFY(TaskManage::instance()->m_bTaskRecording);
        }
        ShutdownTipsCatcher tips;
        tickAt(dlg, 5);
        dlg->on_btnStop_clicked();
        tips.start();
        camera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(false); }, FakeDelivery::FromThread);
        QTRY_VERIFY(tips.caught());
        QCOMPARE(m_previews, 1);
        QVERIFY2(tips.openedAfterMs() >= 450, qPrintable(QString::number(tips.openedAfterMs())));
        QVERIFY2(tips.text().contains(word), qPrintable(tips.text()));
        QVERIFY(!TaskManage::instance()->m_bTaskRecording);
        QVERIFY(!rp()->timerEnable());
        QVERIFY(SystemStatusBar::instance()->isActionEnabled());
    }

    void switches_overlayFollowsChildDialogs()
    {
        makeBase();
        PersetMenu::instance()->getButtonByName("Video Recorder")->click();
        ui()->btnUseCamera->setBtnChecked(true);
        CameraDlg* overlay = webcam();
        QVERIFY(overlay && overlay->isVisible());
        mw()->onChildeDlgShow(false);
        QVERIFY(overlay->isHidden());
        mw()->onChildeDlgShow(true);
        QVERIFY(overlay->isVisible());
        ui()->btnUseCamera->setBtnChecked(false);
        // The webcam-only recorder stays where it is.
        PersetMenu::instance()->getButtonByName("Webcam Recorder")->click();
        CameraDlg* recorder = webcam();
        QVERIFY(recorder && recorder->isRecorderWindow() && recorder->isVisible());
        mw()->onChildeDlgShow(false);
        QVERIFY(recorder->isVisible());
    }

    void switches_noCameraTwice_oneBox()
    {
        m_fake->setCameras({});
        makeBase();
        int nested = 0;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            if (++nested == 1)
                PersetMenu::instance()->getButtonByName("Webcam Recorder")->click();
            Q_UNUSED(dialog);
            return QMessageBox::Ok;
        });
        mw()->onCameraRedord();
        mw()->onCameraRedord();
        const QString text = QStringLiteral("No camera devices detected.");
        // The nested request saw the box showing; the second came after it closed.
        QCOMPARE(nested, 2);
        QCOMPARE(boxesContaining(text), 2);
        QVERIFY(!webcam());
        const OvTest::ExecRecord box = OvTest::execLog().value(0);
        QCOMPARE(box.icon, 2);
        QCOMPARE(box.buttons, QList<int>{int(QMessageBox::Ok)});
    }

    void switches_cameraPopup_everyCameraElidedWithToolTip()
    {
        m_fake->setCameras({{"Front", "cam-front"}, {kLongName, "cam-long"}});
        makeBase();
        mw()->onCameraChange();
        QMenu* menu = ui()->btnCamera->menu();
        QVERIFY(menu);
        QList<QRadioButton*> rows = menu->findChildren<QRadioButton*>();
        QCOMPARE(rows.size(), 2);
        std::sort(rows.begin(), rows.end(),
                  [](QRadioButton* a, QRadioButton* b) { return a->property("Index").toInt() < b->property("Index").toInt(); });
        QCOMPARE(rows.at(0)->text(), QStringLiteral("Front"));
        QVERIFY(rows.at(0)->isChecked());
        QCOMPARE(rows.at(1)->toolTip(), kLongName);
        QVERIFY(rows.at(1)->text() != kLongName);
        QVERIFY(QFontMetrics(mw()->font()).horizontalAdvance(rows.at(1)->text()) <= 150);

        // Choosing it opens that camera in the open webcam window by its full name.
        ui()->btnUseCamera->setBtnChecked(true);
        QVERIFY(webcam());
        QCOMPARE(camera()->uid(), QStringLiteral("cam-front"));
        rows = ui()->btnCamera->menu()->findChildren<QRadioButton*>();
        for (QRadioButton* row : rows)
            if (row->toolTip() == kLongName)
                mw()->onCameraMenu(row);
        QCOMPARE(camera()->uid(), QStringLiteral("cam-long"));
    }

    // A close or Escape while the webcam recorder is busy waits: the recording goes on,
    // the engine's finish, the preview and the end action after the save (here the
    // recording timer's countdown, over the window) all run, and only then does the
    // window go.
    void switches_busyRecorder_closeWaitsUntilAllHaveRun_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("how");
        QTest::newRow("recording, Escape") << "recording" << "escape";
        QTest::newRow("recording, close button") << "recording" << "close";
        QTest::newRow("awaiting the finish, Escape") << "awaiting" << "escape";
        QTest::newRow("preview open, close asked") << "preview" << "request";
        QTest::newRow("end action pending, Escape") << "endAction" << "escape";
    }
    void switches_busyRecorder_closeWaitsUntilAllHaveRun()
    {
        QFETCH(QString, phase);
        QFETCH(QString, how);
        setExitTimer();
        makeBase();
        PersetMenu::instance()->getButtonByName("Webcam Recorder")->click();
        QPointer<CameraDlg> recorder(webcam());
        QVERIFY(recorder && recorder->isRecorderWindow());
        auto act = [&] {
            if (how == "escape")
                QTest::keyClick(recorder.data(), Qt::Key_Escape);
            else if (how == "close")
                recorder->close();
            else
                mw()->closeCamera();
        };
        ShutdownTipsCatcher tips;
        // What had run when the window went.
        int previewsAtDeletion = -1;
        bool tipsAtDeletion = false;
        QObject scope;
        connect(recorder.data(), &QObject::destroyed, &scope, [&] {
            previewsAtDeletion = m_previews;
            tipsAtDeletion = tips.caught();
        });

        recordUntilRunning(recorder);
        if (phase == "recording") {
            act();
            QTest::qWait(1200);   // past a retry of the close
            QVERIFY(recorder);
            QVERIFY(rp()->m_bRecording);
            QVERIFY(recorder->isHidden());
        }
        tickAt(recorder, 5);
        recorder->startOrStop();
        QCOMPARE(camera()->callCount("StopRecord"), 1);
        if (phase == "awaiting") {
            act();
            QTest::qWait(1200);
            QVERIFY(recorder);
        }
        if (phase == "preview")
            m_onPreview = act;
        if (phase == "endAction") {
            // Right after the save, before the end action half a second later.
            m_onPreview = [&] { QTimer::singleShot(0, recorder.data(), act); };
        }
        tips.start();
        camera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(false); }, FakeDelivery::FromThread);
        QTRY_COMPARE(m_previews, 1);
        QTRY_VERIFY_WITH_TIMEOUT(tips.caught(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isNull(), 3000);
        QCOMPARE(previewsAtDeletion, 1);
        QVERIFY(tipsAtDeletion);
        QCOMPARE(m_previewFile, Utils::getRecorderTmpRoot() + "/.CaptureCamera.mov");
        QVERIFY(m_base->isVisible());
    }

    // Escape hides the recording recorder and leaves its close waiting; the status item
    // showing the window again withdraws that close, so the saved recording's window stays.
    void switches_recorderShownAgainFromStatusItem_staysAfterTheSave()
    {
        makeBase();
        PersetMenu::instance()->getButtonByName("Webcam Recorder")->click();
        QPointer<CameraDlg> recorder(webcam());
        QVERIFY(recorder && recorder->isRecorderWindow());
        recordUntilRunning(recorder);
        QTest::keyClick(recorder.data(), Qt::Key_Escape);
        QVERIFY(recorder->isHidden());
        QTest::qWait(100);   // the queued close request runs and waits for the recording
        QVERIFY(recorder);
        emit SystemStatusBar::instance()->sigShowCamera();
        QVERIFY(recorder->isVisible());
        tickAt(recorder, 5);
        recorder->startOrStop();
        camera()->fire([](CCameraCallback* cb) { cb->OnFinishRecording(false); }, FakeDelivery::FromThread);
        QTRY_COMPARE(m_previews, 1);
        QTest::qWait(1300);   // past the last retry the close would have made
        QVERIFY(recorder);
        QVERIFY(recorder->isVisible());
        QCOMPARE(mw()->currentMode(), 4);
    }

    // Closing the overlay during a screen recording leaves that recording running, and
    // the control bar still stops it.
    void switches_overlayClosedDuringScreenRecording_barStillStops()
    {
        VideoRecCtlWdg::setClockForTest([this] { return m_nowMs; });
        seedNewUserSettings();
        makeBase();
        PersetMenu::instance()->getButtonByName("Video Recorder")->click();
        ui()->btnUseCamera->setBtnChecked(true);
        QPointer<CameraDlg> overlay(webcam());
        QVERIFY(overlay && !overlay->isRecorderWindow());
        mw()->onBtnRecClicked();
        QTRY_VERIFY(mw()->videoRecCtl() && !mw()->videoRecCtl()->isHidden());
        QVERIFY(rp()->m_bRecording);
        // The recording starts once the bar is on the screen, and the status item's menu
        // comes back with it.
        QTRY_VERIFY(SystemStatusBar::instance()->isActionEnabled());
        QVERIFY(overlay);
        overlay->close();
        QTRY_VERIFY(overlay.isNull());
        QVERIFY(rp()->m_bRecording);
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Recording);
        QVERIFY(mw()->videoRecCtl());
        m_nowMs = 5020;
        mw()->videoRecCtl()->onShowMessage();
        mw()->videoRecCtl()->onBtnStopClicked();
        QTRY_COMPARE(m_previews, 1);
        QTRY_VERIFY(!mw()->videoRecCtl());
        QVERIFY(!rp()->m_bRecording);
    }
};

QTEST_MAIN(TestCameraDlg)
#include "tst_cameradlg.moc"
