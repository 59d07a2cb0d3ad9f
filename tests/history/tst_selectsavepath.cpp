// The save worker against the fake engine (media information and free space scripted):
// the kind table (name, suffix, history type, resolution, duration; a recording left by
// a crash by its unsaved mark, whatever the settings say), a move on the same
// volume and a copy to another one under a temporary name, the free-space boundary, an
// unwritable folder, a refused move, a copy cut short and an unknown free space (each
// keeping the source for the retry), name numbering instead of replacing a file,
// progress, cancel mid-copy, a source gone, and copyFile's failures (/dev/full,
// unreadable source).
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/unsavedrecording.h"
#include "core/utils.h"
#include "framework/ovsettings.h"
#include "history/selectsavepath.h"

#include "engine/fake/fakeengine.h"
#include "engine/fake/fakerecords.h"

#include "childtestmain.h"
#include "refusingmv.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include <sys/resource.h>

namespace {
void writeFile(const QString& path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray block(4096, 'x');
    for (qint64 done = 0; done < size;) {
        const qint64 n = qMin<qint64>(block.size(), size - done);
        for (qint64 i = 0; i < n; ++i)
            block[int(i)] = char((done + i) * 7 % 251);
        QCOMPARE(f.write(block.constData(), n), n);
        done += n;
    }
}
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Child mode: copies src into folder slowly, until killed.
int runCopyChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    FakeEngine fake;
    scInitialize();
    fake.script("GetFileSystemFreeSize", qint64(1) << 40);
    fake.script("GetMediaFileInfo", QVariant::fromValue(MediaFileInfo{5, true, 640, 480}));
    RecordParameter::instance()->setVideoEnable(true);
    SelectSavePath::setCopyBlockDelayForTest(2000);
    SelectSavePath saver;
    std::printf("copying\n");
    std::fflush(stdout);
    saver.saveWork(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return 0;
}

} // namespace

class TestSelectSavePath : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    QTemporaryDir* m_src = nullptr;   // the temporary recording's folder
    QTemporaryDir* m_out = nullptr;   // the output folder

    void scriptMedia(double duration, int w, int h)
    {
        m_fake->script("GetMediaFileInfo", QVariant::fromValue(MediaFileInfo{duration, true, w, h}));
    }

private slots:
    void init()
    {
        m_fake = new FakeEngine;
        QCOMPARE(scInitialize(), 0);
        m_fake->script("GetFileSystemFreeSize", qint64(1) << 40);
        m_src = new QTemporaryDir;
        m_out = new QTemporaryDir;
        RecordParameter* p = RecordParameter::instance();
        p->setOnlyRecordCamera(false);
        p->setWindowRecord(false);
        p->setVideoEnable(true);
        p->setUsedVideoFmt(RP_Format(1));
        UnsavedRecording::clear();
    }
    void cleanup()
    {
        UnsavedRecording::clear();
        SelectSavePath::setCopyBlockDelayForTest(0);
        delete m_src;
        delete m_out;
        RecordParameter::release();
        SignalsTransfer::release();
        scUninitialize();
        delete m_fake;
    }

    void kindTable_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("videoEnable");
        QTest::addColumn<bool>("window");
        QTest::addColumn<int>("videoFmt");
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<int>("marked");   // the unsaved-recording mark's kind, 0 none
        QTest::newRow("video mov") << false << true << false << 1 << "rec.mov" << "Video_" << "mov" << 1
                                   << "1920*1080" << "00:01:05" << 0;
        QTest::newRow("video as m4v") << false << true << false << 2 << "rec.mov" << "Video_" << "m4v" << 1
                                      << "1920*1080" << "00:01:05" << 0;
        QTest::newRow("window with video off") << false << false << true << 1 << "rec.mp4" << "Video_" << "mp4"
                                               << 1 << "1920*1080" << "00:01:05" << 0;
        // The camera's own frame size (a 640*480 camera was listed as 1280*720).
        QTest::newRow("webcam at its frame size") << true << true << false << 1 << "cam.mov" << "Camera_" << "mov"
                                                  << 1 << "640*480" << "00:01:05" << 0;
        QTest::newRow("audio") << false << false << false << 1 << "rec.mp3" << "Audio_" << "mp3" << 2 << ""
                               << "00:00:42" << 0;
        QTest::newRow("gif uses the recording rectangle") << false << true << false << 1 << "rec.gif" << "Video_"
                                                          << "gif" << 1 << "300*200" << "00:00:03" << 0;
        // A recording left by a crash is saved at a later start, whose recorder settings
        // may be another's: its mark decides. A webcam recording under the sound
        // recorder's settings, a window recording with the window choice gone, sound
        // alone under the screen recorder's settings.
        QTest::newRow("marked webcam, settings say sound") << false << false << false << 1 << "cam.mov" << "Camera_"
                                                           << "mov" << 1 << "640*480" << "00:01:05" << 3;
        QTest::newRow("marked screen, settings say sound") << false << false << false << 1 << "rec.mp4" << "Video_"
                                                           << "mp4" << 1 << "1920*1080" << "00:01:05" << 1;
        QTest::newRow("marked sound, settings say screen") << false << true << false << 1 << "rec.mp3" << "Audio_"
                                                           << "mp3" << 2 << "" << "00:00:42" << 2;
    }
    void kindTable()
    {
        QFETCH(bool, camera);
        QFETCH(bool, videoEnable);
        QFETCH(bool, window);
        QFETCH(int, videoFmt);
        QFETCH(QString, sourceName);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(int, type);
        QFETCH(QString, resolution);
        QFETCH(QString, duration);
        QFETCH(int, marked);
        if (marked)
            UnsavedRecording::mark(UnsavedRecording::Kind(marked), m_src->filePath(sourceName));
        RecordParameter* p = RecordParameter::instance();
        p->setOnlyRecordCamera(camera);
        p->setVideoEnable(videoEnable);
        p->setWindowRecord(window);
        p->setUsedVideoFmt(RP_Format(videoFmt));
        p->setVideoRect(QRect(10, 10, 300, 200));
        if (camera || marked == UnsavedRecording::Webcam)
            scriptMedia(65.9, 640, 480);
        else
            scriptMedia(65.9, 1920, 1080);
        m_fake->script("GetGIFFileInfo", QVariant::fromValue(GIFFileInfo{3.2, 640, 480}));
        OvSettings::instance()->setApplicationParam("audio/duration", "00:00:42");
        const QString source = m_src->filePath(sourceName);
        writeFile(source, 3 * 1048576 + 1);

        SelectSavePath saver;
        QSignalSpy done(&saver, &SelectSavePath::completed);
        saver.saveWork(source, m_out->path());
        QCOMPARE(done.count(), 1);
        const QString saved = done.at(0).at(0).toString();
        const QFileInfo info(saved);
        QCOMPARE(info.path(), m_out->path());
        QVERIFY2(info.fileName().startsWith(prefix), qPrintable(saved));
        QCOMPARE(info.suffix(), suffix);
        // "yy-MM-dd_hh-mm-ss" between prefix and suffix
        QVERIFY(QRegularExpression("^[A-Za-z]+_\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.[a-z0-9]+$")
                    .match(info.fileName()).hasMatch());
        QVERIFY(info.exists());
        QCOMPARE(done.at(0).at(1).toInt(), type);
        QCOMPARE(done.at(0).at(2).toString(), resolution);
        QCOMPARE(done.at(0).at(3).toString(), duration);
        QCOMPARE(done.at(0).at(4).toString(), QString("3.00MB"));
        QCOMPARE(Utils::getVideoOutputPath(), m_out->path());
    }

    // Same volume: a rename, nothing left at the source and no copy progress.
    void sameVolumeMoves()
    {
        scriptMedia(5, 640, 480);
        const QString source = m_src->filePath("rec.mp4");
        writeFile(source, 10000);
        const QByteArray before = contentOf(source);
        SelectSavePath saver;
        QSignalSpy done(&saver, &SelectSavePath::completed);
        saver.saveWork(source, m_out->path());
        QCOMPARE(done.count(), 1);
        QVERIFY(!QFile::exists(source));
        QCOMPARE(contentOf(done.at(0).at(0).toString()), before);
        QCOMPARE(saver.getUpdateProgress(), 0.0);
    }

    // Another volume: a copy under a hidden temporary name, renamed when complete;
    // the source stays; progress ends at 1.
    void otherVolumeCopiesThroughATemporaryName()
    {
        QTemporaryDir shm("/dev/shm/ovsave.XXXXXX");
        QVERIFY(shm.isValid());
        QVERIFY(!Utils::isSameStorage(shm.path(), m_out->path()));
        scriptMedia(5, 640, 480);
        const QString source = shm.filePath("rec.mp4");
        writeFile(source, 300 * 1024);
        SelectSavePath::setCopyBlockDelayForTest(1000);

        SelectSavePath saver;
        QThread thread;
        saver.moveToThread(&thread);
        thread.start();
        QSignalSpy done(&saver, &SelectSavePath::completed);
        QMetaObject::invokeMethod(&saver, "saveWork", Q_ARG(QString, source), Q_ARG(QString, m_out->path()));
        // While the copy runs only the temporary file is in the folder.
        bool sawPartial = false;
        double last = 0;
        bool monotonic = true;
        for (int i = 0; i < 400 && done.isEmpty(); ++i) {
            // Read before the listing: the rename comes only after the last byte.
            const bool copying = saver.getUpdateProgress() < 1.0;
            const QStringList names = QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden);
            for (const QString& n : names) {
                if (copying && n.startsWith("Video_"))
                    QFAIL(qPrintable("final name during the copy: " + n));
                if (n.endsWith(".part"))
                    sawPartial = true;
            }
            const double p = saver.getUpdateProgress();
            monotonic = monotonic && p >= last;
            last = p;
            QTest::qWait(5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
        thread.quit();
        thread.wait();
        QVERIFY(sawPartial);
        QVERIFY(monotonic);
        QCOMPARE(saver.getUpdateProgress(), 1.0);
        QVERIFY(QFile::exists(source));
        QCOMPARE(contentOf(done.at(0).at(0).toString()), contentOf(source));
        QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void cancelMidCopyLeavesNothingAndEmitsNothing()
    {
        QTemporaryDir shm("/dev/shm/ovsave.XXXXXX");
        scriptMedia(5, 640, 480);
        const QString source = shm.filePath("rec.mp4");
        writeFile(source, 400 * 1024);
        SelectSavePath::setCopyBlockDelayForTest(500);
        SelectSavePath saver;
        QThread thread;
        saver.moveToThread(&thread);
        thread.start();
        QSignalSpy done(&saver, &SelectSavePath::completed);
        QSignalSpy failed(&saver, &SelectSavePath::sigPathFailed);
        QMetaObject::invokeMethod(&saver, "saveWork", Q_ARG(QString, source), Q_ARG(QString, m_out->path()));
        QTRY_VERIFY_WITH_TIMEOUT(saver.getUpdateProgress() > 0.05, 10000);
        saver.cancel();
        thread.quit();
        QVERIFY(thread.wait(10000));
        QCOMPARE(done.count(), 0);
        QCOMPARE(failed.count(), 0);
        QVERIFY(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(QFile::exists(source));
    }

    void freeSpaceBoundary_data()
    {
        QTest::addColumn<qint64>("extra");
        QTest::addColumn<bool>("saved");
        QTest::newRow("size + 5120 is enough") << qint64(5120) << true;
        QTest::newRow("one byte less is not") << qint64(5119) << false;
    }
    void freeSpaceBoundary()
    {
        QFETCH(qint64, extra);
        QFETCH(bool, saved);
        scriptMedia(5, 640, 480);
        const QString source = m_src->filePath("rec.mp4");
        writeFile(source, 7000);
        m_fake->script("GetFileSystemFreeSize", qint64(7000) + extra);
        SelectSavePath saver;
        QSignalSpy done(&saver, &SelectSavePath::completed);
        QSignalSpy failed(&saver, &SelectSavePath::sigPathFailed);
        saver.saveWork(source, m_out->path());
        QCOMPARE(done.count(), saved ? 1 : 0);
        QCOMPARE(failed.count(), saved ? 0 : 1);
        if (!saved) {
            QCOMPARE(failed.at(0).at(0).toString(),
                     QString("No enough free space to save the video. You can choose another path, or clear the "
                             "disk space."));
            QVERIFY(QFile::exists(source));
        }
    }

    // The failure road keeps the recording: a move that fails (mv refuses), a copy whose
    // writes fail part-way (the file size limit stands in for a disk that fills up under
    // it), and a free-space query that fails each give their message, leave the source
    // whole and nothing in the folder; the retry with the same file into another folder
    // saves it.
    void failuresKeepTheSourceForTheRetry_data()
    {
        const QString exportFailed = "File exported failed! You can choose another path, or clear the disk space.";
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("move refused") << "move" << exportFailed;
        QTest::newRow("copy cut short") << "copy" << exportFailed;
        QTest::newRow("free space unknown")
            << "query" << "No enough free space to save the video. You can choose another path, or clear the disk space.";
    }
    void failuresKeepTheSourceForTheRetry()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        scriptMedia(5, 640, 480);
        // A copy only happens between volumes: the source then lies in shared memory.
        QTemporaryDir shm("/dev/shm/ovsave.XXXXXX");
        QVERIFY(shm.isValid());
        const QString source = (failure == "copy" ? shm.path() : m_src->path()) + "/rec.mp4";
        writeFile(source, 300 * 1024);
        const QByteArray before = contentOf(source);
        QCOMPARE(Utils::isSameStorage(source, m_out->path()), failure != "copy");

        std::optional<RefusingMv> mv;
        struct rlimit fileSize {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &fileSize), 0);
        const struct rlimit unlimited = fileSize;
        const QString failing = m_out->path();
        if (failure == "move") {
            mv.emplace(failing);
            QVERIFY(mv->isReady());
        } else if (failure == "copy") {
            std::signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails instead of killing
            fileSize.rlim_cur = 64 * 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &fileSize), 0);
        } else {
            m_fake->onCall("GetFileSystemFreeSize", [failing](const QVariantList& args) {
                return QVariant(args.value(0).toString() == failing ? qint64(-1) : qint64(1) << 40);
            });
        }
        SelectSavePath saver;
        QSignalSpy done(&saver, &SelectSavePath::completed);
        QSignalSpy failed(&saver, &SelectSavePath::sigPathFailed);
        saver.saveWork(source, failing);
        mv.reset();
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);

        QCOMPARE(done.count(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), message);
        QCOMPARE(contentOf(source), before);
        QVERIFY(QDir(failing).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // The dialog sends the same file again, into the folder the user chose.
        QTemporaryDir other;
        saver.saveWork(source, other.path());
        QCOMPARE(done.count(), 1);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(QFileInfo(done.at(0).at(0).toString()).path(), other.path());
        QCOMPARE(contentOf(done.at(0).at(0).toString()), before);
    }

    void unwritableFolderFails()
    {
        scriptMedia(5, 640, 480);
        const QString source = m_src->filePath("rec.mp4");
        writeFile(source, 100);
        // Tests run as root: /proc takes no new file even then.
        SelectSavePath saver;
        QSignalSpy failed(&saver, &SelectSavePath::sigPathFailed);
        saver.saveWork(source, "/proc");
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QString("\"/proc\" is not writable, please select another one."));
        QVERIFY(QFile::exists(source));
    }

    void sourceGoneIsReported()
    {
        SelectSavePath saver;
        QSignalSpy done(&saver, &SelectSavePath::completed);
        QSignalSpy failed(&saver, &SelectSavePath::sigPathFailed);
        QSignalSpy missing(&saver, &SelectSavePath::sigSourceMissing);
        saver.saveWork(m_src->filePath("gone.mp4"), m_out->path());
        QCOMPARE(done.count() + failed.count(), 0);
        QCOMPARE(missing.count(), 1);
    }

    // A clash never replaces a file: " (1)", " (2)" before the suffix.
    void namesAreNumberedNeverReplaced()
    {
        const QString base = m_out->filePath("Video_26-01-01_10-00-00.mp4");
        QCOMPARE(SelectSavePath::uniqueDestination(base), base);
        writeFile(base, 10);
        QCOMPARE(SelectSavePath::uniqueDestination(base), m_out->filePath("Video_26-01-01_10-00-00 (1).mp4"));
        writeFile(m_out->filePath("Video_26-01-01_10-00-00 (1).mp4"), 10);
        QCOMPARE(SelectSavePath::uniqueDestination(base), m_out->filePath("Video_26-01-01_10-00-00 (2).mp4"));
        QCOMPARE(SelectSavePath::uniqueDestination(m_out->filePath("noext")), m_out->filePath("noext"));

        // Two saves within one second into one folder keep both files.
        scriptMedia(5, 640, 480);
        SelectSavePath saver;
        QSignalSpy done(&saver, &SelectSavePath::completed);
        for (int i = 0; i < 2; ++i) {
            const QString source = m_src->filePath(QString("rec%1.mp4").arg(i));
            writeFile(source, 100 + i);
            saver.saveWork(source, m_out->path());
        }
        QCOMPARE(done.count(), 2);
        QVERIFY(done.at(0).at(0).toString() != done.at(1).at(0).toString());
        QCOMPARE(QFileInfo(done.at(0).at(0).toString()).size(), 100);
        QCOMPARE(QFileInfo(done.at(1).at(0).toString()).size(), 101);
    }

    // Killed mid-copy: the recording is untouched and no file carries a final name.
    void killedCopyLeavesNoFinalName()
    {
        QTemporaryDir shm("/dev/shm/ovsave.XXXXXX");
        const QString source = shm.filePath("rec.mp4");
        writeFile(source, 5 * 1048576);
        const QByteArray before = contentOf(source);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--copy-child", source, m_out->path()});
        QVERIFY(child.waitForStarted(5000));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("copying"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(m_out->path()).entryList({"*.part"}, QDir::Hidden | QDir::Files).isEmpty(), 10000);
        QTest::qWait(300);
        QCOMPARE(child.state(), QProcess::Running);   // still copying
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        for (const QString& name : QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(name.endsWith(".part"), qPrintable(name));
        QCOMPARE(contentOf(source), before);
    }

    void copyFileFailures()
    {
        const QString source = m_src->filePath("rec.mp4");
        writeFile(source, 64 * 1024);
        SelectSavePath saver;
        // A full disk: false, and the device itself is left alone.
        QVERIFY(!saver.copyFile(source, "/dev/full"));
        QVERIFY(QFileInfo("/dev/full").exists());
        // An unreadable source (a folder): false, no file left.
        const QString dest = m_out->filePath("copy.mp4");
        QVERIFY(!saver.copyFile(m_src->path(), dest));
        QVERIFY(!QFile::exists(dest));
        // A destination that cannot be opened.
        QVERIFY(!saver.copyFile(source, m_out->filePath("missing/dir/copy.mp4")));
        // The good case copies every byte.
        QVERIFY(saver.copyFile(source, dest));
        QCOMPARE(contentOf(dest), contentOf(source));
        QCOMPARE(saver.getUpdateProgress(), 1.0);
    }
};

OV_TEST_MAIN_WITH_CHILD(TestSelectSavePath, "--copy-child", 4, runCopyChild)
#include "tst_selectsavepath.moc"
