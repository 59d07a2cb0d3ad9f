// Recordings on a display of scale 1, 1.5 and 2 (QT_SCALE_FACTOR, given as --scale):
// regions, windows and the pointer-following region are asked for in units and recorded
// in device pixels, whole and at the right place, with the watermark placed relative to
// the recorded rectangle and the boundary frame outside the recorded pixels; regions
// off the screen are refused. One test run per scale (see CMakeLists.txt); the real engine on a private
// X server.
#include "engine/capengine.h"
#include "mediaprobe.h"
#include "screenrecordingtest.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <cstring>

Q_DECLARE_METATYPE(CRect)

using namespace ScreenRecordingTest;

namespace {

double s_scale = 1.0;

// Four plain quarters, so a frame shows at once whether all of the region was recorded
// and where.
class Quarters : public QWidget
{
public:
    explicit Quarters(Qt::WindowFlags flags) : QWidget(nullptr, flags) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int w = width() / 2, h = height() / 2;
        p.fillRect(0, 0, w, h, Qt::red);
        p.fillRect(w, 0, width() - w, h, Qt::blue);
        p.fillRect(0, h, w, height() - h, Qt::magenta);
        p.fillRect(w, h, width() - w, height() - h, Qt::yellow);
    }
};

// Device pixels a rectangle of units covers: edges rounded outward, then even sizes.
QSize devicePixels(double left, double top, double width, double height)
{
    const int l = int(std::floor(left * s_scale + 1e-3)), t = int(std::floor(top * s_scale + 1e-3));
    const int r = int(std::ceil((left + width) * s_scale - 1e-3)), b = int(std::ceil((top + height) * s_scale - 1e-3));
    return QSize((r - l) & ~1, (b - t) & ~1);
}

} // namespace

class TestRecordingScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void region_isRecordedWholeInDevicePixels_data();
    void region_isRecordedWholeInDevicePixels();
    void oneWindow_isRecordedAtItsDeviceSize();
    void onlyListedWindows_areAtTheirPlace();
    void regionAroundThePointer_isCentredOnIt();
    void watermark_keepsItsPlaceOnTheRegion();
    void boundary_liesOutsideTheRecordedPixels();
    void regionOffTheScreen_isRefused_data();
    void regionOffTheScreen_isRefused();

private:
    // Records for 0.6 s and returns a frame from the middle; empty on failure.
    QImage record(const QString& name, VideoOpt v, MouseOpt mouse = MouseOpt{}, bool boundary = false,
                  WindowListOption option = WindowList_None, const uint32_t* ids = nullptr, int count = 0,
                  Callback* cb = nullptr);
    void showQuarters(Qt::WindowFlags flags, const QRect& units);

    QTemporaryDir m_dir;
    std::unique_ptr<Quarters> m_quarters;
};

void TestRecordingScale::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), s_scale);
    QCOMPARE(scInitialize(), 0);
    UseDisplay(0);
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(5, 5));
}

void TestRecordingScale::cleanupTestCase()
{
    scUninitialize();
}

void TestRecordingScale::showQuarters(Qt::WindowFlags flags, const QRect& units)
{
    m_quarters = std::make_unique<Quarters>(flags);
    m_quarters->setGeometry(units);
    m_quarters->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_quarters.get()));
    QTest::qWait(200);
}

QImage TestRecordingScale::record(const QString& name, VideoOpt v, MouseOpt mouse, bool boundary,
                                  WindowListOption option, const uint32_t* ids, int count, Callback* given)
{
    Callback own;
    Callback* cb = given ? given : &own;
    const QString file = m_dir.filePath(name + ".mp4");
    CBasePtr<CScreenRecoderObject> rec = scVideoRecord(cb, OutputVideo_MP4, file.toUtf8().constData(), v,
                                                       AudioOpt{}, mouse, boundary, option, nullptr, 0, ids, count);
    if (!rec)
        return {};
    rec->Start();
    QTest::qWait(600);
    rec.reset();
    const QString png = m_dir.filePath(name + ".png");
    if (QProcess::execute("ffmpeg", {"-v", "error", "-y", "-ss", "0.3", "-i", file, "-frames:v", "1", png}) != 0)
        return {};
    return QImage(png);
}

void TestRecordingScale::region_isRecordedWholeInDevicePixels_data()
{
    QTest::addColumn<QRect>("units");
    QTest::newRow("whole units") << QRect(100, 80, 240, 160);
    QTest::newRow("odd units") << QRect(101, 81, 241, 161);
}

// Catches: a region of units grabbed as device pixels (only its top-left part recorded
// on a scaled display), fractional edges cutting the region short.
void TestRecordingScale::region_isRecordedWholeInDevicePixels()
{
    QFETCH(QRect, units);
    showQuarters(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint, units);
    const QImage frame = record(QString("region-%1").arg(units.x()),
                                video(CRect{double(units.x()), double(units.y()), double(units.right() + 1),
                                            double(units.bottom() + 1)}));
    QVERIFY(!frame.isNull());
    QCOMPARE(frame.size(), devicePixels(units.x(), units.y(), units.width(), units.height()));
    const int w = frame.width(), h = frame.height();
    const struct { double x, y; QColor colour; } probes[] = {
        {0.25, 0.25, Qt::red}, {0.75, 0.25, Qt::blue}, {0.25, 0.75, Qt::magenta}, {0.75, 0.75, Qt::yellow}};
    for (const auto& p : probes) {
        const QColor c = frame.pixelColor(int(w * p.x), int(h * p.y));
        QVERIFY2(near(c, p.colour), qPrintable(QString("%1 at %2,%3").arg(c.name()).arg(p.x).arg(p.y)));
    }
    // The far corners too: the region ends where the widget ends.
    QVERIFY(near(frame.pixelColor(3, 3), Qt::red));
    QVERIFY2(near(frame.pixelColor(w - 4, h - 4), Qt::yellow), qPrintable(frame.pixelColor(w - 4, h - 4).name()));
}

// Catches: a window's size compared in units with its size in device pixels (the
// recording ends at once with "changed size"), a window frame of the wrong size.
void TestRecordingScale::oneWindow_isRecordedAtItsDeviceSize()
{
    showQuarters(Qt::Window, QRect(200, 120, 240, 160));
    const uint32_t id = uint32_t(m_quarters->winId());
    Callback cb;
    VideoOpt v = video(CRect{0, 0, 0, 0});
    v.windowRect = CRect{0, 0, 240, 160};
    const QImage frame = record("window", v, MouseOpt{}, false, WindowList_OneWindow, &id, 1, &cb);
    QVERIFY(!frame.isNull());
    QCOMPARE(cb.errors.load(), 0);
    QCOMPARE(frame.size(), devicePixels(0, 0, 240, 160));
    QVERIFY(near(frame.pixelColor(3, 3), Qt::red));
    QVERIFY(near(frame.pixelColor(frame.width() - 4, frame.height() - 4), Qt::yellow));
}

// Catches: the listed windows placed at their unit position in a frame of device pixels.
void TestRecordingScale::onlyListedWindows_areAtTheirPlace()
{
    showQuarters(Qt::Window, QRect(200, 120, 240, 160));
    const uint32_t id = uint32_t(m_quarters->winId());
    const QRect frameUnits = m_quarters->geometry();   // the client area, in units
    const QImage frame = record("only-listed", video(CRect{100, 60, 500, 360}), MouseOpt{}, false,
                                WindowList_OnlyListed, &id, 1);
    QVERIFY(!frame.isNull());
    QCOMPARE(frame.size(), devicePixels(100, 60, 400, 300));
    // The window's quarters, at their place relative to the region's corner.
    const auto at = [&](double ux, double uy) {
        return frame.pixelColor(int((ux - 100) * s_scale), int((uy - 60) * s_scale));
    };
    const QPoint c = frameUnits.center();
    QVERIFY2(near(at(c.x() - 30, c.y() - 30), Qt::red), qPrintable(at(c.x() - 30, c.y() - 30).name()));
    QVERIFY(near(at(c.x() + 30, c.y() + 30), Qt::yellow));
    QVERIFY(near(at(110, 70), Qt::black));   // outside the window: nothing but black
}

// Catches: the pointer (device pixels) and the region (units) mixed when centring.
void TestRecordingScale::regionAroundThePointer_isCentredOnIt()
{
    showQuarters(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint, QRect(300, 200, 240, 160));
    QCursor::setPos(m_quarters->geometry().center() + QPoint(1, 1));
    QTest::qWait(100);
    MouseOpt mouse{};
    mouse.regionMode = 1;
    const QImage frame = record("pointer", video(CRect{0, 0, 200, 120}), mouse);
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(5, 5));
    QVERIFY(!frame.isNull());
    QCOMPARE(frame.size(), devicePixels(0, 0, 200, 120));
    const int w = frame.width(), h = frame.height();
    QVERIFY2(near(frame.pixelColor(w / 4, h / 4), Qt::red), qPrintable(frame.pixelColor(w / 4, h / 4).name()));
    QVERIFY(near(frame.pixelColor(3 * w / 4, h / 4), Qt::blue));
    QVERIFY(near(frame.pixelColor(w / 4, 3 * h / 4), Qt::magenta));
    QVERIFY(near(frame.pixelColor(3 * w / 4, 3 * h / 4), Qt::yellow));
}

// Catches: the watermark's rectangle (pixels of the region's size in units) applied in
// device pixels: a smaller mark in the wrong place on a scaled display.
void TestRecordingScale::watermark_keepsItsPlaceOnTheRegion()
{
    showQuarters(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint, QRect(100, 80, 240, 160));
    QImage mark(8, 8, QImage::Format_ARGB32);
    mark.fill(QColor(0, 255, 0));
    const QString png = m_dir.filePath("mark.png");
    QVERIFY(mark.save(png));
    SetWatermark(png.toUtf8().constData(), 20, 10, 80, 40);   // of a 240 × 160 reference
    const QImage frame = record("watermark", video(CRect{100, 80, 340, 240}));
    SetWatermark(nullptr, 0, 0, 0, 0);
    QVERIFY(!frame.isNull());
    const double fx = frame.width() / 240.0, fy = frame.height() / 160.0;
    const auto green = [&](double x, double y) { return near(frame.pixelColor(int(x * fx), int(y * fy)), Qt::green); };
    QVERIFY(green(23, 13));
    QVERIFY(green(97, 47));   // the far corner of the mark
    QVERIFY(!green(104, 54));
    QVERIFY(!green(16, 6));
}

// Catches: the boundary frame placed in device pixels as if they were units (inside the
// region, and so recorded, or far from it).
void TestRecordingScale::boundary_liesOutsideTheRecordedPixels()
{
    showQuarters(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint, QRect(101, 81, 241, 161));
    SetRecordBoxColor(MakeColorPair(0xFF00FF00, 0xFF00FF00));
    const QString name = "boundary";
    Callback cb;
    const QString file = m_dir.filePath(name + ".mp4");
    CBasePtr<CScreenRecoderObject> rec = scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(),
                                                       video(CRect{101, 81, 342, 242}), AudioOpt{}, MouseOpt{},
                                                       true, WindowList_None, nullptr, 0, nullptr, 0);
    SetRecordBoxColor(kDefaultLineColors);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(400);
    // On screen (device pixels): the frame hugs the region, one device pixel out.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const double s = s_scale;
    const int left = int(std::floor(101 * s + 1e-3)), right = int(std::ceil(342 * s - 1e-3));
    const int midY = int(160 * s);
    QVERIFY2(near(shot.pixelColor(left - 1, midY), Qt::green) || near(shot.pixelColor(left - 2, midY), Qt::green),
             qPrintable(shot.pixelColor(left - 1, midY).name()));
    QVERIFY2(near(shot.pixelColor(right, midY), Qt::green) || near(shot.pixelColor(right + 1, midY), Qt::green),
             qPrintable(shot.pixelColor(right, midY).name()));
    QTest::qWait(300);
    rec.reset();
    QCOMPARE(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-ss", "0.3", "-i", file, "-frames:v", "1",
                                          m_dir.filePath("boundary.png")}), 0);
    const QImage frame(m_dir.filePath("boundary.png"));
    int green = 0;
    for (int y = 0; y < frame.height(); ++y)
        green += near(frame.pixelColor(0, y), Qt::green) + near(frame.pixelColor(frame.width() - 1, y), Qt::green);
    for (int x = 0; x < frame.width(); ++x)
        green += near(frame.pixelColor(x, 0), Qt::green) + near(frame.pixelColor(x, frame.height() - 1), Qt::green);
    QVERIFY2(green == 0, qPrintable(QString("%1 edge pixels in the frame's colour").arg(green)));
}

void TestRecordingScale::regionOffTheScreen_isRefused_data()
{
    QTest::addColumn<CRect>("rect");
    QTest::newRow("above and left of the screen") << CRect{-500, -400, -100, -100};
    QTest::newRow("right of the screen") << CRect{2000, 100, 2200, 300};
    QTest::newRow("half past the bottom edge") << CRect{100, 350, 300, 650};
}

// Catches: a region off the screen clamped into a strip at its edge and recorded.
void TestRecordingScale::regionOffTheScreen_isRefused()
{
    QFETCH(CRect, rect);
    const QSize units = QGuiApplication::primaryScreen()->geometry().size();
    // The last row scales with the screen: half of it past the bottom at every scale.
    if (rect.top == 350)
        rect = CRect{100, units.height() - 100.0, 300, units.height() + 100.0};
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, m_dir.filePath("off.mp4").toUtf8().constData(), video(rect),
                      AudioOpt{}, MouseOpt{}, false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(!rec);
    // A region that ends exactly at the screen's edge is on it.
    const CRect edge{units.width() - 200.0, units.height() - 100.0, double(units.width()), double(units.height())};
    rec = scVideoRecord(&cb, OutputVideo_MP4, m_dir.filePath("edge.mp4").toUtf8().constData(), video(edge),
                        AudioOpt{}, MouseOpt{}, false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
}

int main(int argc, char** argv)
{
    // --scale S: the display scale of this run.
    QByteArray scale = "1";
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    s_scale = scale.toDouble();
    qputenv("QT_SCALE_FACTOR", scale);
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough");
    int count = int(args.size());
    QApplication app(count, args.data());
    TestRecordingScale test;
    return QTest::qExec(&test, count, args.data());
}

#include "tst_engine_recording_scale.moc"
