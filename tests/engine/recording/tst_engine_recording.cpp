// Real screen recordings under a private X server and sound server, checked with ffprobe:
// containers, codecs, sizes, durations, frame rates, sound, pauses, a killed recorder,
// a failing disk and a lost microphone.
#include "engine/capengine.h"
#include "engine/core/enginelog.h"
#include "engine/mediainfo/audiorecordstate.h"
#include "engine/recording/arrivalclock.h"
#include "engine/recording/audiosource.h"
#include "engine/recording/soundtimeline.h"
#include "engine/recording/outputfile.h"
#include "engine/recording/videoencoder.h"
#include "busyloops.h"
#include "mediaprobe.h"
#include "screenrecordingtest.h"
#include "syncmarkers.h"
#include "testtone.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QCursor>
#include <QMouseEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <pulse/simple.h>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Moving content, so consecutive frames differ and the encoder has real work.
class MovingContent : public QWidget
{
public:
    MovingContent()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint)
    {
        setGeometry(0, 0, 640, 480);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_tick;
            update();
        });
        m_timer.start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QRandomGenerator rng{quint32(m_tick)};
        for (int i = 0; i < 40; ++i)
            p.fillRect(rng.bounded(600), rng.bounded(440), 40, 40, QColor::fromRgb(rng.generate()));
        p.setPen(Qt::white);
        QFont f = font();
        f.setPixelSize(48);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_tick));
    }

private:
    QTimer m_timer;
    int m_tick = 0;
};

// A plain grey surface in place of the moving content while it lives, for checks of
// colours the engine draws into frames.
class PlainSurface
{
public:
    explicit PlainSurface(QWidget* content)
        : m_content(content),
          m_surface(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint)
    {
        m_content->hide();
        m_surface.setGeometry(0, 0, 640, 480);
        m_surface.setStyleSheet("background: #808080");
        m_surface.show();
    }
    ~PlainSurface() { m_content->show(); }
    bool shown() { return QTest::qWaitForWindowExposed(&m_surface); }

private:
    QWidget* m_content;
    QWidget m_surface;
};

struct Callback : CRecoderCallback
{
    std::atomic<int> error{0};
    std::atomic<int> errors{0};
    void OnError(SRErrorCode code) override
    {
        ++errors;
        error = int(code);
    }
    void OnRecordingRegionBeginDrag() override {}
    void OnRecordingRegionEndDrag(CRect) override {}
};

using MediaProbe::Probe;
using MediaProbe::monoSamples;
using MediaProbe::number;
using MediaProbe::soundLevel;

Probe probe(const QString& path)
{
    return MediaProbe::probe(path, true);
}

using Tone = TestTone;

QString pactl(const QStringList& args)
{
    QProcess p;
    p.start("pactl", args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A microphone on the test's sound server (which has only a null sink, whose monitor is
// no microphone): a silent input, one that hears what the sink plays, or a tone that the
// server hands over two seconds late, in blocks of two seconds (a fixed latency, as
// network and some virtual inputs have). It becomes the default input until destroyed.
class VirtualMicrophone
{
public:
    static constexpr const char* kName = "ovtest_mic";
    enum Kind { Silent, HearsSystemSound, LateTone };

    explicit VirtualMicrophone(Kind kind)
    {
        const QString name = QString("source_name=") + kName;
        switch (kind) {
        case Silent: m_module = pactl({"load-module", "module-null-source", name}); break;
        case HearsSystemSound:
            m_module = pactl({"load-module", "module-virtual-source", name, "master=ovtest_sink.monitor"});
            break;
        case LateTone:
            m_module = pactl({"load-module", "module-sine-source", name, "rate=48000", "frequency=880"});
            break;
        }
        pactl({"set-default-source", kName});
    }
    ~VirtualMicrophone()
    {
        if (!m_module.isEmpty())
            pactl({"unload-module", m_module});
        if (!QTest::qWaitFor([] { return GetAudioCaptureDefaultDevice() != kName; }, 3000))
            qWarning("the test microphone is still listed");
    }
    // The engine's device list has it as the default microphone.
    bool ready() const
    {
        return !m_module.isEmpty() &&
               QTest::qWaitFor([] { return GetAudioCaptureDefaultDevice() == kName; }, 3000);
    }

private:
    QString m_module;
};

VideoOpt videoOpt(int fps, int codec, CRect rect = {10, 10, 330, 250})
{
    VideoOpt v{};
    v.rect = rect;
    v.fps = fps;
    v.codec = codec;
    v.quality = 3;
    return v;
}

AudioOpt audioOpt(bool system, bool mic, int codec = 1)
{
    AudioOpt a{};
    a.systemSound = system;
    a.microphone = mic;
    a.codec = codec;
    a.quality = 3;
    a.channels = 2;
    return a;
}

int64_t steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A playback stream into the test sink that plays silence, and a 200 ms tone at half
// scale wherever a beep is asked for: at the stream's sample that plays at the wanted
// time of the steady clock. The sink plays the stream at its exact rate, so every
// sample's time follows from one origin, the time of the stream's first sample: the
// time of a write + the latency the stream reports then - the samples written so far
// (steady to a fraction of a millisecond). The stream never waits to fill up again
// after running dry (no prebuffering): a busy machine that keeps this thread from
// writing for longer than the queue lasts costs the samples that came too late, never
// the origin.
class ScheduledBeeps
{
public:
    static constexpr int kRate = 48000;
    static constexpr int kToneFrames = kRate / 5;

    ~ScheduledBeeps() { stop(); }

    bool start()
    {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(kRate), 2};
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = kRate * 4 / 10;   // 100 ms queued
        attr.prebuf = 0;
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        m_out = pa_simple_new(nullptr, "test", PA_STREAM_PLAYBACK, "ovtest_sink", "beeps", &spec, nullptr,
                              &attr, nullptr);
        if (!m_out)
            return false;
        m_thread = std::thread([this] { run(); });
        return QTest::qWaitFor([this] { return m_ready.load(); }, 3000);
    }
    // A beep whose first sample plays at dueUs (steady clock); at least 150 ms ahead, or
    // it starts with the next sample written.
    void beepAt(int64_t dueUs)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_due.push_back(dueUs);
    }
    // Ends the stream; when each beep's first sample played, in order.
    std::vector<int64_t> stop()
    {
        if (!m_thread.joinable())
            return {};
        m_stop = true;
        m_thread.join();
        pa_simple_free(m_out);
        m_out = nullptr;
        std::vector<int64_t> played;
        for (int64_t at : m_beepFrames) {
            // The origin as the writes of the next half second saw it.
            std::vector<int64_t> near;
            for (const auto& [written, origin] : m_origins) {
                if (written > at && written <= at + kRate / 2)
                    near.push_back(origin);
            }
            if (near.empty())
                continue;
            std::sort(near.begin(), near.end());
            played.push_back(near[near.size() / 2] + at * 1000000 / kRate);
            m_spreadUs.push_back(near.back() - near.front());
        }
        return played;
    }
    // After stop(): how far apart the origins that timed each beep lay, and how often the
    // stream ran dry; a wrong time of the player shows in these, not in the file.
    const std::vector<int64_t>& originSpreadUs() const { return m_spreadUs; }
    int ranDry() const { return m_ranDry; }

private:
    void run()
    {
        constexpr int kChunk = kRate / 200;   // 5 ms
        std::vector<int16_t> chunk(size_t(kChunk) * 2);
        int64_t written = 0;
        std::vector<int64_t> recent;   // the last origins, for placing beeps
        while (!m_stop) {
            int64_t due = -1;
            if (recent.size() >= 9) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_due.empty()) {
                    due = m_due.front();
                    m_due.pop_front();
                }
            }
            if (due >= 0) {
                std::vector<int64_t> last(recent.end() - 9, recent.end());
                std::sort(last.begin(), last.end());
                m_beepFrames.push_back(std::max(written, (due - last[4]) * kRate / 1000000));
            }
            for (int j = 0; j < kChunk; ++j) {
                int16_t v = 0;
                for (int64_t at : m_beepFrames) {
                    const int64_t i = written + j - at;
                    if (i >= 0 && i < kToneFrames)
                        v = int16_t(20000 * std::sin(2 * M_PI * 440 * double(i) / kRate));
                }
                chunk[size_t(2 * j)] = chunk[size_t(2 * j + 1)] = v;
            }
            if (pa_simple_write(m_out, chunk.data(), chunk.size() * 2, nullptr) < 0)
                return;
            written += kChunk;
            // Nothing queued (the stream ran dry) reads as no latency at all.
            const int64_t latency = int64_t(pa_simple_get_latency(m_out, nullptr));
            if (latency <= 0) {
                m_ranDry += m_ready ? 1 : 0;
                continue;
            }
            const int64_t origin = steadyUs() + latency - written * 1000000 / kRate;
            m_origins.emplace_back(written, origin);
            recent.push_back(origin);
            if (written >= kRate / 2)   // long past the first writes, which fill the queue at once
                m_ready = true;
        }
    }

    pa_simple* m_out = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ready{false};
    std::mutex m_mutex;
    std::deque<int64_t> m_due;
    // The player's thread until it is joined.
    std::vector<int64_t> m_beepFrames;   // the stream's sample where each beep starts
    std::vector<std::pair<int64_t, int64_t>> m_origins;   // (samples written, origin)
    int m_ranDry = 0;
    std::vector<int64_t> m_spreadUs;
};

// The application shows a countdown between preparing and starting a recording; sound
// sources connect when the recorder is prepared, and an idle sound server may render a
// couple of seconds ahead before a new monitor stream gets its first block.
void countdown()
{
    QTest::qWait(1500);
}

MouseOpt noMouse()
{
    return MouseOpt{};
}

// A recording of a region without pointer, boundary frame or window filter.
CBasePtr<CScreenRecoderObject> recordRegion(CRecoderCallback* cb, OutputVideoFileType container,
                                            const char* file, VideoOpt video, AudioOpt audio)
{
    return scVideoRecord(cb, container, file, video, audio, noMouse(), false, WindowList_None,
                         nullptr, 0, nullptr, 0);
}

// Child mode: records until killed (the crash-tolerance test kills it).
int runChildRecorder(int argc, char** argv, const char* path)
{
    QApplication app(argc, argv);
    MovingContent content;
    content.show();
    if (scInitialize() != 0)
        return 3;
    UseDisplay(0);
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideo_MP4, path, videoOpt(20, 1), audioOpt(true, false));
    if (!rec)
        return 4;
    rec->Start();
    std::printf("started\n");
    std::fflush(stdout);
    return app.exec();
}

} // namespace

class TestEngineRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void record_data();
    void record();
    void pauseResume_keepsOneContinuousFileInSync();
    void slowEncoder_bothTracksEndAtTheStop();
    void releaseBeforeStart_leavesNoFile();
    void badArguments_giveEmptyHandle_data();
    void badArguments_giveEmptyHandle();
    void killedRecorder_leavesPlayableFile();
    void killedUnderLoad_keepsAllButTheLastSecond_data();
    void killedUnderLoad_keepsAllButTheLastSecond();
    void outputFile_putsPacketsOnDiskWithoutMoreComing();
    void writeFailure_reportsCode2AndKeepsPlayableFile();
    void removedFolder_isWrittenAgainOrReported_data();
    void removedFolder_isWrittenAgainOrReported();
    void lostMicrophone_reportsCode6AndGoesOn();
    void lateMicrophone_isRecordedWhole_data();
    void lateMicrophone_isRecordedWhole();
    void stalledSoundServer_doesNotHoldRelease_data();
    void stalledSoundServer_doesNotHoldRelease();
    void microphone_isTheDefaultInputOrNone_data();
    void microphone_isTheDefaultInputOrNone();
    void snapshot_writesStillOfRegion();
    void watermark_isBlendedIntoFrames();
    void audioOnly_recordsTwoTracksWithoutPauses();
    void boundary_isOutsideRegionInRecordAndPauseColours();
    void regionModes_followThePointer_data();
    void regionModes_followThePointer();
    void movableRegion_dragMovesRecordingAndReports();
    void pointerDecorations_areDrawnIntoFrames();
    void hevc10Bit_recordsTenBitSamples();
    void windowFilter_leavesWindowsOut_data();
    void windowFilter_leavesWindowsOut();
    void oneWindow_recordsTheWindowAndReportsItsEnd_data();
    void oneWindow_recordsTheWindowAndReportsItsEnd();
    void audioOnly_refusesNoSource();
    void onlyListedWindows_reportTheirEnd();
    void soundAndPicture_stayInStep_data();
    void soundAndPicture_stayInStep();
    void arrivalClock_timesBlocksByTheirSamples_data();
    void arrivalClock_timesBlocksByTheirSamples();
    void soundTimeline_followsBlockTimesWithoutJumps_data();
    void soundTimeline_followsBlockTimesWithoutJumps();
    void uninitialize_finishesRunningRecording();

private:
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    QTemporaryDir m_dir;
    std::unique_ptr<MovingContent> m_content;
};

void TestEngineRecording::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_content = std::make_unique<MovingContent>();
    m_content->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_content.get()));
    QCOMPARE(scInitialize(), 0);
    UseDisplay(0);
}

void TestEngineRecording::cleanupTestCase()
{
    scUninitialize();
    m_content.reset();
}

void TestEngineRecording::record_data()
{
    QTest::addColumn<int>("container");
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QString>("formatName");
    QTest::addColumn<QString>("codecName");

    QTest::newRow("mp4 h264 sound") << 0 << 1 << 30 << true << "mp4" << "h264";
    QTest::newRow("mov h264 sound") << 1 << 1 << 25 << true << "mov" << "h264";
    QTest::newRow("m4v h264") << 2 << 1 << 20 << false << "mp4" << "h264";
    QTest::newRow("mp4 hevc") << 0 << 2 << 20 << false << "mp4" << "hevc";
    QTest::newRow("mov prores") << 1 << 3 << 20 << true << "mov" << "prores";
    QTest::newRow("gif forces no sound") << 3 << 5 << 5 << true << "gif" << "gif";
}

// Catches: wrong container or codec, a frame size other than the region's, a duration
// or frame count off the asked rate (frames dropped or the clock drifting), missing or
// silent sound, sound in a GIF.
void TestEngineRecording::record()
{
    QFETCH(int, container);
    QFETCH(int, codec);
    QFETCH(int, fps);
    QFETCH(bool, sound);
    QFETCH(QString, formatName);
    QFETCH(QString, codecName);

    std::unique_ptr<Tone> tone;
    if (sound)
        tone = std::make_unique<Tone>(m_dir.path());
    const QString file = path(QString("rec_%1_%2.%3").arg(container).arg(codec).arg(formatName));
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideoFileType(container), file.toUtf8().constData(), videoOpt(fps, codec),
                     audioOpt(sound, false, codec == 3 ? 2 : 1));
    QVERIFY(rec);
    if (sound)
        countdown();
    QElapsedTimer timer;
    timer.start();
    rec->Start();
    QTest::qWait(1500);
    const int64_t frames = rec->GetFrameCount();
    const double seconds = timer.nsecsElapsed() / 1e9;
    QElapsedTimer stop;
    stop.start();
    rec.reset();
    qInfo("stop took %lld ms", (long long)stop.elapsed());
    QCOMPARE(cb.errors.load(), 0);

    const Probe p = probe(file);
    QVERIFY2(p.ok, qPrintable(file));
    QVERIFY2(p.format.value("format_name").toString().contains(formatName),
             qPrintable(p.format.value("format_name").toString()));
    QCOMPARE(p.video.value("codec_name").toString(), codecName);
    QCOMPARE(p.video.value("width").toInt(), 320);
    QCOMPARE(p.video.value("height").toInt(), 240);
    const double frameTime = 1.0 / fps;
    const int counted = p.video.value("nb_read_frames").toString().toInt();
    double duration = number(p.video, "duration");
    if (duration <= 0)
        duration = number(p.format, "duration");
    qInfo("%s: %d frames, %.3f s for %.3f s recorded", qPrintable(file), counted, duration, seconds);
    QVERIFY2(std::abs(duration - seconds) <= 2 * frameTime + 0.05,
             qPrintable(QString("duration %1 for %2 s").arg(duration).arg(seconds)));
    QVERIFY2(std::abs(counted - seconds * fps) <= 2.5,
             qPrintable(QString("%1 frames for %2 s at %3 fps").arg(counted).arg(seconds).arg(fps)));
    QVERIFY(counted >= frames);

    if (sound && container != 3) {
        QVERIFY2(!p.audio.isEmpty(), "no audio stream");
        double audioSeconds = 0;
        const double level = soundLevel(file, &audioSeconds);
        qInfo("sound level %.0f over %.2f s", level, audioSeconds);
        QVERIFY2(level > 3000, qPrintable(QString("sound level %1").arg(level)));
        QVERIFY(std::abs(audioSeconds - duration) < 0.2);
    } else {
        QVERIFY(p.audio.isEmpty());
    }
}

// Catches: a pause that leaves a gap or a second file, sound running on while the
// picture is paused (desync), paused time counted into the duration.
void TestEngineRecording::pauseResume_keepsOneContinuousFileInSync()
{
    Tone tone(m_dir.path());
    const QString file = path("paused.mp4");
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideo_MP4, file.toUtf8().constData(),
                     videoOpt(25, 1), audioOpt(true, false));
    QVERIFY(rec);
    countdown();
    QElapsedTimer timer;
    timer.start();
    rec->Start();
    QTest::qWait(1000);
    const double first = timer.nsecsElapsed() / 1e9;
    rec->Pause();
    const int64_t framesAtPause = rec->GetFrameCount();
    QTest::qWait(1500);
    QCOMPARE(rec->GetFrameCount(), framesAtPause);   // nothing captured while paused
    timer.restart();
    rec->Resume();
    QTest::qWait(1000);
    const double second = timer.nsecsElapsed() / 1e9;
    rec.reset();
    QCOMPARE(cb.errors.load(), 0);

    const Probe p = probe(file);
    QVERIFY(p.ok);
    const double recorded = first + second;
    const double duration = number(p.video, "duration");
    qInfo("paused recording: video %.3f s for %.3f s unpaused", duration, recorded);
    QVERIFY2(std::abs(duration - recorded) <= 2.0 / 25 + 0.05,
             qPrintable(QString("duration %1 for %2 unpaused").arg(duration).arg(recorded)));
    double audioSeconds = 0;
    QVERIFY(soundLevel(file, &audioSeconds) > 3000);
    QVERIFY2(std::abs(audioSeconds - duration) < 0.2,
             qPrintable(QString("audio %1 s, video %2 s").arg(audioSeconds).arg(duration)));
}

// Catches: sound recorded after the stop written into the file, over a picture frozen
// since the stop (the sound track was ended only once the encoder had emptied its queue,
// up to most of a second later), and a picture track that ends before the stop because
// the capture was behind the encoder, or lost the frame it was queueing when the stop
// came. The encoder here is slower than the frame rate (80 ms a frame at 30 fps), so its
// queue is full at the stop on any machine.
void TestEngineRecording::slowEncoder_bothTracksEndAtTheStop()
{
    Tone tone(m_dir.path());
    qputenv("OV_ENGINE_SLOW_ENCODER_MS", "80");
    const QString file = path("stopped.mp4");
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideo_MP4, file.toUtf8().constData(), videoOpt(30, 1), audioOpt(true, false));
    qunsetenv("OV_ENGINE_SLOW_ENCODER_MS");
    QVERIFY(rec);
    countdown();
    QElapsedTimer timer;
    timer.start();
    rec->Start();
    QTest::qWait(3000);
    const double seconds = timer.nsecsElapsed() / 1e9;
    QElapsedTimer stop;
    stop.start();
    rec.reset();
    qInfo("stop took %lld ms", (long long)stop.elapsed());
    QCOMPARE(cb.errors.load(), 0);

    const Probe p = probe(file);
    QVERIFY2(p.ok, qPrintable(file));
    QVERIFY(!p.audio.isEmpty());
    const double video = number(p.video, "duration");
    const double audio = number(p.audio, "duration");
    qInfo("video %.3f s, sound %.3f s for %.3f s from Start to Release", video, audio, seconds);
    // The picture lasts to the end of the tick whose span holds the stop. The sound ends at
    // the stop, in whole blocks of 1024 samples (21 ms), and the file counts the block of
    // the AAC encoder's own delay besides (the sound of a recording that keeps up ends
    // the same way). Both clocks start a little after the timer and stop a little after
    // it was read.
    QVERIFY2(video >= seconds - 0.03 && video <= seconds + 1.0 / 30 + 0.01,
             qPrintable(QString("picture %1 s for %2 s").arg(video).arg(seconds)));
    QVERIFY2(audio >= seconds - 0.05 && audio <= seconds + 0.06,
             qPrintable(QString("sound %1 s for %2 s").arg(audio).arg(seconds)));
}

void TestEngineRecording::releaseBeforeStart_leavesNoFile()
{
    const QString file = path("never.mp4");
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideo_MP4, file.toUtf8().constData(),
                     videoOpt(30, 1), audioOpt(false, false));
    QVERIFY(rec);
    rec.reset();
    QVERIFY(!QFile::exists(file));
}

void TestEngineRecording::badArguments_giveEmptyHandle_data()
{
    QTest::addColumn<int>("container");
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("audioCodec");
    QTest::addColumn<bool>("callback");
    QTest::addColumn<bool>("hasPath");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("excludeCount");

    QTest::newRow("no callback") << 0 << 1 << 1 << false << true << 100.0 << 0;
    QTest::newRow("no path") << 0 << 1 << 1 << true << false << 100.0 << 0;
    QTest::newRow("gif with h264") << 3 << 1 << 1 << true << true << 100.0 << 0;
    QTest::newRow("mp4 with prores") << 0 << 3 << 1 << true << true << 100.0 << 0;
    QTest::newRow("mp4 with pcm sound") << 0 << 1 << 2 << true << true << 100.0 << 0;
    QTest::newRow("unknown container") << 7 << 1 << 1 << true << true << 100.0 << 0;
    QTest::newRow("empty region") << 0 << 1 << 1 << true << true << 0.0 << 0;
    QTest::newRow("negative count") << 0 << 1 << 1 << true << true << 100.0 << -1;
}

void TestEngineRecording::badArguments_giveEmptyHandle()
{
    QFETCH(int, container);
    QFETCH(int, codec);
    QFETCH(int, audioCodec);
    QFETCH(bool, callback);
    QFETCH(bool, hasPath);
    QFETCH(double, width);
    QFETCH(int, excludeCount);
    Callback cb;
    const QByteArray file = path("bad.mp4").toUtf8();
    CBasePtr<CScreenRecoderObject> rec = scVideoRecord(
        callback ? &cb : nullptr, OutputVideoFileType(container), hasPath ? file.constData() : nullptr,
        videoOpt(30, codec, CRect{0, 0, width, 100}), audioOpt(true, false, audioCodec), noMouse(),
        false, WindowList_None, nullptr, excludeCount, nullptr, 0);
    QVERIFY(!rec);
    QVERIFY(!QFile::exists(path("bad.mp4")));
}

// Catches: a file that is only readable after a clean stop (the moov written at the end).
void TestEngineRecording::killedRecorder_leavesPlayableFile()
{
    const QString file = path("killed.mp4");
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--child-record", file});
    QVERIFY(child.waitForStarted());
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("started"), 10000);
    QTest::qWait(3000);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());

    const Probe p = probe(file);
    QVERIFY2(p.ok, "the killed recording does not play");
    const int frames = p.video.value("nb_read_frames").toString().toInt();
    qInfo("killed recording: %d frames", frames);
    // Recorded for 3 s at 20 fps: at most about a second may be lost with the process.
    QVERIFY2(frames >= 20 * 1.8, qPrintable(QString("only %1 frames survived").arg(frames)));
}

void TestEngineRecording::killedUnderLoad_keepsAllButTheLastSecond_data()
{
    QTest::addColumn<int>("killAfterMs");
    QTest::newRow("killed after 3 s") << 3000;
    QTest::newRow("killed after 5 s") << 5000;
    QTest::newRow("killed after 8 s") << 8000;
}

// Catches: what the encoder made kept off the disk for seconds on a busy machine, lost
// with the process: the new encoder's packets waiting for the one left at a change of
// threads, the picture's packets waiting for the sound to interleave with, fragments cut
// by the media's time (a few frames a second from a starved encoder make a fragment of
// half a second last for seconds). The recorder's log says once a second how many frames
// were encoded; all those it had encoded a second before the kill must be in the file.
void TestEngineRecording::killedUnderLoad_keepsAllButTheLastSecond()
{
    QFETCH(int, killAfterMs);
    const QString file = path(QString("killed-busy-%1.mp4").arg(killAfterMs));
    qint64 pid = 0;
    QDateTime killedAt;
    {
        // Every core kept busy by the test's own threads, at the recorder's priority, until
        // the recorder is gone.
        const BusyLoops load(8, std::chrono::seconds(killAfterMs / 1000 + 60));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--child-record", file});
        QVERIFY(child.waitForStarted());
        pid = child.processId();
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("started"), 30000);
        QTest::qWait(killAfterMs);
        killedAt = QDateTime::currentDateTime();
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY(child.waitForFinished());
    }

    // The child's own lines, in whichever of the log files its start shifted ours into.
    const QByteArray mark = "[" + QByteArray::number(pid) + ":";
    const QByteArray progress = "video: ";
    long long encoded = -1;
    QDateTime stampOfEncoded;
    int lines = 0;
    for (int i = 0; i < capengine::EngineLog::kKeptFiles; ++i) {
        QFile log(capengine::EngineLog::filePath(i));
        if (!log.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const int at = line.indexOf(progress);
            if (!line.contains(mark) || at < 0 || !line.contains(" frames encoded of "))
                continue;
            ++lines;
            qInfo("%s", line.constData());
            const QDateTime stamp = QDateTime::fromString(QString::fromLatin1(line.left(23)), "yyyy-MM-dd hh:mm:ss.zzz");
            long long frames = 0;
            if (stamp.isValid() && stamp.msecsTo(killedAt) >= 1000 &&
                std::sscanf(line.constData() + at, "video: %lld frames encoded", &frames) == 1 &&
                (!stampOfEncoded.isValid() || stamp > stampOfEncoded)) {
                encoded = frames;
                stampOfEncoded = stamp;
            }
        }
    }
    QVERIFY2(encoded >= 0, qPrintable(QString("no progress line a second before the kill (%1 lines)").arg(lines)));

    const Probe p = probe(file);
    QVERIFY2(p.ok, "the killed recording does not play");
    const long long frames = p.video.value("nb_read_frames").toString().toLongLong();
    qInfo("killed after %d ms: %lld frames in the file; %lld encoded %lld ms before the kill", killAfterMs, frames,
          encoded, (long long)stampOfEncoded.msecsTo(killedAt));
    QVERIFY2(frames >= encoded, qPrintable(QString("%1 frames in the file, %2 encoded a second before the kill")
                                               .arg(frames).arg(encoded)));
    // What the file holds decodes cleanly.
    QProcess decode;
    decode.start("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
    QVERIFY(decode.waitForFinished(60000));
    const QByteArray errors = decode.readAllStandardError();
    QVERIFY2(errors.isEmpty() && decode.exitCode() == 0, errors.constData());
}

// Catches: packets handed to the file that stay in memory until more come, so a
// recording whose encoder stalls (a starved machine) and is then killed keeps none of
// the last fragment: the file's own thread puts them on disk.
void TestEngineRecording::outputFile_putsPacketsOnDiskWithoutMoreComing()
{
    using capengine::AVFramePtr;
    using capengine::VideoEncoder;
    const QString file = path("held.mp4");
    capengine::OutputFile out;
    QVERIFY(out.create(OutputVideo_MP4, file.toStdString()));
    VideoEncoder encoder;
    VideoEncoder::Settings s;
    s.codecId = 1;
    s.width = s.srcWidth = 64;
    s.height = s.srcHeight = 64;
    s.fps = 20;
    s.globalHeader = out.needsGlobalHeader();
    QVERIFY(encoder.open(s));
    const int stream = out.addStream(encoder.context());
    QVERIFY(stream >= 0);
    QVERIFY(out.open());
    int written = 0;
    const VideoEncoder::PacketSink sink = [&](AVPacket* packet) {
        ++written;
        return out.writePacket(stream, packet, encoder.context()->time_base);
    };
    // Fifteen packets: half a second of them makes a fragment by the media's time, and
    // the rest would wait for the next cut.
    for (int k = 0; written < 15 && k < 100; ++k) {
        AVFramePtr frame(encoder.newPicture());
        QVERIFY(frame);
        for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->data[plane]; ++plane)
            std::memset(frame->data[plane], (k * 37 + plane * 50) & 0xff,
                        size_t(frame->linesize[plane]) * (plane == 0 ? 64 : 32));
        frame->pts = k;
        QVERIFY(encoder.encode(frame.get(), sink));
    }
    QVERIFY(written >= 15);
    // Nothing more comes. A packet without its length waits for the next one's time, so
    // all but the last are due on disk.
    const auto onDisk = [&] { return probe(file).video.value("nb_read_frames").toString().toInt(); };
    QTRY_VERIFY_WITH_TIMEOUT(onDisk() >= written - 1, 10000);
    QCOMPARE(out.packetsOnDisk(stream), int64_t(written - 1));
    QVERIFY(encoder.encode(nullptr, sink));
    encoder.close();
    QVERIFY(out.finish());
    QCOMPARE(onDisk(), written);
}

// Catches: a write failure that hangs, goes unreported, or leaves an unplayable file.
void TestEngineRecording::writeFailure_reportsCode2AndKeepsPlayableFile()
{
    capengine::OutputFile::setWriteLimitForTest(150 * 1024);
    const QString file = path("diskfull.mp4");
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideo_MP4, file.toUtf8().constData(),
                     videoOpt(30, 1, CRect{0, 0, 640, 480}), audioOpt(false, false));
    capengine::OutputFile::setWriteLimitForTest(-1);
    QVERIFY(rec);
    rec->Start();
    QTRY_COMPARE_WITH_TIMEOUT(cb.error.load(), 2, 20000);
    QElapsedTimer stop;
    stop.start();
    rec.reset();
    QVERIFY(stop.elapsed() < 5000);
    QCOMPARE(cb.errors.load(), 1);
    const Probe p = probe(file);
    QVERIFY2(p.ok, "the truncated recording does not play");
    QVERIFY(p.video.value("nb_read_frames").toString().toInt() > 0);
}

void TestEngineRecording::removedFolder_isWrittenAgainOrReported_data()
{
    QTest::addColumn<bool>("blocked");   // a plain file takes the folder's name
    QTest::newRow("folder removed") << false;
    QTest::newRow("folder removed and its name taken") << true;
}

// Catches: a recording whose folder was deleted while it ran ending with a silent
// success and no file (it was written into the deleted file to the end), or, when the
// folder cannot come back, no error reported.
void TestEngineRecording::removedFolder_isWrittenAgainOrReported()
{
    QFETCH(bool, blocked);
    const QString folder = path(blocked ? "blocked" : "removed");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + "/recording.mp4";
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideo_MP4, file.toUtf8().constData(), videoOpt(20, 1), audioOpt(false, false));
    QVERIFY(rec);
    QElapsedTimer timer;
    timer.start();
    rec->Start();
    QTest::qWait(1000);
    if (blocked) {
        // The plain file takes the folder's place in one step: removed first, the folder
        // could be made again by the recorder before the file took its name.
        const QString taker = path("blocked-taker");
        QFile plain(taker);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QCOMPARE(::renameat2(AT_FDCWD, QFile::encodeName(taker).constData(), AT_FDCWD,
                             QFile::encodeName(folder).constData(), RENAME_EXCHANGE), 0);
        QVERIFY(QDir(taker).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(cb.error.load(), 2, 3000);
        rec.reset();
        QCOMPARE(cb.errors.load(), 1);
        QVERIFY(!QFileInfo(file).exists());
        return;
    }
    QVERIFY(QDir(folder).removeRecursively());
    QTest::qWait(1500);
    const double seconds = timer.nsecsElapsed() / 1e9;
    rec.reset();
    QCOMPARE(cb.errors.load(), 0);
    const Probe p = probe(file);
    QVERIFY2(p.ok, "no playable file at the path");
    const double duration = number(p.video, "duration");
    qInfo("removed folder: %.3f s in the file for %.3f s recorded", duration, seconds);
    QVERIFY2(std::abs(duration - seconds) < 0.3, qPrintable(QString("%1 s of %2 s").arg(duration).arg(seconds)));
}

// The index of the recorder's microphone stream on the sound server, -1 when absent;
// source: the index of the source it reads.
static int microphoneStream(int* source = nullptr)
{
    int index = -1, from = -1;
    for (const QString& line : pactl({"list", "source-outputs"}).split('\n')) {
        const QString t = line.trimmed();
        if (t.startsWith("Source Output #"))
            index = t.mid(15).toInt();
        else if (t.startsWith("Source: "))
            from = t.mid(8).toInt();
        else if (t == "media.name = \"microphone\"") {
            if (source)
                *source = from;
            return index;
        }
    }
    return -1;
}

// The test's own sound server (run-isolated starts it with its pid file in the private
// runtime folder); 0 when unknown.
static pid_t soundServerPid()
{
    QFile f(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/pid");
    return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
}

static bool runningUnderMemcheck()
{
#if __has_include(<valgrind/valgrind.h>)
    return RUNNING_ON_VALGRIND;
#else
    return false;
#endif
}

// The same sound recorded with a screen recording and alone (scAudioRecord).
static void addSoundAloneRows()
{
    QTest::addColumn<bool>("soundAlone");
    QTest::newRow("screen recording") << false;
    QTest::newRow("sound alone") << true;
}

// Sound recorded with a screen recording of a region into a file, or alone
// (scAudioRecord, whose tracks are files of their own).
struct SoundRecording
{
    SoundRecording(bool alone, const QString& screenFile) : soundAlone(alone), file(screenFile) {}

    const bool soundAlone;
    const QString file;   // the screen recording's
    CBasePtr<CScreenRecoderObject> screen;
    CBasePtr<CAudioRecoderObject> sound;

    bool open(Callback* cb, bool system, bool microphone)
    {
        if (soundAlone)
            sound = scAudioRecord(cb, system, microphone, 2, nullptr);
        else
            screen = recordRegion(cb, OutputVideo_MP4, file.toUtf8().constData(), videoOpt(20, 1),
                                  audioOpt(system, microphone));
        return screen || sound;
    }
    void start() { soundAlone ? sound->Start() : screen->Start(); }
    void release()
    {
        screen.reset();
        sound.reset();
    }
    // After release: the file that holds the track (AudioRecording::SystemSound or
    // Microphone); empty when a sound-alone recording did not finish.
    QString trackFile(int track) const
    {
        if (!soundAlone)
            return file;
        const std::shared_ptr<capengine::AudioRecording> current = capengine::AudioRecordState::current();
        return current && current->isFinished() ? current->trackPath(track) : QString();
    }
};

// How much of the first audio stream is loud (the test tone, RMS about 11300): counted
// in 10 ms steps above half of it.
static double loudSeconds(const QString& path)
{
    const QByteArray data = monoSamples(path, 8000);
    const auto* s = reinterpret_cast<const int16_t*>(data.constData());
    constexpr int kStep = 80;
    int loud = 0;
    for (int at = 0; at + kStep <= data.size() / 2; at += kStep) {
        double sum = 0;
        for (int i = at; i < at + kStep; ++i)
            sum += double(s[i]) * s[i];
        if (std::sqrt(sum / kStep) > 5600)
            ++loud;
    }
    return loud * 0.01;
}

// The bytes of the packets of the first audio stream (as encoded: AAC in Matroska is
// stored as it comes); 0 without a file.
static qint64 packetBytes(const QString& path)
{
    if (path.isEmpty())
        return 0;
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "packet=size", "-of", "csv=p=0", path});
    p.waitForFinished(60000);
    qint64 bytes = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        bytes += line.trimmed().toLongLong();
    return bytes;
}

// How long the audio tracks took at their stop to encode the sound that came before it
// (the mix under way when the stop came, and the rest up to the stop), from their stop
// lines in the engine's log after `from`; the tracks stop together: the longest. -1
// without such a line.
static qint64 encodingAtStopMs(qint64 from)
{
    QFile log(capengine::EngineLog::filePath(0));
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
        return -1;
    // "audio track stopping: <n> ms to end the mix under way, waited <n> ms for late
    // sound, encoded the last <s> s in <n> ms", read by hand: a regular expression's
    // compiled matcher reads past the text in blocks, which memcheck reports as an error
    // of this program.
    const auto msBefore = [](const QByteArray& line, const char* text) {
        const int at = line.indexOf(text);
        if (at < 0)
            return qint64(-1);
        const int begin = line.lastIndexOf(' ', at - 1) + 1;
        bool ok = false;
        const qint64 ms = line.mid(begin, at - begin).toLongLong(&ok);
        return ok ? ms : qint64(-1);
    };
    qint64 longest = -1;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.contains("stopping"))
            qInfo("%s", line.constData());   // where the stop's time went
        if (!line.contains("audio track stopping: "))
            continue;
        const qint64 endingMix = msBefore(line, " ms to end the mix under way");
        const qint64 encoding = msBefore(line + "\n", " ms\n");
        if (endingMix >= 0 && encoding >= 0)
            longest = std::max(longest, endingMix + encoding);
    }
    return longest;
}

void TestEngineRecording::stalledSoundServer_doesNotHoldRelease_data()
{
    QTest::addColumn<bool>("soundAlone");
    // A microphone that reports a long latency (it hands its sound over in blocks of
    // two seconds): the track waits that much longer for its last sound.
    QTest::addColumn<bool>("lateMicrophone");
    QTest::newRow("screen recording") << false << false;
    QTest::newRow("sound alone") << true << false;
    QTest::newRow("screen recording, late microphone") << false << true;
    QTest::newRow("sound alone, late microphone") << true << true;
}

// Catches: Release waiting for ever (or for long) on a sound server that stopped
// answering, also a second for each of its sources one after the other, or the track's
// wait for a late microphone's last sound (up to its latency and more) before the
// sources' second, and the recording lost with it. The readers left waiting in the
// stopped server wake once it answers again, after the recorder is gone, and must not
// touch what the recorder freed: under memcheck ("sound alone",
// tests/engine/recording/CMakeLists.txt) any such access fails the run.
void TestEngineRecording::stalledSoundServer_doesNotHoldRelease()
{
    QFETCH(bool, soundAlone);
    QFETCH(bool, lateMicrophone);
    const pid_t server = soundServerPid();
    QVERIFY(server > 0);
    VirtualMicrophone microphone(lateMicrophone ? VirtualMicrophone::LateTone : VirtualMicrophone::Silent);
    QVERIFY(microphone.ready());
    Tone tone(m_dir.path());
    SoundRecording rec(soundAlone, path("stalled.mp4"));
    Callback cb;
    QVERIFY(rec.open(&cb, true, true));
    countdown();
    rec.start();
    // Sound to keep before the stall. A sound-alone recording is stalled once its tracks
    // have encoded most of two seconds of the tone (about 20 KB a second; silence 0.3 KB
    // a track). Under memcheck, where the tone does not reach the encoder whole (below),
    // once they have encoded anything: those bytes are what must be in the files.
    QTest::qWait(1200);
    if (soundAlone)
        QTRY_VERIFY_WITH_TIMEOUT(rec.sound->GetRecordedSize() >= (runningUnderMemcheck() ? 1 : 40000), 30000);
    const qint64 encodedBeforeStall = soundAlone ? rec.sound->GetRecordedSize() : 0;
    QCOMPARE(::kill(server, SIGSTOP), 0);
    QTest::qWait(600);
    // The stop's lines are read from the engine's log. Another process of this program
    // (a child recorder of an earlier test) started the log anew and this one's went to
    // the next older file: it is made the newest again here.
    QVERIFY(capengine::EngineLog::open());
    const qint64 logBefore = QFileInfo(capengine::EngineLog::filePath(0)).size();
    QElapsedTimer timer;
    timer.start();
    rec.release();
    const qint64 releaseMs = timer.elapsed();
    QCOMPARE(::kill(server, SIGCONT), 0);
    // Encoding the sound that came before the stop is the stop's own work, not a wait on
    // the server: under memcheck, which encodes slower than the sound plays, it grows
    // with the recording and with the machine's load (seconds).
    const qint64 encodingMs = encodingAtStopMs(logBefore);
    qInfo("Release took %lld ms with the sound server stopped, %lld ms of it encoding the sound before the stop",
          (long long)releaseMs, (long long)encodingMs);
    QVERIFY2(encodingMs >= 0, "the audio track did not log its stop");
    // The whole stop waits for the stalled sources one second at most; beyond it only
    // the file's finish (an index written, milliseconds) and the wake-ups of a busy
    // machine's threads. Under memcheck everything runs many times slower: there only a
    // Release that returns at all is asked for, the run is about what the reader
    // touches after it.
    const qint64 boundMs = runningUnderMemcheck() ? 10000 : capengine::AudioSource::kStopWaitMs + 500;
    QVERIFY2(releaseMs - encodingMs < boundMs,
             qPrintable(QString("Release took %1 ms beside %2 ms of encoding").arg(releaseMs).arg(encodingMs)));
    QTest::qWait(500);   // the reader left behind wakes and ends

    const QString file = rec.trackFile(capengine::AudioRecording::SystemSound);
    QVERIFY(!file.isEmpty());
    if (!soundAlone) {
        const Probe p = probe(file);
        QVERIFY2(p.ok, "no playable file");
        QVERIFY2(number(p.video, "duration") > 1.6, qPrintable(QString::number(number(p.video, "duration"))));
        QVERIFY(!p.audio.isEmpty());
    }
    // Everything the tracks had encoded before the stall is in their files.
    if (soundAlone) {
        const qint64 inFiles = packetBytes(file) + packetBytes(rec.trackFile(capengine::AudioRecording::Microphone));
        qInfo("%lld bytes of sound in the files, %lld encoded before the stall", inFiles,
              (long long)encodedBeforeStall);
        QVERIFY2(inFiles >= encodedBeforeStall, qPrintable(QString("%1 bytes in the files of %2 encoded before the stall")
                                                               .arg(inFiles).arg(encodedBeforeStall)));
    }
    // The tone up to the stall: what the sound-alone tracks had encoded before it, and in
    // a screen recording most of the 1.2 s (the first sound comes a little after the
    // start). Not under memcheck: it runs the program's threads one at a time and many
    // times slower, and the recording cannot keep real time. Measured there (every core
    // busy): the reader took in 45 s of the 90 s the tone played (the server drops what it
    // cannot hold), the encoders ended 22-62 s behind the clock (a source keeps 5 s for
    // them), and the tracks reached their 40 KB mostly with silence: 0.1-0.5 s of the tone
    // kept, all of it in the files. The byte count above holds there.
    const double kept = loudSeconds(file);
    qInfo("%.2f s of the tone kept", kept);
    if (!runningUnderMemcheck()) {
        const double wanted = soundAlone ? 1.0 : 0.6;
        QVERIFY2(kept > wanted, qPrintable(QString("%1 s of the tone kept").arg(kept)));
    }
}

void TestEngineRecording::microphone_isTheDefaultInputOrNone_data()
{
    QTest::addColumn<bool>("input");
    QTest::newRow("no input, only the output's monitor") << false;
    QTest::newRow("a silent input") << true;
}

// Catches: the microphone read from the server's default source when that is the
// monitor of the output (system sound recorded twice), or from another source than the
// default input.
void TestEngineRecording::microphone_isTheDefaultInputOrNone()
{
    QFETCH(bool, input);
    std::unique_ptr<VirtualMicrophone> microphone;
    if (input) {
        microphone = std::make_unique<VirtualMicrophone>(VirtualMicrophone::Silent);
        QVERIFY(microphone->ready());
    }
    Tone tone(m_dir.path());
    const QString file = path(QString("microphone-%1.mp4").arg(input));
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideo_MP4, file.toUtf8().constData(), videoOpt(20, 1), audioOpt(true, true));
    QVERIFY(rec);
    countdown();
    rec->Start();
    QTest::qWait(1500);
    int source = -1;
    const int stream = microphoneStream(&source);
    rec.reset();
    QCOMPARE(cb.errors.load(), 0);
    if (input) {
        QVERIFY(stream >= 0);
        const QString sources = pactl({"list", "short", "sources"});
        QVERIFY2(sources.split('\n').filter(QString("\t") + VirtualMicrophone::kName + "\t").value(0).startsWith(
                     QString::number(source) + "\t"),
                 qPrintable(QString("the microphone reads source %1 of\n%2").arg(source).arg(sources)));
    } else {
        QCOMPARE(stream, -1);
    }
    // The tone (RMS about 11300) once: twice would be about 22600.
    const double level = soundLevel(file);
    qInfo("sound level %.0f", level);
    QVERIFY2(level > 8000 && level < 15000, qPrintable(QString("sound level %1").arg(level)));
}

// Catches: a vanished microphone that hangs the recording or ends it silently.
void TestEngineRecording::lostMicrophone_reportsCode6AndGoesOn()
{
    VirtualMicrophone microphone(VirtualMicrophone::Silent);
    QVERIFY(microphone.ready());
    Tone tone(m_dir.path());
    const QString file = path("lostmic.mp4");
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideo_MP4, file.toUtf8().constData(),
                     videoOpt(20, 1), audioOpt(true, true));
    QVERIFY(rec);
    countdown();
    rec->Start();
    int stream = -1;
    QTRY_VERIFY_WITH_TIMEOUT((stream = microphoneStream()) >= 0, 3000);
    QTest::qWait(500);
    // The server drops the stream, as when the device is unplugged.
    QCOMPARE(QProcess::execute("pacmd", {"kill-source-output", QString::number(stream)}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(cb.error.load(), 6, 3000);
    const int64_t framesAtLoss = rec->GetFrameCount();
    QTest::qWait(1000);
    QVERIFY(rec->GetFrameCount() > framesAtLoss + 10);   // the picture goes on
    rec.reset();
    QCOMPARE(cb.errors.load(), 1);

    const Probe p = probe(file);
    QVERIFY(p.ok);
    QVERIFY(!p.audio.isEmpty());
    double audioSeconds = 0;
    QVERIFY(soundLevel(file, &audioSeconds) > 3000);   // the system sound goes on
    QVERIFY(std::abs(audioSeconds - number(p.video, "duration")) < 0.3);
}

void TestEngineRecording::lateMicrophone_isRecordedWhole_data()
{
    addSoundAloneRows();
}

// Catches: a microphone whose sound comes two seconds late recorded as scraps (about
// 40 ms every two seconds, the rest silent): the mix went on without it once it was
// 400 ms behind and dropped its blocks when they came. Its sound is stamped where it
// belongs, so the mix waits for it and the stop collects its last blocks; the reader
// the stop leaves waiting for the next block wakes after the recorder is gone (what it
// may touch then is checked under memcheck by the stalled-server test, whose stop
// always leaves its readers behind).
void TestEngineRecording::lateMicrophone_isRecordedWhole()
{
    QFETCH(bool, soundAlone);
    VirtualMicrophone microphone(VirtualMicrophone::LateTone);
    QVERIFY(microphone.ready());
    SoundRecording rec(soundAlone, path("latemic.mp4"));
    Callback cb;
    QVERIFY(rec.open(&cb, false, true));
    countdown();
    QElapsedTimer timer;
    timer.start();
    rec.start();
    QTest::qWait(4000);   // two of its blocks after the start
    const double recorded = timer.nsecsElapsed() / 1e9;
    rec.release();
    QCOMPARE(cb.errors.load(), 0);
    QTest::qWait(2500);   // the reader wakes
    const QString file = rec.trackFile(capengine::AudioRecording::Microphone);
    QVERIFY(!file.isEmpty());

    // The tone in every tenth of a second (RMS about 11500; silence 0).
    const QByteArray data = monoSamples(file, 8000);
    const auto* s = reinterpret_cast<const int16_t*>(data.constData());
    const int windows = int(data.size() / 2 / 800);
    QStringList silent;
    for (int w = 0; w < windows; ++w) {
        double sum = 0;
        for (int i = 0; i < 800; ++i)
            sum += double(s[w * 800 + i]) * s[w * 800 + i];
        if (std::sqrt(sum / 800) < 3000)
            silent << QString::number(w / 10.0, 'f', 1);
    }
    QVERIFY2(windows / 10.0 > recorded - 0.3,
             qPrintable(QString("%1 s of sound for %2 s recorded").arg(windows / 10.0).arg(recorded)));
    QVERIFY2(silent.isEmpty(), qPrintable(QString("%1 of %2 tenths silent, from %3 s")
                                               .arg(silent.size()).arg(windows).arg(silent.join(' '))));
}

void TestEngineRecording::snapshot_writesStillOfRegion()
{
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideo_MP4, path("snap.mp4").toUtf8().constData(),
                     videoOpt(30, 1, CRect{20, 30, 220, 130}), audioOpt(false, false));
    QVERIFY(rec);
    rec->Start();
    // Every image type, read back by its own format.
    const char* const suffixes[] = {"png", "jpg", "bmp", "gif", "tiff", "jpg"};
    for (int type = 0; type < 6; ++type) {
        const QString still = path(QString("still%1.%2").arg(type).arg(suffixes[type]));
        QCOMPARE(rec->Snapshot(still.toUtf8().constData(), type), 0);
        QImage image(still);
        QVERIFY2(!image.isNull(), qPrintable(still));
        QCOMPARE(image.size(), QSize(200, 100));
    }
    QVERIFY(rec->Snapshot(path("bad.xyz").toUtf8().constData(), 42) != 0);
    QVERIFY(!QFile::exists(path("bad.xyz")));
}

// Catches: a watermark that is not composited, or at the wrong place.
void TestEngineRecording::watermark_isBlendedIntoFrames()
{
    // The moving content paints squares of any colour, the mark's red among them.
    PlainSurface plain(m_content.get());
    QVERIFY(plain.shown());
    QImage mark(8, 8, QImage::Format_ARGB32);
    mark.fill(QColor(255, 0, 0));
    const QString markPath = path("mark.png");
    QVERIFY(mark.save(markPath));
    SetWatermark(markPath.toUtf8().constData(), 100, 50, 60, 40);
    // The area round the pointer in plain blue, the pointer inside the region.
    SetMouseNormalColor(0xFF0000FF);
    QCursor::setPos(10 + 250, 10 + 180);
    MouseOpt mouse{};
    mouse.indicator = true;
    const QString file = path("watermark.mp4");
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), videoOpt(20, 1), audioOpt(false, false),
                      mouse, false, WindowList_None, nullptr, 0, nullptr, 0);
    SetWatermark(nullptr, 0, 0, 0, 0);
    SetMouseNormalColor(0x66FFFF00);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(400);
    const QString stillPath = path("watermark-still.png");
    QCOMPARE(rec->Snapshot(stillPath.toUtf8().constData(), 0), 0);
    QTest::qWait(200);
    rec.reset();
    QCursor::setPos(1200, 780);
    const QString frame = path("watermark.png");
    QCOMPARE(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-ss", "0.3", "-i", file, "-frames:v", "1", frame}), 0);
    const auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    const auto blue = [](const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    const QImage image(frame);
    QCOMPARE(image.size(), QSize(320, 240));
    QVERIFY2(red(image.pixelColor(130, 70)), qPrintable(image.pixelColor(130, 70).name()));
    QVERIFY(!red(image.pixelColor(100 + 60 + 6, 50 + 40 + 6)));
    QVERIFY2(blue(image.pixelColor(250 - 6, 180)), qPrintable(image.pixelColor(250 - 6, 180).name()));

    // A still taken during the recording: the screen as it is, without either.
    const QImage still(stillPath);
    QCOMPARE(still.size(), QSize(320, 240));
    QVERIFY2(!red(still.pixelColor(130, 70)), qPrintable(still.pixelColor(130, 70).name()));
    QVERIFY2(!blue(still.pixelColor(250 - 6, 180)), qPrintable(still.pixelColor(250 - 6, 180).name()));
    QCOMPARE(still.pixelColor(130, 70), QColor(0x80, 0x80, 0x80));
}

// Catches: tracks that are silent, out of step, include the paused time, or a size that
// does not grow while recording.
void TestEngineRecording::audioOnly_recordsTwoTracksWithoutPauses()
{
    VirtualMicrophone microphone(VirtualMicrophone::HearsSystemSound);   // hears the tone too
    QVERIFY(microphone.ready());
    Tone tone(m_dir.path());
    Callback cb;
    CBasePtr<CAudioRecoderObject> rec = scAudioRecord(&cb, true, true, 2, nullptr);
    QVERIFY(rec);
    countdown();
    QElapsedTimer timer;
    timer.start();
    rec->Start();
    QTest::qWait(1000);
    const int64_t sizeAfterOne = rec->GetRecordedSize();
    double recorded = timer.nsecsElapsed() / 1e9;
    rec->Pause();
    QTest::qWait(800);
    timer.restart();
    rec->Resume();
    QTest::qWait(1000);
    QVERIFY(rec->GetRecordedSize() > sizeAfterOne);
    QVERIFY(sizeAfterOne > 0);
    recorded += timer.nsecsElapsed() / 1e9;
    rec.reset();
    QCOMPARE(cb.errors.load(), 0);

    std::shared_ptr<capengine::AudioRecording> current = capengine::AudioRecordState::current();
    QVERIFY(current);
    QVERIFY(current->isFinished());
    const double duration = GetAudioRecordDuration();
    qInfo("audio-only: %.3f s for %.3f s unpaused", duration, recorded);
    QVERIFY2(std::abs(duration - recorded) < 0.15, qPrintable(QString::number(duration)));
    for (int track = 0; track < 2; ++track) {
        double seconds = 0;
        const double level = soundLevel(current->trackPath(track), &seconds);
        QVERIFY2(level > 3000, qPrintable(QString("track %1 level %2").arg(track).arg(level)));
        QVERIFY(std::abs(seconds - recorded) < 0.15);
    }
}

// The strip of the boundary frame above the region (3 px high), or null.
static QWidget* topStrip()
{
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->height() == 3 && (!found || w->y() < found->y()))
            found = w;
    }
    return found;
}

static bool isGreen(const QColor& c)
{
    return c.green() > 200 && c.red() < 60 && c.blue() < 60;
}

// Catches: a frame drawn inside the region (it would be recorded), the wrong colours,
// no change of colour on pause, a frame left on screen after Release.
void TestEngineRecording::boundary_isOutsideRegionInRecordAndPauseColours()
{
    // The moving content paints squares of any colour, the frame's green among them.
    PlainSurface plain(m_content.get());
    QVERIFY(plain.shown());
    SetRecordBoxColor(MakeColorPair(0xFF00FF00, 0xFFFFFFFF));
    SetPauseBoxColor(MakeColorPair(0xFF0000FF, 0xFFFFFFFF));
    const QString file = path("boundary.mp4");
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(),
                      videoOpt(20, 1, CRect{100, 100, 300, 250}), audioOpt(false, false), noMouse(),
                      true, WindowList_None, nullptr, 0, nullptr, 0);
    SetRecordBoxColor(kDefaultLineColors);
    SetPauseBoxColor(kDefaultLineColors);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(500);
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shot = screen->grabWindow(0).toImage();
    QVERIFY(isGreen(shot.pixelColor(99, 170)));      // left of the region
    QVERIFY(isGreen(shot.pixelColor(300, 170)));     // right of it (right edge exclusive)
    QVERIFY(isGreen(shot.pixelColor(200, 99)));
    QVERIFY(isGreen(shot.pixelColor(200, 250)));
    QCOMPARE(shot.pixelColor(97, 170), QColor(Qt::white));   // the contrast line outside
    rec->Pause();
    QTest::qWait(200);
    shot = screen->grabWindow(0).toImage();
    QCOMPARE(shot.pixelColor(99, 170), QColor(Qt::blue));
    rec->Resume();
    QTest::qWait(300);
    rec.reset();
    QTest::qWait(100);
    QVERIFY(!topStrip());

    // The first frame (taken while the strips are being mapped) and one of the steady
    // recording: no edge pixel in the frame's colour.
    for (const char* at : {"0", "0.3"}) {
        const QString frame = path(QString("boundary-%1.png").arg(at));
        QCOMPARE(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-ss", at, "-i", file, "-frames:v", "1", frame}), 0);
        const QImage image(frame);
        QCOMPARE(image.size(), QSize(200, 150));
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            green += isGreen(image.pixelColor(0, y)) + isGreen(image.pixelColor(image.width() - 1, y));
        QVERIFY2(green == 0, qPrintable(QString("%1 edge pixels in the frame colour at %2 s").arg(green).arg(at)));
    }
}

void TestEngineRecording::regionModes_followThePointer_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QPoint>("expectedTopLeft");
    // Pointer at (600, 400), region 200 x 150 starting at (0, 0).
    QTest::newRow("around the mouse") << 1 << QPoint(500, 325);
    QTest::newRow("follows the mouse") << 2 << QPoint(401, 251);
}

// Catches: a region that stays put, or is placed off by the pointer's offset.
void TestEngineRecording::regionModes_followThePointer()
{
    QFETCH(int, mode);
    QFETCH(QPoint, expectedTopLeft);
    QCursor::setPos(600, 400);
    QTest::qWait(100);
    MouseOpt mouse{};
    mouse.regionMode = mode;
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, path(QString("mode%1.mp4").arg(mode)).toUtf8().constData(),
                      videoOpt(20, 1, CRect{0, 0, 200, 150}), audioOpt(false, false), mouse, true,
                      WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    rec->Start();
    QTRY_VERIFY_WITH_TIMEOUT(topStrip() && topStrip()->pos() + QPoint(3, 3) == expectedTopLeft, 2000);
    const QString still = path(QString("mode%1.png").arg(mode));
    QCOMPARE(rec->Snapshot(still.toUtf8().constData(), 0), 0);
    const QImage fromRecorder(still);
    const QImage fromScreen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(
        QRect(expectedTopLeft, QSize(200, 150)));
    // The recorder's still is the screen at the moved region (the content changes
    // quickly, so only a part is compared: the region's static corner is off the widget).
    QCOMPARE(fromRecorder.size(), QSize(200, 150));
    QCOMPARE(fromRecorder.pixelColor(199, 149), fromScreen.pixelColor(199, 149));
    rec.reset();
}

struct DragCallback : Callback
{
    int began = 0;
    int ended = 0;
    CRect last{};
    void OnRecordingRegionBeginDrag() override { ++began; }
    void OnRecordingRegionEndDrag(CRect r) override
    {
        ++ended;
        last = r;
    }
};

// Catches: a movable region whose drag neither moves the recording nor reports it, or
// reports a rectangle of another size.
void TestEngineRecording::movableRegion_dragMovesRecordingAndReports()
{
    MouseOpt mouse{};
    mouse.regionMode = 1;
    mouse.movable = 1;
    DragCallback cb;
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, path("movable.mp4").toUtf8().constData(),
                      videoOpt(20, 1, CRect{700, 300, 900, 450}), audioOpt(false, false), mouse,
                      false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    rec->Start();
    QTRY_VERIFY(topStrip() != nullptr);
    QWidget* strip = topStrip();
    QCOMPARE(strip->pos(), QPoint(697, 297));
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(50, 1));
    QCOMPARE(cb.began, 0);   // posted, never inside the event handler's call chain
    QMouseEvent move(QEvent::MouseMove, QPointF(50 + 100, 1 + 50), strip->mapToGlobal(QPointF(150, 51)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    // The strip has moved with the region: the same global point is at (50, 1) again.
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(50, 1));
    QTRY_COMPARE(cb.ended, 1);
    QCOMPARE(cb.began, 1);
    QCOMPARE(cb.last.left, 800.0);
    QCOMPARE(cb.last.top, 350.0);
    QCOMPARE(cb.last.right - cb.last.left, 200.0);
    QCOMPARE(cb.last.bottom - cb.last.top, 150.0);
    QCOMPARE(topStrip()->pos(), QPoint(797, 347));
    rec.reset();
}

// Catches: the pointer, its highlight or the colour setters not reaching the frames.
void TestEngineRecording::pointerDecorations_areDrawnIntoFrames()
{
    // A region off the moving content: the desktop there does not change.
    const CRect region{800, 500, 1000, 650};
    QCursor::setPos(900, 575);
    QTest::qWait(100);
    // A frame of a short recording (stills leave the pointer effects out).
    auto still = [&](MouseOpt mouse, const QString& name) {
        Callback cb;
        const QString movie = path(name + ".mp4");
        VideoOpt lossless = videoOpt(20, 1, region);
        lossless.quality = 6;
        CBasePtr<CScreenRecoderObject> rec =
            scVideoRecord(&cb, OutputVideo_MP4, movie.toUtf8().constData(), lossless,
                          audioOpt(false, false), mouse, false, WindowList_None, nullptr, 0, nullptr, 0);
        if (!rec)
            return QImage();
        rec->Start();
        QTest::qWait(400);
        rec.reset();
        const QString file = path(name + ".png");
        if (QProcess::execute("ffmpeg", {"-v", "error", "-y", "-ss", "0.2", "-i", movie, "-frames:v", "1", file}) != 0)
            return QImage();
        return QImage(file);
    };
    SetMouseNormalColor(0xFFFF0000);
    MouseOpt plain{};
    MouseOpt highlighted{};
    highlighted.indicator = true;
    MouseOpt withCursor{};
    withCursor.cursor = true;
    const QImage a = still(plain, "plain");
    const QImage b = still(highlighted, "highlight");
    const QImage c = still(withCursor, "cursor");
    SetMouseNormalColor(0x66FFFF00);
    QVERIFY(!a.isNull() && !b.isNull() && !c.isNull());
    // The pointer is at (100, 75) of the region; the highlight reaches 24 px round it.
    const QColor ring = b.pixelColor(100 + 15, 75);
    QVERIFY2(ring.red() > 200 && ring.green() < 60, qPrintable(ring.name()));
    QVERIFY(a.pixelColor(100 + 15, 75) != ring);
    QVERIFY(b.pixelColor(100 + 40, 75) == a.pixelColor(100 + 40, 75));
    int changed = 0;
    for (int y = 60; y < 100; ++y)
        for (int x = 85; x < 125; ++x)
            changed += a.pixelColor(x, y) != c.pixelColor(x, y);
    QVERIFY2(changed > 20, qPrintable(QString("%1 pixels of pointer").arg(changed)));
}

void TestEngineRecording::hevc10Bit_recordsTenBitSamples()
{
    SetHEVC10BITEnabled(true);
    const QString file = path("hevc10.mp4");
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideo_MP4, file.toUtf8().constData(),
                     videoOpt(20, 2), audioOpt(false, false));
    SetHEVC10BITEnabled(false);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(500);
    rec.reset();
    const Probe p = probe(file);
    QVERIFY(p.ok);
    QCOMPARE(p.video.value("codec_name").toString(), QString("hevc"));
    QCOMPARE(p.video.value("pix_fmt").toString(), QString("yuv420p10le"));
}

void TestEngineRecording::windowFilter_leavesWindowsOut_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("listRed");      // red in the include list
    QTest::addColumn<bool>("listBlue");
    QTest::addColumn<bool>("redShown");
    QTest::addColumn<bool>("blueShown");
    // Both windows belong to this process: option 2 leaves them out unless included.
    QTest::newRow("2: own windows left out") << 2 << false << false << false << false;
    QTest::newRow("2: included own window kept") << 2 << true << false << true << false;
    QTest::newRow("3: only the listed window") << 3 << false << true << false << true;
}

// Catches: the application's own windows (the control bar) recorded in option 2, or
// windows other than the listed ones recorded in option 3.
void TestEngineRecording::windowFilter_leavesWindowsOut()
{
    QFETCH(int, option);
    QFETCH(bool, listRed);
    QFETCH(bool, listBlue);
    QFETCH(bool, redShown);
    QFETCH(bool, blueShown);
    auto square = [](const char* color, int x) {
        auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        w->setStyleSheet(QString("background: %1;").arg(color));
        w->setGeometry(x, 350, 80, 80);
        w->show();
        return w;
    };
    auto red = square("rgb(255, 0, 0)", 750);
    auto blue = square("rgb(0, 0, 255)", 880);
    QVERIFY(QTest::qWaitForWindowExposed(red.get()));
    QVERIFY(QTest::qWaitForWindowExposed(blue.get()));
    QTest::qWait(100);
    std::vector<uint32_t> include;
    if (listRed)
        include.push_back(uint32_t(red->winId()));
    if (listBlue)
        include.push_back(uint32_t(blue->winId()));
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec = scVideoRecord(
        &cb, OutputVideo_MP4, path(QString("filter%1.mp4").arg(QTest::currentDataTag())).toUtf8().constData(),
        videoOpt(20, 1, CRect{700, 300, 1000, 500}), audioOpt(false, false), noMouse(), false,
        WindowListOption(option), nullptr, 0, include.data(), int(include.size()));
    QVERIFY(rec);
    rec->Start();
    const QString still = path("filter.png");
    QCOMPARE(rec->Snapshot(still.toUtf8().constData(), 0), 0);
    rec.reset();
    const QImage image(still);
    QCOMPARE(image.size(), QSize(300, 200));
    const QColor atRed = image.pixelColor(750 - 700 + 40, 350 - 300 + 40);
    const QColor atBlue = image.pixelColor(880 - 700 + 40, 350 - 300 + 40);
    QCOMPARE(atRed == QColor(255, 0, 0), redShown);
    QCOMPARE(atBlue == QColor(0, 0, 255), blueShown);
}

void TestEngineRecording::oneWindow_recordsTheWindowAndReportsItsEnd_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("resized") << false;
    QTest::newRow("closed") << true;
}

// Catches: a window recording that reads the screen instead of the window (other windows
// over it would be recorded), or that goes on silently when the window changes size or
// goes away.
void TestEngineRecording::oneWindow_recordsTheWindowAndReportsItsEnd()
{
    QFETCH(bool, close);
    auto target = std::make_unique<QWidget>();
    target->setWindowTitle("recorded window");
    target->setStyleSheet("background: rgb(0, 0, 255);");
    target->resize(300, 200);
    target->move(700, 300);
    target->show();
    QVERIFY(QTest::qWaitForWindowExposed(target.get()));
    QTest::qWait(200);
    // A window over part of it: not in a recording of the window alone.
    QWidget cover(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setStyleSheet("background: rgb(255, 0, 0);");
    const QPoint origin = target->mapToGlobal(QPoint(0, 0));
    cover.setGeometry(origin.x(), origin.y(), 100, 100);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    cover.raise();

    const uint32_t id = uint32_t(target->winId());
    VideoOpt video = videoOpt(20, 1);
    video.windowRect = CRect{0, 0, 300, 200};
    const QString file = path(QString("window%1.mp4").arg(close));
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video, audioOpt(false, false),
                      noMouse(), false, WindowList_OneWindow, nullptr, 0, &id, 1);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(500);
    if (close)
        target.reset();
    else
        target->resize(320, 220);
    QTRY_COMPARE_WITH_TIMEOUT(cb.error.load(), close ? 5 : 4, 3000);
    rec.reset();

    const QString frame = path(QString("window%1.png").arg(close));
    QCOMPARE(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-ss", "0.3", "-i", file, "-frames:v", "1", frame}), 0);
    const QImage image(frame);
    QCOMPARE(image.size(), QSize(300, 200));
    const QColor covered = image.pixelColor(50, 50);
    QVERIFY2(covered.blue() > 200 && covered.red() < 60, qPrintable(covered.name()));
}

// Catches: a recording of only chosen windows going on over black once every one of
// them was closed, with nothing reported.
void TestEngineRecording::onlyListedWindows_reportTheirEnd()
{
    auto first = std::make_unique<QWidget>();
    auto second = std::make_unique<QWidget>();
    for (QWidget* w : {first.get(), second.get()}) {
        w->resize(120, 80);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    const uint32_t ids[2] = {uint32_t(first->winId()), uint32_t(second->winId())};
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, path("listed-gone.mp4").toUtf8().constData(), videoOpt(20, 1),
                      audioOpt(false, false), noMouse(), false, WindowList_OnlyListed, nullptr, 0, ids, 2);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(400);
    first.reset();
    QTest::qWait(800);
    QCOMPARE(cb.errors.load(), 0);   // one is still there
    second.reset();
    QTRY_COMPARE_WITH_TIMEOUT(cb.error.load(), 5, 3000);
    QTest::qWait(600);
    QCOMPARE(cb.errors.load(), 1);   // once
    rec.reset();
    QVERIFY(probe(path("listed-gone.mp4")).ok);
}

void TestEngineRecording::audioOnly_refusesNoSource()
{
    Callback cb;
    QVERIFY(!scAudioRecord(&cb, false, false, 2, nullptr));
    QVERIFY(!scAudioRecord(nullptr, true, false, 2, nullptr));
}

// Catches: sound or picture shifted from when it happened (the video track starting later
// than the sound because of the encoder's reordering delay, device latency ignored or
// counted twice, the two clocks started apart, blocks of system sound stamped later than
// they played), at the start and after a pause; and sound that drifts away from the
// picture as the recording goes on (its time line running faster or slower than the clock
// the picture is stamped with).
//
// Each track is measured against the clock, not against the other: the file's time 0 is
// the recording clock's start, so an event at steady time t belongs at t - start (less
// the pause). Each beep is written into a steady playback stream at the sample that
// plays when its flash is due, and when that sample played is known from the stream's
// own clock, not from when a player thread got round to it. Each flash is a square that
// brightens one grey level a millisecond from its beginning, so every frame showing it
// says when it was grabbed, to the millisecond, wherever the ticks fall: compared only
// by the first frame that showed the flash, a picture a frame late or early could not be
// told from sound as far off, and system sound stamped 36 ms late passed as 20-odd.
// For measurements: OV_SYNC_PAIRS and OV_SYNC_SPACING_MS make the recording as long as
// wanted, and OV_SYNC_MICROPHONE=1 also records through a microphone. The test's only
// microphone is a virtual input that hears the sink, whose blocks are timed by the
// latency it reports; on a machine kept busy that alone put its sound up to 11 ms off
// in one run of five, too close to the bound for a routine run to judge the engine by.
void TestEngineRecording::soundAndPicture_stayInStep_data()
{
    QTest::addColumn<bool>("microphone");
    QTest::newRow("system sound") << false;
    QTest::newRow("microphone hearing the output") << true;
}

void TestEngineRecording::soundAndPicture_stayInStep()
{
    QFETCH(bool, microphone);
    if (microphone && !qEnvironmentVariableIsSet("OV_SYNC_MICROPHONE"))
        QSKIP("a measurement: set OV_SYNC_MICROPHONE=1");
    const int perPhase = qEnvironmentVariableIsSet("OV_SYNC_PAIRS") ? qEnvironmentVariableIntValue("OV_SYNC_PAIRS") : 4;
    const int spacingMs =
        qEnvironmentVariableIsSet("OV_SYNC_SPACING_MS") ? qEnvironmentVariableIntValue("OV_SYNC_SPACING_MS") : 1000;
    std::unique_ptr<VirtualMicrophone> mic;
    if (microphone) {
        mic = std::make_unique<VirtualMicrophone>(VirtualMicrophone::HearsSystemSound);
        QVERIFY(mic->ready());
    }
    QWidget flash(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    flash.setAutoFillBackground(true);
    flash.setPalette(QPalette(Qt::black));
    flash.setGeometry(700, 300, 200, 150);
    flash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&flash));

    ScheduledBeeps beeps;
    QVERIFY(beeps.start());
    const auto waitUntil = [](int64_t us) {
        const int64_t ms = (us - steadyUs()) / 1000 - 5;
        if (ms > 0)
            QTest::qWait(int(ms));
        while (steadyUs() < us)
            QCoreApplication::processEvents();
    };
    // A flash due at dueUs with its beep, drawn on screen level by level (each after the
    // server drew the one before); returns when it began.
    constexpr int kFirstLevel = 30;
    constexpr int kRampMs = 200;
    const auto paint = [&](int level) {
        flash.setPalette(QPalette(QColor(level, level, level)));
        flash.repaint();
        QGuiApplication::sync();
    };
    const auto flashAndBeep = [&](int64_t dueUs) {
        beeps.beepAt(dueUs);
        waitUntil(dueUs);
        const int64_t beganUs = steadyUs();
        int shown = -1;
        for (int64_t now = beganUs; now - beganUs < kRampMs * 1000; now = steadyUs()) {
            const int level = kFirstLevel + int((now - beganUs) / 1000);
            if (level != shown)
                paint(level);
            shown = level;
            // Asleep until the next level is due: spinning, this thread took a core from
            // the player of the beeps on a busy machine.
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::microseconds(beganUs + int64_t(level - kFirstLevel + 1) * 1000)));
        }
        paint(0);
        QTest::qWait(200);
        return beganUs;
    };

    const QString file = path("sync.mp4");
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        recordRegion(&cb, OutputVideo_MP4, file.toUtf8().constData(),
                     videoOpt(30, 1, CRect{700, 300, 900, 450}), audioOpt(!microphone, microphone));
    QVERIFY(rec);
    countdown();
    // Flashes with a beep each before a pause and after it; each phase is judged by its
    // median, so one late wake-up of a busy machine does not decide.
    std::vector<int64_t> flashUs;
    int64_t pausedUs = 0;
    // The recording's clock starts (and stops and goes on) within these calls.
    const int64_t startCalledUs = steadyUs();
    rec->Start();
    const int64_t startBracketUs = steadyUs() - startCalledUs;
    QTest::qWait(800);
    for (int phase = 0; phase < 2; ++phase) {
        if (phase == 1) {
            pausedUs = steadyUs();
            rec->Pause();
            QTest::qWait(700);
            pausedUs = steadyUs() - pausedUs;
            rec->Resume();
            QTest::qWait(600);
        }
        // Due times a whole spacing apart from a start that leaves the player time to
        // schedule the first beep.
        const int64_t firstUs = steadyUs() + 300000;
        for (int k = 0; k < perPhase; ++k)
            flashUs.push_back(flashAndBeep(firstUs + int64_t(k) * spacingMs * 1000));
        QTest::qWait(300);
    }
    QTest::qWait(200);
    rec.reset();
    const double wallSeconds = (steadyUs() - startCalledUs - pausedUs) / 1e6;
    const std::vector<int64_t> playedUs = beeps.stop();
    QCOMPARE(cb.errors.load(), 0);
    // A failure says what the player and the recorder saw of the sound server's timing.
    struct OnFailure
    {
        std::function<void()> tell;
        ~OnFailure()
        {
            if (QTest::currentTestFailed())
                tell();
        }
    } onFailure{[&] {
        QString spread;
        for (int64_t us : beeps.originSpreadUs())
            spread += QString(" %1").arg(us / 1e3, 0, 'f', 1);
        qInfo("the player's stream ran dry %d times; its origins around each beep lay within (ms):%s",
              beeps.ranDry(), qPrintable(spread));
        for (const QString& line : ScreenRecordingTest::engineLog().split('\n')) {
            if (line.contains("sound"))
                qInfo("engine: %s", qPrintable(line));
        }
    }};

    // Where each flash began on the file's time line, by the frames that show it: a frame
    // showing level L was grabbed L - kFirstLevel milliseconds after the beginning, and
    // up to a step later (half a millisecond is added). The median of the flash's frames.
    QVector<double> picture;
    std::vector<double> began;
    const QVector<SyncMarkers::Shade> shades = pictureShades(file);
    for (int i = 0; i <= shades.size(); ++i) {
        if (i < shades.size() && shades[i].level >= kFirstLevel - 4) {
            began.push_back(shades[i].time - ((shades[i].level - kFirstLevel) / 1000.0 + 0.0005));
        } else if (!began.empty()) {
            std::sort(began.begin(), began.end());
            picture << began[began.size() / 2];
            began.clear();
        }
    }
    const QVector<double> sound = soundOnsets(file);
    const int pairs = 2 * perPhase;
    QCOMPARE(int(playedUs.size()), pairs);
    QCOMPARE(sound.size(), pairs);
    QCOMPARE(picture.size(), pairs);
    // The whole file: as much sound as picture, 48000 samples a second.
    const Probe p = probe(file);
    const double videoSeconds = number(p.video, "duration");
    const int64_t samples = MediaProbe::monoSamples(file, 48000).size() / 2;
    qInfo("picture %.3f s, sound %.3f s (%lld samples), recorded for %.3f s; Start took %.1f ms", videoSeconds,
          samples / 48000.0, (long long)samples, wallSeconds, startBracketUs / 1e3);
    QVERIFY2(std::abs(samples / 48000.0 - videoSeconds) <= 0.1,
             qPrintable(QString("%1 s of sound in %2 s of picture").arg(samples / 48000.0).arg(videoSeconds)));

    std::vector<std::pair<double, double>> moved;   // (seconds since the first pair, sound moved)
    for (int phase = 0; phase < 2; ++phase) {
        const int first = phase * perPhase;
        std::vector<double> soundLate, pictureLate, shifts;
        const int64_t pause = phase ? pausedUs : 0;
        for (int i = first; i < first + perPhase; ++i) {
            // How much later than the clock says each track holds its event, taking the
            // clock's start as the call of Start: the clock started up to the call's
            // length later, which makes both tracks seem as much late.
            const double soundAt = (playedUs[size_t(i)] - startCalledUs - pause) / 1e6;
            const double pictureAt = (flashUs[size_t(i)] - startCalledUs - pause) / 1e6;
            soundLate.push_back(sound[i] - soundAt);
            pictureLate.push_back(picture[i] - pictureAt);
            shifts.push_back(soundLate.back() - pictureLate.back());
            // Where the sound sits against the sink's clock since the recording's first
            // beep, the pause taken out.
            const double since = (playedUs[size_t(i)] - playedUs[0] - pause) / 1e6;
            const double soundMoved = (sound[i] - sound[0]) - since;
            qInfo("pair %d: picture %.4f s, %+.4f s from the clock; sound %.4f s, %+.4f s from the clock; "
                  "sound - picture %+.4f s; since the first pair the sound moved %+.4f s",
                  i, picture[i], pictureLate.back(), sound[i], soundLate.back(), shifts.back(), soundMoved);
            moved.emplace_back(since, soundMoved);
            // Also where a pause was taken out of the sound for longer or shorter than it
            // lasted.
            QVERIFY2(std::abs(soundMoved) <= 0.02,
                     qPrintable(QString("pair %1: the sound moved %2 s from its time").arg(i).arg(soundMoved)));
        }
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const QString when = phase ? "after the pause" : "at the start";
        const double bracket = startBracketUs / 1e6;
        for (const auto& [track, late] : {std::make_pair(QString("sound"), median(soundLate)),
                                          std::make_pair(QString("picture"), median(pictureLate))}) {
            QVERIFY2(late <= 0.02 && late + bracket >= -0.02,
                     qPrintable(QString("%1: the %2 %3 s from the clock (its start known within %4 s)")
                                    .arg(when, track).arg(late).arg(bracket)));
        }
        const double shift = median(shifts);
        QVERIFY2(std::abs(shift) <= 0.02, qPrintable(QString("%1: sound %2 s after the picture").arg(when).arg(shift)));
    }
    // How fast the sound moves away over the recording: the median of the slopes between
    // every two pairs, so a pair that one late wake-up put a few milliseconds off does not
    // decide. Sound 0.3 % fast or slow is 1.8 s off after ten minutes.
    std::vector<double> slopes;
    for (size_t j = 0; j < moved.size(); ++j) {
        for (size_t k = j + 1; k < moved.size(); ++k)
            slopes.push_back((moved[k].second - moved[j].second) / (moved[k].first - moved[j].first));
    }
    std::sort(slopes.begin(), slopes.end());
    const double rate = slopes[slopes.size() / 2];
    QVERIFY2(std::abs(rate) <= 0.003,
             qPrintable(QString("the sound moves %1 ms a second against the picture").arg(rate * 1000)));
}

void TestEngineRecording::arrivalClock_timesBlocksByTheirSamples_data()
{
    QTest::addColumn<int>("lateMs");       // each block read up to this late (one-sided)
    QTest::addColumn<int>("gapMs");        // the stream stops this long after 2 s (0: never)
    QTest::addColumn<int>("slowerPpm");    // the sound card's clock slower than the system's
    QTest::addColumn<int>("starvedMs");    // the reader kept from reading this long after 2 s
    QTest::addColumn<int>("catchUpUs");    // then each block kept for it read this long after the one before
    QTest::newRow("read on time") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("read up to 40 ms late, in bursts") << 40 << 0 << 0 << 0 << 0;
    QTest::newRow("a 300 ms gap in the stream") << 40 << 300 << 0 << 0 << 0;
    QTest::newRow("a card 0.05 % slow") << 20 << 0 << 500 << 0 << 0;
    QTest::newRow("the reader kept away 1 s") << 0 << 0 << 0 << 1000 << 0;
    QTest::newRow("kept away 1 s, catching up slowly") << 0 << 0 << 0 << 1000 << 5000;
    QTest::newRow("kept away 150 ms, read late besides") << 40 << 0 << 0 << 150 << 0;
    QTest::newRow("a 300 ms gap, then kept away 500 ms") << 0 << 300 << 0 << 500 << 0;
    QTest::newRow("a 1 s gap, then kept away 2 s") << 0 << 1000 << 0 << 2000 << 0;
}

// Catches: system sound timed by when its blocks were read, so a busy machine's late
// reads put the sound behind the picture; a gap in the stream (a stalled server) or a
// slightly slow sound card not followed; a reader kept from reading for a while (a busy
// machine) whose backlog, read all at once, was put on one instant, so that all of it
// but the last block fell on sound already placed and was lost.
void TestEngineRecording::arrivalClock_timesBlocksByTheirSamples()
{
    QFETCH(int, lateMs);
    QFETCH(int, gapMs);
    QFETCH(int, slowerPpm);
    QFETCH(int, starvedMs);
    QFETCH(int, catchUpUs);
    constexpr int kRate = 48000, kFrames = 480;   // 10 ms blocks
    constexpr int kBlocks = 500;
    capengine::ArrivalClock clock(kRate);
    QRandomGenerator random(7);
    std::vector<int64_t> rendered, stamps;
    std::vector<bool> judged;
    bool onTimeSeen = false;
    int64_t wakeUs = 0;   // when the reader kept away reads again
    int64_t previousArrival = 0;
    for (int k = 0; k < kBlocks; ++k) {
        // When the block's first sample was rendered, on the system clock.
        int64_t renderedUs = int64_t(k) * 10000 * (1000000 + slowerPpm) / 1000000 + 1000000;
        if (gapMs > 0 && k >= 200)
            renderedUs += gapMs * 1000;
        // Late by a random amount; every fifth block read at once with the one after it.
        int64_t late = lateMs > 0 ? int64_t(random.bounded(lateMs * 1000)) : 0;
        if (lateMs > 0 && k % 5 == 0)
            late += 10000;
        if (k % 7 == 3)
            late = 0;   // now and then a read on time
        int64_t arrival = renderedUs + 10000 + late;
        if (starvedMs > 0 && k >= 200) {
            // Nothing is read from the first block after 2 s on until starvedMs later;
            // then what waited is read one block every catchUpUs.
            if (k == 200)
                wakeUs = arrival + starvedMs * 1000;
            const bool waited = arrival < wakeUs || (catchUpUs > 0 && arrival < previousArrival + catchUpUs);
            arrival = std::max(arrival, wakeUs);
            if (waited)
                arrival = std::max(arrival, previousArrival + catchUpUs);
            late = arrival - renderedUs - 10000;
        }
        previousArrival = arrival;
        clock.read(arrival, kFrames);
        int64_t start = 0;
        while (clock.take(start))
            stamps.push_back(start);
        rendered.push_back(renderedUs);
        // With late reads, judged once a block was read on time since the start and
        // since the gap; without, every block (those kept from the reader too).
        if (late == 0 && (gapMs == 0 || k >= 200))
            onTimeSeen = true;
        if (gapMs > 0 && k == 200)
            onTimeSeen = false;
        judged.push_back(lateMs == 0 || onTimeSeen);
    }
    clock.release();
    int64_t start = 0;
    while (clock.take(start))
        stamps.push_back(start);
    QCOMPARE(int(stamps.size()), kBlocks);
    QVERIFY(onTimeSeen);
    int64_t worst = 0;
    int worstBlock = -1;
    for (int k = 0; k < kBlocks; ++k) {
        if (!judged[size_t(k)])
            continue;
        const int64_t off = std::abs(stamps[size_t(k)] - rendered[size_t(k)]);
        if (off > worst) {
            worst = off;
            worstBlock = k;
        }
    }
    QVERIFY2(worst <= 1000, qPrintable(QString("block %1 stamped %2 us from its time").arg(worstBlock).arg(worst)));
}

void TestEngineRecording::soundTimeline_followsBlockTimesWithoutJumps_data()
{
    QTest::addColumn<int>("stepMs");       // the blocks' times jump this much after 2 s
    QTest::addColumn<bool>("newRun");      // the jump comes with a new run (a pause)
    QTest::addColumn<int>("slowerPpm");    // the sound card's clock slower than the recording's
    QTest::newRow("steady") << 0 << false << 0;
    QTest::newRow("times 15 ms later from 2 s on") << 15 << false << 0;
    QTest::newRow("times 8 ms earlier from 2 s on") << -8 << false << 0;
    QTest::newRow("a card 0.05 % slow") << 0 << false << 500;
    QTest::newRow("a jump of 300 ms") << 300 << false << 0;
    QTest::newRow("a new run 12 ms later") << 12 << true << 0;
    QTest::newRow("a new run 7 ms earlier") << -7 << true << 0;
}

// Catches: sound put where its blocks' times do not say: the resampler's positions off
// from the samples it handed out once it first stretched (the sound then jumped by that
// much whenever a position was next taken from it, at random), a run after a pause
// appended to the sound before it instead of placed at its time, or times that the
// sound does not come to follow.
void TestEngineRecording::soundTimeline_followsBlockTimesWithoutJumps()
{
    QFETCH(int, stepMs);
    QFETCH(bool, newRun);
    QFETCH(int, slowerPpm);
    constexpr int kRate = 48000, kFrames = 480;
    capengine::SoundTimeline timeline(kRate, 2);
    QVERIFY(timeline.init());
    const std::vector<float> block(size_t(kFrames) * 2, 0.25f);
    std::vector<float> out;
    int64_t end = -1;   // where the samples handed out so far end
    for (int k = 0; k < 800; ++k) {
        int64_t stampUs = int64_t(k) * 10000 * (1000000 + slowerPpm) / 1000000;
        if (k >= 200)
            stampUs += stepMs * 1000;
        if (newRun && k == 200)
            timeline.startRun();
        int produced = 0;
        const int64_t position = timeline.place(block.data(), kFrames, stampUs, out, produced);
        QVERIFY(produced > 0);
        const int64_t stamped = stampUs * kRate / 1000000;
        if (newRun && k == 200) {
            QVERIFY2(std::abs(position - stamped) <= 1,
                     qPrintable(QString("the new run starts %1 samples from its time").arg(position - stamped)));
        } else if (end >= 0) {
            QVERIFY2(position == end, qPrintable(QString("block %1 put %2 samples from where the sound before it ended")
                                                     .arg(k).arg(position - end)));
        }
        end = position + produced;
    }
    // The last block's samples end where its time says, within 2 ms: differences under
    // 1 ms are left alone, and the resampler holds back a few samples of its own.
    const int64_t lastStampUs = int64_t(799) * 10000 * (1000000 + slowerPpm) / 1000000 + stepMs * 1000;
    const int64_t due = (lastStampUs + 10000) * kRate / 1000000;
    QVERIFY2(std::abs(end - due) <= kRate / 500,
             qPrintable(QString("the sound ends %1 samples from its time").arg(end - due)));
}

// Catches: a recording left unfinished (unplayable) when the engine ends under it, or a
// crash when its handle is released afterwards. Runs last: it ends the engine.
void TestEngineRecording::uninitialize_finishesRunningRecording()
{
    const QString file = path("uninit.mp4");
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), videoOpt(20, 1),
                      audioOpt(true, false), noMouse(), true, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(1000);
    scUninitialize();
    const Probe p = probe(file);
    QVERIFY(p.ok);
    QVERIFY(number(p.video, "duration") > 0.8);
    rec->Pause();   // inert: nothing happens
    rec.reset();
    QVERIFY(!topStrip());
    QCOMPARE(scInitialize(), 0);
}

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--child-record") == 0)
            return runChildRecorder(argc, argv, argv[i + 1]);
    }
    QApplication app(argc, argv);
    TestEngineRecording test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine_recording.moc"
