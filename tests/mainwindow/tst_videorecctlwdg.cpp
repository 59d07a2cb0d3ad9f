// The recording control bar on the fake engine with an injected clock: the 4-second
// stop lock for every kind of request, the low-disk stop at exactly 4 GiB less one
// byte, the forbidden player (one warning, a stop at 4 s), engine errors (also in the
// first seconds, only the first one, a bar deleted while its box is open), time that
// survives pauses to the millisecond, the time text, audio-only recordings, the GIF
// size cap and the task's stop rule before the timer's.
#include "mainwindowtestutil.h"

#include "core/utils.h"
#include "mainwindow/systemstatusbar.h"
#include "mainwindow/videorecctlwdg.h"
#include "scheduler/recordinfo.h"
#include "scheduler/taskmanage.h"
#include "snapshot/ffcolor.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace MainWindowTest;

class TestVideoRecCtlWdg : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    QTemporaryDir m_dir;
    QString m_productFile;
    qint64 m_nowMs = 0;
    qint64 m_freeDisk = kPlentyOfDisk;
    QPointer<VideoRecCtlWdg> m_bar;

    RecordParameter* rp() { return RecordParameter::instance(); }

    // What the main window does before and at the start of a recording.
    VideoRecCtlWdg* startBar()
    {
        rp()->m_bRecording = true;
        m_bar = new VideoRecCtlWdg(nullptr);
        if (!m_bar->initRecord())
            return nullptr;
        m_bar->start();
        return m_bar;
    }

    void tickAt(qint64 ms)
    {
        m_nowMs = ms;
        if (m_bar)
            m_bar->onShowMessage();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_productFile = writeProductFile(m_dir.path(), m_dir.path() + "/goldenlionplayer");
    }

    void init()
    {
        OvTest::setProductFile(m_productFile);
        m_fake = startFakeEngine();
        OvTest::setStrict(true);
        m_nowMs = 0;
        m_freeDisk = kPlentyOfDisk;
        VideoRecCtlWdg::setClockForTest([this] { return m_nowMs; });
        VideoRecCtlWdg::setFreeDiskSourceForTest([this](const QString&) { return m_freeDisk; });
        RecordParameter* p = rp();
        p->chooseVideoContent(true);
        p->setAudioOnly(false);
        p->setVideoEnable(true);
        p->setWindowRecord(false);
        p->setVideoRect(QRect(0, 0, 1280, 720));
        p->setUsedVideoFmt(RP_FMT_MP4);
        p->setSysAudioEnable(false);
        p->setMicEnable(true);
        p->setTimerEnable(false);
        p->m_bRecording = false;
        p->m_bPaused = false;
    }

    void cleanup()
    {
        delete m_bar;
        QVERIFY2(m_fake->violations().isEmpty(), qPrintable(m_fake->violations().join("; ")));
        releaseAll(m_fake);
        OvTest::reset();
    }

    void stopRequests_droppedBeforeFourSeconds_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("stop button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("recording timer of 2 s") << "timer";
    }
    void stopRequests_droppedBeforeFourSeconds()
    {
        QFETCH(QString, source);
        if (source == "timer") {
            rp()->setTimerEnable(true);
            rp()->setTimerDuration(QTime(0, 0, 2));
        }
        QSignalSpy stops(SignalsTransfer::instance(), &SignalsTransfer::dealRecordStopUI);
        VideoRecCtlWdg* bar = startBar();
        QVERIFY(bar);
        auto request = [&] {
            if (source == "button") {
                bar->onBtnStopClicked();
            } else if (source == "escape") {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(bar, &escape);
            }
        };

        request();   // right after start
        for (int second = 1; second <= 3; ++second) {
            tickAt(second * 1000 + 20);
            request();
            QCOMPARE(stops.count(), 0);
            QVERIFY(rp()->m_bRecording);
            QVERIFY(!bar->form()->btnStop->isEnabled());
        }
        QVERIFY(m_fake->last<FakeScreenRecorder>()->isStarted());

        tickAt(4020);
        request();
        QCOMPARE(stops.count(), 1);
        QVERIFY(!rp()->m_bRecording);
        QVERIFY(bar->isHidden());
    }

    void stopBeforeStart_isIgnored()
    {
        // Between initRecord and start the recorder exists but never ran.
        rp()->m_bRecording = true;
        m_bar = new VideoRecCtlWdg(nullptr);
        QVERIFY(!m_bar->form()->btnStop->isEnabled());
        QVERIFY(m_bar->initRecord());
        QSignalSpy stops(SignalsTransfer::instance(), &SignalsTransfer::dealRecordStopUI);
        m_bar->onBtnStopClicked();
        QCOMPARE(stops.count(), 0);
        QVERIFY(rp()->m_bRecording);
    }

    void lowDisk_stopsAtFourGibLessOneByte_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("stops");
        QTest::newRow("4,294,967,295 bytes") << qint64(4294967295LL) << true;
        QTest::newRow("4,294,967,296 bytes") << qint64(4294967296LL) << false;
        QTest::newRow("failed query (0)") << qint64(0) << true;
    }
    void lowDisk_stopsAtFourGibLessOneByte()
    {
        QFETCH(qint64, free);
        QFETCH(bool, stops);
        m_freeDisk = free;
        OvTest::queueAnswers({QMessageBox::Ok});
        QSignalSpy stopped(SignalsTransfer::instance(), &SignalsTransfer::dealRecordStopUI);
        QVERIFY(startBar());
        tickAt(1020);   // the disk is tested at seconds 1, 6, 11, ...
        // The low-disk stop ends the recording even inside the 4-second lock.
        QCOMPARE(stopped.count(), stops ? 1 : 0);
        QCOMPARE(bool(rp()->m_bRecording), !stops);
        QCOMPARE(boxesContaining("insufficient recording space"), stops ? 1 : 0);
        if (!stops)
            QVERIFY(m_bar->form()->lblSize->text().endsWith("/4.00 GB"));
    }

    void forbiddenPlayer_fromSecondTwo_oneWarningAndStopAtFour()
    {
        ForbiddenPlayer player(m_dir.path());
        OvTest::setExecHandler([](QDialog*) { return std::optional<int>(QMessageBox::Ok); });
        QSignalSpy stops(SignalsTransfer::instance(), &SignalsTransfer::dealRecordStopUI);
        QVERIFY(startBar());
        tickAt(1020);
        QVERIFY(player.start());
        tickAt(2020);
        tickAt(3020);
        // The warning comes 300 ms after the first sighting; the stop waits for the lock.
        QTRY_COMPARE(boxesContaining("Golden Lion player does not allow program recording"), 1);
        QCOMPARE(stops.count(), 0);
        tickAt(4020);
        QCOMPARE(stops.count(), 1);
        QTest::qWait(400);
        QCOMPARE(boxesContaining("Golden Lion player does not allow program recording"), 1);
    }

    // A GIF whose frames reach the estimate's cap (1.5 GiB of frame data) asks to stop at
    // once and stops at the first tick past the lock; one frame fewer records on.
    void gifAtItsCap_stopsAfterTheLock_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<bool>("stops");
        // 1280 x 720 = 921,600 pixels a frame; 1,747 frames reach 1,610,612,736 / 921,600.
        QTest::newRow("one frame under the cap") << qint64(1746) << false;
        QTest::newRow("at the cap") << qint64(1747) << true;
    }
    void gifAtItsCap_stopsAfterTheLock()
    {
        QFETCH(qint64, frames);
        QFETCH(bool, stops);
        rp()->setUsedVideoFmt(RP_FMT_GIF);
        QSignalSpy stopped(SignalsTransfer::instance(), &SignalsTransfer::dealRecordStopUI);
        QVERIFY(startBar());
        QCOMPARE(Utils::getFileSuffix(), QString("gif"));
        m_fake->last<FakeScreenRecorder>()->script("GetFrameCount", frames);
        for (int second = 1; second <= 3; ++second) {
            tickAt(second * 1000 + 20);
            QCOMPARE(stopped.count(), 0);   // the lock holds
        }
        tickAt(4020);
        QCOMPARE(stopped.count(), stops ? 1 : 0);
        QCOMPARE(bool(rp()->m_bRecording), !stops);
        if (!stops)   // the size shows the estimate
            QVERIFY2(m_bar->form()->lblSize->text().startsWith("1.50 GB"), qPrintable(m_bar->form()->lblSize->text()));
    }

    // A scheduled task's recording stops by the task's rule (here after 6 s), and the
    // recording timer's rule (2 s) has no say then; without a task the timer's rule holds.
    void stopRule_taskBeforeTimer_data()
    {
        QTest::addColumn<bool>("task");
        QTest::addColumn<int>("stopSecond");
        QTest::newRow("task: after its 6 s") << true << 6;
        QTest::newRow("no task: the timer's 2 s, at the lock") << false << 4;
    }
    void stopRule_taskBeforeTimer()
    {
        QFETCH(bool, task);
        QFETCH(int, stopSecond);
        rp()->setTimerEnable(true);
        rp()->setTimerDuration(QTime(0, 0, 2));
        TaskManage* tasks = TaskManage::instance();
        RecordInfo info;
        info.stop = RecordInfo::StopAfterLength;
        info.length = 6;
        tasks->sendPerformTaskRecInfo(TaskManage::convertRecInfo(info));
        tasks->m_bTaskRecording = task;
        QSignalSpy stopped(SignalsTransfer::instance(), &SignalsTransfer::dealRecordStopUI);
        QVERIFY(startBar());
        for (int second = 1; second < stopSecond; ++second) {
            tickAt(second * 1000 + 20);
            QCOMPARE(stopped.count(), 0);
        }
        tickAt(stopSecond * 1000 + 20);
        QCOMPARE(stopped.count(), 1);
        tasks->m_bTaskRecording = false;
    }

    void engineError_inFirstSeconds_stopsOnceAndOffersPreview()
    {
        OvTest::setExecHandler([](QDialog*) { return std::optional<int>(QMessageBox::Ok); });
        QSignalSpy stops(SignalsTransfer::instance(), &SignalsTransfer::dealRecordStopUI);
        QVERIFY(startBar());
        tickAt(1020);
        emit SignalsTransfer::instance()->recordErrorOccur(2);
        emit SignalsTransfer::instance()->recordErrorOccur(6);   // a second error changes nothing
        QTRY_COMPARE(stops.count(), 1);
        QTest::qWait(50);
        QCOMPARE(stops.count(), 1);
        QCOMPARE(boxesContaining("Recording is interrupted. File writing failed! You can preview and save the "
                                 "recorded content (error code: 3002)."),
                 1);
        QCOMPARE(boxesContaining("Microphone interruption!"), 0);
        QVERIFY(!rp()->m_bRecording);
    }

    void engineError_barDeletedWhileBoxOpen_isSafe()
    {
        // A stop handled while the error box is open may delete the bar; once the
        // box returns, the bar must not touch itself.
        OvTest::setExecHandler([this](QDialog*) {
            delete m_bar.data();
            return std::optional<int>(QMessageBox::Ok);
        });
        QVERIFY(startBar());
        emit SignalsTransfer::instance()->recordErrorOccur(1);
        QTRY_VERIFY(m_bar.isNull());
        QTest::qWait(20);
        QVERIFY(ScreenRecorder::instance()->getTmpFilePath().endsWith(".mp4"));
    }

    // The bar shows a moment before the recording starts: a pause then (its button, the
    // pause hotkey) would leave the bar paused over the recording that starts after.
    void pause_beforeTheStart_isIgnored()
    {
        rp()->m_bRecording = true;
        m_bar = new VideoRecCtlWdg(nullptr);
        QVERIFY(m_bar->initRecord());
        m_bar->pauseOrResume();
        QVERIFY(!rp()->m_bPaused);
        QVERIFY(!m_bar->form()->btnPause->isHidden());
        QVERIFY(m_bar->form()->btnResume->isHidden());
        m_bar->start();
        tickAt(5020);
        QCOMPARE(m_bar->form()->lblLength->text(), QString("00:00:05"));
        QVERIFY(SystemStatusBar::instance()->state() != SysBarState_Pause);
    }

    void pauses_loseNoTime()
    {
        VideoRecCtlWdg* bar = startBar();
        QVERIFY(bar);
        // Three segments of 1.6 s: 4.8 s in all, whatever the pauses last.
        m_nowMs = 1600;
        bar->onBtnPauseClicked();
        QVERIFY(rp()->m_bPaused);
        QVERIFY(bar->form()->btnPause->isHidden());
        m_nowMs = 5000;
        bar->onBtnResumeClicked();
        m_nowMs = 6600;
        bar->pauseOrResume();
        m_nowMs = 10000;
        bar->pauseOrResume();
        QVERIFY(!rp()->m_bPaused);
        tickAt(11600);
        QCOMPARE(bar->elapsedSeconds(), 4);
        QCOMPARE(bar->form()->lblLength->text(), QString("00:00:04"));
        QVERIFY(bar->form()->btnStop->isEnabled());
    }

    // The bar shows as the recording starts: it shows zero then, not a blank until the
    // first tick.
    void timeText_zeroAtStartThenHoursMinutesSeconds()
    {
        QVERIFY(startBar());
        QCOMPARE(m_bar->form()->lblLength->text(), QString("00:00:00"));
        tickAt((3600 + 2 * 60 + 3) * 1000 + 10);
        QCOMPARE(m_bar->form()->lblLength->text(), QString("01:02:03"));
    }

    void audioOnly_soundSizeAndNoPlayerTest()
    {
        ForbiddenPlayer player(m_dir.path());
        QVERIFY(player.start());
        rp()->chooseVideoContent(false);
        rp()->setAudioOnly(true);
        rp()->setMicEnable(true);
        QSignalSpy stops(SignalsTransfer::instance(), &SignalsTransfer::dealRecordStopUI);
        VideoRecCtlWdg* bar = startBar();
        QVERIFY(bar);
        QCOMPARE(m_fake->callCount("scAudioRecord"), 1);
        QCOMPARE(m_fake->callCount("scVideoRecord"), 0);
        QVERIFY(!bar->form()->btnSnapshot->isEnabled());
        QVERIFY(!bar->form()->btnEdit->isEnabled());
        for (int second = 1; second <= 5; ++second)
            tickAt(second * 1000 + 20);
        QCOMPARE(stops.count(), 0);
        QCOMPARE(bar->form()->lblLength->text(), QString("00:00:05"));
        QVERIFY(bar->form()->lblSize->text().startsWith("0.00 KB/"));
    }

    void palette_toolFromTheSignal_foldsOnStopWithOrWithoutTool()
    {
        VideoRecCtlWdg* bar = startBar();
        QVERIFY(bar);
        FfColor* palette = bar->form()->frameEdit;
        FakeCanvas* canvas = m_fake->last<FakeScreenRecorder>()->canvas();
        QVERIFY(canvas);
        QCOMPARE(bar->height(), 44);
        bar->form()->btnEdit->click();
        QVERIFY(!palette->isHidden());
        QCOMPARE(bar->height(), 170);

        // The tool is the one the signal carries, not what the palette shows.
        emit palette->startCanvs(3);
        QVERIFY(bar->isDrawing());
        QCOMPARE(canvas->calls("Start").value(0).value(0).toInt(), 3);
        QVERIFY(!bar->form()->btnHide->isEnabled());
        emit palette->stopCanvs(false);
        QVERIFY(!bar->isDrawing());
        QVERIFY(!palette->isHidden());
        QVERIFY(bar->form()->btnHide->isEnabled());

        // No tool active: a request to close still folds the palette.
        emit palette->stopCanvs(true);
        QVERIFY(palette->isHidden());
        QCOMPARE(bar->height(), 44);

        // Escape with a tool active ends the tool and folds, and does not stop.
        bar->form()->btnEdit->click();
        emit palette->startCanvs(4);
        tickAt(5020);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &escape);
        QVERIFY(!bar->isDrawing());
        QVERIFY(palette->isHidden());
        QVERIFY(rp()->m_bRecording);
    }

    void snapshot_stopDuringTheFlyAway_isSafe()
    {
        QVERIFY(startBar());
        m_fake->last<FakeScreenRecorder>()->onCall("Snapshot", [](const QVariantList& args) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            for (const QVariant& arg : args) {
                if (arg.toString().contains("/Snapshot_"))
                    picture.save(arg.toString(), "PNG");
            }
            return QVariant(0);
        });
        QSignalSpy added(SignalsTransfer::instance(), &SignalsTransfer::onAddHistoryFile);
        // The stop road's deleteLater arrives while the picture flies.
        QTimer::singleShot(30, m_bar, [this] { m_bar->deleteLater(); });
        QPointer<VideoRecCtlWdg> bar = m_bar;
        bar->onSnapshot();
        QVERIFY(bar.isNull());
        QCOMPARE(added.count(), 1);
        const auto entry = added.value(0).value(0).value<HistoryFileUtils::HistoryFile>();
        QCOMPARE(entry.resolution, QString("64*48"));
    }

    void showAndHide_keepTheHiddenFlag()
    {
        QVERIFY(startBar());
        m_bar->show();
        QVERIFY(!rp()->m_bCtlBarHidden);
        m_bar->form()->btnHide->click();
        QVERIFY(m_bar->isHidden());
        QVERIFY(rp()->m_bCtlBarHidden);
    }
};

QTEST_MAIN(TestVideoRecCtlWdg)
#include "tst_videorecctlwdg.moc"
