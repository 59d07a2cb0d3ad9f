// The real players, trimming interface, export and conversion on a private Xvfb with a
// private sound server: playback paints advancing frames and the tone reaches the null
// sink's monitor, pause stops both, Release closes the file, a damaged file gives status
// 2; the trimming bar driven by the mouse; the export table checked frame by frame; a
// cancelled or released export leaves nothing; conversion of a two-track recording to all
// seven formats with the microphone at volume 0.
#include "engine/capengine.h"
#include "engine/mediainfo/audiorecording.h"
#include "engine/mediainfo/audiorecordstate.h"
#include "engine/player/cutplan.h"
#include "engine/player/playerobjects.h"
#include "engine/player/playerview.h"
#include "engine/player/videoexport.h"

#include "childtestmain.h"
#include "mediaprobe.h"
#include "playertestutil.h"
#include "syncmarkers.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace PlayerTest;

namespace {

struct StatusCallback : CAVPlayerCallback
{
    QList<int> statuses;
    QList<QPair<double, double>> trims;
    int cancels = 0;
    void OnStatueChanged(AVPlayerItemStatus s) override { statuses << int(s); }
    void OnTrimCancel() override { ++cancels; }
    void OnTrimOK(double b, double e) override { trims << qMakePair(b, e); }
};

struct ExportCallback : CAVPlayerExportCallback
{
    QList<bool> results;
    void OnExportCompleted(bool ok) override { results << ok; }
};

struct ConvertCallback : CAudioConvertCallback
{
    QList<int> codes;
    void OnComplete(int code) override { codes << code; }
};

bool fileIsOpen(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

// This process's threads that talk to a sound server: libpulse names a mainloop's
// thread "threaded-ml" unless told otherwise, and the player names its own
// "capengine-play".
QStringList soundServerThreads()
{
    QStringList found;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name == "threaded-ml" || name == "capengine-play")
            found << name + " (" + task + ")";
    }
    return found;
}

// Mono 16-bit sound from the null sink's monitor while fn runs.
std::vector<float> recordSink(const std::function<void()>& fn)
{
    QProcess rec;
    rec.start("parec", {"--device=ovtest_sink.monitor", "--format=s16le", "--rate=48000", "--channels=2", "--raw",
                        "--latency-msec=20"});
    if (!rec.waitForStarted(5000))
        return {};
    QTest::qWait(150);
    rec.readAllStandardOutput();   // what came before
    fn();
    const QByteArray data = rec.readAllStandardOutput();
    rec.terminate();
    rec.waitForFinished(3000);
    std::vector<float> out(size_t(data.size() / 2));
    const auto* s = reinterpret_cast<const int16_t*>(data.constData());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = s[i] / 32768.0f;
    return out;
}

// Child mode: starts a slowed export of src into out and runs until killed.
int runExportChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (scInitialize() != 0)
        return 3;
    QWidget view;
    view.resize(320, 240);
    StatusCallback cb;
    ExportCallback ecb;
    CBasePtr<CAVPlayerObject> player = CreateAVPlayer(&cb, argv[2], &view);
    if (!player)
        return 4;
    while (cb.statuses.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    capengine::VideoExport::setFrameDelayForTest(30000);
    player->SetTrimBegin(1.0);
    if (player->Export(argv[3], OutputVideo_MP4, &ecb) != 0)
        return 5;
    std::printf("exporting\n");
    std::fflush(stdout);
    return app.exec();
}

QByteArray md5Of(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5) : QByteArray();
}

capengine::PlayerView* viewOf(CAVPlayerObject* player)
{
    auto* object = dynamic_cast<capengine::VideoPlayerObject*>(player);
    return object ? object->view() : nullptr;
}

} // namespace

class TestEnginePlayer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_video;   // 6 s, key frame every 30 frames
    QMap<QString, QString> m_sources;   // more sources by kind, 6 s each
    QWidget* m_view = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(scInitialize(), 0);
        m_video = m_dir.filePath("indexed.mp4");
        QVERIFY(makeIndexedVideo(m_video, 6.0));
        m_sources["h264"] = m_video;
        m_sources["intra"] = m_dir.filePath("intra.mp4");
        QVERIFY(makeIndexedVideo(m_sources["intra"], 6.0, 1));
        m_sources["hevc"] = m_dir.filePath("hevc.mp4");
        QVERIFY(makeIndexedVideoWith(m_sources["hevc"], 6.0,
                                     {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                      "keyint=30:scenecut=0:open-gop=0:log-level=error", "-tag:v", "hvc1", "-pix_fmt", "yuv420p",
                                      "-c:a", "aac"}));
        // Settings the export's encoder does not take over (a psychovisual trellis moves the
        // chroma offset in the parameter sets): pictures around a copy could not join.
        m_sources["unmatched"] = m_dir.filePath("unmatched.mp4");
        QVERIFY(makeIndexedVideoWith(m_sources["unmatched"], 6.0,
                                     h264Args(30) + QStringList{"-x264-params", "trellis=1:psy-rd=1.0,0.5"}));
        // x265's open intervals: pictures after a key frame that show before it and lean on
        // the interval before; they cannot be cut apart by copying.
        m_sources["hevc-open"] = m_dir.filePath("hevc-open.mp4");
        QVERIFY(makeIndexedVideoWith(m_sources["hevc-open"], 6.0,
                                     {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                      "keyint=30:scenecut=0:open-gop=1:bframes=3:log-level=error", "-tag:v", "hvc1",
                                      "-pix_fmt", "yuv420p", "-c:a", "aac"}));
        m_sources["prores"] = m_dir.filePath("prores.mov");
        QVERIFY(makeIndexedVideoWith(m_sources["prores"], 6.0,
                                     {"-c:v", "prores_ks", "-profile:v", "2", "-pix_fmt", "yuv422p10le", "-c:a",
                                      "pcm_s16le"}));
    }
    void init()
    {
        m_view = new QWidget;
        m_view->resize(640, 400);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }
    void cleanup()
    {
        delete m_view;
        capengine::VideoExport::setFrameDelayForTest(0);
    }
    void cleanupTestCase() { scUninitialize(); }

    void playbackPaintsAdvancingFramesAndPlaysTheTone()
    {
        StatusCallback cb;
        CBasePtr<CAVPlayerObject> player = CreateAVPlayer(&cb, m_video.toUtf8().constData(), m_view);
        QVERIFY(player);
        QTRY_COMPARE(cb.statuses, QList<int>{1});
        player->SetControlsStyle(contralsStyle(2));
        capengine::PlayerView* view = viewOf(player.get());
        QVERIFY(view);
        QTRY_COMPARE(indexOf(view->currentPicture()), 0);   // paused at the start, first frame shown

        // The pictures follow the sound's clock; the test server's null sink starts with
        // a long latency, so the first frames come once its sound flows.
        player->Resume();
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(view->currentPicture()) > 0, 5000);
        int early = -1;
        int late = -1;
        const int paintedBefore = view->paintedPictures();
        const std::vector<float> playing = recordSink([&] {
            early = indexOf(view->currentPicture());
            QTest::qWait(1000);
            late = indexOf(view->currentPicture());
        });
        // About 30 frames a second: real time, neither frozen nor faster.
        QVERIFY2(late >= early + 18 && late <= early + 42, qPrintable(QString("%1 then %2").arg(early).arg(late)));
        QVERIFY(view->paintedPictures() > paintedBefore + 10);
        QVERIFY2(toneLevel(playing, 1000) > 0.02, qPrintable(QString::number(toneLevel(playing, 1000))));

        player->Pause();
        // The frame under the paused position is shown once the decoder, sent back there,
        // has it (on a slow machine the one before it may still be on screen until then).
        const int pausedAt = int(std::floor((view->position() + 1e-6) * kFps));   // as the decoder rounds
        QTRY_COMPARE(indexOf(view->currentPicture()), pausedAt);
        const std::vector<float> paused = recordSink([] { QTest::qWait(500); });
        QCOMPARE(indexOf(view->currentPicture()), pausedAt);
        QVERIFY2(toneLevel(paused, 1000) < 0.005, qPrintable(QString::number(toneLevel(paused, 1000))));

        QVERIFY(fileIsOpen(m_video));
        player.reset();
        QVERIFY(!fileIsOpen(m_video));
        QVERIFY(m_view->children().isEmpty() || !m_view->findChild<QWidget*>("ovPlayerView"));
        // Its connection to the sound server ends with it. One left to the process's exit
        // would be torn down by a static destructor while its thread still runs, and
        // Qt 6.4's own sound output does so without the mainloop's lock: now and then an
        // abort in libpulse as the program ends.
        const QStringList left = soundServerThreads();
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }

    void damagedFileStillGivesAHandleWithStatus2()
    {
        const QString bad = m_dir.filePath("damaged.mp4");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(50000, '\x17'));
        f.close();
        StatusCallback cb;
        ExportCallback ecb;
        CBasePtr<CAVPlayerObject> player = CreateAVPlayer(&cb, bad.toUtf8().constData(), m_view);
        QVERIFY(player);
        QTRY_COMPARE(cb.statuses, QList<int>{2});
        QVERIFY(player->BeginTrimming() != 0);
        QVERIFY(player->Export(m_dir.filePath("x.mp4").toUtf8().constData(), OutputVideo_MP4, &ecb) != 0);
        QVERIFY(!CreateAVPlayer(nullptr, bad.toUtf8().constData(), m_view));
        QVERIFY(!CreateAVPlayer(&cb, bad.toUtf8().constData(), nullptr));
    }

    // Handles left at the ends give exactly 0 and the duration of GetMediaFileInfo; a
    // dragged handle gives the time under it and shows the frame there.
    void trimmingByMouse()
    {
        StatusCallback cb;
        CBasePtr<CAVPlayerObject> player = CreateAVPlayer(&cb, m_video.toUtf8().constData(), m_view);
        QTRY_COMPARE(cb.statuses, QList<int>{1});
        const double duration = GetMediaFileInfo(m_video.toUtf8().constData()).duration;
        QVERIFY(duration > 5.9);
        capengine::PlayerView* view = viewOf(player.get());

        QCOMPARE(player->BeginTrimming(), 0);
        QVERIFY(player->BeginTrimming() != 0);   // already open
        capengine::TrimBar* bar = view->trimBar();
        QTRY_VERIFY(bar->isVisible());
        QTest::mouseClick(bar->okButton(), Qt::LeftButton);
        QTRY_COMPARE(cb.trims.size(), 1);
        QCOMPARE(cb.trims.at(0).first, 0.0);
        QCOMPARE(cb.trims.at(0).second, duration);
        QVERIFY(!bar->isVisible());

        // Drag the begin handle to the middle and the end handle past the right end.
        QCOMPARE(player->BeginTrimming(), 0);
        const QRect line = bar->timelineRect();
        const int y = line.center().y();
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(line.left(), y));
        QMouseEvent move(QEvent::MouseMove, QPointF(line.center().x(), y), QPointF(bar->mapToGlobal(QPoint(line.center().x(), y))),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(line.center().x(), y));
        const double begin = bar->begin();
        QVERIFY2(begin > duration * 0.4 && begin < duration * 0.6, qPrintable(QString::number(begin)));
        // The frame under the handle is shown.
        QTRY_VERIFY(std::abs(indexOf(view->currentPicture()) - int(begin * kFps)) <= 1);
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(line.right(), y));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(line.right() + 40, y));
        QTest::mouseClick(bar->okButton(), Qt::LeftButton);
        QTRY_COMPARE(cb.trims.size(), 2);
        QCOMPARE(cb.trims.at(1).first, begin);
        QCOMPARE(cb.trims.at(1).second, duration);

        QCOMPARE(player->BeginTrimming(), 0);
        QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(cb.cancels, 1);
        QTest::qWait(50);
        QCOMPARE(cb.trims.size(), 2);
        QCOMPARE(cb.cancels, 1);
        // Direct range checks.
        QVERIFY(player->SetTrimBegin(-1) != 0);
        QVERIFY(player->SetTrimEnd(duration + 1) != 0);
        QCOMPARE(player->SetTrimBegin(1.0), 0);
        QVERIFY(player->SetTrimEnd(0.5) != 0);
    }

    void exportIsFrameExact_data()
    {
        QTest::addColumn<double>("begin");
        QTest::addColumn<double>("end");     // < 0: the duration
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("off key frames, mp4") << 1.27 << 4.61 << 0 << "mp4";
        QTest::newRow("off key frames, mov") << 1.27 << 4.61 << 1 << "mov";
        QTest::newRow("inside one key-frame interval") << 2.10 << 2.60 << 0 << "mp4";
        QTest::newRow("from 0") << 0.0 << 3.5 << 1 << "mov";
        QTest::newRow("to the end") << 2.5 << -1.0 << 0 << "mp4";
    }
    void exportIsFrameExact()
    {
        QFETCH(double, begin);
        QFETCH(double, end);
        QFETCH(int, type);
        QFETCH(QString, suffix);
        StatusCallback cb;
        ExportCallback ecb;
        CBasePtr<CAVPlayerObject> player = CreateAVPlayer(&cb, m_video.toUtf8().constData(), m_view);
        QTRY_COMPARE(cb.statuses, QList<int>{1});
        const double duration = GetMediaFileInfo(m_video.toUtf8().constData()).duration;
        if (end < 0)
            end = duration;
        QCOMPARE(player->SetTrimEnd(end), 0);
        QCOMPARE(player->SetTrimBegin(begin), 0);
        const QString out = m_dir.filePath("clip." + suffix);
        QFile::remove(out);
        QCOMPARE(player->Export(out.toUtf8().constData(), OutputVideoFileType(type), &ecb), 0);
        double last = 0;
        bool monotonic = true;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     const double p = player->ExportProgress();
                                     monotonic = monotonic && p >= last;
                                     last = p;
                                     return !ecb.results.isEmpty();
                                 }()),
                                 30000);
        QCOMPARE(ecb.results, QList<bool>{true});
        QVERIFY(monotonic);
        QCOMPARE(player->ExportProgress(), 1.0);

        const MediaProbe::Probe probe = MediaProbe::probe(out);
        QVERIFY(probe.ok);
        QVERIFY2(probe.format.value("format_name").toString().contains(type == 1 ? "mov" : "mp4"),
                 qPrintable(probe.format.value("format_name").toString()));
        QCOMPARE(probe.video.value("codec_name").toString(), QString("h264"));
        QCOMPARE(probe.audio.value("codec_name").toString(), QString("aac"));

        const std::vector<Frame> frames = framesOf(out);
        QVERIFY(!frames.empty());
        const int firstExpected = int(std::floor(begin * kFps + 1e-6));
        const int lastExpected = int(std::ceil(end * kFps - 1e-6)) - 1;
        QCOMPARE(frames.front().index, firstExpected % 256);
        QCOMPARE(frames.back().index, lastExpected % 256);
        QCOMPARE(int(frames.size()), lastExpected - firstExpected + 1);
        QCOMPARE(frames.front().time, 0.0);
        for (size_t i = 1; i < frames.size(); ++i)   // evenly spaced, as in the source
            QVERIFY(std::abs(frames[i].time - frames[i - 1].time - 1.0 / kFps) < 1e-3);
        const double videoLength = frames.size() / double(kFps);
        QVERIFY2(std::abs(videoLength - (end - begin)) <= 1.0 / kFps + 1e-6, qPrintable(QString::number(videoLength)));
        // The sound starts with the first frame (the one on screen at begin) and ends at end.
        double soundSeconds = 0;
        const std::vector<float> sound = soundOf(out, &soundSeconds);
        const double fromFirstFrame = end - firstExpected / double(kFps);
        QVERIFY2(std::abs(soundSeconds - fromFirstFrame) < 0.03, qPrintable(QString::number(soundSeconds)));
        QVERIFY(toneLevel(sound, 1000) > 0.05);
        QVERIFY(QDir(m_dir.path()).entryList({".*.part"}, QDir::Hidden | QDir::Files).isEmpty());
    }

    // Exports `source` begin..end into `out`; true once one successful completion came,
    // with progress never decreasing and ending at 1.
    bool exportRange(const QString& source, double begin, double end, int type, const QString& out)
    {
        StatusCallback cb;
        ExportCallback ecb;
        CBasePtr<CAVPlayerObject> player = CreateAVPlayer(&cb, source.toUtf8().constData(), m_view);
        if (!player || !QTest::qWaitFor([&] { return !cb.statuses.isEmpty(); }, 5000) || cb.statuses.front() != 1)
            return false;
        if (player->SetTrimEnd(end) != 0 || player->SetTrimBegin(begin) != 0)
            return false;
        QFile::remove(out);
        if (player->Export(out.toUtf8().constData(), OutputVideoFileType(type), &ecb) != 0)
            return false;
        double last = 0;
        bool monotonic = true;
        const bool finished = QTest::qWaitFor([&] {
            const double p = player->ExportProgress();
            monotonic = monotonic && p >= last;
            last = p;
            return !ecb.results.isEmpty();
        }, 60000);
        if (!finished)
            return false;
        QTest::qWait(20);
        return ecb.results == QList<bool>{true} && monotonic && player->ExportProgress() == 1.0;
    }

    // Every kind of source: the codec stays where the container takes it, the whole
    // key-frame intervals inside the range come out byte for byte, in order, with their
    // key flags, and the cut is frame-exact: first and last pictures as the source's at
    // the cut times.
    void exportCopiesWholeIntervals_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("gop");
        QTest::addColumn<double>("begin");
        QTest::addColumn<double>("end");   // < 0: the duration
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("videoCodec");
        QTest::addColumn<QString>("audioCodec");
        QTest::addColumn<bool>("copies");   // false: the container refuses the codec, all encoded
        QTest::newRow("H.264, off key frames") << "h264" << 30 << 1.27 << 4.61 << 0 << "h264" << "aac" << true;
        QTest::newRow("H.264, to the end, m4v") << "h264" << 30 << 2.5 << -1.0 << 2 << "h264" << "aac" << true;
        QTest::newRow("H.264, inside one interval") << "h264" << 30 << 2.10 << 2.60 << 1 << "h264" << "aac" << true;
        QTest::newRow("intra-only H.264") << "intra" << 1 << 1.27 << 4.61 << 0 << "h264" << "aac" << true;
        QTest::newRow("H.264, parameter sets not matched") << "unmatched" << 30 << 1.27 << 4.61 << 0 << "h264" << "aac"
                                                            << false;
        QTest::newRow("HEVC, mov") << "hevc" << 30 << 1.27 << 4.61 << 1 << "hevc" << "aac" << true;
        QTest::newRow("HEVC, open intervals: encoded") << "hevc-open" << 30 << 1.27 << 4.61 << 0 << "hevc" << "aac"
                                                       << false;
        QTest::newRow("HEVC into m4v: H.264") << "hevc" << 30 << 1.27 << 4.61 << 2 << "h264" << "aac" << false;
        QTest::newRow("ProRes, mov") << "prores" << 1 << 1.27 << 4.61 << 1 << "prores" << "pcm_s16le" << true;
        QTest::newRow("ProRes into mp4: H.264") << "prores" << 1 << 1.27 << 2.61 << 0 << "h264" << "aac" << false;
    }
    void exportCopiesWholeIntervals()
    {
        QFETCH(QString, source);
        QFETCH(int, gop);
        QFETCH(double, begin);
        QFETCH(double, end);
        QFETCH(int, type);
        QFETCH(QString, videoCodec);
        QFETCH(QString, audioCodec);
        QFETCH(bool, copies);
        const QString src = m_sources.value(source);
        const int total = 6 * kFps;
        if (end < 0)
            end = GetMediaFileInfo(src.toUtf8().constData()).duration;
        const QString out = m_dir.filePath(QStringLiteral("copied.") + (type == 1 ? "mov" : type == 2 ? "m4v" : "mp4"));
        QVERIFY(exportRange(src, begin, end, type, out));

        const MediaProbe::Probe probe = MediaProbe::probe(out);
        QVERIFY(probe.ok);
        QCOMPARE(probe.video.value("codec_name").toString(), videoCodec);
        QProcess decode;   // a broken join shows as decoding errors
        decode.start("ffmpeg", {"-v", "error", "-i", out, "-f", "null", "-"});
        QVERIFY(decode.waitForFinished(60000));
        QCOMPARE(decode.readAllStandardError(), QByteArray());
        QCOMPARE(probe.audio.value("codec_name").toString(), audioCodec);

        const int first = int(std::floor(begin * kFps + 1e-6));
        const int last = std::min(total, int(std::ceil(end * kFps - 1e-6))) - 1;
        const std::vector<Frame> frames = framesOf(out);
        QCOMPARE(int(frames.size()), last - first + 1);
        QCOMPARE(frames.front().index, first % 256);
        QCOMPARE(frames.back().index, last % 256);
        QImage srcFirst, srcLast, outFirst, outLast;
        QVERIFY(picturesAt(src, first, last, &srcFirst, &srcLast));
        QVERIFY(picturesAt(out, 0, last - first, &outFirst, &outLast));
        QVERIFY2(pictureDifference(srcFirst, outFirst) < 2.0, qPrintable(QString::number(pictureDifference(srcFirst, outFirst))));
        QVERIFY2(pictureDifference(srcLast, outLast) < 2.0, qPrintable(QString::number(pictureDifference(srcLast, outLast))));

        // The copied part: from the first key frame in the range up to the key frame that
        // ends the last interval the range holds whole.
        const int copyFrom = (first + gop - 1) / gop * gop;
        const int copyUntil = ((last + 1) % gop == 0 || last + 1 == total) ? last + 1 : last / gop * gop;
        std::vector<PacketRow> expected;
        for (const PacketRow& row : packetsOf(src))
            if (row.frame >= copyFrom && row.frame < copyUntil)
                expected.push_back({row.frame - first, row.flags, row.hash});
        const std::vector<PacketRow> written = packetsOf(out);
        QCOMPARE(int(written.size()), last - first + 1);
        const int head = copyFrom - first;
        int same = 0;
        for (size_t i = 0; i < expected.size() && head + i < written.size(); ++i)
            same += written[head + i] == expected[i] ? 1 : 0;
        if (copies)
            QCOMPARE(same, int(expected.size()));
        else
            QVERIFY(same < int(expected.size()) / 2);   // another codec: nothing copied
        QVERIFY(QDir(m_dir.path()).entryList({".*.part"}, QDir::Hidden | QDir::Files).isEmpty());
    }

    // A flash with a beep every second, at a picture that is not a key frame: after a cut
    // off the key frames each pair stays in step, where the source had it.
    void exportKeepsSoundInStep()
    {
        const QString src = m_dir.filePath("markers.mp4");
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                           "color=c=black:s=320x240:r=30,format=gray,geq=lum='if(between(mod(N,30),17,19),250,16)'",
                           "-f", "lavfi", "-i",
                           "aevalsrc='if(between(mod(t,1),17/30,20/30),0.8*sin(2*PI*1000*t),0)':s=48000", "-t", "6",
                           "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-g", "30", "-bf", "2", "-pix_fmt",
                           "yuv420p", "-c:a", "aac", "-b:a", "192k", src});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        const QString out = m_dir.filePath("markers-cut.mp4");
        QVERIFY(exportRange(src, 1.27, 4.80, 0, out));
        const QVector<double> picture = pictureOnsets(out);
        const QVector<double> sound = soundOnsets(out);
        // Flashes at 1.567, 2.567, 3.567 and 4.567 s; the clip starts with the frame at 1.267 s.
        QCOMPARE(picture.size(), 4);
        QCOMPARE(sound.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const double expected = 0.3 + i;
            qInfo("flash %d: picture %.3f s, sound %.3f s", i, picture[i], sound[i]);
            QVERIFY2(std::abs(picture[i] - expected) < 0.5 / kFps, qPrintable(QString::number(picture[i])));
            QVERIFY2(std::abs(sound[i] - picture[i]) < 0.012, qPrintable(QString::number(sound[i] - picture[i])));
        }
    }

    void exportOfARangeThatIsNone_isRefused_data()
    {
        QTest::addColumn<double>("begin");
        QTest::addColumn<double>("end");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("begin NaN") << nan << 2.0;
        QTest::newRow("end NaN") << 1.0 << nan;
        QTest::newRow("end infinite") << 1.0 << std::numeric_limits<double>::infinity();
    }

    // Catches: trim times that are not numbers taken by the player (every comparison
    // with NaN is false, so none of its range checks refused them) and by the export,
    // which then ran on a range that is none.
    void exportOfARangeThatIsNone_isRefused()
    {
        QFETCH(double, begin);
        QFETCH(double, end);
        StatusCallback cb;
        CBasePtr<CAVPlayerObject> player = CreateAVPlayer(&cb, m_video.toUtf8().constData(), m_view);
        QTRY_COMPARE(cb.statuses, QList<int>{1});
        if (!std::isfinite(begin))
            QVERIFY(player->SetTrimBegin(begin) != 0);
        if (!std::isfinite(end))
            QVERIFY(player->SetTrimEnd(end) != 0);

        // The engine's export itself, given the range as it is.
        const QString out = m_dir.filePath(QString("range-%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
        std::atomic<int> result{-1};
        capengine::VideoExport job(m_video.toStdString(), out.toStdString(), OutputVideo_MP4, begin, end,
                                   [&result](bool ok) { result = ok ? 1 : 0; });
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(result.load() != -1, 20000);
        QCOMPARE(result.load(), 0);
        QVERIFY(!QFile::exists(out));
    }

    void exportOntoItsOwnSource_isRefused_data()
    {
        QTest::addColumn<QString>("spelling");   // of the target: %1 the source's folder, %2 its name
        QTest::newRow("the same path") << "%1/%2";
        QTest::newRow("a symbolic link to it") << "%1/link-to-source.mp4";
        QTest::newRow("through a folder and back") << "%1/sub/../%2";
    }

    // Catches: an export whose target is its own source (under any spelling) written to
    // a temporary name and renamed over the recording it read: the recording replaced by
    // the kept part. The player refuses to start it, and the engine's export fails with
    // the source untouched.
    void exportOntoItsOwnSource_isRefused()
    {
        QFETCH(QString, spelling);
        const QString folder = m_dir.filePath(QString("self-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(QDir().mkpath(folder + "/sub"));
        const QString source = folder + "/source.mp4";
        QVERIFY(QFile::copy(m_video, source));
        QVERIFY(QFile::link(source, folder + "/link-to-source.mp4"));
        const QString target =
            spelling.contains("%2") ? spelling.arg(folder, "source.mp4") : spelling.arg(folder);
        const QByteArray before = md5Of(source);

        StatusCallback cb;
        ExportCallback ecb;
        CBasePtr<CAVPlayerObject> player = CreateAVPlayer(&cb, source.toUtf8().constData(), m_view);
        QTRY_COMPARE(cb.statuses, QList<int>{1});
        QCOMPARE(player->SetTrimBegin(1.0), 0);
        QVERIFY(player->Export(target.toUtf8().constData(), OutputVideo_MP4, &ecb) != 0);
        player.reset();

        std::atomic<int> result{-1};
        capengine::VideoExport job(source.toStdString(), target.toStdString(), OutputVideo_MP4, 1.0, 3.0,
                                   [&result](bool ok) { result = ok ? 1 : 0; });
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(result.load() != -1, 20000);
        QCOMPARE(result.load(), 0);
        QVERIFY(ecb.results.isEmpty());
        QCOMPARE(md5Of(source), before);
        QCOMPARE(int(framesOf(source).size()), 6 * kFps);
        QVERIFY(QDir(folder).entryList({".*.part"}, QDir::Hidden | QDir::Files).isEmpty());
    }

    // GIF: the palette pictures of the range, frame-exact, no sound.
    void exportToGif()
    {
        const QString out = m_dir.filePath("clip.gif");
        QVERIFY(exportRange(m_video, 1.27, 2.61, OutputVideo_GIF, out));
        const MediaProbe::Probe probe = MediaProbe::probe(out);
        QVERIFY(probe.ok);
        QCOMPARE(probe.video.value("codec_name").toString(), QString("gif"));
        QVERIFY(probe.audio.isEmpty());
        const std::vector<Frame> frames = framesOf(out, true);
        QCOMPARE(int(frames.size()), 78 - 38 + 1);
        QCOMPARE(frames.front().index, 38);
        QCOMPARE(frames.back().index, 78);
        QVERIFY(std::abs(GetGIFFileInfo(out.toUtf8().constData()).duration - 41.0 / kFps) < 0.05);
    }

    // The plan's boundaries on a plain stream: 12 pictures a second apart, a key frame
    // every 4, no reordering.
    void cutPlanBoundaries_data()
    {
        QTest::addColumn<double>("begin");
        QTest::addColumn<double>("end");
        QTest::addColumn<bool>("reachedEnd");
        QTest::addColumn<QList<int>>("expected");   // head, copied, tail, copy to the end
        QTest::newRow("off key frames") << 1.5 << 9.5 << true << QList<int>{3, 4, 2, 0};
        QTest::newRow("on key frames") << 4.0 << 8.0 << true << QList<int>{0, 4, 0, 0};
        QTest::newRow("inside one interval") << 5.0 << 7.0 << true << QList<int>{2, 0, 0, 0};
        QTest::newRow("to the end of the file") << 8.0 << 12.0 << true << QList<int>{0, 4, 0, 1};
        QTest::newRow("more pictures may follow") << 8.0 << 12.0 << false << QList<int>{4, 0, 0, 0};
        QTest::newRow("before the first picture") << -1.0 << 2.5 << true << QList<int>{3, 0, 0, 0};
    }
    void cutPlanBoundaries()
    {
        QFETCH(double, begin);
        QFETCH(double, end);
        QFETCH(bool, reachedEnd);
        QFETCH(QList<int>, expected);
        std::vector<capengine::CutPlan::Packet> packets;
        for (int i = 0; i < 12; ++i)
            packets.push_back({i, i, i % 4 == 0, i % 4 == 0});
        const capengine::CutPlan plan = capengine::CutPlan::fromPackets(packets, reachedEnd, begin, end,
                                                                        [](int64_t pts) { return double(pts); });
        QVERIFY(plan.valid);
        QVERIFY(!plan.openGop);
        QCOMPARE((QList<int>{plan.headFrames, plan.copyFrames, plan.tailFrames, plan.copyToEnd ? 1 : 0}), expected);
        if (plan.copyFrames > 0)
            QCOMPARE(plan.copyFromPts % 4, int64_t(0));
    }

    // A picture decoded after a key frame but shown before it marks an open interval.
    void cutPlanFindsOpenIntervals()
    {
        const std::vector<capengine::CutPlan::Packet> packets = {
            {0, 0, true, true}, {2, 1, false, false}, {1, 2, false, false}, {4, 3, true, false}, {3, 4, false, false},
            {5, 5, false, false}};
        const capengine::CutPlan plan = capengine::CutPlan::fromPackets(packets, true, 0.5, 5.5,
                                                                        [](int64_t pts) { return double(pts); });
        QVERIFY(plan.openGop);
        QCOMPARE(plan.firstPts, int64_t(0));
        QCOMPARE(plan.lastPts, int64_t(5));
    }

    void cancelledOrReleasedExportLeavesNothing_data()
    {
        QTest::addColumn<bool>("release");
        QTest::newRow("CancelExport") << false;
        QTest::newRow("Release") << true;
    }
    void cancelledOrReleasedExportLeavesNothing()
    {
        QFETCH(bool, release);
        capengine::VideoExport::setFrameDelayForTest(30000);
        StatusCallback cb;
        ExportCallback ecb;
        CBasePtr<CAVPlayerObject> player = CreateAVPlayer(&cb, m_video.toUtf8().constData(), m_view);
        QTRY_COMPARE(cb.statuses, QList<int>{1});
        const QString out = m_dir.filePath("cancelled.mp4");
        QCOMPARE(player->Export(out.toUtf8().constData(), OutputVideo_MP4, &ecb), 0);
        QTRY_VERIFY(player->ExportProgress() > 0.05);
        QVERIFY(player->ExportFileSize() > 0);
        if (release)
            player.reset();
        else
            player->CancelExport();
        QTest::qWait(200);
        QVERIFY(ecb.results.isEmpty());
        QVERIFY(!QFile::exists(out));
        QVERIFY(QDir(m_dir.path()).entryList({".*.part"}, QDir::Hidden | QDir::Files).isEmpty());
    }

    // Two tone tracks (system 440 Hz, microphone 1 kHz), microphone at volume 0, kept
    // range 0.5..2.5 s: every format has the system tone alone for 2 s.
    // Killed mid-export: the recording still plays whole, and nothing carries the
    // target's name.
    void killedExportLeavesTheRecordingWholeAndNoFinalName()
    {
        const QString out = m_dir.filePath("killed.mp4");
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--export-child", m_video, out});
        QVERIFY(child.waitForStarted(5000));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("exporting")
                                     || child.state() != QProcess::Running,
                                 15000);
        QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
        QTest::qWait(500);
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        QVERIFY(!QFile::exists(out));
        const std::vector<Frame> frames = framesOf(m_video);
        QCOMPARE(int(frames.size()), 6 * kFps);
        QCOMPARE(frames.back().index, (6 * kFps - 1) % 256);
        for (const QString& name : QDir(m_dir.path()).entryList({".killed.mp4.part"}, QDir::Hidden | QDir::Files))
            QFile::remove(m_dir.filePath(name));   // the leftover of the killed process, never a final name
    }

    void conversionToEveryFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::newRow("M4A") << 0 << "m4a" << "mp4" << "aac";
        QTest::newRow("CAF") << 1 << "caf" << "caf" << "alac";
        QTest::newRow("MP3") << 2 << "mp3" << "mp3" << "mp3";
        QTest::newRow("OGG") << 3 << "ogg" << "ogg" << "vorbis";
        QTest::newRow("OPUS") << 4 << "opus" << "ogg" << "opus";
        QTest::newRow("FLAC") << 5 << "flac" << "flac" << "flac";
        QTest::newRow("WMA") << 6 << "wma" << "asf" << "wmav2";
    }
    void conversionToEveryFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, suffix);
        QFETCH(QString, format);
        QFETCH(QString, codec);
        std::shared_ptr<capengine::AudioRecording> rec = capengine::AudioRecordState::begin(true, true, "wav");
        QVERIFY(rec);
        QVERIFY(makeTone(rec->trackPath(0), 3.0, 440));
        QVERIFY(makeTone(rec->trackPath(1), 3.0, 1000));
        QVERIFY(rec->finish());
        rec.reset();
        QVERIFY(std::abs(GetAudioRecordDuration() - 3.0) < 0.01);

        StatusCallback cb;
        CBasePtr<CAudioPlayerObject> player = CreateAudioPlayer(&cb, m_view);
        QTRY_COMPARE(cb.statuses, QList<int>{1});
        player->SetVolume(1, 0.0f);
        QCOMPARE(player->SetTrimEnd(2.5), 0);
        QCOMPARE(player->SetTrimBegin(0.5), 0);
        player.reset();   // the range and volumes stay with the recording

        ConvertCallback ccb;
        const QString out = m_dir.filePath("converted." + suffix);
        CBasePtr<CAudioConvertObject> convert =
            scAudioConvert(&ccb, out.toUtf8().constData(), OutputAudioFileType(type), 3);
        QVERIFY(convert);
        QTRY_COMPARE_WITH_TIMEOUT(ccb.codes, QList<int>{0}, 30000);
        QCOMPARE(convert->Progress(), 100.0);

        QProcess p;
        p.start("ffprobe", {"-v", "error", "-of", "json", "-show_streams", "-show_format", out});
        p.waitForFinished(30000);
        const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QVERIFY2(root.value("format").toObject().value("format_name").toString().contains(format),
                 qPrintable(root.value("format").toObject().value("format_name").toString()));
        QCOMPARE(root.value("streams").toArray().at(0).toObject().value("codec_name").toString(), codec);
        double seconds = 0;
        const std::vector<float> sound = soundOf(out, &seconds);
        QVERIFY2(std::abs(seconds - 2.0) < 0.08, qPrintable(QString::number(seconds)));
        QVERIFY2(toneLevel(sound, 440) > 0.05, qPrintable(QString::number(toneLevel(sound, 440))));
        QVERIFY2(toneLevel(sound, 1000) < 0.01, qPrintable(QString::number(toneLevel(sound, 1000))));
        convert.reset();
        DeleteAudioRecordTempFiles();
        QCOMPARE(GetAudioRecordDuration(), 0.0);
    }
};

OV_TEST_MAIN_WITH_CHILD(TestEnginePlayer, "--export-child", 4, runExportChild)
#include "tst_engine_player.moc"
