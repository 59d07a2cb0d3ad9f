// The player and trim bridge against the fake engine: the suffix and audio-format tables,
// the player replacing rules, AudioExport releasing the audio player before the converter
// starts and a second call giving "", everything inert after exportCancel() except
// deleteTempFile(), engine objects released before the callbacks are deleted, and a
// callback from an engine thread reaching a receiver on the GUI thread queued.
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "history/avclipmanager.h"
#include "history/avmanager.h"

#include "engine/fake/fakeaudioconvert.h"
#include "engine/fake/fakeaudioplayer.h"
#include "engine/fake/fakeavplayer.h"
#include "engine/fake/fakeengine.h"

#include "fakeenginecheck.h"

#include <QSignalSpy>
#include <QThread>
#include <QWidget>
#include <QtTest>

// Drives AVClipManager with a fake engine underneath and checks both directions: which engine
// calls a manager method makes, and what the manager or the SignalsTransfer hub reports when the
// engine answers. A case creates a manager, lets it make a player or converter, fetches that
// object with last<T>(), then scripts its results, fires its callbacks or reads its recorded
// calls. The engine and the singletons are set up and torn down around each case, in an order that
// keeps the engine there for as long as something may call it.
class TestAVClipManager : public QObject
{
    Q_OBJECT

private:
    // Made before scInitialize() and deleted after scUninitialize(), so the fake is there for the
    // engine's whole run.
    FakeEngine* m_fake = nullptr;
    QWidget* m_view = nullptr;

private slots:
    void init()
    {
        m_fake = new FakeEngine;
        QCOMPARE(scInitialize(), 0);
        m_view = new QWidget;
    }
    void cleanup()
    {
        delete m_view;
        // The case's own managers are locals and already destroyed by now, so what they should
        // have released can be checked here.
        verifyFakeEngineClean(m_fake);
        // The singletons go while the engine is still up, and the next case builds them anew, so
        // an audio format or quality set in one case does not reach another.
        RecordParameter::release();
        SignalsTransfer::release();
        scUninitialize();
        delete m_fake;
    }

    void exportTypeBySuffix_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("type");
        QTest::newRow("mp4") << "/t/a_clip.mp4" << 0;
        QTest::newRow("mov") << "/t/a_clip.mov" << 1;
        QTest::newRow("m4v") << "/t/a_clip.m4v" << 2;
        QTest::newRow("gif") << "/t/a_clip.gif" << 3;
        QTest::newRow("MP4 upper case") << "/t/a_clip.MP4" << 0;
        // The suffix match is case-sensitive: MOV misses the 1 that mov gets and ends at 0, the
        // same value as an unknown suffix.
        QTest::newRow("MOV upper case falls back") << "/t/a_clip.MOV" << 0;
        QTest::newRow("unknown") << "/t/a_clip.mkv" << 0;
    }
    void exportTypeBySuffix()
    {
        QFETCH(QString, path);
        QFETCH(int, type);
        AVClipManager manager;
        manager.createVideoPlayer("/t/a.mov", m_view);
        QVERIFY(manager.exportToFile(path));
        // Export is recorded with the path as argument 0 and the type number as argument 1.
        const QList<QVariantList> calls = m_fake->last<FakeAVPlayer>()->calls("Export");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).at(0).toString(), path);
        QCOMPARE(calls.at(0).at(1).toInt(), type);
    }

    void audioFormatTable_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("quality");
        // Inside the range the type is the format minus 4, so M4A gives 4 - 4 = 0 and WMA gives 10
        // - 4 = 6. The quality varies from row to row to show that it is passed on unchanged.
        QTest::newRow("M4A") << 4 << "m4a" << 0 << 1;
        QTest::newRow("CAF") << 5 << "caf" << 1 << 2;
        QTest::newRow("MP3") << 6 << "mp3" << 2 << 3;
        QTest::newRow("OGG") << 7 << "ogg" << 3 << 4;
        QTest::newRow("OPUS") << 8 << "opus" << 4 << 5;
        QTest::newRow("FLAC") << 9 << "flac" << 5 << 6;
        QTest::newRow("WMA") << 10 << "wma" << 6 << 3;
        // Below or above the range, the extension and the type fall back together, to mp3 and 2,
        // so the file name always agrees with the encoding.
        QTest::newRow("outside 4..10 is MP3") << 11 << "mp3" << 2 << 3;
        QTest::newRow("video format is MP3") << 1 << "mp3" << 2 << 3;
    }
    void audioFormatTable()
    {
        QFETCH(int, format);
        QFETCH(QString, extension);
        QFETCH(int, type);
        QFETCH(int, quality);
        // AudioExport() is given only a path, so format and quality have to be in RecordParameter
        // before it is called.
        RecordParameter::instance()->setUsedAudioFmt(RP_Format(format));
        RecordParameter::instance()->setAudioQuality(RP_CodecQuality(quality));
        AVClipManager manager;
        manager.createAudioPlayer(m_view);
        // The path passed in ends with a dot and the manager appends just the extension: format 6
        // turns /t/rec.wav_clip. into /t/rec.wav_clip.mp3, leaving the inner .wav alone.
        QCOMPARE(manager.AudioExport("/t/rec.wav_clip."), "/t/rec.wav_clip." + extension);
        FakeAudioConvert* convert = m_fake->last<FakeAudioConvert>();
        QVERIFY(convert);
        QCOMPARE(convert->outPath(), "/t/rec.wav_clip." + extension);
        QCOMPARE(int(convert->type()), type);
        QCOMPARE(convert->quality(), quality);
    }

    // The converter reads the recording the audio player holds: the player goes first,
    // and a second call has no player left, so it starts nothing.
    void audioExportReleasesThePlayerFirstAndOnlyOnce()
    {
        AVClipManager manager;
        manager.createAudioPlayer(m_view);
        FakeAudioPlayer* player = m_fake->last<FakeAudioPlayer>();
        // Clears the calls made while creating the player, so the order checked below is that of
        // AudioExport() alone.
        m_fake->clearCalls();
        QVERIFY(!manager.AudioExport("/t/rec_clip.").isEmpty());
        QVERIFY(player->isReleased());
        const QStringList names = m_fake->callNames();
        // indexOf() gives -1 for a missing name, which would pass the "comes before" test, so the
        // release must first be shown to have happened.
        QVERIFY2(names.indexOf("CAudioPlayerObject::Release") >= 0
                     && names.indexOf("CAudioPlayerObject::Release") < names.indexOf("scAudioConvert"),
                 qPrintable(names.join(",")));
        QCOMPARE(manager.AudioExport("/t/rec_clip."), QString());
        // Still 1 after the second call: the empty result came without asking the engine.
        QCOMPARE(m_fake->callCount("scAudioConvert"), 1);
        // A video player has no conversion either.
        AVClipManager video;
        video.createVideoPlayer("/t/a.mov", m_view);
        QCOMPARE(video.AudioExport("/t/a_clip."), QString());
        // An engine that refuses gives "" too, so the caller knows no callback will come.
        AVClipManager refused;
        refused.createAudioPlayer(m_view);
        // Applies to the next scAudioConvert call only, which then reports failure.
        m_fake->scriptOnce("scAudioConvert", false);
        QCOMPARE(refused.AudioExport("/t/b_clip."), QString());
    }

    void playersReplaceEachOther()
    {
        AVClipManager manager;
        manager.createVideoPlayer("/t/a.mov", m_view);
        // The pointer is kept because the fake can still be asked whether it was released after
        // the manager has dropped it.
        FakeAVPlayer* first = m_fake->last<FakeAVPlayer>();
        QCOMPARE(first->path(), QString("/t/a.mov"));
        QCOMPARE(first->view(), m_view);
        manager.createAudioPlayer(m_view);
        QVERIFY(first->isReleased());
        FakeAudioPlayer* audio = m_fake->last<FakeAudioPlayer>();
        manager.createVideoPlayer("/t/b.mov", m_view);
        QVERIFY(audio->isReleased());
        // The video player is not moved by Seek; the volumes go to the audio player only.
        QCOMPARE(manager.Seek(3.0), false);
        // This 0.5 must be lost, not saved for later: the audio player created below may see only
        // 0.25 and 0.75, which is why the number of SetVolume calls is checked.
        manager.SetMicVolume(0.5f);
        manager.setControlsStyle(contralsStyle(2));
        // value(0) yields an empty value if no call was recorded, so a missing call reads as 0 and
        // fails the comparison instead of stopping the program.
        QCOMPARE(m_fake->last<FakeAVPlayer>()->calls("SetControlsStyle").value(0).value(0).toInt(), 2);
        manager.createAudioPlayer(m_view);
        manager.Seek(4.5);
        manager.SetMicVolume(0.25f);
        manager.SetRanderVolume(0.75f);
        FakeAudioPlayer* second = m_fake->last<FakeAudioPlayer>();
        QCOMPARE(second->calls("Seek").value(0).value(0).toDouble(), 4.5);
        const QList<QVariantList> volumes = second->calls("SetVolume");
        QCOMPARE(volumes.size(), 2);
        // The first argument of SetVolume picks the channel: 1 for SetMicVolume(), 0 for
        // SetRanderVolume().
        QCOMPARE(volumes.at(0).at(0).toInt(), 1);
        QCOMPARE(volumes.at(0).at(1).toFloat(), 0.25f);
        QCOMPARE(volumes.at(1).at(0).toInt(), 0);
        QCOMPARE(volumes.at(1).at(1).toFloat(), 0.75f);
    }

    void resultsFollowTheEngine()
    {
        AVClipManager manager;
        QVERIFY(!manager.beginTrimming());   // no player yet
        manager.createVideoPlayer("/t/a.mov", m_view);
        FakeAVPlayer* player = m_fake->last<FakeAVPlayer>();
        QVERIFY(manager.beginTrimming());
        // The engine reports success as 0, so a scripted 1 must turn into false. The same holds
        // for the 1 from SetTrimBegin and the 3 from Export below.
        player->scriptOnce("BeginTrimming", 1);
        QVERIFY(!manager.beginTrimming());
        player->scriptOnce("SetTrimBegin", 1);
        QVERIFY(!manager.setTrimmBegin(1.0));
        QVERIFY(manager.setTrimmEnd(2.0));
        player->script("ExportProgress", 0.25);
        QCOMPARE(manager.getExportProgress(), 0.25);
        player->script("ExportFileSize", qint64(12345));
        QCOMPARE(manager.getExportFileSize(), qint64(12345));
        player->scriptOnce("Export", 3);
        QVERIFY(!manager.exportToFile("/t/a_clip.mov"));
        // pause() has not been called yet: the manager counts as paused until the first resume().
        QVERIFY(manager.isPause());
        manager.resume();
        QVERIFY(!manager.isPause());
        manager.pause();
        QVERIFY(manager.isPause());
        QCOMPARE(player->callCount("Resume"), 1);
        QCOMPARE(player->callCount("Pause"), 1);
    }

    void inertAfterExportCancelButDeleteTempFile()
    {
        AVClipManager manager;
        manager.createVideoPlayer("/t/a.mov", m_view);
        FakeAVPlayer* player = m_fake->last<FakeAVPlayer>();
        QVERIFY(manager.exportToFile("/t/a_clip.mov"));
        // Cancelling stops the export, releases the player and leaves this manager unusable for
        // good; it does not go back to a fresh state.
        manager.exportCancel();
        QCOMPARE(player->callCount("CancelExport"), 1);
        QVERIFY(player->isReleased());
        RecordParameter::instance();   // built now: its constructor asks the engine for displays
        // From here to the empty list below, each engine call would be a fault, including one made
        // by creating a new player.
        m_fake->clearCalls();
        QCOMPARE(manager.getExportProgress(), 0.0);
        QCOMPARE(manager.getAudioConvertProgress(), 0.0);
        QCOMPARE(manager.getExportFileSize(), qint64(0));
        QVERIFY(!manager.beginTrimming());
        QVERIFY(!manager.setTrimmBegin(0.5));
        QVERIFY(!manager.exportToFile("/t/a_clip.mov"));
        QCOMPARE(manager.AudioExport("/t/a_clip."), QString());
        manager.createVideoPlayer("/t/a.mov", m_view);
        manager.createAudioPlayer(m_view);
        manager.pause();
        manager.resume();
        QVERIFY(!manager.isPause());   // the flag still works
        manager.exportCancel();        // a second cancel is harmless
        // Covers all the calls since the list was cleared: the getters return zeros, and the
        // create calls return without making an engine object.
        QCOMPARE(m_fake->callNames(), QStringList());
        manager.deleteTempFile();
        QCOMPARE(m_fake->callNames(), QStringList{"DeleteAudioRecordTempFiles"});
    }

    // The callbacks must outlive the objects that call them: a callback fired by an
    // object still held when the bridge goes would reach freed memory.
    void destructionReleasesBeforeDeletingCallbacks()
    {
        // The spy listens to the hub, which outlives the manager, so a late signal would still be
        // counted after the delete.
        QSignalSpy completed(SignalsTransfer::instance(), &SignalsTransfer::OnExportCompleted);
        auto* manager = new AVClipManager;
        manager->createAudioPlayer(m_view);
        QVERIFY(!manager->AudioExport("/t/r_clip.").isEmpty());
        FakeAudioConvert* convert = m_fake->last<FakeAudioConvert>();
        convert->fire([](CAudioConvertCallback* cb) { cb->OnComplete(0); });   // posted, not yet run
        delete manager;
        QVERIFY(convert->isReleased());
        // Runs the event loop so that a callback still pending gets its chance to arrive; without
        // this wait a count of 0 would prove nothing.
        QTest::qWait(20);
        QCOMPARE(completed.count(), 0);   // dropped with the released object, never run on a freed callback
    }

    void engineThreadCallbacksArriveQueuedOnTheGuiThread()
    {
        QThread* guiThread = QThread::currentThread();
        // seen gets one entry per signal, but values gets one per argument, so OnTrimOK adds one
        // to the first and two to the second.
        QList<QThread*> seen;
        QList<QVariant> values;
        SignalsTransfer* hub = SignalsTransfer::instance();
        // Declared after the two lists, so it is destroyed before them and its connections end
        // while the lists the lambdas write to still exist.
        QObject receiver;
        // The receiver lives on the GUI thread, so a queued connection runs the lambda there. A
        // direct one would run it on the emitting thread and write to the lists from two threads.
        connect(hub, &SignalsTransfer::OnStatueChanged, &receiver, [&](int s) { seen << QThread::currentThread(); values << s; }, Qt::QueuedConnection);
        connect(hub, &SignalsTransfer::OnTrimOK, &receiver, [&](double b, double e) { seen << QThread::currentThread(); values << b << e; }, Qt::QueuedConnection);
        connect(hub, &SignalsTransfer::OnTrimCancel, &receiver, [&] { seen << QThread::currentThread(); values << "cancel"; }, Qt::QueuedConnection);
        connect(hub, &SignalsTransfer::OnExportCompleted, &receiver, [&](bool ok) { seen << QThread::currentThread(); values << ok; }, Qt::QueuedConnection);

        AVClipManager manager;
        manager.createVideoPlayer("/t/a.mov", m_view);
        FakeAVPlayer* player = m_fake->last<FakeAVPlayer>();
        player->fire([](CAVPlayerCallback* cb) { cb->OnStatueChanged(AVPlayerItem_CannotPlay); }, FakeDelivery::FromThread);
        player->fire([](CAVPlayerCallback* cb) { cb->OnTrimOK(1.5, 4.25); }, FakeDelivery::FromThread);
        player->fire([](CAVPlayerCallback* cb) { cb->OnTrimCancel(); }, FakeDelivery::FromThread);
        QVERIFY(manager.exportToFile("/t/a_clip.mp4"));
        player->fireExport(false, FakeDelivery::FromThread);
        QCOMPARE(seen.size(), 0);   // nothing ran on the engine thread
        // Waiting here runs the event loop, which delivers the queued signals; four have been
        // fired so far.
        QTRY_COMPARE(seen.size(), 4);
        for (QThread* t : seen)
            QCOMPARE(t, guiThread);
        // Four signals give five values, in the order they were fired: the state arrives as 2,
        // then both trim times, the cancel and the failed export.
        QCOMPARE(values, (QList<QVariant>{2, 1.5, 4.25, "cancel", false}));

        manager.createAudioPlayer(m_view);
        QVERIFY(!manager.AudioExport("/t/r_clip.").isEmpty());
        // The converter reports a code, not a bool: 0 becomes true, and 7, like any other error,
        // must become false.
        m_fake->last<FakeAudioConvert>()->fire([](CAudioConvertCallback* cb) { cb->OnComplete(0); }, FakeDelivery::FromThread);
        m_fake->last<FakeAudioConvert>()->fire([](CAudioConvertCallback* cb) { cb->OnComplete(7); }, FakeDelivery::FromThread);
        QTRY_COMPARE(seen.size(), 6);
        // Skips the five values the video player left, so only the two conversion results are
        // compared.
        QCOMPARE(values.mid(5), (QList<QVariant>{true, false}));
    }
};

QTEST_MAIN(TestAVClipManager)
#include "tst_avclipmanager.moc"
