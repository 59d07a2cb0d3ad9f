// Recordings on screens that are large or change: a 5120×2880 screen (the watermark
// keeps its place when the frame is scaled down to 4K), a screen RandR grows while a
// recording follows the pointer onto the new part, and the frame drawn round a recorded
// window, and 4K at the full frame rate, which the encoder cuts into slices. The real
// engine on a private Xvfb started at 5120×2880 (see CMakeLists.txt); RandR switches it
// to smaller modes and back.
#include "engine/capengine.h"
#include "screenrecordingtest.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace ScreenRecordingTest;

namespace {

constexpr QSize kFullScreen(5120, 2880);

class Plain : public QWidget
{
public:
    Plain(QColor colour, Qt::WindowFlags flags) : QWidget(nullptr, flags), m_colour(colour) {}
    void setColour(QColor colour)
    {
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// Switches the X screen to another size the way a display settings tool does: a mode of
// that size on the output (made when the server has none), the output's CRTC on it and
// the screen resized round it. Xvfb allows sizes up to the one it started with.
class RandR
{
public:
    RandR() : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~RandR() { xcb_disconnect(m_c); }

    bool setSize(int width, int height)
    {
        std::unique_ptr<xcb_randr_get_screen_resources_reply_t, decltype(&std::free)> res(
            xcb_randr_get_screen_resources_reply(m_c, xcb_randr_get_screen_resources(m_c, m_root), nullptr),
            &std::free);
        if (!res || res->num_outputs < 1 || res->num_crtcs < 1)
            return false;
        const xcb_randr_output_t output = xcb_randr_get_screen_resources_outputs(res.get())[0];
        const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_crtcs(res.get())[0];
        xcb_randr_mode_t mode = 0;
        const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_modes(res.get());
        for (int i = 0; i < res->num_modes; ++i) {
            if (modes[i].width == width && modes[i].height == height)
                mode = modes[i].id;
        }
        if (!mode) {
            const QByteArray name = QByteArray::number(width) + 'x' + QByteArray::number(height) + "_test";
            xcb_randr_mode_info_t info{};
            info.width = uint16_t(width);
            info.height = uint16_t(height);
            info.htotal = uint16_t(width);
            info.vtotal = uint16_t(height);
            info.dot_clock = uint32_t(60) * width * height;
            info.name_len = uint16_t(name.size());
            std::unique_ptr<xcb_randr_create_mode_reply_t, decltype(&std::free)> made(
                xcb_randr_create_mode_reply(m_c, xcb_randr_create_mode(m_c, m_root, info, name.size(), name.constData()),
                                            nullptr),
                &std::free);
            if (!made)
                return false;
            mode = made->mode;
            if (!check(xcb_randr_add_output_mode_checked(m_c, output, mode)))
                return false;
        }
        // The screen holds the CRTC at all times: grow it first, shrink it last.
        xcb_grab_server(m_c);
        bool ok = check(xcb_randr_set_screen_size_checked(m_c, m_root, uint16_t(std::max(width, currentWidth())),
                                                           uint16_t(std::max(height, currentHeight())),
                                                           uint32_t(width / 4), uint32_t(height / 4)));
        std::unique_ptr<xcb_randr_set_crtc_config_reply_t, decltype(&std::free)> set(
            xcb_randr_set_crtc_config_reply(
                m_c, xcb_randr_set_crtc_config(m_c, crtc, XCB_CURRENT_TIME, res->config_timestamp, 0, 0, mode,
                                               XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
                nullptr),
            &std::free);
        ok = ok && set && set->status == XCB_RANDR_SET_CONFIG_SUCCESS;
        ok = ok && check(xcb_randr_set_screen_size_checked(m_c, m_root, uint16_t(width), uint16_t(height),
                                                           uint32_t(width / 4), uint32_t(height / 4)));
        xcb_ungrab_server(m_c);
        xcb_flush(m_c);
        return ok && currentWidth() == width && currentHeight() == height;
    }

private:
    bool check(xcb_void_cookie_t cookie)
    {
        xcb_generic_error_t* error = xcb_request_check(m_c, cookie);
        std::free(error);
        return !error;
    }
    int currentWidth() { return geometry().width(); }
    int currentHeight() { return geometry().height(); }
    QSize geometry()
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, m_root), nullptr), &std::free);
        return g ? QSize(g->width, g->height) : QSize();
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

} // namespace

class TestRecordingScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void watermark_onAScreenAbove4K_keepsItsPlace();
    void shortRecording_keepsTheFrameDueBeforeTheStop_data();
    void shortRecording_keepsTheFrameDueBeforeTheStop();
    void unreadableRegion_leavesNoFile();
    void regionFollowingThePointer_followsTheScreenGrowing();
    void recordedWindow_isFramedOutsideItsPixels();
    void slowEncoder_fileKeepsTheRecordingsLength();
    void encoderJustBehind_screenIsStillRead();
    void fullRate_decodesWhole_data();
    void fullRate_decodesWhole();

private:
    // The frame at `seconds` (negative: from the end) of a recording, decoded.
    QImage frameAt(const QString& file, double seconds);
    // The picture numbered `index` (from 0) of a recording, decoded; found by its number,
    // so a picture that lasts long (ticks a busy machine skipped) is found as well.
    QImage frameNumber(const QString& file, int64_t index);
    std::unique_ptr<Plain> show(QColor colour, const QRect& geometry,
                                Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    bool waitForScreen(QSize size);

    QTemporaryDir m_dir;
    RandR m_randr;
};

void TestRecordingScreens::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(QGuiApplication::primaryScreen()->size(), kFullScreen);
    QCOMPARE(scInitialize(), 0);
    UseDisplay(0);
}

void TestRecordingScreens::cleanupTestCase()
{
    scUninitialize();
}

void TestRecordingScreens::cleanup()
{
    // Every test starts on the whole screen.
    if (QGuiApplication::primaryScreen()->size() != kFullScreen) {
        QVERIFY(m_randr.setSize(kFullScreen.width(), kFullScreen.height()));
        QVERIFY(waitForScreen(kFullScreen));
    }
}

bool TestRecordingScreens::waitForScreen(QSize size)
{
    return QTest::qWaitFor([&] { return QGuiApplication::primaryScreen()->size() == size; }, 5000);
}

std::unique_ptr<Plain> TestRecordingScreens::show(QColor colour, const QRect& geometry, Qt::WindowFlags flags)
{
    auto w = std::make_unique<Plain>(colour, flags);
    w->setGeometry(geometry);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return {};
    QTest::qWait(150);
    return w;
}

QImage TestRecordingScreens::frameAt(const QString& file, double seconds)
{
    const QString png = file + QString::number(seconds) + ".png";
    const QStringList at = seconds < 0 ? QStringList{"-sseof", QString::number(seconds)}
                                       : QStringList{"-ss", QString::number(seconds)};
    if (QProcess::execute("ffmpeg", QStringList{"-v", "error", "-y"} + at +
                                        QStringList{"-i", file, "-frames:v", "1", png}) != 0)
        return {};
    return QImage(png);
}

QImage TestRecordingScreens::frameNumber(const QString& file, int64_t index)
{
    const QString png = file + QString("-frame%1.png").arg(index);
    if (QProcess::execute("ffmpeg", {"-v", "error", "-y", "-i", file, "-vf", QString("select=eq(n\\,%1)").arg(index),
                                     "-frames:v", "1", png}) != 0)
        return {};
    return QImage(png);
}

// Catches: on a region above 4K the watermark's rectangle (pixels of the reference frame
// scaled down to 3840×2160) applied in captured pixels, so the mark shrinks towards the
// top-left corner of the frame.
void TestRecordingScreens::watermark_onAScreenAbove4K_keepsItsPlace()
{
    auto back = show(Qt::blue, QRect(QPoint(0, 0), kFullScreen));
    QVERIFY(back);
    QImage mark(8, 8, QImage::Format_ARGB32);
    mark.fill(QColor(0, 255, 0));
    const QString png = m_dir.filePath("mark.png");
    QVERIFY(mark.save(png));
    // The reference frame of a 5120×2880 region is 3840×2160.
    SetWatermark(png.toUtf8().constData(), 960, 540, 960, 540);
    Callback cb;
    const QString file = m_dir.filePath("5k.mp4");
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video(CRect{0, 0, 5120, 2880}), AudioOpt{},
                      MouseOpt{}, false, WindowList_None, nullptr, 0, nullptr, 0);
    SetWatermark(nullptr, 0, 0, 0, 0);
    QVERIFY(rec);
    rec->Start();
    // Reading and scaling a picture this large takes a busy machine most of a second:
    // the frames are waited for, not a fixed time.
    QVERIFY(QTest::qWaitFor([&] { return rec->GetFrameCount() >= 5; }, 30000));
    rec.reset();
    QCOMPARE(cb.errors.load(), 0);
    const QImage frame = frameAt(file, 0.3);
    QVERIFY(!frame.isNull());
    QCOMPARE(frame.size(), QSize(3840, 2160));
    const double fx = frame.width() / 3840.0, fy = frame.height() / 2160.0;
    const auto colourAt = [&](int x, int y) { return frame.pixelColor(int(x * fx), int(y * fy)); };
    const struct { int x, y; QColor colour; } probes[] = {
        {970, 550, Qt::green},    // the mark's corners, inside
        {1910, 1070, Qt::green},
        {1440, 810, Qt::green},
        {940, 520, Qt::blue},     // just outside them
        {1940, 1100, Qt::blue},
        {730, 410, Qt::blue},     // where an unmapped mark would lie (3/4 of the place)
    };
    for (const auto& p : probes) {
        const QColor c = colourAt(p.x, p.y);
        QVERIFY2(near(c, p.colour), qPrintable(QString("%1 at %2,%3").arg(c.name()).arg(p.x).arg(p.y)));
    }
}

void TestRecordingScreens::shortRecording_keepsTheFrameDueBeforeTheStop_data()
{
    QTest::addColumn<int>("releaseAfterMs");
    QTest::newRow("released at once") << 0;
    QTest::newRow("released after 100 ms") << 100;
}

// Catches: a recording stopped while its first frame was still being read (reading and
// scaling 5120×2880 takes far longer than 100 ms) or before the capture began it: the
// frame was thrown away and Release left a file with no picture, reporting nothing.
void TestRecordingScreens::shortRecording_keepsTheFrameDueBeforeTheStop()
{
    QFETCH(int, releaseAfterMs);
    auto back = show(Qt::blue, QRect(QPoint(0, 0), kFullScreen));
    QVERIFY(back);
    Callback cb;
    const QString file = m_dir.filePath(QString("short-%1.mp4").arg(releaseAfterMs));
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video(CRect{0, 0, 5120, 2880}), AudioOpt{},
                      MouseOpt{}, false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    rec->Start();
    if (releaseAfterMs > 0)
        QTest::qWait(releaseAfterMs);
    rec.reset();
    QCOMPARE(cb.errors.load(), 0);
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-count_frames", "-show_entries",
                            "stream=nb_read_frames", "-of", "csv=p=0", file});
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitCode(), 0);
    const int frames = probe.readAllStandardOutput().trimmed().toInt();
    QVERIFY2(frames >= 1, qPrintable(QString("%1 frames").arg(frames)));
    const QImage first = frameNumber(file, 0);
    QCOMPARE(first.size(), QSize(3840, 2160));
    QVERIFY2(near(first.pixelColor(1920, 1080), Qt::blue), qPrintable(first.pixelColor(1920, 1080).name()));
}

// Catches: a recording that never got a picture (its region left the screen before the
// start) finished as a file without one and reported as a success. No file is left, which
// the application's preview and save report as a failed recording.
void TestRecordingScreens::unreadableRegion_leavesNoFile()
{
    Callback cb;
    const QString file = m_dir.filePath("unreadable.mp4");
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video(CRect{4480, 2400, 4800, 2640}),
                      AudioOpt{}, MouseOpt{}, false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    QVERIFY(m_randr.setSize(1280, 800));
    QVERIFY(waitForScreen(QSize(1280, 800)));
    rec->Start();
    QTest::qWait(500);
    QCOMPARE(rec->GetFrameCount(), int64_t(0));
    rec.reset();
    QVERIFY2(!QFile::exists(file), "a file without a picture was left");
}

// Catches: the screen's size read once, so after RandR grows the screen a region that
// follows the pointer stays clamped to the old size, and a region on the new part is
// refused or recorded as a strip.
void TestRecordingScreens::regionFollowingThePointer_followsTheScreenGrowing()
{
    QVERIFY(m_randr.setSize(1280, 800));
    QVERIFY(waitForScreen(QSize(1280, 800)));
    auto left = show(Qt::red, QRect(900, 200, 380, 400));
    auto right = show(Qt::blue, QRect(2200, 200, 300, 400));   // beyond the screen for now
    QVERIFY(left && right);
    Callback cb;
    // Not on the screen as it is now.
    QVERIFY(!scVideoRecord(&cb, OutputVideo_MP4, m_dir.filePath("off.mp4").toUtf8().constData(),
                           video(CRect{2250, 300, 2450, 500}), AudioOpt{}, MouseOpt{}, false, WindowList_None,
                           nullptr, 0, nullptr, 0));

    QCursor::setPos(1100, 400);
    QTest::qWait(100);
    MouseOpt mouse{};
    mouse.regionMode = 1;
    const QString file = m_dir.filePath("grow.mp4");
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video(CRect{0, 0, 200, 200}), AudioOpt{},
                      mouse, false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(600);
    // A monitor is added to the right: the screen grows and the pointer goes onto it.
    QVERIFY(m_randr.setSize(2560, 800));
    QVERIFY(waitForScreen(QSize(2560, 800)));
    QCursor::setPos(2350, 400);
    QTest::qWait(1500);
    rec.reset();
    QCOMPARE(cb.errors.load(), 0);
    const QImage before = frameAt(file, 0.3);
    const QImage after = frameAt(file, -0.2);
    QVERIFY(!before.isNull() && !after.isNull());
    QVERIFY2(near(before.pixelColor(100, 100), Qt::red), qPrintable(before.pixelColor(100, 100).name()));
    for (const QPoint p : {QPoint(5, 5), QPoint(100, 100), QPoint(194, 194)})
        QVERIFY2(near(after.pixelColor(p), Qt::blue), qPrintable(after.pixelColor(p).name()));

    // A fixed region on the new part is recorded whole.
    const QString fixed = m_dir.filePath("fixed.mp4");
    rec = scVideoRecord(&cb, OutputVideo_MP4, fixed.toUtf8().constData(), video(CRect{2250, 300, 2450, 500}),
                        AudioOpt{}, MouseOpt{}, false, WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(600);
    rec.reset();
    const QImage frame = frameAt(fixed, 0.3);
    QCOMPARE(frame.size(), QSize(200, 200));
    QVERIFY(near(frame.pixelColor(5, 5), Qt::blue) && near(frame.pixelColor(194, 194), Qt::blue));
    QCursor::setPos(5, 5);
}

// Catches: no frame round a recorded window although its colours are set, a frame that
// stays where the window was, and a frame drawn into the recorded pixels.
void TestRecordingScreens::recordedWindow_isFramedOutsideItsPixels()
{
    auto window = show(Qt::blue, QRect(300, 300, 400, 300), Qt::Window);
    QVERIFY(window);
    const uint32_t id = uint32_t(window->winId());
    SetWindowCropBoxColors(MakeColorPair(0xFF00FF00, 0xFF00FF00), kDefaultLineColors);
    SetPauseBoxColor(MakeColorPair(0xFFFF00FF, 0xFFFF00FF));
    VideoOpt v = video(CRect{0, 0, 0, 0});
    v.windowRect = CRect{0, 0, 400, 300};
    Callback cb;
    const QString file = m_dir.filePath("window.mp4");
    CBasePtr<CScreenRecoderObject> rec = scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), v,
                                                       AudioOpt{}, MouseOpt{}, true, WindowList_OneWindow, nullptr,
                                                       0, &id, 1);
    SetWindowCropBoxColors(kDefaultLineColors, kDefaultLineColors);
    SetPauseBoxColor(kDefaultLineColors);
    QVERIFY(rec);
    rec->Start();
    QTest::qWait(300);

    // The frame's colour just outside each edge of the window's pixels, mid-way along it.
    const auto frameColour = [&](const QColor& want) {
        const CRect r = GetWindowRect(id);
        const QRect area(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, area.x() - 10, area.y() - 10, area.width() + 20, area.height() + 20)
                                .toImage();
        const int midX = 10 + area.width() / 2, midY = 10 + area.height() / 2;
        const QPoint outside[] = {{8, midY}, {11 + area.width(), midY}, {midX, 8}, {midX, 11 + area.height()}};
        for (const QPoint p : outside) {
            if (!near(shot.pixelColor(p), want))
                return QString("%1 at %2,%3 of %4").arg(shot.pixelColor(p).name()).arg(p.x()).arg(p.y()).arg(
                    QString("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()));
        }
        return QString();
    };
    QString wrong;
    QVERIFY2(QTest::qWaitFor([&] { return (wrong = frameColour(Qt::green)).isEmpty(); }, 2000), qPrintable(wrong));
    // The window moves: the frame goes with it.
    window->move(900, 700);
    QVERIFY2(QTest::qWaitFor([&] { return (wrong = frameColour(Qt::green)).isEmpty(); }, 3000), qPrintable(wrong));
    rec->Pause();
    QVERIFY2(QTest::qWaitFor([&] { return (wrong = frameColour(Qt::magenta)).isEmpty(); }, 2000), qPrintable(wrong));
    rec->Resume();
    QTest::qWait(300);
    rec.reset();
    QCOMPARE(cb.errors.load(), 0);

    // The recorded pixels are the window's own, with nothing of the frame.
    const QImage frame = frameAt(file, -0.2);
    QCOMPARE(frame.size(), QSize(400, 300));
    int framed = 0;
    for (int x = 0; x < frame.width(); ++x)
        framed += near(frame.pixelColor(x, 0), Qt::green) + near(frame.pixelColor(x, frame.height() - 1), Qt::green);
    for (int y = 0; y < frame.height(); ++y)
        framed += near(frame.pixelColor(0, y), Qt::green) + near(frame.pixelColor(frame.width() - 1, y), Qt::green);
    QCOMPARE(framed, 0);
    QVERIFY(near(frame.pixelColor(1, 1), Qt::blue) && near(frame.pixelColor(398, 298), Qt::blue));
}

// Catches: an encoder slower than the frame rate (a large screen on a busy machine)
// holding the picture's time line back, so the file ends seconds short of the recording
// and its sound runs ahead of the picture; a new encoder (more threads, or after a still
// run) whose decoding times go back when ticks were skipped, which the file refuses.
void TestRecordingScreens::slowEncoder_fileKeepsTheRecordingsLength()
{
    auto back = show(Qt::darkCyan, QRect(0, 0, 400, 300));
    QVERIFY(back);
    // 250 ms a frame: the encoder takes 4 of the 10 frames a second.
    qputenv("OV_ENGINE_SLOW_ENCODER_MS", "250");
    Callback cb;
    const QString file = m_dir.filePath("slow.mp4");
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), video(CRect{0, 0, 320, 240}), AudioOpt{},
                      MouseOpt{}, false, WindowList_None, nullptr, 0, nullptr, 0);
    qunsetenv("OV_ENGINE_SLOW_ENCODER_MS");
    QVERIFY(rec);
    // The recording's time begins inside Start (its clock starts before the capture's
    // threads are made): counted from its return, a Start slowed by a busy machine made
    // the file look 0.5 s too long.
    QElapsedTimer recorded;
    recorded.start();
    rec->Start();
    // Still long enough for the encoder to close on a run of one picture; the change
    // after it opens a new encoder while ticks are skipped: its decoding times must still
    // follow the first one's.
    QTest::qWait(3500);
    auto over = show(Qt::yellow, QRect(0, 0, 400, 300));
    QVERIFY(over);
    QTest::qWait(1500);
    const double seconds = recorded.elapsed() / 1000.0;
    rec.reset();
    QCOMPARE(cb.errors.load(), 0);
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
    QVERIFY(probe.waitForFinished(30000));
    const double duration = probe.readAllStandardOutput().trimmed().toDouble();
    QVERIFY2(duration > seconds - 1.0 && duration < seconds + 0.5,
             qPrintable(QString("%1 s in the file of %2 s recorded").arg(duration).arg(seconds)));
    // The file ends where its last picture does (one tick after it is shown). Decoding
    // runs some pictures behind showing, and the pictures behind the last one lie apart
    // here (ticks skipped): the last picture was held that much longer, past the stop
    // (0.3-0.5 s, by how busy the machine was).
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time", "-of",
                            "csv=p=0", file});
    QVERIFY(probe.waitForFinished(30000));
    double lastShown = -1;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            lastShown = std::max(lastShown, line.trimmed().toDouble());
    const double lastEnd = lastShown + 0.1;   // 10 fps
    QVERIFY2(std::abs(duration - lastEnd) < 0.002,
             qPrintable(QString("the file lasts %1 s, its last picture ends at %2 s").arg(duration).arg(lastEnd)));
    // So does the picture track by its decoding times (its own length in the file).
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "stream=duration", "-of",
                            "csv=p=0", file});
    QVERIFY(probe.waitForFinished(30000));
    const double track = probe.readAllStandardOutput().trimmed().toDouble();
    QVERIFY2(std::abs(track - lastEnd) < 0.002,
             qPrintable(QString("the picture track lasts %1 s, its last picture ends at %2 s").arg(track).arg(lastEnd)));
    // The change is in the last frame (each decoded frame written over the one before:
    // frames are sparse here, a seek from the end finds none).
    const QString last = file + ".last.png";
    QCOMPARE(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-i", file, "-update", "1", last}), 0);
    QVERIFY(near(QImage(last).pixelColor(160, 120), Qt::yellow));
}

// Catches: an encoder a little slower than the frame rate keeping the capture busy
// repeating its last picture. Each repeat waited for the encoder while the next tick came
// due, so the screen went unread for seconds: the file showed one picture frozen while
// the screen changed, and lost what happened before the stop.
void TestRecordingScreens::encoderJustBehind_screenIsStillRead()
{
    auto back = show(QColor::fromHsv(0, 255, 255), QRect(0, 0, 400, 300));
    QVERIFY(back);
    int step = 0;
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&] { back->setColour(QColor::fromHsv(++step * 37 % 360, 255, 255)); });
    // 40 ms a frame at 30 frames a second: the encoder falls a fifth of a tick further
    // behind with every frame; after a second the queue is full.
    qputenv("OV_ENGINE_SLOW_ENCODER_MS", "40");
    Callback cb;
    const QString file = m_dir.filePath("behind.mp4");
    VideoOpt opt = video(CRect{0, 0, 320, 240});
    opt.fps = 30;
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), opt, AudioOpt{},
                      MouseOpt{}, false, WindowList_None, nullptr, 0, nullptr, 0);
    qunsetenv("OV_ENGINE_SLOW_ENCODER_MS");
    QVERIFY(rec);
    rec->Start();
    painter.start(100);
    QTest::qWait(4500);
    rec.reset();
    painter.stop();
    QCOMPARE(cb.errors.load(), 0);

    // The colour in the middle of each picture, at its time in the file.
    QProcess decode;
    decode.start("ffmpeg", {"-v", "info", "-nostats", "-i", file, "-fps_mode", "passthrough", "-vf",
                            "crop=16:16:152:112,showinfo", "-f", "null", "-"});
    QVERIFY(decode.waitForFinished(60000));
    const QRegularExpression info("pts_time:\\s*([0-9.]+).*mean:\\[(\\d+) (\\d+) (\\d+)\\]");
    QList<double> times;
    QList<QPair<int, int>> colours;   // the mean U and V
    for (const QString& line : QString::fromUtf8(decode.readAllStandardError()).split('\n')) {
        const QRegularExpressionMatch m = info.match(line);
        if (m.hasMatch()) {
            times << m.captured(1).toDouble();
            colours << qMakePair(m.captured(3).toInt(), m.captured(4).toInt());
        }
    }
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
    QVERIFY(probe.waitForFinished(30000));
    const double end = probe.readAllStandardOutput().trimmed().toDouble();
    QVERIFY2(times.size() > 10 && end > 4, qPrintable(QString("%1 pictures, %2 s").arg(times.size()).arg(end)));
    // The screen changed every 100 ms to the end: no picture stays longer than the
    // capture's bound (half a second, then the screen is read again), with room for a
    // busy machine.
    double longest = 0, longestAt = 0;
    int from = 0;
    for (int i = 1; i <= times.size(); ++i) {
        const bool same = i < times.size() && std::abs(colours[i].first - colours[from].first) +
                                                      std::abs(colours[i].second - colours[from].second) <= 6;
        if (same)
            continue;
        const double until = i < times.size() ? times[i] : end;
        if (until - times[from] > longest) {
            longest = until - times[from];
            longestAt = times[from];
        }
        from = i;
    }
    qInfo("longest %.3f at %.3f, %d pictures", longest, longestAt, int(times.size()));
    QVERIFY2(longest <= 1.5, qPrintable(QString("one picture from %1 s for %2 s").arg(longestAt).arg(longest)));
}

void TestRecordingScreens::fullRate_decodesWhole_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("sliced");
    // 4K at 30 fps is beyond what frame threads carry: slices.
    QTest::newRow("4K") << QSize(3840, 2160) << true;
    QTest::newRow("1080p") << QSize(1920, 1080) << false;
}

// Catches: a threading of the encoder at large sizes whose stream does not decode, loses or
// adds frames, or holds other parameter sets than its header; and slices at sizes frame
// threads carry, which cost compression for nothing.
void TestRecordingScreens::fullRate_decodesWhole()
{
    QFETCH(QSize, size);
    QFETCH(bool, sliced);
    // A square crossing the region and changing colour every tick, so every frame is new.
    auto back = show(Qt::darkGray, QRect(QPoint(0, 0), size));
    auto square = show(Qt::red, QRect(0, 200, 300, 300));
    QVERIFY(back && square);
    int step = 0;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        ++step;
        square->move((step * 37) % (size.width() - 300), 200);
        square->setColour(QColor::fromHsv(step * 23 % 360, 255, 255));
    });
    mover.start(33);
    Callback cb;
    const QString file = m_dir.filePath(QString("full-%1.mp4").arg(size.width()));
    VideoOpt opt = video(CRect{0, 0, double(size.width()), double(size.height())});
    opt.fps = 30;
    opt.quality = 3;
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, file.toUtf8().constData(), opt, AudioOpt{}, MouseOpt{}, false,
                      WindowList_None, nullptr, 0, nullptr, 0);
    QVERIFY(rec);
    QElapsedTimer recorded;   // from before Start, where the recording's clock starts
    recorded.start();
    rec->Start();
    QTest::qWait(1200);
    // The last picture: the square still, in one known colour.
    mover.stop();
    square = show(Qt::green, QRect(1000, 600, 300, 300));
    QVERIFY(square);
    // The capture fills ticks it missed with the picture it read last: at most half a
    // second's worth missed before a round of repeats and half a second's more during it,
    // then it reads the screen again. Two reads after the square went up (the first may
    // have begun before it), counted in frames, however far behind a busy machine keeps
    // the capture.
    const int64_t shownAt = rec->GetFrameCount();
    const int64_t round = 2 * (opt.fps / 2) + 2;   // repeats, then the picture read
    QVERIFY(QTest::qWaitFor([&] { return rec->GetFrameCount() >= shownAt + 2 * round + 1; }, 30000));
    const double seconds = recorded.elapsed() / 1000.0;
    rec.reset();
    QCOMPARE(cb.errors.load(), 0);
    // The frames queued up to the stop, as the recorder counted them when it finished (the
    // count read before the stop misses those queued until the stop came: a round of
    // repeats for late ticks on a slow machine).
    const qint64 frames = lastLoggedNumber(QStringLiteral("recording finished: (\\d+) frames .*\"%1\"")
                                               .arg(QRegularExpression::escape(file)));
    QVERIFY(frames > 0);

    // Every frame decodes, without a word from the decoder.
    QProcess decode;
    decode.start("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
    QVERIFY(decode.waitForFinished(60000));
    QCOMPARE(decode.exitCode(), 0);
    QCOMPARE(decode.readAllStandardError().trimmed(), QByteArray());
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-count_frames", "-show_entries",
                            "stream=codec_name,width,height,extradata_size,nb_read_frames:format=duration",
                            "-of", "default=nw=1", file});
    QVERIFY(probe.waitForFinished(60000));
    QMap<QByteArray, QByteArray> probed;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            probed.insert(line.left(eq), line.mid(eq + 1).trimmed());
    }
    QCOMPARE(probed.value("codec_name"), QByteArray("h264"));
    QCOMPARE(QSize(probed.value("width").toInt(), probed.value("height").toInt()), size);
    // The parameter sets are in the header (the fragments and a reopened encoder rely on it).
    QVERIFY(probed.value("extradata_size").toInt() > 0);
    // Every frame queued is in the file (with the one that holds the last picture to the
    // stop when the capture was behind), and the file lasts as long as the recording (an
    // encoder that falls behind makes the last picture last longer, never the file shorter).
    const qint64 inFile = probed.value("nb_read_frames").toLongLong();
    QVERIFY2(inFile == frames,
             qPrintable(QString("%1 frames in the file, %2 counted").arg(inFile).arg(frames)));
    const double duration = probed.value("duration").toDouble();
    QVERIFY2(duration > seconds - 0.7 && duration < seconds + 0.3,
             qPrintable(QString("%1 s in the file of %2 s recorded").arg(duration).arg(seconds)));
    const QImage last = frameNumber(file, frames - 1);
    QVERIFY(!last.isNull());
    QVERIFY2(near(last.pixelColor(1150, 750), Qt::green), qPrintable(last.pixelColor(1150, 750).name()));
    QVERIFY(near(last.pixelColor(900, 750), Qt::darkGray));

    // The encoder's own account of its threading, in the stream.
    QFile mp4(file);
    QVERIFY(mp4.open(QIODevice::ReadOnly));
    const QByteArray bytes = mp4.readAll();
    const int at = bytes.indexOf("x264 - core");
    QVERIFY(at >= 0);
    const QByteArray options = bytes.mid(at, bytes.indexOf('\0', at) - at);
    QVERIFY2(options.contains(sliced ? " sliced_threads=1 " : " sliced_threads=0 "), options.constData());
    if (sliced) {
        // A frame waits for its slowest slice: slices never take every core.
        const QRegularExpression threads(" threads=(\\d+) ");
        const int count = threads.match(QString::fromLatin1(options)).captured(1).toInt();
        QVERIFY2(count >= 2 && count <= std::max(2, QThread::idealThreadCount() - 2), options.constData());
    }
}

QTEST_MAIN(TestRecordingScreens)
#include "tst_engine_recording_screens.moc"
