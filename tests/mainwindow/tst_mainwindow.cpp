// The main window and the top-level window on the fake engine, offscreen, every box
// answered through the seam: whether a recording may start (and the status item told
// so), the refusals and the task-start texts, the 4001 failure that restores
// everything, "Re-select"/"Continue", the stop road's preview or immediate save, the
// history window, the recording timer's repeat, the hotkeys with and without a bar,
// the panel per mode, "TopMost", the About and update hooks and "show main window".
#include "mainwindowtestutil.h"

#include "core/utils.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/persetmenu.h"
#include "mainwindow/systemstatusbar.h"
#include "mainwindow/titletool.h"
#include "mainwindow/videorecctlwdg.h"
#include "scheduler/taskmanage.h"
#include "widgets/ffswitchbutton.h"

#include "framework/ovmessagebox.h"
#include "framework/ovsettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace MainWindowTest;

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    MainWindowBase* m_base = nullptr;
    qint64 m_nowMs = 0;
    QString m_previewPage;      // the preview dialog's page when it ran: waiting = saving at once
    int m_previewAnswer = 1;
    int m_previews = 0;

    MainWindow* mw() { return m_base->mainWindow(); }
    Ui_MainWindow* ui() { return mw()->form(); }
    RecordParameter* rp() { return RecordParameter::instance(); }
    OvSettings* settings() { return OvSettings::instance(); }

    void chooseMode(const char* name)
    {
        QAbstractButton* button = PersetMenu::instance()->getButtonByName(QString::fromLatin1(name));
        QVERIFY(button);
        mw()->onChangePerset(button);
    }

    int boxesContaining(const QString& text) const
    {
        int n = 0;
        for (const OvTest::ExecRecord& record : OvTest::execLog())
            n += record.text.contains(text) ? 1 : 0;
        return n;
    }

    // The road from a start request to a running bar.
    void recordUntilRunning()
    {
        mw()->onBtnRecClicked();
        QVERIFY(mw()->videoRecCtl());
        QTRY_VERIFY(mw()->videoRecCtl() && !mw()->videoRecCtl()->isHidden());
        QVERIFY(rp()->m_bRecording);
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Recording);
    }

    // Past the 4-second lock, then a stop; the stop road runs the preview.
    void stopAfterFiveSeconds()
    {
        m_nowMs = 5020;
        mw()->videoRecCtl()->onShowMessage();
        mw()->videoRecCtl()->onBtnStopClicked();
        QTRY_COMPARE(m_previews, 1);
        QTRY_VERIFY(!mw()->videoRecCtl());
    }

private slots:
    void init()
    {
        m_fake = startFakeEngine();
        OvTest::setStrict(true);
        m_nowMs = 0;
        m_previews = 0;
        m_previewAnswer = 1;
        m_previewPage.clear();
        VideoRecCtlWdg::setClockForTest([this] { return m_nowMs; });
        settings()->setApplicationParam("HotkeyRemind", true);
        settings()->setApplicationParam("CountDown", false);
        settings()->setApplicationParam("AutoSave", false);
        settings()->setApplicationParam("TopMost", false);
        settings()->setApplicationParam("VideoEnable", true);
        settings()->setApplicationParam("CameraEnable", false);
        settings()->setApplicationParam("Video/MicEnable", true);
        settings()->setApplicationParam("Video/AudioEnable", false);
        settings()->setApplicationParam("VideoFormat", int(RP_FMT_MP4));
        settings()->setApplicationParam("TimerEnable", false);
        OvTest::setExecHandler([this](QDialog* dialog) -> std::optional<int> {
            if (dialog->metaObject()->className() == QByteArray("DlgVideoClip")) {
                ++m_previews;
                auto* pages = dialog->findChild<QStackedWidget*>("stackedWidget");
                m_previewPage = pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
                return m_previewAnswer;
            }
            return std::nullopt;
        });
        m_base = new MainWindowBase(nullptr);
        m_base->show();
    }

    void cleanup()
    {
        delete m_base;
        m_base = nullptr;
        TaskManage::instance()->m_bTaskRecording = false;
        // The main window released the hub, the settings model and the engine.
        QVERIFY2(m_fake->violations().isEmpty(), qPrintable(m_fake->violations().join("; ")));
        delete m_fake;
        m_fake = nullptr;
        VideoRecCtlWdg::setClockForTest({});
        OvTest::reset();
    }

    void canRec_byModeAndSwitches_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("mic");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("can");
        QTest::newRow("home") << "" << true << true << true << false << false;
        QTest::newRow("video: video only") << "Video Recorder" << true << false << false << false << true;
        QTest::newRow("video: microphone only") << "Video Recorder" << false << true << false << false << true;
        QTest::newRow("video: system sound only") << "Video Recorder" << false << false << true << false << true;
        QTest::newRow("video: webcam only") << "Video Recorder" << false << false << false << true << true;
        QTest::newRow("video: nothing") << "Video Recorder" << false << false << false << false << false;
        QTest::newRow("audio: microphone") << "Audio Recorder" << false << true << false << false << true;
        QTest::newRow("audio: nothing") << "Audio Recorder" << true << false << false << true << false;
        QTest::newRow("window: always") << "Window Recorder" << false << false << false << false << true;
        QTest::newRow("webcam recorder: never") << "Webcam Recorder" << true << true << true << false << false;
    }
    void canRec_byModeAndSwitches()
    {
        QFETCH(QString, mode);
        QFETCH(bool, video);
        QFETCH(bool, mic);
        QFETCH(bool, sound);
        QFETCH(bool, camera);
        QFETCH(bool, can);
        if (!mode.isEmpty())
            chooseMode(mode.toLatin1().constData());
        rp()->setVideoEnable(video);
        rp()->setMicEnable(mic);
        rp()->setSysAudioEnable(sound);
        rp()->setCamerastream(camera);
        SystemStatusBar::instance()->setCanRec(!can);
        QCOMPARE(mw()->onCheckCanRec(), can);
        QCOMPARE(SystemStatusBar::instance()->canRec(), can);
    }

    void start_refused_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("a bar exists") << "bar";
        QTest::newRow("recording") << "recording";
        QTest::newRow("previewing") << "preview";
        QTest::newRow("cannot record") << "cannot";
    }
    void start_refused()
    {
        QFETCH(QString, why);
        chooseMode("Video Recorder");
        if (why == "bar") {
            recordUntilRunning();
        } else if (why == "recording") {
            rp()->m_bRecording = true;
        } else if (why == "preview") {
            rp()->m_bPreviewing = true;
        } else {
            ui()->btnUseDisplay->setBtnOnlyOff();
            ui()->btnUseMic->setBtnOnlyOff();
            ui()->btnUseAudio->setBtnOnlyOff();
        }
        VideoRecCtlWdg* before = mw()->videoRecCtl();
        const int recorders = m_fake->callCount("scVideoRecord");
        TaskManage::instance()->m_bTaskRecording = why != "cannot";
        mw()->onBtnRecClicked();
        QCOMPARE(mw()->videoRecCtl(), before);
        QCOMPARE(m_fake->callCount("scVideoRecord"), recorders);
        QVERIFY(!TaskManage::instance()->m_bTaskRecording);
        QVERIFY(SystemStatusBar::instance()->isActionEnabled());
        QCOMPARE(bool(rp()->m_bRecording), why == "bar" || why == "recording");
        rp()->m_bRecording = false;
        rp()->m_bPreviewing = false;
    }

    void taskStart_impossibleSettings_showTheTaskText_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("video") << "Video Recorder"
                               << "The current video recording settings are invalid. It fails to start recording "
                                  "with Task Schedule. Please reconfigure!";
        QTest::newRow("audio") << "Audio Recorder"
                               << "The microphone and speaker for the current audio recording are not enabled. It "
                                  "fails to start recording with Task Schedule. Please reconfigure!";
    }
    void taskStart_impossibleSettings_showTheTaskText()
    {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        chooseMode(mode.toLatin1().constData());
        ui()->btnUseDisplay->setBtnOnlyOff();
        ui()->btnUseMic->setBtnOnlyOff();
        ui()->btnUseAudio->setBtnOnlyOff();
        ui()->btnUseCamera->setBtnOnlyOff();
        OvTest::queueAnswers({QMessageBox::Ok});
        TaskManage::instance()->m_bTaskRecording = true;
        mw()->onBtnRecClicked();
        QCOMPARE(boxesContaining(text), 1);
        QVERIFY(!mw()->videoRecCtl());
        QVERIFY(!TaskManage::instance()->m_bTaskRecording);
    }

    void startFailure_4001_restoresEverything()
    {
        chooseMode("Video Recorder");
        m_fake->script("scVideoRecord", false);
        rp()->setFollowMouse(true);
        rp()->setAroundMouse(true);
        TaskManage::instance()->m_bTaskRecording = true;
        OvTest::queueAnswers({QMessageBox::Cancel});   // no feedback form
        mw()->onBtnRecClicked();
        QCOMPARE(boxesContaining("Failed to start recording, (error code: 4001), you can click OK to give feedback "
                                 "on this issue."),
                 1);
        QVERIFY(!mw()->videoRecCtl());
        QVERIFY(!rp()->m_bRecording);
        QVERIFY(!TaskManage::instance()->m_bTaskRecording);
        QVERIFY(!rp()->isFollowMouse());
        QVERIFY(!rp()->isAroundMouse());
        QVERIFY(ui()->actionOptions->isEnabled());
        QVERIFY(SystemStatusBar::instance()->isActionEnabled());
        QCOMPARE(SystemStatusBar::instance()->state(), SysBarState_Normal);
        QVERIFY(m_base->isVisible());
    }

    void windowsGone_reselectOrContinue_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("records");
        QTest::newRow("Re-select") << int(QMessageBox::Ok) << false;
        QTest::newRow("Continue") << int(QMessageBox::Cancel) << true;
    }
    void windowsGone_reselectOrContinue()
    {
        QFETCH(int, answer);
        QFETCH(bool, records);
        chooseMode("Window Recorder");
        rp()->setWindowModle(WINDOW_MODLE_ONLY_CHOSEN);
        rp()->setWindowList({4242});
        rp()->setWindowRecord(true);
        OvTest::queueAnswers({answer});
        mw()->onBtnRecClicked();
        QCOMPARE(boxesContaining("If there is no valid window to record, please click Re-select"), 1);
        QCOMPARE(bool(mw()->videoRecCtl()), records);
        QCOMPARE(bool(rp()->m_bRecording), records);
        QVERIFY(rp()->getWindowList().isEmpty());
        QVERIFY(!rp()->isWindowRecord());
        if (records) {
            QVERIFY(rp()->getVideoEnable());
            QTRY_VERIFY(!mw()->videoRecCtl()->isHidden());
        }
    }

    void stopRoad_previewOrSaveAtOnce_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<bool>("history");
        QTest::newRow("plain, saved") << "" << 1 << false << true;
        QTest::newRow("plain, closed unsaved") << "" << 0 << false << false;
        QTest::newRow("GIF") << "gif" << 1 << true << true;
        QTest::newRow("AutoSave") << "autosave" << 1 << true << true;
        QTest::newRow("timer") << "timer" << 1 << true << false;
        QTest::newRow("task") << "task" << 1 << true << false;
    }
    void stopRoad_previewOrSaveAtOnce()
    {
        QFETCH(QString, setup);
        QFETCH(int, answer);
        QFETCH(bool, autoSave);
        QFETCH(bool, history);
        m_previewAnswer = answer;
        chooseMode("Video Recorder");
        if (setup == "gif")
            rp()->setUsedVideoFmt(RP_FMT_GIF);
        else if (setup == "autosave")
            rp()->setAutoSave(true);
        else if (setup == "timer") {
            rp()->setTimerEnable(true);
            rp()->setTimerDuration(QTime(1, 0, 0));
        }
        QSignalSpy histories(SignalsTransfer::instance(), &SignalsTransfer::showHistory);
        recordUntilRunning();
        if (setup == "task")
            TaskManage::instance()->m_bTaskRecording = true;
        m_base->hide();
        stopAfterFiveSeconds();
        QCOMPARE(m_previewPage == "pageWaiting", autoSave);
        QCOMPARE(histories.count(), history ? 1 : 0);
        QVERIFY(!rp()->m_bRecording);
        QTRY_COMPARE(SystemStatusBar::instance()->state(), SysBarState_Normal);
        QVERIFY(m_base->isVisible());
        QVERIFY(ui()->actionOptions->isEnabled());
    }

    void stopRoad_timerRepeat_data()
    {
        QTest::addColumn<bool>("repeat");
        QTest::newRow("once") << false;
        QTest::newRow("repeat") << true;
    }
    void stopRoad_timerRepeat()
    {
        QFETCH(bool, repeat);
        chooseMode("Video Recorder");
        rp()->setTimerEnable(true);
        rp()->setTimerDuration(QTime(1, 0, 0));
        rp()->setTimerRepeat(repeat);
        rp()->setTimerStopEvent(REC_STOP_NOTHING);
        recordUntilRunning();
        stopAfterFiveSeconds();
        QCOMPARE(rp()->timerEnable(), repeat);
    }

    void hotkeys_withABar_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("0 pause") << 0;
        QTest::newRow("1 stop") << 1;
        QTest::newRow("3 webcam: only a log line") << 3;
        QTest::newRow("4 hide the bar") << 4;
        QTest::newRow("9 nothing") << 9;
    }
    void hotkeys_withABar()
    {
        QFETCH(int, id);
        chooseMode("Video Recorder");
        recordUntilRunning();
        m_nowMs = 5020;
        mw()->videoRecCtl()->onShowMessage();
        emit SignalsTransfer::instance()->hotKeyPressed(id);
        QCoreApplication::processEvents();
        QCOMPARE(bool(rp()->m_bPaused), id == 0);
        QCOMPARE(bool(rp()->m_bRecording), id != 1);
        if (id == 1)
            QTRY_COMPARE(m_previews, 1);
        else
            QCOMPARE(mw()->videoRecCtl()->isHidden(), id == 4);
        QVERIFY(!rp()->getCamerastream());
    }

    void hotkeys_withoutABar()
    {
        // From the home page, start/stop selects the video recorder and starts 500 ms later.
        QCOMPARE(mw()->currentMode(), 0);
        emit SignalsTransfer::instance()->hotKeyPressed(0);
        emit SignalsTransfer::instance()->hotKeyPressed(4);
        emit SignalsTransfer::instance()->hotKeyPressed(9);
        QCoreApplication::processEvents();
        QCOMPARE(mw()->currentMode(), 0);
        QVERIFY(!rp()->m_bRecording);

        emit SignalsTransfer::instance()->hotKeyPressed(1);
        QTRY_COMPARE(mw()->currentMode(), 1);
        QCOMPARE(ui()->btnPresetMenu->text(), QString("Video Recorder"));
        QVERIFY(!mw()->videoRecCtl());
        QTRY_VERIFY(mw()->videoRecCtl() && !mw()->videoRecCtl()->isHidden());
    }

    void hotkeys_ignoredWhileDisabledOrPreviewing_data()
    {
        QTest::addColumn<bool>("previewing");
        QTest::newRow("disabled") << false;
        QTest::newRow("previewing") << true;
    }
    void hotkeys_ignoredWhileDisabledOrPreviewing()
    {
        QFETCH(bool, previewing);
        if (previewing)
            rp()->m_bPreviewing = true;
        else
            emit SignalsTransfer::instance()->hotKeyEnable(false);
        emit SignalsTransfer::instance()->hotKeyPressed(1);
        QTest::qWait(700);
        QCOMPARE(mw()->currentMode(), 0);
        QVERIFY(!mw()->videoRecCtl());
        rp()->m_bPreviewing = false;
        emit SignalsTransfer::instance()->hotKeyEnable(true);
        QTRY_VERIFY(mw()->hotkeysEnabled());
    }

    void audioRecorder_leavesVideoAndWebcamSwitchesAlone()
    {
        settings()->setApplicationParam("CameraEnable", true);
        chooseMode("Audio Recorder");
        QVERIFY(!ui()->frameAudioImage->isHidden());
        QVERIFY(ui()->frameVideo->isHidden());
        QVERIFY(ui()->frameCamera->isHidden());
        QVERIFY(!ui()->btnUseDisplay->isChecked());
        QVERIFY(!rp()->getVideoEnable());   // audio only: never video
        mw()->reUpdateMainData();
        QVERIFY(settings()->applicationParam("VideoEnable", false).toBool());
        QVERIFY(settings()->applicationParam("CameraEnable", false).toBool());

        chooseMode("Video Recorder");
        QVERIFY(ui()->frameAudioImage->isHidden());
        QVERIFY(!ui()->frameVideo->isHidden());
        QVERIFY(ui()->btnUseDisplay->isChecked());
        QVERIFY(rp()->getVideoEnable());
        QVERIFY(ui()->btnUseMic->isChecked());   // from "Video/MicEnable"
    }

    void videoArea_states_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<bool>>("shown");   // select, lblWinRec, lblWinRec_2, videoBg, lock, useDisplay
        QTest::addColumn<bool>("aroundMouse");
        QTest::newRow("region") << 0 << QList<bool>{false, false, false, true, true, true} << true;
        QTest::newRow("one window") << 1 << QList<bool>{true, true, true, false, false, false} << false;
        QTest::newRow("several windows") << 2 << QList<bool>{true, false, false, true, false, true} << true;
    }
    void videoArea_states()
    {
        QFETCH(int, state);
        QFETCH(QList<bool>, shown);
        QFETCH(bool, aroundMouse);
        chooseMode("Video Recorder");
        const QString title = QString("A window with a very long title ").repeated(6);
        mw()->setVideoBtnState(BtnWinState(state), title);
        const QList<QWidget*> frames = {ui()->frmBtnSelectWind, ui()->frmlblWinRec, ui()->frmlblWinRec_2,
                                        ui()->frmBtnVideoBg, ui()->frmBtnLock, ui()->frmBtnUseDisplay};
        for (int i = 0; i < frames.size(); ++i)
            QCOMPARE(!frames.at(i)->isHidden(), shown.at(i));
        QCOMPARE(ui()->btnAroundMouse->isEnabled(), aroundMouse);
        if (state == 1) {
            QCOMPARE(ui()->btnSelectWind->text(), QString("Single Window"));
            QVERIFY(ui()->lblWindowRecord->text().endsWith(QChar(0x2026)));
            QVERIFY(ui()->lblWindowRecord->text().size() < title.size());
        } else if (state == 2) {
            QCOMPARE(ui()->btnSelectWind->text(), title);
            QVERIFY(ui()->btnUseDisplay->isHidden());
        }
    }

    void topMost_roundTrip()
    {
        QToolButton* button = m_base->titleTool()->form()->btnTopHint;
        QVERIFY(!button->isChecked());
        m_base->onTopHint();
        QVERIFY(settings()->applicationParam("TopMost", false).toBool());
        QVERIFY(m_base->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(button->isChecked());
        QVERIFY(m_base->isVisible());
        m_base->onTopHint();
        QVERIFY(!settings()->applicationParam("TopMost", true).toBool());
        QVERIFY(!m_base->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!button->isChecked());
    }

    void aboutAndUpdateHooks_refuseWhileBusy()
    {
        struct Hooks : MainWindowBase
        {
            static bool about(MainWindowBase* w) { return (w->*(&Hooks::derivedProcShowAboutDialog))(); }
            static bool update(MainWindowBase* w) { return (w->*(&Hooks::derivedProcShowUpdateDialog))(nullptr); }
        };
        QVERIFY(!Hooks::about(m_base));
        QVERIFY(!Hooks::update(m_base));
        rp()->m_bRecording = true;
        QVERIFY(Hooks::about(m_base));
        QVERIFY(Hooks::update(m_base));
        rp()->m_bRecording = false;
        rp()->setOnlyRecordCamera(true);
        QVERIFY(Hooks::about(m_base));
        rp()->setOnlyRecordCamera(false);
        QVERIFY(!Hooks::about(m_base));
    }

    void showMain_targets_data()
    {
        QTest::addColumn<int>("boxes");
        QTest::newRow("no dialog: the window") << 0;
        QTest::newRow("one modal box: the box") << 1;
        QTest::newRow("two modal boxes: nothing") << 2;
    }
    void showMain_targets()
    {
        QFETCH(int, boxes);
        m_base->hide();
        if (boxes == 0) {
            emit SystemStatusBar::instance()->sigShowMain();
            QVERIFY(m_base->isVisible());
            return;
        }
        QList<OvMessageBox*> running;
        bool asked = false;
        bool mainShown = true;
        bool innerRestored = false;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            running << qobject_cast<OvMessageBox*>(dialog);
            if (running.size() < boxes) {
                OvMessageBox inner(nullptr);
                inner.setLabelInfo("inner");
                inner.exec();
                return std::optional<int>(QMessageBox::Ok);
            }
            // Every box minimised: only a box chosen as the target comes back.
            for (OvMessageBox* box : running)
                box->showMinimized();
            emit SystemStatusBar::instance()->sigShowMain();
            asked = true;
            mainShown = m_base->isVisible();
            innerRestored = !running.last()->isMinimized();
            return std::optional<int>(QMessageBox::Ok);
        });
        OvMessageBox outer(nullptr);
        outer.setLabelInfo("outer");
        outer.exec();
        QVERIFY(asked);
        QVERIFY(!mainShown);
        QCOMPARE(innerRestored, boxes == 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
