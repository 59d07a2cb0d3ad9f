// The preview-and-trim dialog against the fake engine, offscreen, with every modal box
// answered through the framework's seam: auto save; untrimmed, trimmed and whole-length
// saves; audio always converted with "audio/duration"; the 5001 box and its offer to
// keep the recording as it is; leaving with and without "EndRecord/ReRecordChk"; a
// path failure with the chooser and its fallback; and
// the faults: a source gone at save, an export or conversion that does not start or
// fails (error box, the untrimmed offer), the re-record question dismissed by the end of
// an export.
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/unsavedrecording.h"
#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "history/dlgvideoclip.h"
#include "history/historyfileutils.h"
#include "mainwindow/systemstatusbar.h"
#include "widgets/dlgrerecord.h"

#include "engine/fake/fakeaudioconvert.h"
#include "engine/fake/fakeaudioplayer.h"
#include "engine/fake/fakeavplayer.h"
#include "engine/fake/fakeengine.h"
#include "engine/fake/fakerecords.h"

#include "fakeenginecheck.h"
#include "filepanelanswers.h"
#include "refusingmv.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kOk = QMessageBox::Ok;
constexpr int kCancel = QMessageBox::Cancel;
}

class TestDlgVideoClip : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    QTemporaryDir* m_out = nullptr;
    QString m_recording;
    QStringList m_boxTexts;          // every message box shown, in order
    QList<int> m_boxAnswers;         // answers for them, Ok when none is left
    QStringList m_panelAnswers;      // folder chooser answers; "" = cancel
    QStringList m_panelTitles;
    int m_feedbackOpened = 0;
    std::function<std::optional<int>(QDialog*)> m_otherDialogs;

    QString makeRecording(const QString& name, qint64 size = 20000)
    {
        const QString path = Utils::getRecorderTmpRoot() + "/" + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(QByteArray(int(size), 'r'));
        return path;
    }
    template <class W>
    W* child(QDialog* dlg, const char* name) { return dlg->findChild<W*>(name); }
    QString pageOf(QDialog* dlg) { return child<QStackedWidget>(dlg, "stackedWidget")->currentWidget()->objectName(); }
    QList<HistoryFileUtils::HistoryFile> history() { return HistoryFileUtils::savefileHistroy(); }
    // The player becomes ready, and the user trims begin..end in the engine's interface.
    template <class Player>
    void readyAndTrim(QDialog* dlg, Player* player, double begin, double end)
    {
        player->fire([](CAVPlayerCallback* cb) { cb->OnStatueChanged(AVPlayerItem_ReadyToPlay); });
        if (begin < 0)
            return;
        // The ready state comes through two turns of the event loop, which a busy machine
        // may not finish within a fixed wait; a click before it is ignored, as a user's
        // would be. Clicked until the player is asked to trim, once.
        QTRY_VERIFY([&] {
            if (player->callCount("BeginTrimming") == 0)
                child<QPushButton>(dlg, "btnClip")->click();
            return player->callCount("BeginTrimming") > 0;
        }());
        QCOMPARE(player->callCount("BeginTrimming"), 1);
        QVERIFY(!child<QPushButton>(dlg, "btnClip")->isEnabled());
        player->fire([begin, end](CAVPlayerCallback* cb) { cb->OnTrimOK(begin, end); });
        QTRY_VERIFY(child<QPushButton>(dlg, "btnClip")->isEnabled());
    }

private slots:
    void init()
    {
        m_fake = new FakeEngine;
        QCOMPARE(scInitialize(), 0);
        m_fake->script("GetFileSystemFreeSize", qint64(1) << 40);
        m_fake->script("GetMediaFileInfo", QVariant::fromValue(MediaFileInfo{10.0, true, 640, 480}));
        m_fake->script("GetAudioRecordDuration", 42.5);
        m_out = new QTemporaryDir;
        OvSettings::instance()->setApplicationParam("Path/SavefilesHistroy", QVariant());
        QVERIFY(history().isEmpty());
        Utils::setVideoOutputPath(m_out->path());
        RecordParameter* p = RecordParameter::instance();
        p->setVideoEnable(true);
        p->setOnlyRecordCamera(false);
        p->setWindowRecord(false);
        p->setUsedAudioFmt(RP_Format(6));
        m_recording = makeRecording("rec.mov");
        m_boxTexts.clear();
        m_boxAnswers.clear();
        m_panelAnswers.clear();
        m_panelTitles.clear();
        m_feedbackOpened = 0;
        m_otherDialogs = nullptr;
        DlgVideoClip::setFeedbackOpenerForTest([this](QWidget*) { ++m_feedbackOpened; });
        answerFilePanelsFrom(m_panelAnswers, m_panelTitles);
        OvTest::setStrict(true);
        OvTest::setExecHandler([this](QDialog* dialog) -> std::optional<int> {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                m_boxTexts << box->text();
                return m_boxAnswers.isEmpty() ? kOk : m_boxAnswers.takeFirst();
            }
            if (m_otherDialogs)
                return m_otherDialogs(dialog);
            return std::nullopt;
        });
    }
    void cleanup()
    {
        DlgVideoClip::setFeedbackOpenerForTest(nullptr);
        Utils::setFileDialogHook(nullptr);
        verifyFakeEngineClean(m_fake);
        delete m_out;
        RecordParameter::release();
        SignalsTransfer::release();
        scUninitialize();
        delete m_fake;
        OvTest::reset();
    }

    void formAndPreviewFlag()
    {
        {
            DlgVideoClip dlg(m_recording, nullptr, nullptr, true, false);
            QVERIFY(RecordParameter::instance()->m_bPreviewing);
            QCOMPARE(dlg.size(), QSize(970, 570));
            QCOMPARE(child<QLabel>(&dlg, "lblDuration")->text(), QString("00:00:10.000"));
            QCOMPARE(child<QDateTimeEdit>(&dlg, "dteEnd")->time(), QTime(0, 0, 10));
            QVERIFY(!child<QDateTimeEdit>(&dlg, "dteStart")->isEnabled());
            QCOMPARE(pageOf(&dlg), QString("pageClip"));
            FakeAVPlayer* player = m_fake->last<FakeAVPlayer>();
            QVERIFY(player);
            QCOMPARE(player->path(), m_recording);
            QCOMPARE(player->view(), child<QWidget>(&dlg, "wdgRender"));
            QCOMPARE(player->calls("SetControlsStyle").value(0).value(0).toInt(), 2);
            // Clip does nothing before the player is ready.
            child<QPushButton>(&dlg, "btnClip")->click();
            QCOMPARE(player->callCount("BeginTrimming"), 0);
            // Escape never closes.
            dlg.show();
            QTest::keyClick(&dlg, Qt::Key_Escape);
            QVERIFY(dlg.isVisible());
        }
        QVERIFY(!RecordParameter::instance()->m_bPreviewing);
    }

    void autoSaveSavesTheFileUnchangedWithoutAPlayer()
    {
        DlgVideoClip dlg(m_recording, nullptr, nullptr, true, true);
        QCOMPARE(m_fake->callCount("CreateAVPlayer"), 0);
        QCOMPARE(pageOf(&dlg), QString("pageWaiting"));
        QSignalSpy finished(&dlg, &QDialog::finished);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const QList<HistoryFileUtils::HistoryFile> entries = history();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(QFileInfo(entries.at(0).path).path(), m_out->path());
        QCOMPARE(QFileInfo(entries.at(0).path).size(), 20000);
        QCOMPARE(entries.at(0).resolution, QString("640*480"));
        QCOMPARE(entries.at(0).duration, QString("00:00:10"));
        QVERIFY(!QFileInfo::exists(m_recording));
        QVERIFY(!QFileInfo::exists(QFileInfo(m_recording).path()));   // temporary folder gone
        QCOMPARE(m_fake->callCount("DeleteAudioRecordTempFiles"), 1);
    }

    // Untrimmed, and a trim that keeps the whole length: the file itself is saved after
    // the player let go of it; no export.
    void untrimmedSave_data()
    {
        QTest::addColumn<bool>("wholeLengthTrim");
        QTest::newRow("untrimmed") << false;
        QTest::newRow("trim of the whole length") << true;
    }
    void untrimmedSave()
    {
        QFETCH(bool, wholeLengthTrim);
        DlgVideoClip dlg(m_recording, nullptr, nullptr, true, false);
        FakeAVPlayer* player = m_fake->last<FakeAVPlayer>();
        readyAndTrim(&dlg, player, wholeLengthTrim ? 0.0 : -1, 10.0);
        if (QTest::currentTestFailed())
            return;   // the dialog is not where the rest expects it: going on could wait on a question for ever
        QSignalSpy finished(&dlg, &QDialog::finished);
        child<QPushButton>(&dlg, "btnSave")->click();
        QCOMPARE(player->callCount("Export"), 0);
        QVERIFY(player->isReleased());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(history().size(), 1);
        QCOMPARE(QFileInfo(history().at(0).path).size(), 20000);
    }

    void trimmedSaveExportsTheClip()
    {
        DlgVideoClip dlg(m_recording, nullptr, nullptr, true, false);
        FakeAVPlayer* player = m_fake->last<FakeAVPlayer>();
        readyAndTrim(&dlg, player, 1.25, 4.5);
        if (QTest::currentTestFailed())
            return;   // the dialog is not where the rest expects it: going on could wait on a question for ever
        QTRY_COMPARE(child<QLabel>(&dlg, "lblDuration")->text(), QString("00:00:03.250"));
        QCOMPARE(child<QDateTimeEdit>(&dlg, "dteStart")->time(), QTime(0, 0, 1, 250));
        QCOMPARE(child<QDateTimeEdit>(&dlg, "dteEnd")->time(), QTime(0, 0, 4, 500));
        player->script("ExportProgress", 0.425);
        child<QPushButton>(&dlg, "btnSave")->click();
        QCOMPARE(pageOf(&dlg), QString("pageWaiting"));
        const QString clip = QFileInfo(m_recording).path() + "/rec_clip.mov";
        QCOMPARE(player->calls("Export").value(0).value(0).toString(), clip);
        QTRY_COMPARE(child<QLabel>(&dlg, "lblInfo")->text(), QString("Saving please wait 42.5%"));
        // The engine writes the clip and reports it.
        QFile f(clip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'c'));
        f.close();
        QSignalSpy finished(&dlg, &QDialog::finished);
        player->fireExport(true);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(history().size(), 1);
        QCOMPARE(QFileInfo(history().at(0).path).size(), 5000);
    }

    void audioIsAlwaysConverted_data()
    {
        QTest::addColumn<bool>("trim");
        QTest::addColumn<QString>("duration");
        QTest::newRow("untrimmed") << false << "00:00:42";
        QTest::newRow("trimmed") << true << "00:00:10";
    }
    void audioIsAlwaysConverted()
    {
        QFETCH(bool, trim);
        QFETCH(QString, duration);
        RecordParameter::instance()->setVideoEnable(false);
        const QString wav = makeRecording("rec.wav");
        DlgVideoClip dlg(wav, nullptr, nullptr, false, false);
        FakeAudioPlayer* player = m_fake->last<FakeAudioPlayer>();
        QVERIFY(player);
        QCOMPARE(child<QLabel>(&dlg, "lblDuration")->text(), QString("00:00:42.500"));
        readyAndTrim(&dlg, player, trim ? 2.0 : -1, 12.5);
        if (QTest::currentTestFailed())
            return;   // the dialog is not where the rest expects it: going on could wait on a question for ever
        if (trim)
            QTRY_COMPARE(player->calls("Seek").value(0).value(0).toDouble(), 2.0);
        child<QPushButton>(&dlg, "btnSave")->click();
        QCOMPARE(OvSettings::instance()->applicationParam("audio/duration").toString(), duration);
        FakeAudioConvert* convert = m_fake->last<FakeAudioConvert>();
        QVERIFY(convert);
        QCOMPARE(convert->outPath(), wav + "_clip.mp3");
        QFile f(convert->outPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'a'));
        f.close();
        QSignalSpy finished(&dlg, &QDialog::finished);
        convert->fire([](CAudioConvertCallback* cb) { cb->OnComplete(0); });
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const auto entries = history();
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.at(0).name.startsWith("Audio_"));
        QVERIFY(entries.at(0).name.endsWith(".mp3"));
        QCOMPARE(entries.at(0).type, 2);
        QCOMPARE(entries.at(0).duration, duration);
    }

    // A preview that cannot play: the 5001 box (OK gives feedback), then the offer to
    // keep the recording as it is. Until the user answered it nothing is removed (file
    // and crash marker still there); OK saves the untrimmed file (a video moved by the
    // save worker once the player let go of it, a sound converted whole), Cancel gives it
    // up and leaves the file for the next recording's start to clear.
    void previewError5001_offersToSaveAsIs_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("saveAnswer");
        QTest::addColumn<int>("feedback");
        QTest::newRow("feedback, then saved as is") << false << kOk << kOk << 1;
        QTest::newRow("no feedback, saved as is") << false << kCancel << kOk << 0;
        QTest::newRow("feedback, given up") << false << kOk << kCancel << 1;
        QTest::newRow("no feedback, given up") << false << kCancel << kCancel << 0;
        QTest::newRow("sound, saved as is") << true << kCancel << kOk << 0;
        QTest::newRow("sound, given up") << true << kCancel << kCancel << 0;
    }
    void previewError5001_offersToSaveAsIs()
    {
        QFETCH(bool, audio);
        QFETCH(int, answer);
        QFETCH(int, saveAnswer);
        QFETCH(int, feedback);
        const QString offer = "The recording cannot be previewed. You can click OK to save it as it is, without "
                              "trimming.";
        if (audio)
            RecordParameter::instance()->setVideoEnable(false);
        const QString file = audio ? makeRecording("rec.wav") : m_recording;
        UnsavedRecording::mark(audio ? UnsavedRecording::Audio : UnsavedRecording::Screen, file);
        bool keptWhileAsked = false;
        OvTest::setExecHandler([&](QDialog* dialog) -> std::optional<int> {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!box)
                return std::nullopt;
            m_boxTexts << box->text();
            if (box->text() == offer) {
                keptWhileAsked = QFileInfo::exists(file) && UnsavedRecording::kind() != UnsavedRecording::None
                                 && m_fake->callCount("DeleteAudioRecordTempFiles") == 0;
                return saveAnswer;
            }
            return answer;
        });
        DlgVideoClip dlg(file, nullptr, nullptr, !audio, false);
        QSignalSpy finished(&dlg, &QDialog::finished);
        auto cannotPlay = [](auto* player) {
            player->fire([](CAVPlayerCallback* cb) { cb->OnStatueChanged(AVPlayerItem_CannotPlay); });
        };
        if (audio)
            cannotPlay(m_fake->last<FakeAudioPlayer>());
        else
            cannotPlay(m_fake->last<FakeAVPlayer>());
        if (audio && saveAnswer == kOk) {
            FakeAudioConvert* convert = nullptr;
            QTRY_VERIFY((convert = m_fake->last<FakeAudioConvert>()));
            QCOMPARE(OvSettings::instance()->applicationParam("audio/duration").toString(), QString("00:00:42"));
            QFile out(convert->outPath());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(3000, 'a'));
            out.close();
            convert->fire([](CAudioConvertCallback* cb) { cb->OnComplete(0); });
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        const QStringList texts{"Previewing error! (Error code: 5001), you can click OK to give feedback on this issue.",
                                offer};
        QCOMPARE(m_boxTexts, texts);
        QCOMPARE(m_feedbackOpened, feedback);
        QVERIFY(keptWhileAsked);
        QCOMPARE(UnsavedRecording::kind(), UnsavedRecording::None);
        if (saveAnswer == kOk) {
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            const auto entries = history();
            QCOMPARE(entries.size(), 1);
            QCOMPARE(QFileInfo(entries.at(0).path).path(), m_out->path());
            QCOMPARE(QFileInfo(entries.at(0).path).size(), audio ? 3000 : 20000);
            if (!audio) {
                QVERIFY(m_fake->last<FakeAVPlayer>()->isReleased());
                QCOMPARE(m_fake->last<FakeAVPlayer>()->callCount("Export"), 0);   // untrimmed: no export
            }
        } else {
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QVERIFY(history().isEmpty());
            QVERIFY(QFileInfo::exists(file));
            QCOMPARE(m_fake->callCount("DeleteAudioRecordTempFiles"), 0);
        }
    }

    // A trim chosen before the player failed is dropped: the whole file is kept.
    void previewError5001_afterATrim_savesTheWholeFile()
    {
        m_boxAnswers << kCancel << kOk;
        DlgVideoClip dlg(m_recording, nullptr, nullptr, true, false);
        FakeAVPlayer* player = m_fake->last<FakeAVPlayer>();
        readyAndTrim(&dlg, player, 1.0, 2.0);
        if (QTest::currentTestFailed())
            return;   // the dialog is not where the rest expects it: going on could wait on a question for ever
        QSignalSpy finished(&dlg, &QDialog::finished);
        player->fire([](CAVPlayerCallback* cb) { cb->OnStatueChanged(AVPlayerItem_CannotPlay); });
        // A second report while the save runs asks nothing more.
        player->fire([](CAVPlayerCallback* cb) { cb->OnStatueChanged(AVPlayerItem_CannotPlay); });
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_boxTexts.size(), 2);
        QCOMPARE(player->callCount("Export"), 0);
        QCOMPARE(QFileInfo(history().value(0).path).size(), 20000);
    }

    void leaving_data()
    {
        QTest::addColumn<bool>("dontAsk");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("don't remind: closes at once") << true << 0 << true;
        QTest::newRow("question confirmed") << false << 1 << true;
        QTest::newRow("question refused: stays") << false << 0 << false;
    }
    void leaving()
    {
        QFETCH(bool, dontAsk);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        OvSettings::instance()->setApplicationParam(DlgReRecord::registerKey(), dontAsk ? 1 : 0);
        int questions = 0;
        m_otherDialogs = [&](QDialog* d) -> std::optional<int> {
            if (qobject_cast<DlgReRecord*>(d)) {
                ++questions;
                return answer;
            }
            return std::nullopt;
        };
        DlgVideoClip dlg(m_recording, nullptr, nullptr, true, false);
        dlg.show();
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.close();   // the window's close button
        QCOMPARE(questions, dontAsk ? 0 : 1);
        QCOMPARE(finished.count(), closed ? 1 : 0);
        if (closed)
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(QFileInfo::exists(m_recording));
        if (!closed) {   // the re-record button asks again
            child<QPushButton>(&dlg, "btnReRecord")->click();
            QCOMPARE(questions, 2);
        }
    }

    // Path failure: the message, the chooser, the retry of the same file; a cancelled
    // chooser saves into the default folder under Documents. The failures: too little
    // space, a free-space query that fails, a move that fails (an mv that refuses the
    // first folder).
    void pathFailureRetries_data()
    {
        const QString noSpace = "No enough free space to save the video. You can choose another path, or clear the "
                                "disk space.";
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("chooserCancelled");
        QTest::addColumn<QString>("message");
        QTest::newRow("no space, folder chosen") << "space" << false << noSpace;
        QTest::newRow("no space, chooser cancelled") << "space" << true << noSpace;
        QTest::newRow("space unknown, folder chosen") << "query" << false << noSpace;
        QTest::newRow("move refused, folder chosen")
            << "move" << false << "File exported failed! You can choose another path, or clear the disk space.";
    }
    void pathFailureRetries()
    {
        QFETCH(QString, failure);
        QFETCH(bool, chooserCancelled);
        QFETCH(QString, message);
        QTemporaryDir other;
        const QString bad = m_out->path();
        std::optional<RefusingMv> mv;
        if (failure == "move") {
            mv.emplace(bad);
            QVERIFY(mv->isReady());
        } else {
            const qint64 badAnswer = failure == "query" ? -1 : 100;
            m_fake->onCall("GetFileSystemFreeSize", [bad, badAnswer](const QVariantList& args) {
                return QVariant(args.value(0).toString().startsWith(bad) ? badAnswer : qint64(1) << 40);
            });
        }
        // The recording is still there, whole, while the user picks the other folder.
        bool keptForTheRetry = false;
        Utils::setFileDialogHook([&, this](QFileDialog* panel, QStringList& chosen) {
            m_panelTitles << panel->windowTitle();
            keptForTheRetry = QFileInfo(m_recording).size() == 20000;
            if (chooserCancelled)
                return false;
            chosen << other.path();
            return true;
        });
        DlgVideoClip dlg(m_recording, nullptr, nullptr, true, true);
        QSignalSpy finished(&dlg, &QDialog::finished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        mv.reset();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_boxTexts, QStringList{message});
        QCOMPARE(m_panelTitles, QStringList{"Select Output Folder"});
        QVERIFY(keptForTheRetry);
        const QString expected = chooserCancelled
            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/"
                  + OvProductInfo::instance()->companyFullName()
            : other.path();
        QCOMPARE(QFileInfo(history().value(0).path).path(), expected);
        QCOMPARE(QFileInfo(history().value(0).path).size(), 20000);
        QVERIFY(QDir(bad).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void sourceGoneAtSaveRejectsWithAMessage()
    {
        DlgVideoClip dlg(m_recording, nullptr, nullptr, true, false);
        QFile::remove(m_recording);
        QSignalSpy finished(&dlg, &QDialog::finished);
        child<QPushButton>(&dlg, "btnSave")->click();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(m_boxTexts.size(), 1);
        QVERIFY(m_boxTexts.at(0).contains("no longer exists"));
        QVERIFY(history().isEmpty());
    }

    // A trimmed export that fails (not started, or reported) shows the error and offers
    // the untrimmed recording: OK saves it, Cancel offers feedback and rejects.
    void failedTrimmedExport_data()
    {
        QTest::addColumn<bool>("notStarted");
        QTest::addColumn<int>("answer");
        QTest::newRow("refused, save whole") << true << kOk;
        QTest::newRow("refused, give up") << true << kCancel;
        QTest::newRow("failed, save whole") << false << kOk;
        QTest::newRow("failed, give up") << false << kCancel;
    }
    void failedTrimmedExport()
    {
        QFETCH(bool, notStarted);
        QFETCH(int, answer);
        m_boxAnswers << answer << kCancel;
        DlgVideoClip dlg(m_recording, nullptr, nullptr, true, false);
        FakeAVPlayer* player = m_fake->last<FakeAVPlayer>();
        readyAndTrim(&dlg, player, 1.0, 2.0);
        if (QTest::currentTestFailed())
            return;   // the dialog is not where the rest expects it: going on could wait on a question for ever
        if (notStarted)
            player->script("Export", 5);
        QSignalSpy finished(&dlg, &QDialog::finished);
        child<QPushButton>(&dlg, "btnSave")->click();
        if (!notStarted)
            player->fireExport(false);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(m_boxTexts.value(0).contains("error code: 5002"));
        if (answer == kOk) {
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(QFileInfo(history().value(0).path).size(), 20000);
        } else {
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QCOMPARE(m_boxTexts.size(), 2);   // then the feedback offer
            QVERIFY(QFileInfo::exists(m_recording));
            QVERIFY(history().isEmpty());
        }
    }

    void failedConversion_data()
    {
        QTest::addColumn<bool>("notStarted");
        QTest::newRow("not started") << true;
        QTest::newRow("reported") << false;
    }
    void failedConversion()
    {
        QFETCH(bool, notStarted);
        RecordParameter::instance()->setVideoEnable(false);
        DlgVideoClip dlg(makeRecording("rec.wav"), nullptr, nullptr, false, false);
        if (notStarted)
            m_fake->script("scAudioConvert", false);
        QSignalSpy finished(&dlg, &QDialog::finished);
        child<QPushButton>(&dlg, "btnSave")->click();
        if (!notStarted)
            m_fake->last<FakeAudioConvert>()->fire([](CAudioConvertCallback* cb) { cb->OnComplete(3); });
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(m_boxTexts.size(), 1);
        QVERIFY(m_boxTexts.at(0).contains("error code: 5003"));
        QCOMPARE(m_feedbackOpened, 1);
        QCOMPARE(m_fake->callCount("DeleteAudioRecordTempFiles"), 0);   // the recording is kept
    }

    // The end of an export dismisses an open re-record question (as No), and the save
    // goes on; the question is never touched after.
    void exportEndDismissesTheReRecordQuestion()
    {
        DlgVideoClip dlg(m_recording, nullptr, nullptr, true, false);
        FakeAVPlayer* player = m_fake->last<FakeAVPlayer>();
        readyAndTrim(&dlg, player, 1.0, 2.0);
        if (QTest::currentTestFailed())
            return;   // the dialog is not where the rest expects it: going on could wait on a question for ever
        child<QPushButton>(&dlg, "btnSave")->click();
        const QString clip = QFileInfo(m_recording).path() + "/rec_clip.mov";
        QFile f(clip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'c'));
        f.close();
        QPointer<QDialog> question;
        m_otherDialogs = [&](QDialog* d) -> std::optional<int> {
            if (qobject_cast<DlgReRecord*>(d)) {
                question = d;
                player->fireExport(true);   // arrives while the question is open
                return std::nullopt;
            }
            return std::nullopt;
        };
        OvTest::setStrict(false);
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.close();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QTRY_VERIFY(question.isNull());
        QCOMPARE(QFileInfo(history().value(0).path).size(), 100);
    }

    void statusItemShowsTheDialog()
    {
        DlgVideoClip dlg(m_recording, nullptr, nullptr, true, false);
        dlg.show();
        dlg.hide();
        emit SystemStatusBar::instance()->sigShowPreview();
        QVERIFY(dlg.isHidden());   // queued
        QTRY_VERIFY(dlg.isVisible());
    }
};

QTEST_MAIN(TestDlgVideoClip)
#include "tst_dlgvideoclip.moc"
