// Recordings of a mostly still screen under a private X server: frames without a change on
// screen reuse the last picture, and the file still shows every change at its tick and at
// its place, no pointer trail, and the same pictures as when every frame is read.
#include "engine/capengine.h"
#include "engine/core/enginelog.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kFps = 10;
const CRect kRegion{0, 0, 320, 240};

struct Callback : CRecoderCallback
{
    std::atomic<int> error{0};
    void OnError(SRErrorCode code) override { error = int(code); }
    void OnRecordingRegionBeginDrag() override {}
    void OnRecordingRegionEndDrag(CRect) override {}
};

// A plain grey desktop with one small square whose colour the test sets.
class StillDesktop
{
public:
    StillDesktop()
        : m_desktop(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
          m_square(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint)
    {
        m_desktop.setGeometry(0, 0, 640, 480);
        m_desktop.setStyleSheet("background: #808080");
        m_square.setGeometry(100, 60, 40, 40);
        setColour(Qt::red);
        m_desktop.show();
        m_square.show();
    }
    bool shown() { return QTest::qWaitForWindowExposed(&m_desktop) && QTest::qWaitForWindowExposed(&m_square); }
    // Paints at once and waits until the server drew it.
    void setColour(const QColor& c)
    {
        m_square.setStyleSheet(QString("background: %1").arg(c.name()));
        m_square.repaint();
        QApplication::sync();
    }

private:
    QWidget m_desktop;
    QWidget m_square;
};

// Every frame of the file as an image.
QVector<QImage> decode(const QString& file, int width, int height)
{
    QProcess ff;
    ff.start("ffmpeg", {"-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ff.waitForFinished(60000);
    const QByteArray raw = ff.readAllStandardOutput();
    QVector<QImage> frames;
    const int size = width * height * 3;
    for (int at = 0; at + size <= raw.size(); at += size)
        frames.push_back(QImage(reinterpret_cast<const uchar*>(raw.constData() + at), width, height,
                                width * 3, QImage::Format_RGB888).copy());
    return frames;
}

bool near(const QColor& a, const QColor& b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Mean absolute difference per channel of two frames.
double difference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

// The engine's count of reused frames in its last "frames were the last picture" line.
long long reusedFrames()
{
    QFile log(capengine::EngineLog::filePath(0));
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromUtf8(log.readAll());
    const auto matches = QRegularExpression("capture: (\\d+) of (\\d+) frames were the last picture").globalMatch(text);
    long long reused = -1;
    for (auto it = matches; it.hasNext();)
        reused = it.next().captured(1).toLongLong();
    return reused;
}

// H.264 of the test's region at the test's rate.
VideoOpt regionVideo()
{
    VideoOpt video{};
    video.rect = kRegion;
    video.fps = kFps;
    video.codec = kVideoCodecH264;
    video.quality = 3;
    return video;
}

void setFullFrames(bool full)
{
    if (full)
        qputenv("OV_ENGINE_FULL_FRAMES", "1");
    else
        qunsetenv("OV_ENGINE_FULL_FRAMES");
}

} // namespace

class TestEngineRecordingDamage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void changes_reachTheFileAtTheirTick_data();
    void changes_reachTheFileAtTheirTick();
    void movingPointer_leavesNoTrail();
    void stillScreen_sameFramesWithAndWithoutTracking();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestEngineRecordingDamage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(scInitialize(), 0);
    UseDisplay(0);
}

void TestEngineRecordingDamage::cleanupTestCase()
{
    setFullFrames(false);
    scUninitialize();
}

void TestEngineRecordingDamage::changes_reachTheFileAtTheirTick_data()
{
    QTest::addColumn<bool>("fullFrames");
    QTest::newRow("changes followed") << false;
    QTest::newRow("every frame read") << true;
}

void TestEngineRecordingDamage::changes_reachTheFileAtTheirTick()
{
    QFETCH(bool, fullFrames);
    setFullFrames(fullFrames);
    QCursor::setPos(600, 400);   // off the region
    StillDesktop desktop;
    QVERIFY(desktop.shown());
    QTest::qWait(200);

    Callback cb;
    const VideoOpt video = regionVideo();
    AudioOpt audio{};
    const QString file = path(QString("changes-%1.mp4").arg(fullFrames));
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video, audio, MouseOpt{},
                      false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    QElapsedTimer clock;
    clock.start();
    rec->Start();
    // The first frame comes with the first tick (the goal is far below this bound).
    QVERIFY(QTest::qWaitFor([&] { return rec->GetFrameCount() > 0; }, 1000));
    const qint64 firstFrameMs = clock.elapsed();
    qInfo("Start to first frame: %lld ms", firstFrameMs);

    const QColor colours[] = {Qt::green, Qt::blue, Qt::yellow};
    QVector<double> changedAt;
    for (const QColor& c : colours) {
        QTest::qWait(700);
        desktop.setColour(c);
        changedAt.push_back(clock.elapsed() / 1000.0);
    }
    QTest::qWait(700);
    rec.reset();
    QCOMPARE(cb.error.load(), 0);

    const QVector<QImage> frames = decode(file, 320, 240);
    QVERIFY2(frames.size() >= 25, qPrintable(QString("%1 frames").arg(frames.size())));
    auto firstWith = [&](const QColor& c) {
        for (int i = 0; i < frames.size(); ++i)
            if (near(frames[i].pixelColor(120, 80), c))
                return i;
        return -1;
    };
    for (int k = 0; k < 3; ++k) {
        const int first = firstWith(colours[k]);
        // The frame of the first tick after the change, give or take one frame for the
        // time the server and the capture take.
        const int due = int(std::ceil(changedAt[k] * kFps));
        QVERIFY2(first >= due - 1 && first <= due + 1,
                 qPrintable(QString("%1 first in frame %2, changed for frame %3").arg(colours[k].name()).arg(first).arg(due)));
    }
    // At its place and nothing stale: every pixel of the last frame is the square's new
    // colour inside it and the desktop's grey outside.
    const QImage last = frames.last();
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inSquare = x >= 102 && x < 138 && y >= 62 && y < 98;
            const bool onEdge = x >= 98 && x < 142 && y >= 58 && y < 102 && !inSquare;
            if (onEdge)
                continue;   // the codec blurs the border by a pixel or two
            if (!near(last.pixelColor(x, y), inSquare ? QColor(Qt::yellow) : QColor(0x80, 0x80, 0x80)))
                ++wrong;
        }
    QCOMPARE(wrong, 0);
    const long long reused = reusedFrames();
    if (fullFrames)
        QCOMPARE(reused, 0LL);
    else   // most ticks saw no change and were not read
        QVERIFY2(reused > frames.size() / 2, qPrintable(QString("%1 of %2 reused").arg(reused).arg(frames.size())));
}

void TestEngineRecordingDamage::movingPointer_leavesNoTrail()
{
    setFullFrames(false);
    QCursor::setPos(600, 400);
    StillDesktop desktop;
    QVERIFY(desktop.shown());
    desktop.setColour(QColor(0x80, 0x80, 0x80));
    QTest::qWait(200);
    Callback cb;
    const VideoOpt video = regionVideo();
    MouseOpt mouse{};
    mouse.cursor = true;
    mouse.indicator = true;
    const QString file = path("pointer.mp4");
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video, AudioOpt{}, mouse,
                      false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(300);
    for (int x = 20; x <= 300; x += 20) {
        QCursor::setPos(x, 120);
        QTest::qWait(60);
    }
    QCursor::setPos(600, 400);   // out of the region again
    QTest::qWait(600);
    rec.reset();
    QCOMPARE(cb.error.load(), 0);
    const QVector<QImage> frames = decode(file, 320, 240);
    QVERIFY(frames.size() > 10);
    // The pointer was in the picture on its way...
    bool seen = false;
    for (const QImage& f : frames)
        for (int x = 0; x < 320 && !seen; x += 2)
            seen = !near(f.pixelColor(x, 120), QColor(0x80, 0x80, 0x80), 40);
    QVERIFY(seen);
    // ...and left nothing behind.
    int trail = 0;
    const QImage last = frames.last();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            trail += !near(last.pixelColor(x, y), QColor(0x80, 0x80, 0x80));
    QCOMPARE(trail, 0);
}

void TestEngineRecordingDamage::stillScreen_sameFramesWithAndWithoutTracking()
{
    QCursor::setPos(600, 400);
    StillDesktop desktop;
    QVERIFY(desktop.shown());
    QTest::qWait(200);
    QVector<QImage> runs[2];
    for (int full = 0; full < 2; ++full) {
        setFullFrames(full == 1);
        Callback cb;
        const VideoOpt video = regionVideo();
        const QString file = path(QString("still-%1.mp4").arg(full));
        CBasePtr<CScreenRecoderObject> rec =
            scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video, AudioOpt{},
                          MouseOpt{}, false, WindowList_None, nullptr, 0, nullptr, 0);
        QVERIFY(rec);
        rec->Start();
        QTest::qWait(1500);
        rec.reset();
        QCOMPARE(cb.error.load(), 0);
        runs[full] = decode(file, 320, 240);
        QVERIFY(runs[full].size() >= 12);
    }
    // Same rate, same pictures within the codec's tolerance.
    QVERIFY(std::abs(runs[0].size() - runs[1].size()) <= 2);
    for (int i = 0; i < std::min(runs[0].size(), runs[1].size()); ++i)
        QVERIFY2(difference(runs[0][i], runs[1][i]) < 2.0, qPrintable(QString("frame %1").arg(i)));
    setFullFrames(false);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestEngineRecordingDamage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine_recording_damage.moc"
