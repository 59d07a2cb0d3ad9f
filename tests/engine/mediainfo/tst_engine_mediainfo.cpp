// The media and file information part of the real engine, without starting it: file sizes
// and free space, media and GIF information of files this test writes with FFmpeg, the
// recordable codecs per container, calls from several threads at once, and the current
// audio recording kept on disk (begin, finish, restore after the process ended, drop).
#include "mediafixtures.h"

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"
#include "engine/core/enginelog.h"
#include "engine/core/enginepaths.h"
#include "engine/mediainfo/audiorecordstate.h"
#include "engine/mediainfo/codectable.h"
#include "engine/mediainfo/mediaprobe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

using capengine::AudioRecording;
using capengine::AudioRecordState;
using capengine::CodecTable;
using capengine::MediaProbe;

using IdList = QList<int>;

namespace {

// Turns a zero-terminated id array into a list that can be compared, so {1, 2, 0, ...} becomes 1,
// 2. It reads at most 8 entries and therefore also returns when the 0 is missing; terminated
// checks for that case.
IdList listOf(const int32_t* list)
{
    IdList ids;
    for (int i = 0; i < 8 && list[i] != 0; ++i)
        ids << list[i];
    return ids;
}

bool terminated(const int32_t* list)
{
    for (int i = 0; i < 8; ++i)
        if (list[i] == 0)
            return true;
    return false;
}

// Returns the whole current log, or an empty string when it cannot be opened, so that a search for
// an expected message then fails.
QString engineLog()
{
    QFile f(capengine::EngineLog::filePath(0));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Reads a recording's manifest from the disk, past the AudioRecording object, to see what another
// process would find. A missing or malformed file gives an empty object, whose values read as
// false, 0 or an empty string.
QJsonObject readManifest(const QString& folder)
{
    QFile f(folder + QStringLiteral("/recording.json"));
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Plants a manifest by hand, creating the folder when needed, so that a test can lay out leftovers
// that no recorder of this run produced.
bool writeManifest(const QString& folder, const QJsonObject& root)
{
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/recording.json"));
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(root).toJson()) > 0;
}

// Uncompressed sound has no encoder delay or padding, so its length follows from the sample count:
// 0.7 s at the default 48000 Hz is 33600 samples. The recording tests can therefore compare
// durations to within a millisecond.
MediaSpec wavSpec(double seconds)
{
    MediaSpec spec;
    spec.muxer = "wav";
    spec.audioEncoder = "pcm_s16le";
    spec.audioSeconds = seconds;
    return spec;
}

// Sends the standard locations to Qt's test folders, away from the user's own data. The parent and
// the child process both call it, so that they look for recordings in the same place.
void useTestPaths()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Every forced write to the disk in this program, counted: these definitions, visible to
// the libraries, stand in for the C library's, for Qt's calls as for the engine's.
std::atomic<int> g_diskSyncs{0};

} // namespace

// Goes straight to the kernel, because a call to fdatasync by name would end up here again. The
// sync still takes place, and errors come back as usual: -1 with errno set.
extern "C" __attribute__((visibility("default"))) int fdatasync(int fd)
{
    ++g_diskSyncs;
    return int(syscall(SYS_fdatasync, fd));
}

// Counted along with fdatasync, since a library may choose either call to force data out.
extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    ++g_diskSyncs;
    return int(syscall(SYS_fsync, fd));
}

namespace {

// Child mode: begins an audio recording with two WAV tracks of the given lengths, prints
// its id, and ends without finishing it once its standard input closes, as a process
// that dies mid-recording would.
int leaveAudioRecording(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    useTestPaths();
    if (argc < 4)
        return 2;
    std::shared_ptr<AudioRecording> rec = AudioRecordState::begin(true, true, QStringLiteral("wav"));
    if (!rec)
        return 3;
    QString error;
    if (!writeMediaFile(rec->trackPath(0), wavSpec(std::atof(argv[2])), &error)
        || !writeMediaFile(rec->trackPath(1), wavSpec(std::atof(argv[3])), &error)) {
        std::cerr << qPrintable(error) << std::endl;
        return 4;
    }
    // Printed only after both tracks are written, so a parent that reads the id knows the files
    // are complete. endl flushes the pipe; otherwise the line could stay in the buffer while the
    // parent waits for it.
    std::cout << qPrintable(rec->id()) << std::endl;
    std::string line;
    // Blocks until the parent closes the pipe, which keeps the recording in use for as long as the
    // parent wants to test that state.
    std::getline(std::cin, line);
    std::_Exit(0);   // no finish, no destructors: the lock goes with the process
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase before all of
// them and cleanup after each test and data row. A slot ending in _data supplies the rows for the
// slot of the same name. Media files go into one temporary folder that lasts for the whole run, so
// rows that reuse a name overwrite the earlier file; audio recordings live in the engine's data
// folder, which cleanup empties.
class TestEngineMediaInfo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Returns the path even when writing failed and only prints a warning, because the check
    // macros cannot be used in a function that returns a value. A failure then shows in the
    // caller's own checks.
    QString makeMedia(const QString& name, const MediaSpec& spec)
    {
        QString error;
        const QString p = path(name);
        if (!writeMediaFile(p, spec, &error))
            qWarning("cannot write %s: %s", qPrintable(name), qPrintable(error));
        return p;
    }

    // Picture and sound both last 1 s: 10 frames at 10 fps, and 48000 samples at the default rate.
    static MediaSpec mp4Spec()
    {
        MediaSpec spec;
        spec.muxer = "mp4";
        spec.videoEncoder = "libx264";
        spec.width = 64;
        spec.height = 48;
        spec.fps = 10;
        spec.frames = 10;
        spec.audioEncoder = "aac";
        spec.audioSeconds = 1.0;
        return spec;
    }

private slots:
    void initTestCase()
    {
        useTestPaths();
        QVERIFY(m_dir.isValid());
        // The log has to be open before the tests that look for messages in it. If a check fails
        // here, Qt Test runs none of the tests.
        QVERIFY(capengine::EngineLog::open());
        // Everything here must work before scInitialize (the settings model asks for the
        // codecs while the main window is built).
        QVERIFY(!capengine::EngineGroup::ready());
    }

    // Runs after failed tests too, so no recording reaches the next one. The folder is removed
    // last, once the state has let go of its recording, and takes with it the leftovers that tests
    // planted by hand.
    void cleanup()
    {
        AudioRecordState::drop();
        AudioRecordState::forgetForTest();
        QDir(capengine::engineDataFolder()).removeRecursively();
    }

    // First, so that the codec table is also built while several threads ask for it.
    void anyThreadFunctions_agreeWhenCalledAtOnce()
    {
        const QString mp4 = makeMedia(QStringLiteral("threads.mp4"), mp4Spec());
        const QString gif = path(QStringLiteral("threads.gif"));
        QString error;
        QVERIFY2(writeGifFile(gif, 32, 24, {10, 20, 30}, &error), qPrintable(error));
        // Only the microphone is recorded, so the single track has index 1.
        std::shared_ptr<AudioRecording> rec = AudioRecordState::begin(false, true, QStringLiteral("wav"));
        QVERIFY(rec);
        QVERIFY2(writeMediaFile(rec->trackPath(1), wavSpec(0.5), &error), qPrintable(error));
        // Finished before the threads start, so the duration they read should stay the same
        // throughout.
        QVERIFY(rec->finish());
        // The engine takes plain char pointers, so these arrays must outlive the threads that use
        // them.
        const QByteArray mp4Path = QFile::encodeName(mp4);
        const QByteArray gifPath = QFile::encodeName(gif);
        const QByteArray folder = QFile::encodeName(m_dir.path());

        constexpr int kThreads = 4;
        constexpr int kRounds = 8;
        // What one thread saw in its latest round. Each thread writes only its own element and the
        // test reads them after the join, so no lock is needed. Disagreements are counted here,
        // and the checks are made later on the main thread.
        struct Seen
        {
            const AVFormatCodecs* codecs[4] = {};
            int mismatches = 0;
            MediaFileInfo media{};
            GIFFileInfo gifInfo{};
            int64_t size = 0;
            double audio = 0;
        };
        Seen seen[kThreads];
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // Holds every thread back until all have been created, so that their first calls
                // overlap instead of running one after another.
                while (!go.load())
                    std::this_thread::yield();
                Seen& s = seen[t];
                for (int round = 0; round < kRounds; ++round) {
                    for (int c = 0; c < 4; ++c) {
                        // Each thread starts at another container: thread 0 asks in the order 0,
                        // 1, 2, 3 and thread 1 in the order 1, 2, 3, 0. The first requests thus
                        // differ between threads.
                        const AVFormatCodecs* codecs = GetAVFormatCodecs(OutputVideoFileType((c + t) % 4));
                        // The first round has nothing to compare with; later rounds must get the
                        // very same pointer.
                        if (round > 0 && codecs != s.codecs[(c + t) % 4])
                            ++s.mismatches;
                        s.codecs[(c + t) % 4] = codecs;
                    }
                    const MediaFileInfo media = GetMediaFileInfo(mp4Path.constData());
                    const GIFFileInfo gifInfo = GetGIFFileInfo(gifPath.constData());
                    const int64_t size = GetFileSize(mp4Path.constData());
                    const double audio = GetAudioRecordDuration();
                    // Free space changes as other programs write, so it is checked for being
                    // positive and not for being equal between rounds.
                    if (GetFileSystemFreeSize(folder.constData()) <= 0)
                        ++s.mismatches;
                    if (round > 0
                        && (media.duration != s.media.duration || media.width != s.media.width
                            || gifInfo.duration != s.gifInfo.duration || size != s.size || audio != s.audio))
                        ++s.mismatches;
                    s.media = media;
                    s.gifInfo = gifInfo;
                    s.size = size;
                    s.audio = audio;
                }
            });
        }
        go = true;
        // Meanwhile the GUI thread changes the recording's trim and volumes, which rewrites
        // its manifest, as a player would.
        for (int i = 0; i < 20; ++i) {
            // Every value is valid, so each call must succeed: volume runs from 0 to 0.95, and the
            // trim begins at 0.19 at the latest, before its end at 0.4 and within the 0.5 s
            // recording.
            QVERIFY(rec->setVolume(1, float(i) / 20));
            QVERIFY(rec->setTrim(0.01 * i, 0.4));
        }
        for (std::thread& thread : threads)
            thread.join();

        // Asked again with the threads gone. Agreement inside one thread is not enough: each
        // thread's result must also match this one.
        const MediaFileInfo media = GetMediaFileInfo(mp4Path.constData());
        QVERIFY(media.hasVideo && media.width == 64);
        for (int t = 0; t < kThreads; ++t) {
            QCOMPARE(seen[t].mismatches, 0);
            for (int c = 0; c < 4; ++c)
                QCOMPARE(seen[t].codecs[c], GetAVFormatCodecs(OutputVideoFileType(c)));
            QCOMPARE(seen[t].media.duration, media.duration);
            QCOMPARE(seen[t].media.height, 48);
            QCOMPARE(seen[t].gifInfo.duration, GetGIFFileInfo(gifPath.constData()).duration);
            QCOMPARE(seen[t].size, int64_t(QFileInfo(mp4).size()));
            QCOMPARE(seen[t].audio, rec->duration());
        }
        QVERIFY(qAbs(rec->duration() - 0.5) < 1e-3);
    }

    // The container numbers are cast to OutputVideoFileType. The id lists are in the expected
    // order of preference, which the test compares as well.
    void codecTable_listsTheCodecsThisMachineCanRecord_data()
    {
        QTest::addColumn<int>("container");
        QTest::addColumn<QString>("muxer");
        QTest::addColumn<IdList>("videoWanted");
        QTest::addColumn<IdList>("audioWanted");
        QTest::newRow("MP4") << 0 << "mp4" << IdList{1, 2} << IdList{1};
        QTest::newRow("MOV") << 1 << "mov" << IdList{1, 2, 3, 4} << IdList{1, 2, 3};
        QTest::newRow("M4V") << 2 << "ipod" << IdList{1} << IdList{1};
        QTest::newRow("GIF: the GIF codec only, no sound") << 3 << "gif" << IdList{5} << IdList{};
    }
    void codecTable_listsTheCodecsThisMachineCanRecord()
    {
        QFETCH(int, container);
        QFETCH(QString, muxer);
        QFETCH(IdList, videoWanted);
        QFETCH(IdList, audioWanted);

        const AVFormatCodecs* codecs = GetAVFormatCodecs(OutputVideoFileType(container));
        QVERIFY(codecs);
        QCOMPARE(GetAVFormatCodecs(OutputVideoFileType(container)), codecs);   // one record for the process
        QVERIFY2(terminated(codecs->video) && terminated(codecs->audio), "each list ends at a 0");
        QCOMPARE(QString::fromLatin1(CodecTable::muxerName(OutputVideoFileType(container))), muxer);

        // A codec is listed exactly when an encoder for it exists on this machine and the
        // container's muxer can store it; the order is the preferences' order.
        const AVOutputFormat* format = av_guess_format(qPrintable(muxer), nullptr, nullptr);
        QVERIFY(format);
        // avformat_query_codec answers 1 for yes, 0 for no and a negative value when the muxer
        // cannot tell. Only a clear yes counts, and a null encoder name counts as no.
        const auto storable = [&](const char* encoder) {
            const AVCodec* codec = encoder ? avcodec_find_encoder_by_name(encoder) : nullptr;
            return codec && avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL) == 1;
        };
        // Ids 3 and 4 share the same two candidate encoders, so either encoder makes both ids
        // available.
        const QMap<int, QList<const char*>> videoEncoders = {
            {1, {"libx264"}}, {2, {"libx265"}}, {3, {"prores_ks", "prores_aw"}}, {4, {"prores_ks", "prores_aw"}}, {5, {"gif"}}};
        const QMap<int, QList<const char*>> audioEncoders = {{1, {"aac"}}, {2, {"pcm_s16le"}}, {3, {"pcm_s24le"}}};
        IdList videoExpected;
        for (int id : videoWanted)
            for (const char* encoder : videoEncoders.value(id))
                if (storable(encoder)) {
                    videoExpected << id;
                    // One usable encoder is enough. Going on would list the id twice on a machine
                    // that has both ProRes encoders.
                    break;
                }
        IdList audioExpected;
        for (int id : audioWanted)
            for (const char* encoder : audioEncoders.value(id))
                if (storable(encoder)) {
                    audioExpected << id;
                    break;
                }
        QCOMPARE(listOf(codecs->video), videoExpected);
        QCOMPARE(listOf(codecs->audio), audioExpected);

        // The recorder uses the encoder the table names for each listed id.
        for (int id : listOf(codecs->video))
            QVERIFY2(storable(CodecTable::videoEncoderName(id)), qPrintable(QStringLiteral("video %1").arg(id)));
        for (int id : listOf(codecs->audio))
            QVERIFY2(storable(CodecTable::audioEncoderName(id)), qPrintable(QStringLiteral("audio %1").arg(id)));

        // This machine has every encoder of the table, so nothing is left out here.
        QCOMPARE(listOf(codecs->video), videoWanted);
        QCOMPARE(listOf(codecs->audio), audioWanted);
    }

    void codecTable_refusesUnknownContainersAndIds()
    {
        // Containers run from 0 to 3, so -1 and 4 are the nearest values outside the range.
        for (int bad : {-1, 4, 1000}) {
            QVERIFY(GetAVFormatCodecs(OutputVideoFileType(bad)) == nullptr);
            QVERIFY(CodecTable::muxerName(OutputVideoFileType(bad)) == nullptr);
        }
        // 0 ends the lists and so can never be an id; video ids run from 1 to 5 and audio ids from
        // 1 to 3.
        for (int bad : {-3, 0, 6, 8, 1 << 20})
            QVERIFY(CodecTable::videoEncoderName(bad) == nullptr);
        for (int bad : {-1, 0, 4, 8})
            QVERIFY(CodecTable::audioEncoderName(bad) == nullptr);
        QVERIFY(engineLog().contains(QStringLiteral("GetAVFormatCodecs: unknown container 1000")));
    }

    void mediaInfo_reportsDurationSizeAndCodecs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("muxer");
        QTest::addColumn<QString>("video");   // encoder, "" for none
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("audio");   // encoder, "" for none
        QTest::addColumn<double>("audioSeconds");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("tolerance");
        // The expected names are those of the codec, not of the encoder: a file written by libx264
        // must be reported as h264.
        QTest::addColumn<QString>("videoCodec");
        QTest::addColumn<QString>("audioCodec");
        QTest::addColumn<double>("silentLead");

        // Within one frame of the true length (a video frame, or an AAC frame of 1024 samples
        // plus the encoder's start-up frame for sound alone).
        QTest::newRow("MP4, H.264 and AAC, 1 s at 10 fps")
            << "a.mp4" << "mp4" << "libx264" << 64 << 48 << 10 << 10 << "aac" << 1.0 << 1.0 << 0.1 << "h264" << "aac" << 0.0;
        QTest::newRow("MOV, H.264 without sound, 2 s at 15 fps")
            << "b.mov" << "mov" << "libx264" << 96 << 64 << 15 << 30 << "" << 0.0 << 2.0 << 1.0 / 15 << "h264" << "" << 0.0;
        QTest::newRow("M4V, MPEG-4 part 2 and AAC")
            << "c.m4v" << "ipod" << "mpeg4" << 80 << 60 << 20 << 30 << "aac" << 1.5 << 1.5 << 0.05 << "mpeg4" << "aac" << 0.0;
        QTest::newRow("WAV, sound only")
            << "d.wav" << "wav" << "" << 0 << 0 << 0 << 0 << "pcm_s16le" << 1.25 << 1.25 << 0.001 << "" << "pcm_s16le" << 0.0;
        // Raw AAC has no index: FFmpeg guesses its length from the bit rate of its start,
        // far off when quiet sound turns loud.
        QTest::newRow("raw AAC without an index")
            << "e.aac" << "adts" << "" << 0 << 0 << 0 << 0 << "aac" << 2.0 << 2.0 << 0.05 << "" << "aac" << 0.0;
        QTest::newRow("raw AAC, silence and then noise")
            << "g.aac" << "adts" << "" << 0 << 0 << 0 << 0 << "aac" << 3.0 << 3.0 << 0.05 << "" << "aac" << 2.0;
        QTest::newRow("Matroska, H.264 and AAC")
            << "f.mkv" << "matroska" << "libx264" << 128 << 72 << 25 << 25 << "aac" << 1.0 << 1.0 << 0.05 << "h264" << "aac" << 0.0;
    }
    void mediaInfo_reportsDurationSizeAndCodecs()
    {
        QFETCH(QString, name);
        QFETCH(QString, muxer);
        QFETCH(QString, video);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, fps);
        QFETCH(int, frames);
        QFETCH(QString, audio);
        QFETCH(double, audioSeconds);
        QFETCH(double, duration);
        QFETCH(double, tolerance);
        QFETCH(QString, videoCodec);
        QFETCH(QString, audioCodec);
        QFETCH(double, silentLead);

        // MediaSpec stores bare pointers, so these arrays need names to stay alive until the file
        // is written.
        const QByteArray muxerName = muxer.toLatin1();
        const QByteArray videoEncoder = video.toLatin1();
        const QByteArray audioEncoder = audio.toLatin1();
        MediaSpec spec;
        spec.muxer = muxerName.constData();
        // Null is what tells the writer to leave the picture out. An empty name would be looked up
        // as an encoder and fail.
        spec.videoEncoder = video.isEmpty() ? nullptr : videoEncoder.constData();
        spec.width = width;
        spec.height = height;
        spec.fps = fps;
        spec.frames = frames;
        spec.audioEncoder = audio.isEmpty() ? nullptr : audioEncoder.constData();
        spec.audioSeconds = audioSeconds;
        spec.silentLead = silentLead;
        QString error;
        const QString file = path(name);
        QVERIFY2(writeMediaFile(file, spec, &error), qPrintable(error));

        const MediaFileInfo info = GetMediaFileInfo(QFile::encodeName(file).constData());
        QVERIFY2(qAbs(info.duration - duration) <= tolerance,
                 qPrintable(QStringLiteral("duration %1, expected %2").arg(info.duration).arg(duration)));
        QCOMPARE(info.hasVideo, !video.isEmpty());
        // Rows without a picture give 0 for both sizes, so this also checks that sound-only files
        // report no dimensions.
        QCOMPARE(info.width, width);
        QCOMPARE(info.height, height);

        const MediaProbe::Media media = MediaProbe::probe(QFile::encodeName(file).constData());
        QVERIFY(media.readable);
        QCOMPARE(QString::fromStdString(media.videoCodec), videoCodec);
        QCOMPARE(QString::fromStdString(media.audioCodec), audioCodec);
        QCOMPARE(media.hasAudio, !audio.isEmpty());
        if (!video.isEmpty())
            QVERIFY(qAbs(media.frameRate - fps) < 0.01);
        if (!audio.isEmpty()) {
            // The rows do not set these: 48000 is the default of MediaSpec, and the writer always
            // makes stereo sound.
            QCOMPARE(media.sampleRate, 48000);
            QCOMPARE(media.channels, 2);
        }
        // The public call and the probe must give the same duration for the same file.
        QCOMPARE(media.duration, info.duration);
    }

    void gifInfo_sumsTheFrameDelays_data()
    {
        QTest::addColumn<QList<int>>("written");   // centiseconds
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("three frames of 0.1, 0.2 and 0.3 s") << QList<int>{10, 20, 30} << QList<int>{10, 20, 30};
        // Browsers and FFmpeg show a frame of under 0.02 s for 0.1 s; so does our player.
        QTest::newRow("a near-zero delay") << QList<int>{1, 50} << QList<int>{10, 50};
        QTest::newRow("a single frame") << QList<int>{70} << QList<int>{70};
    }
    void gifInfo_sumsTheFrameDelays()
    {
        QFETCH(QList<int>, written);
        QFETCH(QList<int>, shown);
        const QString gif = path(QStringLiteral("anim.gif"));
        QString error;
        QVERIFY2(writeGifFile(gif, 40, 30, std::vector<int>(written.begin(), written.end()), &error), qPrintable(error));

        int total = 0;
        QList<double> delays;
        for (int cs : shown) {
            total += cs;
            delays << cs / 100.0;
        }
        const GIFFileInfo info = GetGIFFileInfo(QFile::encodeName(gif).constData());
        // GIF delays are whole centiseconds, so the sum has to match up to floating-point
        // rounding.
        QVERIFY2(qAbs(info.duration - total / 100.0) < 1e-9, qPrintable(QString::number(info.duration)));
        QCOMPARE(info.width, 40);
        QCOMPARE(info.height, 30);

        const MediaProbe::Gif probed = MediaProbe::probeGif(QFile::encodeName(gif).constData());
        QCOMPARE(QList<double>(probed.frameDelays.begin(), probed.frameDelays.end()), delays);

        // A name in capitals goes through the general query, which must agree.
        const QString upper = path(QStringLiteral("ANIM.GIF"));
        // QFile::copy refuses to overwrite, and the previous row leaves its copy in the shared
        // folder.
        QFile::remove(upper);
        QVERIFY(QFile::copy(gif, upper));
        const MediaFileInfo media = GetMediaFileInfo(QFile::encodeName(upper).constData());
        QVERIFY(media.hasVideo);
        QCOMPARE(media.width, 40);
        QCOMPARE(media.height, 30);
        // The general query may differ by about one centisecond, the unit of GIF timing, while the
        // GIF query above must be exact.
        QVERIFY2(qAbs(media.duration - info.duration) < 0.011, qPrintable(QString::number(media.duration)));
    }

    void unreadableFiles_giveZeroRecords_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("isMedia");   // readable by the general query all the same
        QTest::newRow("missing file") << "missing" << false;
        QTest::newRow("empty file") << "empty" << false;
        QTest::newRow("text named .mp4") << "text.mp4" << false;
        QTest::newRow("text named .txt") << "text.txt" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("MP4 cut off before its index") << "cut.mp4" << false;
        QTest::newRow("MP4 named .gif") << "mp4.gif" << true;
        // Taken as a file name, never as an FFmpeg protocol that would read the MP4 here.
        QTest::newRow("protocol-like name") << "protocol" << false;
        QTest::newRow("null path") << "null" << false;
    }
    void unreadableFiles_giveZeroRecords()
    {
        // The kind serves both as the file's name and as the choice of what to create. The
        // "missing" row matches no branch below, so its file never exists.
        QFETCH(QString, kind);
        QFETCH(bool, isMedia);
        QString file = path(kind);
        if (kind == QLatin1String("empty")) {
            // Opening for writing creates the file, and the end of the block closes it before the
            // engine looks at it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind.startsWith(QLatin1String("text"))) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("not a recording, just some notes\n").repeated(200));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(file));
        } else if (kind == QLatin1String("cut.mp4")) {
            const QString whole = makeMedia(QStringLiteral("whole.mp4"), mp4Spec());
            QFile in(whole);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Half of the file holds the start but not the index, so the container is recognisable
            // and yet has no description of its tracks.
            out.write(in.read(in.size() / 2));   // the index (moov) is written last
        } else if (kind == QLatin1String("mp4.gif")) {
            QString error;
            QVERIFY2(writeMediaFile(file, mp4Spec(), &error), qPrintable(error));
        } else if (kind == QLatin1String("protocol")) {
            // The MP4 behind the prefix really exists. If the name were taken as a protocol, the
            // query would return a picture and a duration, and the zero checks below would fail.
            file = QStringLiteral("concat:") + makeMedia(QStringLiteral("whole.mp4"), mp4Spec());
        }
        const QByteArray name = QFile::encodeName(file);
        const char* arg = kind == QLatin1String("null") ? nullptr : name.constData();

        const MediaFileInfo media = GetMediaFileInfo(arg);
        if (isMedia) {
            QVERIFY(media.hasVideo && media.duration > 0);
        } else {
            QCOMPARE(media.duration, 0.0);
            QCOMPARE(media.hasVideo, false);
            QCOMPARE(media.width, 0);
            QCOMPARE(media.height, 0);
        }
        // The GIF query must return zeros on every row, also for the MP4 named .gif, which the
        // general query can read.
        const GIFFileInfo gif = GetGIFFileInfo(arg);
        QCOMPARE(gif.duration, 0.0);
        QCOMPARE(gif.width, 0);
        QCOMPARE(gif.height, 0);

        const QString log = engineLog();
        QVERIFY(log.contains(QStringLiteral("GetGIFFileInfo")));
        // The null row has no path to look for. On the row that is readable media, it is the GIF
        // query that logs the failure.
        if (arg)
            QVERIFY2(log.contains(file), "every failure is logged with its path");
    }

    void fileSize_followsTheFileAsItGrows()
    {
        const QString file = path(QStringLiteral("growing.bin"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
        // QFile collects writes in memory. Without the flush the size on the disk could still be
        // the old one.
        f.flush();
        QCOMPARE(GetFileSize(QFile::encodeName(file).constData()), int64_t(1000));
        f.write(QByteArray(500, 'y'));   // still open, as a recorder's output is
        f.flush();
        QCOMPARE(GetFileSize(QFile::encodeName(file).constData()), int64_t(1500));

        // A failure reads as 0, the same as an empty file.
        QCOMPARE(GetFileSize(QFile::encodeName(path(QStringLiteral("missing.bin"))).constData()), int64_t(0));
        QCOMPARE(GetFileSize(QFile::encodeName(m_dir.path()).constData()), int64_t(0));   // a folder
        QCOMPARE(GetFileSize(""), int64_t(0));
        QCOMPARE(GetFileSize(nullptr), int64_t(0));
    }

    void freeSize_matchesStatvfs_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("temporary folder") << QDir::tempPath();
        QTest::newRow("root") << QStringLiteral("/");
        QTest::newRow("memory file system") << QStringLiteral("/dev/shm");
    }
    void freeSize_matchesStatvfs()
    {
        QFETCH(QString, folder);
        if (!QFileInfo(folder).isDir())
            QSKIP("no such folder here");
        const QByteArray name = QFile::encodeName(folder);
        const auto available = [&] {
            struct statvfs vfs;
            // f_bavail counts the blocks that ordinary users may fill, which leaves out any
            // reserve for root, and statvfs gives that count in units of f_frsize. A failure gives
            // -1, which the check on both measurements catches.
            return ::statvfs(name.constData(), &vfs) == 0 ? int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize) : int64_t(-1);
        };
        // Other programs write to the same disk meanwhile: the answer lies between two
        // measurements taken around it, give or take 64 MiB.
        const int64_t before = available();
        const int64_t engine = GetFileSystemFreeSize(name.constData());
        const int64_t after = available();
        QVERIFY(before >= 0 && after >= 0);
        constexpr int64_t kSlack = 64ll << 20;
        // The two measurements can come in either order, since space may be freed as well as used,
        // so the bounds are their minimum and maximum, each widened by 67108864 bytes.
        QVERIFY2(engine >= qMin(before, after) - kSlack && engine <= qMax(before, after) + kSlack,
                 qPrintable(QStringLiteral("engine %1, statvfs %2 .. %3").arg(engine).arg(before).arg(after)));
    }

    void freeSize_isNegativeOnFailure()
    {
        // Failure has to be negative here, because 0 is a real answer for a full disk.
        QVERIFY(GetFileSystemFreeSize(QFile::encodeName(path(QStringLiteral("no/such/folder"))).constData()) < 0);
        QVERIFY(GetFileSystemFreeSize("") < 0);
        QVERIFY(GetFileSystemFreeSize(nullptr) < 0);
        QVERIFY(engineLog().contains(QStringLiteral("GetFileSystemFreeSize: ") + path(QStringLiteral("no/such/folder"))));
    }

    void audioRecord_roundTripsThroughDisk()
    {
        // With no current recording the duration is 0, which the test meets again after the
        // simulated end of the process and after the drop.
        QCOMPARE(GetAudioRecordDuration(), 0.0);
        std::shared_ptr<AudioRecording> rec = AudioRecordState::begin(true, true, QStringLiteral("wav"));
        QVERIFY(rec);
        QCOMPARE(AudioRecordState::current(), rec);
        QVERIFY(rec->folder().startsWith(capengine::engineDataFolder() + QLatin1Char('/')));
        // The track number is fixed by the source: 0 is the system sound and 1 the microphone,
        // also when only one of them is recorded.
        QCOMPARE(rec->trackPath(0), rec->folder() + QStringLiteral("/track0.wav"));
        QCOMPARE(rec->trackPath(1), rec->folder() + QStringLiteral("/track1.wav"));
        QString error;
        QVERIFY2(writeMediaFile(rec->trackPath(0), wavSpec(1.0), &error), qPrintable(error));
        QVERIFY2(writeMediaFile(rec->trackPath(1), wavSpec(1.5), &error), qPrintable(error));

        // Before the recorder says how long its tracks are, they are measured: the longest counts.
        QVERIFY(!rec->isFinished());
        // Track 0 lasts 1.0 s and track 1 lasts 1.5 s, so the recording lasts 1.5 s.
        QVERIFY(qAbs(GetAudioRecordDuration() - 1.5) < 1e-3);
        // Only track 0 is given its length. Track 1 is left open on purpose, so finish has to
        // measure it, and the manifest check below expects 1.5 for it. Track numbers other than 0
        // and 1 and negative lengths are refused.
        QVERIFY(rec->setTrackDuration(0, 1.0));
        QVERIFY(!rec->setTrackDuration(2, 1.0));
        QVERIFY(!rec->setTrackDuration(0, -1.0));
        QVERIFY(rec->finish());
        QVERIFY(rec->isFinished());
        const double duration = GetAudioRecordDuration();
        QVERIFY(qAbs(duration - 1.5) < 1e-3);

        // An untouched range reports exactly 0 and the recording's duration.
        QCOMPARE(rec->trimBegin(), 0.0);
        QCOMPARE(rec->trimEnd(), duration);
        // The four refused ranges begin before 0, run backwards, are empty, and end past the
        // recording. The accepted one must then be the range found in the manifest.
        QVERIFY(!rec->setTrim(-0.1, 1.0));
        QVERIFY(!rec->setTrim(1.0, 0.5));
        QVERIFY(!rec->setTrim(0.5, 0.5));
        QVERIFY(!rec->setTrim(0.0, duration + 0.01));
        QVERIFY(rec->setTrim(0.25, 1.2));
        QVERIFY(rec->setVolume(1, 0.5f));
        // A volume above 1 is accepted and stored as 1, whereas an unknown track number is
        // refused.
        QVERIFY(rec->setVolume(0, 3.0f));   // clamped
        QVERIFY(!rec->setVolume(2, 0.5f));
        QCOMPARE(rec->volume(0), 1.0f);

        // The manifest is what another process reads.
        const QJsonObject manifest = readManifest(rec->folder());
        QCOMPARE(manifest.value("format").toInt(), 1);
        QCOMPARE(manifest.value("finished").toBool(), true);
        QCOMPARE(manifest.value("dropped").toBool(), false);
        QCOMPARE(manifest.value("trimBegin").toDouble(), 0.25);
        QCOMPARE(manifest.value("trimEnd").toDouble(), 1.2);
        // The volumes are listed by track number, so the clamped 1.0 comes before the microphone's
        // 0.5.
        QCOMPARE(manifest.value("volumes").toArray(), (QJsonArray{1.0, 0.5}));
        const QJsonArray tracks = manifest.value("tracks").toArray();
        QCOMPARE(tracks.size(), 2);
        QCOMPARE(tracks.at(0).toObject().value("source").toString(), QStringLiteral("system"));
        QCOMPARE(tracks.at(0).toObject().value("file").toString(), QStringLiteral("track0.wav"));
        QCOMPARE(tracks.at(0).toObject().value("duration").toDouble(), 1.0);
        QCOMPARE(tracks.at(1).toObject().value("source").toString(), QStringLiteral("microphone"));
        QVERIFY(qAbs(tracks.at(1).toObject().value("duration").toDouble() - 1.5) < 1e-3);

        // As if the process had ended: nothing is current, the files stay for a restore.
        const QString id = rec->id();
        const QString folder = rec->folder();
        // The test gives up its own reference too, so the restore below has to rebuild the
        // recording from its files.
        rec.reset();
        AudioRecordState::forgetForTest();
        QCOMPARE(GetAudioRecordDuration(), 0.0);
        QVERIFY(QFile::exists(folder + QStringLiteral("/track1.wav")));

        QVERIFY(RestoreAudioRecordTempFiles());
        rec = AudioRecordState::current();
        QVERIFY(rec);
        QCOMPARE(rec->id(), id);
        // The restored recording must report the same duration, trim and volume as before, which
        // shows that the manifest holds all of them.
        QCOMPARE(GetAudioRecordDuration(), duration);
        QCOMPARE(rec->trimBegin(), 0.25);
        QCOMPARE(rec->trimEnd(), 1.2);
        QCOMPARE(rec->volume(1), 0.5f);
        QVERIFY(!RestoreAudioRecordTempFiles());   // this process keeps the one it has
        QCOMPARE(AudioRecordState::current(), rec);

        // The files go only with the last holder, so this reference must be released before the
        // drop. Otherwise the folder would still exist on the next check.
        rec.reset();
        AudioRecordState::drop();
        QVERIFY(!QDir(folder).exists());
        QCOMPARE(GetAudioRecordDuration(), 0.0);
        QVERIFY(!RestoreAudioRecordTempFiles());
    }

    void audioRecord_restoresWhatAnEndedProcessLeft()
    {
        QProcess child;
        // Starts this same program in its child mode, with lengths of 0.7 s and 1.2 s for the two
        // tracks. A separate process is needed because the recording counts as in use for as long
        // as its process lives.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--leave-audio-recording"), QStringLiteral("0.7"), QStringLiteral("1.2")});
        QVERIFY(child.waitForStarted());
        // The child prints its id after writing both tracks, so this wait also covers the writing.
        // The limit of 30 s keeps a stuck child from blocking the run, and its error output
        // becomes the failure message.
        QVERIFY2(child.waitForReadyRead(30000), child.readAllStandardError().constData());
        const QString id = QString::fromUtf8(child.readLine()).trimmed();
        QVERIFY(id.startsWith(QLatin1String("rec-")));
        const QString folder = capengine::engineDataFolder() + QLatin1Char('/') + id;
        QVERIFY(QDir(folder).exists());

        // While that process lives, its recording is not ours to take.
        QVERIFY(!RestoreAudioRecordTempFiles());
        QCOMPARE(GetAudioRecordDuration(), 0.0);

        // End of input releases the child from its wait, and it exits without finishing the
        // recording, as the manifest check below confirms.
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(readManifest(folder).value("finished").toBool(), false);

        QVERIFY(RestoreAudioRecordTempFiles());
        const std::shared_ptr<AudioRecording> rec = AudioRecordState::current();
        QVERIFY(rec);
        QCOMPARE(rec->id(), id);
        // The longer of the two tracks counts, 1.2 s and not 0.7 s.
        QVERIFY(qAbs(GetAudioRecordDuration() - 1.2) < 1e-3);
        // The durations the crashed recorder never wrote are measured and kept.
        const QJsonObject manifest = readManifest(folder);
        QCOMPARE(manifest.value("finished").toBool(), true);
        const QJsonArray tracks = manifest.value("tracks").toArray();
        QCOMPARE(tracks.size(), 2);
        QVERIFY(qAbs(tracks.at(0).toObject().value("duration").toDouble() - 0.7) < 1e-3);
        QVERIFY(qAbs(tracks.at(1).toObject().value("duration").toDouble() - 1.2) < 1e-3);
    }

    void audioRecord_restoreAdoptsOnlyUsableLeftovers()
    {
        const QString data = capengine::engineDataFolder();
        QString error;
        // Describes one microphone track. A duration of -1 stands for a length not known yet,
        // which the restore has to measure from the file.
        const auto track = [](int duration) {
            return QJsonArray{QJsonObject{{"track", 1}, {"source", "microphone"}, {"file", "track1.wav"},
                                          {"duration", duration}}};
        };
        const auto manifest = [&](int format, bool dropped, const QJsonArray& tracks) {
            return QJsonObject{{"format", format}, {"created", "2024-01-01T00:00:00.000Z"}, {"finished", true},
                               {"dropped", dropped}, {"tracks", tracks}, {"trimBegin", 0}, {"trimEnd", -1},
                               {"volumes", QJsonArray{1.0, 1.0}}};
        };
        // Newest first by name: a dropped one, one from a newer build, one without sound,
        // one with a damaged manifest, one pointing outside its folder, then a good one.
        const QString dropped = data + "/rec-20240106-000000000-1-000";
        const QString newer = data + "/rec-20240105-000000000-1-000";
        const QString silent = data + "/rec-20240104-000000000-1-000";
        const QString damaged = data + "/rec-20240103-000000000-1-000";
        const QString escaping = data + "/rec-20240102-000000000-1-000";
        const QString good = data + "/rec-20240101-000000000-1-000";
        QVERIFY(writeManifest(dropped, manifest(1, true, track(1))));
        QVERIFY(writeManifest(newer, manifest(2, false, track(1))));
        QVERIFY(writeManifest(silent, manifest(1, false, track(-1))));
        QVERIFY(writeManifest(damaged, manifest(1, false, track(1))));
        QFile cut(damaged + "/recording.json");
        // Cut to 20 bytes, the JSON ends in the middle and no longer parses, although the track
        // beside it is a playable file.
        QVERIFY(cut.resize(20));
        // The path leads to the good recording's track, a real sound file. Following it would
        // therefore succeed, and the wrong folder would become current.
        QVERIFY(writeManifest(escaping, manifest(1, false, QJsonArray{QJsonObject{
                                                     {"track", 1}, {"file", "../" + QFileInfo(good).fileName() + "/track1.wav"}, {"duration", -1}}})));
        QVERIFY(writeManifest(good, manifest(1, false, track(-1))));
        // The silent one gets an empty track file below, and the escaping one has no track of its
        // own.
        for (const QString& folder : {dropped, newer, damaged, good})
            QVERIFY2(writeMediaFile(folder + "/track1.wav", wavSpec(0.4), &error), qPrintable(error));
        QFile empty(silent + "/track1.wav");
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        QVERIFY(RestoreAudioRecordTempFiles());
        QCOMPARE(AudioRecordState::current()->folder(), good);
        // The manifest gave no length for this track, so 0.4 s must come from measuring the file.
        QVERIFY(qAbs(GetAudioRecordDuration() - 0.4) < 1e-3);
        QVERIFY2(!QDir(dropped).exists(), "a dropped recording is removed, never restored");
        // Passing over a folder must not delete it: apart from the dropped one, the unusable
        // leftovers stay on the disk.
        for (const QString& folder : {newer, silent, damaged, escaping})
            QVERIFY2(QDir(folder).exists(), qPrintable(folder + " is left as it was"));

        // A new recording replaces the one state on disk: every leftover goes.
        const std::shared_ptr<AudioRecording> next = AudioRecordState::begin(true, false, QStringLiteral("mka"));
        QVERIFY(next);
        // Only folders are listed, so other files in the data folder do not matter. The new
        // recording's folder must be the only one left.
        QCOMPARE(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{next->id()});
    }

    void audioRecord_droppedFilesStayWhileInUse()
    {
        std::shared_ptr<AudioRecording> first = AudioRecordState::begin(true, false, QStringLiteral("wav"));
        QVERIFY(first);
        QString error;
        QVERIFY2(writeMediaFile(first->trackPath(0), wavSpec(0.3), &error), qPrintable(error));
        QVERIFY(first->finish());
        const QString firstFolder = first->folder();

        // A player still holds the first recording when the next one begins.
        std::shared_ptr<AudioRecording> second = AudioRecordState::begin(false, true, QStringLiteral("wav"));
        QVERIFY(second);
        QCOMPARE(AudioRecordState::current(), second);
        QVERIFY(QFile::exists(first->trackPath(0)));
        QCOMPARE(readManifest(firstFolder).value("dropped").toBool(), true);
        QVERIFY(qAbs(first->duration() - 0.3) < 1e-3);   // still readable by its holder
        // The state has already moved on to the second recording, so this was the last reference.
        first.reset();
        QVERIFY2(!QDir(firstFolder).exists(), "the files go with the last holder");

        // Dropped while held: the holder still reads it, a restore never takes it.
        std::shared_ptr<AudioRecording> held = std::move(second);
        AudioRecordState::drop();
        QVERIFY(!AudioRecordState::current());
        QCOMPARE(GetAudioRecordDuration(), 0.0);
        QVERIFY(QDir(held->folder()).exists());
        QVERIFY(!RestoreAudioRecordTempFiles());   // dropped, so never restored
        // The path is needed after the object is gone.
        const QString heldFolder = held->folder();
        held.reset();
        QVERIFY(!QDir(heldFolder).exists());
    }

    void audioRecord_beginRefusesBadArguments_data()
    {
        QTest::addColumn<bool>("system");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("no track") << false << false << "wav";
        QTest::newRow("empty suffix") << true << false << "";
        // The suffix becomes part of the track's file name, so one with slashes could lead out of
        // the recording's folder.
        QTest::newRow("suffix leaving the folder") << true << true << "/../../x";
        QTest::newRow("suffix with a dot") << false << true << "tar.gz";
    }
    void audioRecord_beginRefusesBadArguments()
    {
        QFETCH(bool, system);
        QFETCH(bool, microphone);
        QFETCH(QString, suffix);
        // A valid recording is current first, to show that a refused call leaves it and its files
        // alone.
        const std::shared_ptr<AudioRecording> kept = AudioRecordState::begin(true, false, QStringLiteral("wav"));
        QVERIFY(kept);
        QVERIFY(!AudioRecordState::begin(system, microphone, suffix));
        QCOMPARE(AudioRecordState::current(), kept);   // a refused start drops nothing
        QVERIFY(QDir(kept->folder()).exists());
    }

    // Catches: the manifest of an audio recording forced onto the disk at each write
    // (three at every stop). Beside a program writing much (a build) one such write of
    // this small file took up to 0.9 s, and a stop with the sound server stalled went past
    // its bound. Written aside and renamed, it is still never left half written.
    void audioRecordingManifest_isReplacedWithoutForcingTheDisk()
    {
        const int seenBefore = g_diskSyncs.load();
        {
            // The counting stands in for the library's, also inside Qt: a sync that
            // bypassed it would not be seen.
            QFile probe(path(QStringLiteral("sync-probe")));
            QVERIFY(probe.open(QIODevice::WriteOnly));
            QVERIFY(probe.flush());
            QVERIFY(probe.handle() >= 0);
            QSaveFile saved(path(QStringLiteral("sync-probe-saved")));
            QVERIFY(saved.open(QIODevice::WriteOnly));
            QVERIFY(saved.commit());
        }
        // QFile::flush only hands the data to the system, while QSaveFile::commit forces it to the
        // disk, so exactly one sync must have been counted. This shows that the counter sees calls
        // made inside Qt, without which a count of zero below would mean nothing.
        QCOMPARE(g_diskSyncs.load(), seenBefore + 1);
        std::shared_ptr<AudioRecording> rec = AudioRecordState::begin(true, true, QStringLiteral("wav"));
        QVERIFY(rec);
        QString error;
        QVERIFY2(writeMediaFile(rec->trackPath(0), wavSpec(1.0), &error), qPrintable(error));
        QVERIFY2(writeMediaFile(rec->trackPath(1), wavSpec(1.0), &error), qPrintable(error));
        // Taken after the tracks are written, so that only the three manifest updates that follow
        // are measured.
        const int before = g_diskSyncs.load();
        QVERIFY(rec->setTrackDuration(0, 1.0));
        QVERIFY(rec->setTrackDuration(1, 1.0));
        QVERIFY(rec->finish());
        QCOMPARE(g_diskSyncs.load(), before);
        QFile manifest(rec->folder() + QStringLiteral("/recording.json"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(manifest.readAll()).object();
        QCOMPARE(root.value("finished").toBool(), true);
        QCOMPARE(root.value("tracks").toArray().size(), 2);
        // The pattern also matches names that merely start with recording.json, so a temporary
        // file left beside the manifest would show up here.
        QCOMPARE(QDir(rec->folder()).entryList({"recording.json*"}, QDir::Files), QStringList{"recording.json"});
    }
};

int main(int argc, char** argv)
{
    // Checked before anything else, because the child mode creates its own application object and
    // a process may have only one. Qt Test also would not know this option.
    if (argc > 1 && std::strcmp(argv[1], "--leave-audio-recording") == 0)
        return leaveAudioRecording(argc, argv);
    QApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);   // the encoders' statistics would bury the results
    // The test object lives inside the application's lifetime, and the result of qExec becomes the
    // exit code, which is 0 only when no test failed.
    TestEngineMediaInfo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine_mediainfo.moc"
