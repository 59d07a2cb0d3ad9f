// End to end on a private Xvfb with a private sound server: a 4 s recording made by our
// recorder opens in the preview-and-trim dialog with the real engine, is trimmed in the
// engine's trimming bar with the mouse and saved; ffprobe reads the trimmed length, the
// history holds the entry and the temporary folder is gone.
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/utils.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "history/dlgvideoclip.h"
#include "history/historyfileutils.h"

#include "engine/capengine.h"
#include "mediaprobe.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The three notices are ignored here, so a recording that fails does not stop the test at once: it
// shows up when the duration of the file is checked.
struct RecorderCallback : CRecoderCallback
{
    void OnError(SRErrorCode) override {}
    void OnRecordingRegionBeginDrag() override {}
    void OnRecordingRegionEndDrag(CRect) override {}
};
} // namespace

class TestDlgVideoClipReal : public QObject
{
    Q_OBJECT

private slots:
    void recordTrimAndSave()
    {
        // Pairs with scUninitialize() at the end; the recording, the dialog and its engine all
        // live between the two calls.
        QCOMPARE(scInitialize(), 0);
        QTemporaryDir out;
        // Saving must land in this temporary folder, because the test later compares the folder of
        // the history entry with it.
        Utils::setVideoOutputPath(out.path());
        RecordParameter::instance()->setVideoEnable(true);
        OvTest::setStrict(true);
        // Reports the text of a message box in the test log and gives no result of its own, so an
        // unplanned question can be recognised when a later check fails.
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            if (qobject_cast<QMessageBox*>(d))
                qWarning("unexpected box: %s", qPrintable(static_cast<QMessageBox*>(d)->text()));
            return std::nullopt;
        });

        // A 4 s recording of a region with the system sound, by the recorder.
        const QString recording = Utils::getRecorderTmpRoot() + "/rec.mp4";
        {
            // Declared before the recorder, so it is destroyed after it: the recorder holds a
            // pointer to this object.
            RecorderCallback cb;
            VideoOpt video{};
            // The saved entry has to show this size again, as "320*240".
            video.rect = CRect{0, 0, 320, 240};
            video.fps = 30;
            video.codec = 1;
            video.quality = 3;
            AudioOpt audio{};
            audio.systemSound = true;
            audio.codec = 1;
            audio.quality = 3;
            audio.channels = 2;
            CBasePtr<CScreenRecoderObject> rec = scVideoRecord(&cb, OutputVideo_MP4, recording.toUtf8().constData(),
                                                               video, audio, MouseOpt{}, false, WindowList_None,
                                                               nullptr, 0, nullptr, 0);
            QVERIFY(rec);
            rec->Start();
            // The wait keeps the event loop running while the recorder works. The recorder pointer
            // then leaves its scope, before the duration is read from the file.
            QTest::qWait(4000);
        }
        const double duration = Utils::getMediaDuration(recording);
        // Starting and stopping take time, so the length is accepted within a range around 4 s.
        QVERIFY2(duration > 3.5 && duration < 4.8, qPrintable(QString::number(duration)));

        {
            DlgVideoClip dlg(recording, nullptr, nullptr, true, false);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QWidget* bar = nullptr;
            // Each try clicks the button and looks for the bar again, for up to 5 s. One click
            // might come too early, and a click on a disabled button does nothing.
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                         dlg.findChild<QPushButton*>("btnClip")->click();
                                         bar = dlg.findChild<QWidget*>("ovTrimBar");
                                         return bar && bar->isVisible();
                                     }()),
                                     5000);
            if (qEnvironmentVariableIsSet("OV_SHOT_DIR"))
                dlg.grab().save(qEnvironmentVariable("OV_SHOT_DIR") + "/dlgvideoclip-trimming.png");
            // The begin handle from the left end to a quarter of the timeline.
            const QRect line(16, 14, bar->width() - 16 - 180, 24);
            const QPoint from(line.left(), line.center().y());
            const QPoint to(line.left() + line.width() / 4, line.center().y());
            QTest::mousePress(bar, Qt::LeftButton, {}, from);
            // In a move event the held button belongs in the button state, not in the button that
            // caused the event. sendEvent() delivers it before the release below is sent.
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(bar->mapToGlobal(to)), Qt::NoButton,
                             Qt::LeftButton, {});
            QCoreApplication::sendEvent(bar, &move);
            QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
            QTest::mouseClick(bar->findChild<QPushButton*>("ovTrimOk"), Qt::LeftButton);
            // The button being enabled again is taken as the end of trimming; the duration label
            // is read after that.
            QTRY_VERIFY(dlg.findChild<QPushButton*>("btnClip")->isEnabled());
            const QString kept = dlg.findChild<QLabel*>("lblDuration")->text();
            // "00:00:03.000" becomes 3.0 s. A text that doesn't fit the format counts as 0 and
            // fails the next check.
            const double keptSeconds = QTime::fromString(kept, "hh:mm:ss.zzz").msecsSinceStartOfDay() / 1000.0;
            // Cutting a quarter leaves about 0.75 of the length: 3.0 s of 4.0 s, within the
            // accepted 2.4 to 3.6 s.
            QVERIFY2(keptSeconds > duration * 0.6 && keptSeconds < duration * 0.9, qPrintable(kept));

            // Must exist before the click, or an early finish would not be counted.
            QSignalSpy finished(&dlg, &QDialog::finished);
            dlg.findChild<QPushButton*>("btnSave")->click();
            if (qEnvironmentVariableIsSet("OV_SHOT_DIR")) {
                QTest::qWait(150);
                dlg.grab().save(qEnvironmentVariable("OV_SHOT_DIR") + "/dlgvideoclip-saving.png");
            }
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));

            const QList<HistoryFileUtils::HistoryFile> entries = HistoryFileUtils::savefileHistroy();
            // Holds only if the history was empty when the test began.
            QCOMPARE(entries.size(), 1);
            const QString saved = entries.at(0).path;
            QCOMPARE(QFileInfo(saved).path(), out.path());
            // Reads the streams from the saved file itself, so the result does not depend on what
            // the dialog displays.
            const MediaProbe::Probe probe = MediaProbe::probe(saved);
            QVERIFY(probe.ok);
            QCOMPARE(probe.video.value("codec_name").toString(), QString("h264"));
            QCOMPARE(probe.audio.value("codec_name").toString(), QString("aac"));
            const double savedSeconds = MediaProbe::number(probe.format, "duration");
            QVERIFY2(std::abs(savedSeconds - keptSeconds) < 0.1,
                     qPrintable(QString("%1 for %2").arg(savedSeconds).arg(keptSeconds)));
            QCOMPARE(entries.at(0).resolution, QString("320*240"));
            QVERIFY(!QFileInfo::exists(QFileInfo(recording).path()));   // the temporary folder is gone
        }
        // The dialog is gone by now, so nothing in this test uses the shared objects any more; the
        // engine is shut down last.
        RecordParameter::release();
        SignalsTransfer::release();
        scUninitialize();
    }
};

QTEST_MAIN(TestDlgVideoClipReal)
#include "tst_dlgvideoclip_real.moc"
