// Recordings of a mostly still screen under a private X server: frames without a change on
// screen reuse the last picture and ticks with changes read only the parts drawn, and the
// file still shows every change at its tick and at its place, no pointer trail, and the
// same pictures as when every frame is read.
#include "engine/capengine.h"
#include "engine/core/enginelog.h"
#include "engine/recording/frameconverter.h"
#include "engine/recording/threadchoice.h"
#include "screenrecordingtest.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <climits>
#include <cstdlib>

using ScreenRecordingTest::engineLog;
using ScreenRecordingTest::lastLoggedNumber;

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
    // The pointer's image over the desktop; shown at once.
    void setPointer(const QCursor& cursor)
    {
        m_desktop.setCursor(cursor);
        QApplication::sync();
    }
    // Draws all of it again, unchanged: the capture reads the whole region.
    void repaintAll()
    {
        m_desktop.repaint();
        m_square.repaint();
        QApplication::sync();
    }

private:
    QWidget m_desktop;
    QWidget m_square;
};

// Every frame of the file as an image; what the decoder said about it into `complaints`.
QVector<QImage> decode(const QString& file, int width, int height, QByteArray* complaints = nullptr)
{
    QProcess ff;
    ff.start("ffmpeg", {"-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ff.waitForFinished(60000);
    const QByteArray raw = ff.readAllStandardOutput();
    if (complaints)
        *complaints = ff.readAllStandardError();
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
    return lastLoggedNumber("capture: (\\d+) of (\\d+) frames were the last picture");
}

// H.264 at the test's rate; quality 6 is lossless, so the decoded pictures are the
// screen's within rounding.
VideoOpt regionVideo(const CRect& rect = kRegion, int quality = 3)
{
    VideoOpt video{};
    video.rect = rect;
    video.fps = kFps;
    video.codec = kVideoCodecH264;
    video.quality = quality;
    return video;
}

// Paints each colour in turn, waitMs apart (and before the first); when each was
// painted, in seconds of the clock.
QVector<double> paintInTurn(const QVector<QColor>& colours, int waitMs, const QElapsedTimer& clock,
                            const std::function<void(const QColor&)>& paint)
{
    QVector<double> paintedAt;
    for (const QColor& c : colours) {
        QTest::qWait(waitMs);
        paint(c);
        paintedAt.push_back(clock.elapsed() / 1000.0);
    }
    return paintedAt;
}

// Empty when the colour is first at the point in the frame of the first tick after it
// was painted, give or take one frame for the time the server and the capture take (or
// up to `late` frames after); else what the frames show.
QString shownInTime(const QVector<QImage>& frames, const QPoint& at, const QColor& c, double paintedAt, int late = 1)
{
    int first = -1;
    for (int i = 0; i < frames.size() && first < 0; ++i)
        if (near(frames[i].pixelColor(at), c))
            first = i;
    const int due = int(std::ceil(paintedAt * kFps));
    if (first >= due - 1 && first <= due + late)
        return {};
    return QString("%1 first in frame %2, painted for frame %3").arg(c.name()).arg(first).arg(due);
}

void setFullFrames(bool full)
{
    if (full)
        qputenv("OV_ENGINE_FULL_FRAMES", "1");
    else
        qunsetenv("OV_ENGINE_FULL_FRAMES");
}

// Grey content the test steps through, one state at a time, in a 320 × 240 window at the
// region's place. Grey only, and text without smoothing, so a lossless recording gives
// the screen's pixels back within a step of rounding.
class SteppedContent : public QWidget
{
public:
    enum Kind { Still, SmallArea, FullMotion, ScrollingText };

    explicit SteppedContent(Kind kind)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint), m_kind(kind)
    {
        setGeometry(0, 0, 320, 240);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Shows state k and waits until the server drew it. Only what changes is painted again,
    // as an application would, so the capture is told of that part alone.
    void setState(int k)
    {
        m_state = k;
        repaint(changing());
        QApplication::sync();
    }
    // Another kind of content from state k on: all of it is painted again.
    void setKind(Kind kind, int k)
    {
        m_kind = kind;
        m_state = k;
        repaint();
        QApplication::sync();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(200, 200, 200));
        QFont font("DejaVu Sans", 11);
        font.setStyleStrategy(QFont::NoAntialias);
        p.setFont(font);
        p.setPen(Qt::black);
        const int k = m_kind == Still ? 0 : m_state;
        switch (m_kind) {
        case Still:
        case SmallArea:
            for (int line = 0; line < 12; ++line)
                p.drawText(8, 18 + line * 19, QString("line %1 of a still page of text").arg(line));
            if (m_kind == SmallArea) {
                p.fillRect(kSmallArea, QColor(40 + 25 * k % 200, 40 + 25 * k % 200, 40 + 25 * k % 200));
                p.fillRect(kSmallArea.x() + 3 * (k % 15), kSmallArea.y(), 3, kSmallArea.height(), Qt::white);
            }
            break;
        case FullMotion: {
            QImage picture(size(), QImage::Format_RGB32);
            for (int y = 0; y < height(); ++y)
                for (int x = 0; x < width(); ++x) {
                    const int v = (x + 2 * y + 37 * k) % 256;
                    picture.setPixel(x, y, qRgb(v, v, v));
                }
            p.drawImage(0, 0, picture);
            break;
        }
        case ScrollingText:
            p.setClipRect(changing());
            for (int line = 0; line < 40; ++line)
                p.drawText(44, 48 + line * 19 - 23 * k, QString("scrolled line %1 of text").arg(line));
            break;
        }
    }

private:
    QRect changing() const
    {
        switch (m_kind) {
        case SmallArea: return kSmallArea;
        case ScrollingText: return QRect(40, 30, 220, 160);   // a text view in a still window
        default: return rect();
        }
    }
    // An odd place and size, so the parts read are not whole 2 × 2 blocks.
    static constexpr QRect kSmallArea{151, 97, 47, 33};

    Kind m_kind;
    int m_state = 0;
};

// The screen's pixels in a rectangle, as the X server holds them.
QImage screenPixels(const QRect& r)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB888);
}

// Pixels of two pictures of the same size further apart than rounding in any channel.
int pixelsApart(const QImage& a, const QImage& b)
{
    int apart = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x, p += 3, q += 3)
            apart += std::abs(p[0] - q[0]) > 6 || std::abs(p[1] - q[1]) > 6 || std::abs(p[2] - q[2]) > 6;
    }
    return apart;
}

// Index of the picture the frame is nearest to, and how many of its pixels are off it.
int nearest(const QImage& frame, const QVector<QImage>& pictures, int* off)
{
    int best = -1;
    *off = frame.width() * frame.height() + 1;
    for (int i = 0; i < pictures.size(); ++i) {
        const int apart = pixelsApart(frame, pictures[i]);
        if (apart < *off) {
            *off = apart;
            best = i;
        }
    }
    return best;
}

// A still desktop with the detail that shows how well a picture is coded: text of several
// sizes, smooth gradients, thin lines and round shapes.
class DetailedDesktop : public QWidget
{
public:
    DetailedDesktop() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient sky(0, 0, width(), height());
        sky.setColorAt(0, QColor(30, 60, 120));
        sky.setColorAt(1, QColor(220, 180, 90));
        p.fillRect(rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 12; ++i) {
            p.setPen(QColor(255 - i * 20, i * 20, 128));
            p.setFont(QFont("DejaVu Sans", 7 + i));
            p.drawText(10 + i % 3 * 5, 20 + i * 28, QString("The quick brown fox %1 jumps over the lazy dog 0123456789").arg(i));
        }
        for (int i = 0; i < 40; ++i) {
            p.setPen(QColor(i * 6, 255 - i * 6, 60));
            p.drawLine(420 + i * 5, 200, 460 + i * 3, 350);
        }
        for (int i = 0; i < 6; ++i) {
            p.setBrush(QColor(i * 40, 200 - i * 30, 100 + i * 20));
            p.drawEllipse(QPointF(460 + i % 3 * 55, 250 + i / 3 * 55), 24, 24);
        }
    }
};

// The luma planes of every frame of the file, as decoded (4:2:0, no conversion).
QVector<QByteArray> decodeLuma(const QString& file, int width, int height)
{
    QProcess ff;
    ff.start("ffmpeg", {"-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
    ff.waitForFinished(60000);
    const QByteArray raw = ff.readAllStandardOutput();
    QVector<QByteArray> planes;
    const int size = width * height * 3 / 2;
    for (int at = 0; at + size <= raw.size(); at += size)
        planes.push_back(raw.mid(at, width * height));
    return planes;
}

// Luma PSNR of the last `count` frames together against the picture the recorder coded.
double lumaPsnr(const QVector<QByteArray>& frames, int count, const QByteArray& picture)
{
    double squares = 0;
    int64_t samples = 0;
    for (int i = std::max(0, int(frames.size()) - count); i < frames.size(); ++i) {
        for (int k = 0; k < picture.size(); ++k) {
            const double d = uint8_t(frames[i][k]) - uint8_t(picture[k]);
            squares += d * d;
        }
        samples += picture.size();
    }
    return samples == 0 ? 0 : 10 * std::log10(255.0 * 255.0 / std::max(squares / double(samples), 1e-9));
}

// The number of lines of the engine's log holding the text.
int logLines(const QString& text)
{
    return engineLog().count(text);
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
    void movingPointer_leavesNoTrail_data();
    void movingPointer_leavesNoTrail();
    void pointerImage_newImageShowsInTime();
    void stillScreen_sameFramesWithAndWithoutTracking();
    void contentKinds_everyFrameIsAScreenState_data();
    void contentKinds_everyFrameIsAScreenState();
    void missedDrawing_fallsBackToFullFramesOnce();
    void regionFollowingThePointer_showsTheScreenWhereItIs();
    void oneWindow_changesReachTheFile();
    void stillRuns_areRepeatedWithoutTheEncoder();
    void stillPicture_keepsTheCommandLinesQuality();
    void threadChoice_followsTheChanges_data();
    void threadChoice_followsTheChanges();
    void threadSwitches_everyFrameIsAScreenState_data();
    void threadSwitches_everyFrameIsAScreenState();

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

    const QVector<QColor> colours = {Qt::green, Qt::blue, Qt::yellow};
    const QVector<double> paintedAt =
        paintInTurn(colours, 700, clock, [&](const QColor& c) { desktop.setColour(c); });
    QTest::qWait(700);
    rec.reset();
    QCOMPARE(cb.error.load(), 0);

    const QVector<QImage> frames = decode(file, 320, 240);
    QVERIFY2(frames.size() >= 25, qPrintable(QString("%1 frames").arg(frames.size())));
    for (int k = 0; k < 3; ++k) {
        const QString wrong = shownInTime(frames, QPoint(120, 80), colours[k], paintedAt[k]);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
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

// Lossless as well: there x264 copies every macroblock it is told did not change from the
// frame before, so a place the pointer left that is not among the changes stays in the file.
void TestEngineRecordingDamage::movingPointer_leavesNoTrail_data()
{
    QTest::addColumn<int>("quality");
    QTest::newRow("quality 3") << 3;
    QTest::newRow("lossless") << 6;
}

void TestEngineRecordingDamage::movingPointer_leavesNoTrail()
{
    QFETCH(int, quality);
    setFullFrames(false);
    QCursor::setPos(600, 400);
    StillDesktop desktop;
    QVERIFY(desktop.shown());
    desktop.setColour(QColor(0x80, 0x80, 0x80));
    QTest::qWait(200);
    Callback cb;
    const VideoOpt video = regionVideo(kRegion, quality);
    MouseOpt mouse{};
    mouse.cursor = true;
    mouse.indicator = true;
    const QString file = path(QString("pointer-%1.mp4").arg(quality));
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video, AudioOpt{}, mouse,
                      false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    QElapsedTimer clock;
    clock.start();
    rec->Start();
    QTest::qWait(300);
    for (int x = 20; x <= 300; x += 20) {
        QCursor::setPos(x, 120);
        QTest::qWait(60);
    }
    // Far steps lower down, each held for a few ticks: frames made while only the pointer
    // moves show it in one place, never also where an earlier frame had it.
    for (int x : {40, 150, 260, 150, 40}) {
        QCursor::setPos(x, 200);
        QTest::qWait(300);
    }
    // A frame read whole with the pointer in it, then only parts: the pointer drawn into
    // the whole frame must not stay in the picture the parts go into.
    QCursor::setPos(160, 120);
    QTest::qWait(200);
    desktop.repaintAll();
    QTest::qWait(200);
    QCursor::setPos(600, 400);   // out of the region again
    const double outAt = clock.elapsed() / 1000.0;
    QTest::qWait(150);
    desktop.setColour(QColor(0x80, 0x80, 0x80));   // drawn again: a part to read
    QTest::qWait(450);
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
    int lowFrames = 0;
    for (int i = 0; i < frames.size(); ++i) {
        // Columns of the band round y = 200 that show anything but the desktop, in runs.
        QVector<int> starts;
        int last = -100;
        for (int x = 0; x < 320; ++x) {
            bool marked = false;
            for (int y = 175; y < 240 && !marked; ++y)
                marked = !near(frames[i].pixelColor(x, y), QColor(0x80, 0x80, 0x80), 40);
            if (!marked)
                continue;
            if (x - last > 30)
                starts << x;
            last = x;
        }
        lowFrames += !starts.isEmpty();
        QVERIFY2(starts.size() <= 1, qPrintable(QString("frame %1 shows the pointer at x %2 and %3")
                                                    .arg(i).arg(starts.value(0)).arg(starts.value(1))));
    }
    QVERIFY2(lowFrames >= 12, qPrintable(QString("the pointer in %1 frames").arg(lowFrames)));
    // ...and left nothing behind, from the first frame after it left.
    for (int i = int(std::ceil(outAt * kFps)) + 1; i < frames.size(); ++i) {
        int trail = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                trail += !near(frames[i].pixelColor(x, y), QColor(0x80, 0x80, 0x80));
        QVERIFY2(trail == 0, qPrintable(QString("frame %1: %2 pixels of trail").arg(i).arg(trail)));
    }
}

// The pointer's image is read again only when the server reports a new one: each new
// image is in the file at its tick, at the pointer's place less its hot spot, and stays
// there as the pointer moves.
void TestEngineRecordingDamage::pointerImage_newImageShowsInTime()
{
    setFullFrames(false);
    QCursor::setPos(600, 400);
    StillDesktop desktop;
    QVERIFY(desktop.shown());
    auto solid = [](const QColor& c) {
        QPixmap p(16, 16);
        p.fill(c);
        return QCursor(p, 6, 6);   // the hot spot inside: the image starts up and left of it
    };
    desktop.setPointer(solid(Qt::red));
    QCursor::setPos(160, 120);
    QTest::qWait(200);
    Callback cb;
    MouseOpt mouse{};
    mouse.cursor = true;
    const QString file = path("pointer-image.mp4");
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), regionVideo(kRegion, 6), AudioOpt{},
                      mouse, false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    QElapsedTimer clock;
    clock.start();
    rec->Start();
    const QVector<double> shownAt = paintInTurn({Qt::green, Qt::blue}, 500, clock,
                                                [&](const QColor& c) { desktop.setPointer(solid(c)); });
    QTest::qWait(400);
    QCursor::setPos(60, 200);   // the same image, elsewhere
    const double movedAt = clock.elapsed() / 1000.0;
    QTest::qWait(400);
    rec.reset();
    QCOMPARE(cb.error.load(), 0);
    const QVector<QImage> frames = decode(file, 320, 240);
    QVERIFY(frames.size() > 10);
    // Up and left of the pointer, inside the image only because of its hot spot.
    const QPoint at(160 - 4, 120 - 4);
    QVERIFY2(near(frames[1].pixelColor(at), Qt::red), qPrintable(frames[1].pixelColor(at).name()));
    QString late = shownInTime(frames, at, Qt::green, shownAt[0]);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    late = shownInTime(frames, at, Qt::blue, shownAt[1]);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    late = shownInTime(frames, QPoint(60 - 4, 200 - 4), Qt::blue, movedAt);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    QVERIFY(near(frames.last().pixelColor(at), QColor(0x80, 0x80, 0x80)));
    QVERIFY(near(frames.last().pixelColor(QPoint(60 + 8, 200 + 8)), Qt::blue));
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

void TestEngineRecordingDamage::contentKinds_everyFrameIsAScreenState_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("fullFrames");
    const char* names[] = {"still", "small area", "full-screen motion", "scrolling text"};
    for (int kind = 0; kind < 4; ++kind) {
        QTest::newRow(qPrintable(QString("%1, changes followed").arg(names[kind]))) << kind << false;
        QTest::newRow(qPrintable(QString("%1, every frame read").arg(names[kind]))) << kind << true;
    }
}

// Catches: parts read at the wrong place or not at all, stale pixels after a change, two
// states mixed in one frame, a state left out; with changes followed and with every frame
// read, the file shows the same screen states in the same order.
void TestEngineRecordingDamage::contentKinds_everyFrameIsAScreenState()
{
    QFETCH(int, kind);
    QFETCH(bool, fullFrames);
    setFullFrames(fullFrames);
    QCursor::setPos(600, 400);
    SteppedContent content{SteppedContent::Kind(kind)};
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    constexpr int kStates = 6;
    QVector<QImage> states;
    for (int k = 0; k < kStates; ++k) {
        content.setState(k);
        states.push_back(screenPixels(QRect(0, 0, 320, 240)));
    }
    content.setState(0);
    QTest::qWait(100);

    Callback cb;
    const QString file = path(QString("kind-%1-%2.mp4").arg(kind).arg(fullFrames));
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), regionVideo(kRegion, 6), AudioOpt{},
                      MouseOpt{}, false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(300);
    for (int k = 1; k < kStates; ++k) {
        content.setState(k);
        QTest::qWait(300);
    }
    rec.reset();
    QCOMPARE(cb.error.load(), 0);

    const QVector<QImage> frames = decode(file, 320, 240);
    QVERIFY2(frames.size() >= 15, qPrintable(QString("%1 frames").arg(frames.size())));
    // The still kind has one state: the others are the same picture.
    const int distinct = kind == SteppedContent::Still ? 1 : kStates;
    int previous = 0;
    QVector<int> shown(distinct, 0);
    for (int i = 0; i < frames.size(); ++i) {
        int off = 0;
        const int state = nearest(frames[i], states.mid(0, distinct), &off);
        QVERIFY2(off == 0, qPrintable(QString("frame %1 is no screen state (%2 pixels off state %3)")
                                          .arg(i).arg(off).arg(state)));
        QVERIFY2(state >= previous, qPrintable(QString("frame %1 goes back to state %2").arg(i).arg(state)));
        previous = state;
        ++shown[state];
    }
    for (int k = 0; k < distinct; ++k)
        QVERIFY2(shown[k] >= 2, qPrintable(QString("state %1 in %2 frames").arg(k).arg(shown[k])));
    setFullFrames(false);
}

// Catches: drawing the server does not report staying out of the file, the fallback
// logged more than once, or frames still reused after it.
void TestEngineRecordingDamage::missedDrawing_fallsBackToFullFramesOnce()
{
    setFullFrames(false);
    const QString fallback = "drawing on screen is not reported to the capture";
    const int before = logLines(fallback);
    qputenv("OV_ENGINE_MISS_DRAWING", "1");
    QCursor::setPos(600, 400);
    StillDesktop desktop;
    QVERIFY(desktop.shown());
    QTest::qWait(200);
    Callback cb;
    const QString file = path("missed.mp4");
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), regionVideo(), AudioOpt{}, MouseOpt{},
                      false, WindowList_None, nullptr, 0, nullptr, 0);
    qunsetenv("OV_ENGINE_MISS_DRAWING");
    QVERIFY(rec);
    QElapsedTimer clock;
    clock.start();
    rec->Start();
    const QVector<QColor> colours = {Qt::green, Qt::blue, Qt::yellow};
    const QVector<double> paintedAt =
        paintInTurn(colours, 1300, clock, [&](const QColor& c) { desktop.setColour(c); });
    QTest::qWait(700);
    rec.reset();
    QCOMPARE(cb.error.load(), 0);
    QCOMPARE(logLines(fallback) - before, 1);

    const QVector<QImage> frames = decode(file, 320, 240);
    // The first change is found by the once-a-second read of the whole region; from then
    // on every frame is read, so the later ones are in the file at their tick.
    for (int k = 0; k < 3; ++k) {
        const QString wrong = shownInTime(frames, QPoint(120, 80), colours[k], paintedAt[k], k == 0 ? kFps + 1 : 1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
    QVERIFY(near(frames.last().pixelColor(120, 80), Qt::yellow));
}

// Catches: a region that moves with the pointer showing what was at its old place, or a
// mix of both places, in its frames.
void TestEngineRecordingDamage::regionFollowingThePointer_showsTheScreenWhereItIs()
{
    setFullFrames(false);
    // A grey pattern different at every place, so each frame shows where it was read.
    QWidget desktop(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    desktop.setGeometry(0, 0, 640, 480);
    QImage pattern(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int v = 20 + ((x / 3) * 37 + (y / 3) * 11) % 200;
            pattern.setPixel(x, y, qRgb(v, v, v));
        }
    QPalette palette;
    palette.setBrush(QPalette::Window, QBrush(pattern));
    desktop.setPalette(palette);
    desktop.setAutoFillBackground(true);
    desktop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop));
    QCursor::setPos(600, 400);
    QTest::qWait(200);
    // The region (200 × 150 from (0, 0)) moves just enough to keep the pointer inside:
    // first to (401, 251), then back to the pointer at (100, 100).
    const QRect places[] = {QRect(401, 251, 200, 150), QRect(100, 100, 200, 150)};
    QVector<QImage> expected;
    for (const QRect& r : places)
        expected.push_back(screenPixels(r));

    MouseOpt mouse{};
    mouse.regionMode = 2;
    Callback cb;
    const QString file = path("follows.mp4");
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), regionVideo(CRect{0, 0, 200, 150}, 6),
                      AudioOpt{}, mouse, false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(600);
    QCursor::setPos(100, 100);
    QTest::qWait(600);
    rec.reset();
    QCOMPARE(cb.error.load(), 0);

    const QVector<QImage> frames = decode(file, 200, 150);
    QVERIFY(frames.size() >= 8);
    int previous = 0;
    for (int i = 0; i < frames.size(); ++i) {
        int off = 0;
        const int place = nearest(frames[i], expected, &off);
        QVERIFY2(off == 0, qPrintable(QString("frame %1 is neither place (%2 pixels off)").arg(i).arg(off)));
        QVERIFY(place >= previous);
        previous = place;
    }
    QCOMPARE(previous, 1);
}

// Catches: a recording of one window missing drawing inside it, or showing it late or at
// the wrong place.
void TestEngineRecordingDamage::oneWindow_changesReachTheFile()
{
    setFullFrames(false);
    QWidget target(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    target.setGeometry(700, 300, 200, 150);
    target.setStyleSheet("background: #808080");
    QWidget square(&target);
    square.setGeometry(40, 30, 30, 30);
    square.setStyleSheet("background: red");
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    QTest::qWait(200);

    const uint32_t id = uint32_t(target.winId());
    VideoOpt video = regionVideo();
    video.rect = CRect{};
    video.windowRect = CRect{0, 0, 200, 150};
    Callback cb;
    const QString file = path("window-changes.mp4");
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video, AudioOpt{}, MouseOpt{}, false,
                      WindowList_OneWindow, nullptr, 0, &id, 1);
    QVERIFY(rec);
    QElapsedTimer clock;
    clock.start();
    rec->Start();
    const QVector<QColor> colours = {Qt::green, Qt::blue};
    const QVector<double> paintedAt = paintInTurn(colours, 700, clock, [&](const QColor& c) {
        square.setStyleSheet(QString("background: %1").arg(c.name()));
        square.repaint();
        QApplication::sync();
    });
    QTest::qWait(700);
    rec.reset();
    QCOMPARE(cb.error.load(), 0);

    const QVector<QImage> frames = decode(file, 200, 150);
    QVERIFY(frames.size() >= 15);
    for (int k = 0; k < 2; ++k) {
        const QString wrong = shownInTime(frames, QPoint(55, 45), colours[k], paintedAt[k]);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
    // Nothing stale round it.
    const QImage last = frames.last();
    QVERIFY(near(last.pixelColor(55, 45), Qt::blue));
    QVERIFY(near(last.pixelColor(20, 20), QColor(0x80, 0x80, 0x80)));
    QVERIFY(near(last.pixelColor(150, 120), QColor(0x80, 0x80, 0x80)));
}

// Catches: repeats of a still picture that a decoder cannot read or shows wrongly, a key
// frame gap over a second while the picture stands still, a change after a still run
// late or lost (the encoder not opened again), frames missing from the constant rate.
void TestEngineRecordingDamage::stillRuns_areRepeatedWithoutTheEncoder()
{
    setFullFrames(false);
    QCursor::setPos(600, 400);
    StillDesktop desktop;
    QVERIFY(desktop.shown());
    QTest::qWait(200);
    // A size of whole macroblocks neither way (15.6 × 8.1), which the repeats must cover.
    const QRect region(0, 0, 250, 130);
    const QImage red = screenPixels(region);
    Callback cb;
    const QString file = path("still-runs.mp4");
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), regionVideo(CRect{0, 0, 250, 130}), AudioOpt{}, MouseOpt{},
                      false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    QElapsedTimer clock;
    clock.start();
    rec->Start();
    // Still for 2.6 s (repeats from the second second on), a change, still again for 2.4 s.
    const QVector<double> paintedAt =
        paintInTurn({Qt::green}, 2600, clock, [&](const QColor& c) { desktop.setColour(c); });
    const QImage green = screenPixels(region);
    QTest::qWait(2400);
    const double seconds = clock.elapsed() / 1000.0;
    rec.reset();
    QCOMPARE(cb.error.load(), 0);
    const long long repeated =
        lastLoggedNumber("video: (\\d+) frames repeated the picture before them without the encoder");
    QVERIFY2(repeated >= 2 * (kFps - 2), qPrintable(QString("%1 repeated").arg(repeated)));

    // Every frame decodes without a complaint of the decoder...
    QByteArray complaints;
    const QVector<QImage> frames = decode(file, region.width(), region.height(), &complaints);
    QVERIFY2(complaints.isEmpty(), complaints.constData());
    // ...one a tick...
    QVERIFY2(std::abs(frames.size() - int(seconds * kFps)) <= 2,
             qPrintable(QString("%1 frames in %2 s").arg(frames.size()).arg(seconds)));
    // ...each the screen as it was, the change at its tick.
    const QString late = shownInTime(frames, QPoint(120, 80), Qt::green, paintedAt[0]);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    const int changed = int(std::ceil(paintedAt[0] * kFps));
    for (int i = 0; i < frames.size(); ++i) {
        if (std::abs(i - changed) <= 1)
            continue;
        const double off = difference(frames[i], i < changed ? red : green);
        QVERIFY2(off < 2.0, qPrintable(QString("frame %1 is %2 off the screen").arg(i).arg(off)));
    }

    // A key frame at least once a second throughout, as when every frame is encoded.
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time,flags",
                            "-of", "csv=p=0", file});
    QVERIFY(probe.waitForFinished(30000));
    QVector<double> keys;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() >= 2 && fields[1].startsWith('K'))
            keys.push_back(fields[0].toDouble());
    }
    std::sort(keys.begin(), keys.end());
    QVERIFY(keys.size() >= int(seconds) - 1);
    for (int i = 1; i < keys.size(); ++i)
        QVERIFY2(keys[i] - keys[i - 1] <= 1.0 + 1e-6, qPrintable(QString("key frames %1 s and %2 s").arg(keys[i - 1]).arg(keys[i])));
    QVERIFY(seconds - keys.last() <= 1.1);
}

// Catches: a still picture stored softer than the command line stores it. The repeats of a
// still run copy one key frame; coded as the last frame of the encoder's stream, with
// nothing in its lookahead, that key frame came out about 5 dB below the picture the
// command line keeps on the same screen with the same x264 settings (41.9 against 46.9
// dB here, 38.3 against 43.6 on the benchmark's still row). The engine records the still
// screen and the command line encodes its own grab of it at the same rate; the frames of
// the last second (the engine's all repeats) are measured against the picture each
// handed its encoder: the engine's own conversion of the screen, and that grab. The
// command line converts with the engine's colour matrix (BT.709), so both encoders get
// the same picture: with its default (BT.601) the luma differs, and that alone put the
// two 0.6 dB apart on this content.
void TestEngineRecordingDamage::stillPicture_keepsTheCommandLinesQuality()
{
    setFullFrames(false);
    constexpr int kRate = 30;
    constexpr int kSeconds = 3;
    const QRect region(0, 0, 640, 360);
    QCursor::setPos(1000, 700);   // off the region
    DetailedDesktop desktop;
    desktop.setGeometry(region);
    desktop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop));
    QTest::qWait(300);

    const QImage screen = screenPixels(region).convertToFormat(QImage::Format_RGB32);   // BGRX
    QByteArray engineY(region.width() * region.height(), 0);
    QByteArray u(engineY.size() / 4, 0), v(engineY.size() / 4, 0);
    capengine::FrameConverter::bgrxToYuv420Portable(
        screen.constBits(), int(screen.bytesPerLine()), region.width(), region.height(),
        reinterpret_cast<uint8_t*>(engineY.data()), region.width(), reinterpret_cast<uint8_t*>(u.data()),
        region.width() / 2, reinterpret_cast<uint8_t*>(v.data()), region.width() / 2);
    const QString display = qEnvironmentVariable("DISPLAY") + "+0,0";
    const QString kBt709 = "scale=out_color_matrix=bt709:out_range=tv";
    const QString size = QString("%1x%2").arg(region.width()).arg(region.height());
    QProcess grab;
    grab.start("ffmpeg", {"-v", "error", "-f", "x11grab", "-video_size", size, "-i", display, "-frames:v", "1",
                          "-vf", kBt709, "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"});
    QVERIFY(grab.waitForFinished(30000));
    const QByteArray grabbed = grab.readAllStandardOutput();
    const QByteArray commandLineY = grabbed.left(engineY.size());
    QCOMPARE(commandLineY.size(), engineY.size());

    // The benchmark's command line for quality 3, fed its grab of the screen at the
    // recording's rate. x264 weighs a picture by how long the frames that draw on it
    // last: recorded live beside a busy machine, the command line's frame times (and its
    // still picture's quality) varied with the load, 45.7-49.2 dB against 47.0 quiet.
    const QString grabFile = path("still-grab.yuv");
    {
        QFile f(grabFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(grabbed), qint64(grabbed.size()));
    }
    const QString commandLineFile = path("still-command-line.mp4");
    QProcess commandLine;
    commandLine.start("ffmpeg", {"-v", "error", "-nostdin", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size", size,
                                 "-framerate", QString::number(kRate), "-stream_loop", "-1", "-i", grabFile,
                                 "-c:v", "libx264", "-preset", "veryfast",
                                 "-x264-params", "sync-lookahead=0:rc-lookahead=8", "-g", QString::number(kRate),
                                 "-pix_fmt", "yuv420p", "-crf", "23", "-frames:v", QString::number(kSeconds * kRate),
                                 "-y", commandLineFile});
    QVERIFY(commandLine.waitForFinished(30000));
    QCOMPARE(commandLine.exitCode(), 0);
    VideoOpt video = regionVideo(CRect{0, 0, double(region.width()), double(region.height())});
    video.fps = kRate;
    Callback cb;
    const QString file = path("still-quality.mp4");
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video, AudioOpt{}, MouseOpt{}, false,
                      WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    rec->Start();
    // The engine writes repeats of its key frame once the picture has been still for a
    // second of frames. A machine too busy to encode every tick skips some, and the
    // second of frames then takes longer: the recording goes on until the repeats began
    // and a second of them is written.
    QTest::qWait(kSeconds * 1000 + 100);
    QTRY_VERIFY_WITH_TIMEOUT(engineLog().contains("video: a still picture from frame"), 20000);
    const int stillFrom = int(lastLoggedNumber("video: a still picture from frame (\\d+) on"));
    QVERIFY(QTest::qWaitFor([&] { return rec->GetFrameCount() >= stillFrom + kRate + 1; }, 20000));
    rec.reset();
    QCOMPARE(cb.error.load(), 0);
    // The engine wrote the last second as repeats of its key frame.
    const long long repeated =
        lastLoggedNumber("video: (\\d+) frames repeated the picture before them without the encoder");
    QVERIFY2(repeated >= kRate, qPrintable(QString("%1 repeated").arg(repeated)));

    const QVector<QByteArray> engineFrames = decodeLuma(file, region.width(), region.height());
    const QVector<QByteArray> commandLineFrames = decodeLuma(commandLineFile, region.width(), region.height());
    QVERIFY(engineFrames.size() >= (kSeconds - 1) * kRate);
    QVERIFY(commandLineFrames.size() >= (kSeconds - 1) * kRate);
    const double engine = lumaPsnr(engineFrames, kRate, engineY);
    const double reference = lumaPsnr(commandLineFrames, kRate, commandLineY);
    qInfo("still picture, luma PSNR of the last second: engine %.2f dB, command line %.2f dB", engine, reference);
    // Here both are 46.9-47.0 dB on any machine. Should they ever be otherwise, these say
    // whether the screen showed another picture (its two grabs) or the files differ.
    qInfo("frames: engine %d, command line %d, %lld repeated; the two grabs of the screen agree to %.2f dB",
          int(engineFrames.size()), int(commandLineFrames.size()), repeated,
          lumaPsnr({commandLineY}, 1, engineY));
    QVERIFY2(engine >= reference - 0.3, qPrintable(QString("engine %1 dB, command line %2 dB").arg(engine).arg(reference)));
}

void TestEngineRecordingDamage::threadChoice_followsTheChanges_data()
{
    // script: runs of frames at 30 fps on 1080p, each a letter and a count: l a large change
    // (all of it), m a middling one (a sixth), s a small one (a 320 × 240 area), z a
    // repeat, b a small one with 3 frames waiting behind it, B with 5. expected: each change
    // of count as frame:threads. The encoder makes a key frame every 30 frames from its
    // last start, as x264 does.
    QTest::addColumn<int>("full");
    QTest::addColumn<int>("few");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::newRow("small changes: the few threads it starts with") << 3 << 1 << "s100" << "";
    QTest::newRow("middling changes keep the few threads") << 3 << 1 << "m100" << "";
    QTest::newRow("a large change: up at once, down at the key frame a second on")
        << 3 << 1 << "s10 l1 s100" << "10:3 40:1";
    QTest::newRow("repeats count as small") << 3 << 1 << "s10 l1 z100" << "10:3 40:1";
    QTest::newRow("a second not full at a key frame: the next one") << 3 << 1 << "s10 l10 s100" << "10:3 70:1";
    QTest::newRow("middling changes keep the full threads") << 3 << 1 << "l1 m100" << "0:3";
    QTest::newRow("frames queue up: up") << 3 << 1 << "s60 b1" << "60:3";
    // The encoder's first frames are slow on any content: the start is no change.
    QTest::newRow("a queue at the start is the start's own") << 3 << 1 << "s3 b5 B5 s100" << "";
    QTest::newRow("a queue that stays is seen after the start") << 3 << 1 << "s3 B20" << "15:3";
    QTest::newRow("a large change at the start: up at once") << 3 << 1 << "s1 l1 s100" << "1:3 31:1";
    QTest::newRow("a queue right after the change is its own") << 3 << 1 << "s10 l1 s40 b3 s40" << "10:3 40:1";
    QTest::newRow("a queue almost full: up at once") << 3 << 1 << "s10 l1 s30 B1" << "10:3 40:1 41:3";
    QTest::newRow("no down while frames wait") << 3 << 1 << "s10 l1 s29 b2 s60" << "10:3 70:1";
    // Large changes every two seconds: after a short run of few threads the next change
    // down waits for two seconds of small changes, which come only at the end.
    QTest::newRow("content that comes back waits longer each time")
        << 3 << 1 << "s10 l1 s59 l1 s59 l1 s59 l1 s59 l1 s119" << "10:3 40:1 70:3 310:1";
    QTest::newRow("a long run of few threads: a second again")
        << 3 << 1 << "s10 l1 s59 l1 s239 l1 s200" << "10:3 40:1 70:3 130:1 310:3 340:1";
    QTest::newRow("as many threads either way: no change") << 2 << 2 << "s10 l1 s100 l5 s100" << "";
}

// Catches: the encoder opened again at every small change (thrash), a switch down between
// key frames (an extra IDR picture) or while frames wait, a large change or a backlog
// encoded with too few threads.
void TestEngineRecordingDamage::threadChoice_followsTheChanges()
{
    QFETCH(int, full);
    QFETCH(int, few);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    constexpr int kBenchFps = 30;
    const int64_t pixels = 1920 * 1080;
    capengine::ThreadChoice choice(kBenchFps, pixels, full, few);
    QCOMPARE(choice.threads(), few);
    QStringList changes;
    int frame = 0, lastKey = 0, threads = few;
    for (const QString& run : script.split(' ', Qt::SkipEmptyParts)) {
        const QChar kind = run.at(0);
        const int64_t changed = kind == 'l' ? pixels : kind == 'm' ? pixels / 6 : kind == 'z' ? 0 : 320 * 240;
        const int waiting = kind == 'b' ? 3 : kind == 'B' ? 5 : 0;
        for (int n = run.mid(1).toInt(); n > 0; --n, ++frame) {
            const bool keyDue = frame > lastKey && (frame - lastKey) % kBenchFps == 0;
            const int now = choice.next(changed, waiting, keyDue);
            if (keyDue || now != threads)
                lastKey = frame;
            if (now != threads)
                changes << QString("%1:%2").arg(frame).arg(now);
            threads = now;
        }
    }
    QCOMPARE(changes.join(' '), expected);
}

// Catches: a frame lost, doubled or out of order where the encoder is closed and opened
// again with another thread count, a decoder stumbling over the new encoder's first
// frames, parameter sets or decoding times that do not go on across the switch, and
// switches that do not happen or are not logged. The content goes from a small moving
// area to full-screen motion, back to the small area and then stands still; lossless, so
// each frame is compared with the screen's pixels exactly, and at the quality of the
// benchmark, where a still run also closes the encoder.
void TestEngineRecordingDamage::threadSwitches_everyFrameIsAScreenState_data()
{
    QTest::addColumn<int>("quality");
    QTest::newRow("lossless") << 6;
    QTest::newRow("quality 3") << 3;
}

void TestEngineRecordingDamage::threadSwitches_everyFrameIsAScreenState()
{
    QFETCH(int, quality);
    setFullFrames(false);
    QCursor::setPos(600, 400);
    SteppedContent content{SteppedContent::SmallArea};
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    // The phases: (kind, first state, states, ms each).
    struct Phase
    {
        SteppedContent::Kind kind;
        int first, count, ms;
    };
    const Phase phases[] = {{SteppedContent::SmallArea, 0, 8, 250},
                            {SteppedContent::FullMotion, 0, 6, 200},
                            {SteppedContent::SmallArea, 8, 7, 450},
                            {SteppedContent::SmallArea, 14, 1, 1200}};   // still: state 14 stays
    QVector<QImage> states;
    for (const Phase& phase : phases)
        for (int k = phase.first; k < phase.first + phase.count && &phase != &phases[3]; ++k) {
            content.setKind(phase.kind, k);
            states.push_back(screenPixels(QRect(0, 0, 320, 240)));
        }
    content.setKind(SteppedContent::SmallArea, 0);
    QTest::qWait(100);

    const QRegularExpression switchLine("video: encoder threads (\\d+) -> (\\d+) at frame (\\d+)");
    const int logBefore = engineLog().size();
    Callback cb;
    const QString file = path(QString("switches-%1.mp4").arg(quality));
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), regionVideo(kRegion, quality), AudioOpt{},
                      MouseOpt{}, false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    QElapsedTimer clock;
    clock.start();
    rec->Start();
    double motionAt = 0, motionEnd = 0;
    for (int p = 0; p < 4; ++p) {
        for (int k = phases[p].first; k < phases[p].first + phases[p].count; ++k) {
            if (p == 1 && k == 0) {
                content.setKind(SteppedContent::FullMotion, 0);
                motionAt = clock.elapsed() / 1000.0;
            } else if (p == 2 && k == phases[p].first) {
                content.setKind(SteppedContent::SmallArea, k);
                motionEnd = clock.elapsed() / 1000.0;
            } else if (k > 0 && p != 3) {
                content.setState(k);
            }
            QTest::qWait(phases[p].ms);
        }
    }
    const double seconds = clock.elapsed() / 1000.0;
    rec.reset();
    QCOMPARE(cb.error.load(), 0);

    // The switches, in order: up at the motion's first frame (a small area is recorded
    // with the one thread it starts with), down again in the second small phase.
    QStringList switches;
    QVector<int> switchFrames;
    for (auto it = switchLine.globalMatch(engineLog().mid(logBefore)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        switches << m.captured(1) + "->" + m.captured(2);
        switchFrames << m.captured(3).toInt();
    }
    if (switches.join(' ') != "1->2 2->1")
        qInfo() << engineLog().mid(logBefore);
    QCOMPARE(switches.join(' '), QString("1->2 2->1"));
    QVERIFY2(std::abs(switchFrames[0] - std::ceil(motionAt * kFps)) <= 1,
             qPrintable(QString("up at %1, motion from %2 s").arg(switchFrames[0]).arg(motionAt)));
    QVERIFY2(switchFrames[1] > motionEnd * kFps, qPrintable(QString("down at %1").arg(switchFrames[1])));

    // Every frame decodes without a complaint, one a tick...
    QByteArray complaints;
    const QVector<QImage> frames = decode(file, 320, 240, &complaints);
    QVERIFY2(complaints.isEmpty(), complaints.constData());
    QVERIFY2(std::abs(frames.size() - int(seconds * kFps)) <= 2,
             qPrintable(QString("%1 frames in %2 s").arg(frames.size()).arg(seconds)));
    // ...each a state the screen showed, in the order shown.
    int previous = 0;
    QVector<int> shown(states.size(), 0);
    for (int i = 0; i < frames.size(); ++i) {
        int state = 0;
        if (quality == 6) {
            int off = 0;
            state = nearest(frames[i], states, &off);
            QVERIFY2(off == 0, qPrintable(QString("frame %1 is no screen state (%2 pixels off state %3)")
                                              .arg(i).arg(off).arg(state)));
            QVERIFY2(state >= previous, qPrintable(QString("frame %1 goes back to state %2").arg(i).arg(state)));
        } else {
            double best = 1e9;
            for (int k = 0; k < states.size(); ++k)
                if (const double off = difference(frames[i], states[k]); off < best) {
                    best = off;
                    state = k;
                }
            QVERIFY2(best < 2.0, qPrintable(QString("frame %1 is %2 off the nearest screen state").arg(i).arg(best)));
        }
        previous = state;
        ++shown[state];
    }
    if (quality == 6)
        for (int k = 0; k < states.size(); ++k)
            QVERIFY2(shown[k] >= 1, qPrintable(QString("state %1 in no frame").arg(k)));

    // One set of parameter sets in the whole stream, decoding times always rising.
    QProcess annexB;
    annexB.start("ffmpeg", {"-v", "error", "-i", file, "-c:v", "copy", "-bsf:v", "h264_mp4toannexb", "-f", "h264", "-"});
    QVERIFY(annexB.waitForFinished(30000));
    const QByteArray stream = annexB.readAllStandardOutput();
    QSet<QByteArray> parameterSets[2];
    int at = stream.indexOf(QByteArray("\0\0\1", 3));
    while (at >= 0) {
        const int next = stream.indexOf(QByteArray("\0\0\1", 3), at + 3);
        QByteArray unit = stream.mid(at + 3, next < 0 ? -1 : next - at - 3);
        while (unit.endsWith('\0'))
            unit.chop(1);
        const int type = unit.isEmpty() ? 0 : unit.at(0) & 0x1f;
        if (type == 7 || type == 8)
            parameterSets[type - 7].insert(unit);
        at = next;
    }
    QCOMPARE(parameterSets[0].size(), 1);
    QCOMPARE(parameterSets[1].size(), 1);
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=dts", "-of", "csv=p=0", file});
    QVERIFY(probe.waitForFinished(30000));
    long long lastDts = LLONG_MIN;
    int packets = 0;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const long long dts = line.trimmed().toLongLong();
        QVERIFY2(dts > lastDts, qPrintable(QString("packet %1: dts %2 after %3").arg(packets).arg(dts).arg(lastDts)));
        lastDts = dts;
        ++packets;
    }
    QCOMPARE(packets, frames.size());

    // Frames that change little go to the encoder as P pictures; the key frame a second
    // stays where the interval puts it.
    QProcess types;
    types.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pict_type",
                            "-of", "csv=p=0", file});
    QVERIFY(types.waitForFinished(30000));
    QByteArray pictures;
    for (const QByteArray& line : types.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            pictures += line.trimmed().at(0);
    QCOMPARE(pictures.size(), frames.size());
    const int smallUntil = int(motionAt * kFps) - 1;
    QVERIFY2(smallUntil > kFps && !pictures.left(smallUntil).contains('B'),
             pictures.left(smallUntil).constData());
    int sinceKey = 0;
    for (int i = 1; i < pictures.size(); ++i) {
        sinceKey = pictures[i] == 'I' ? 0 : sinceKey + 1;
        QVERIFY2(sinceKey < kFps, qPrintable(QString("no key frame for a second at frame %1: %2")
                                                 .arg(i).arg(pictures.constData())));
    }
    const QRegularExpression quietLine("video: (\\d+) frames of small changes were encoded as P pictures");
    const QRegularExpressionMatch quiet = quietLine.match(engineLog().mid(logBefore));
    QVERIFY(quiet.hasMatch());
    QVERIFY2(quiet.captured(1).toInt() >= smallUntil - 2, qPrintable(quiet.captured(0)));
    // Frames made from the parts drawn tell x264 where nothing changed (the frames above,
    // exact in lossless, show it skipped nothing that did): most of the small phases'
    // frames, with most of their macroblocks.
    const QRegularExpression hintLine("video: (\\d+) frames came with the macroblocks that did not change "
                                      "\\((\\d+) of them\\)");
    const QRegularExpressionMatch hint = hintLine.match(engineLog().mid(logBefore));
    QVERIFY(hint.hasMatch());
    const qint64 hinted = hint.captured(1).toLongLong();
    const qint64 blocksPerFrame = (320 / 16) * (240 / 16);
    QVERIFY2(hinted >= smallUntil / 2, qPrintable(hint.captured(0)));
    QVERIFY2(hint.captured(2).toLongLong() >= hinted * blocksPerFrame / 2, qPrintable(hint.captured(0)));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestEngineRecordingDamage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine_recording_damage.moc"
