// The image capture and the screenshot bar on a display of scale 2 (QT_SCALE_FACTOR=2 on
// a private X server): the selection is reported in units, the picture holds the
// display's device pixels (selection x 2) with the right content, and the screenshot
// dialog's bar hangs below the selection with their right edges aligned, is on the screen
// above the overlay and takes the user's clicks. Run a second time with
// --second-display on a 2560×800 screen whose monitor RandR puts on its right half:
// the same on a display whose origin is not (0, 0).
#include "capture/devicemanager.h"
#include "core/recordparameter.h"
#include "snapshot/dlgsnapshot.h"
#include "snapshot/ffcolor.h"

#include "engine/capengine.h"
#include "engine/imagecapture/imagecaptureobject.h"
#include "engine/imagecapture/selectionoverlay.h"
#include "xtestinput.h"

#include <QApplication>
#include <QPainter>
#include <QToolButton>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool s_secondDisplay = false;

// The display the test works on.
QScreen* target()
{
    return QGuiApplication::primaryScreen();
}
// The target display's origin: Qt keeps a screen's origin in device pixels and scales
// only what lies beyond it.
QPoint origin() { return target()->geometry().topLeft(); }
// A point in units (screen coordinates) in device pixels, what XTEST and the X server speak.
QPoint toDevice(QPoint units) { return origin() + (units - origin()) * 2; }

// Puts the X screen's monitor at x = 1280 device pixels of the 2560-wide root, as a
// display tool does for a screen right of another. (Xvfb has one RandR output and Qt
// lists only monitors with an output, so the left half is no display of its own.) The
// xrandr tool, as a user would: the same request sent through xcb is dropped by the
// server now and then.
bool moveMonitorRight()
{
    return std::system("xrandr --setmonitor RIGHT 1280/338x800/211+1280+0 screen >/dev/null") == 0;
}

const QColor kGround(0x80, 0x80, 0x80);
const QColor kSquare(0x20, 0x40, 0xE0);
const QRect kSquareUnits(150, 120, 40, 40);

class PatternWindow : public QWidget
{
public:
    // A managed window, as other applications' windows are.
    PatternWindow() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setGeometry(target()->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kGround);
        p.fillRect(kSquareUnits, kSquare);
    }
};

struct Events : CImageCaptureCallback
{
    QStringList log;
    void OnClose() override { log << "close"; }
    bool OnScreenSelCompleted(CRect r) override
    {
        log << QString("completed %1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
        return true;
    }
    void OnBeginResize() override {}
    void OnSizeChanged(CRect) override {}
    void OnEndResize() override {}
};

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
}

// The X screen's pixels in a rectangle of device pixels, read from the root window itself.
QImage rootPixels(const QRect& device)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* reply = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(device.x()),
                                                       int16_t(device.y()), uint16_t(device.width()),
                                                       uint16_t(device.height()), ~0u), nullptr);
    QImage image;
    if (reply && xcb_get_image_data_length(reply) >= device.width() * device.height() * 4)
        image = QImage(xcb_get_image_data(reply), device.width(), device.height(), device.width() * 4,
                       QImage::Format_RGB32).copy();
    free(reply);
    xcb_disconnect(c);
    return image;
}

// The screen's pixels under a rectangle in units (screen coordinates), at device pixels.
QImage screenAt(const QRect& units)
{
    return rootPixels(QRect(toDevice(units.topLeft()), units.size() * 2));
}

// The share of pixels two pictures of one size hold alike; 0 when the sizes differ.
double sharePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            same += near(x.pixelColor(col, row), y.pixelColor(col, row)) ? 1 : 0;
    return double(same) / (qint64(x.width()) * x.height());
}

} // namespace

class TestImageCaptureHiDpi : public QObject
{
    Q_OBJECT

private:
    PatternWindow* m_pattern = nullptr;
    XTestInput m_input;

private slots:
    void initTestCase()
    {
        QCOMPARE(target()->devicePixelRatio(), 2.0);
        if (s_secondDisplay)
            QCOMPARE(origin(), QPoint(1280, 0));
        QCOMPARE(scInitialize(), 0);
        // The engine and the application work on the target display.
        int index = -1;
        for (int i = 0; i < GetDisplayCount(); ++i)
            if (GetDisplayInfo(i)->desktop.left == origin().x())
                index = i;
        QVERIFY(index >= 0);
        UseDisplay(index);
        RecordParameter::instance()->setUseDisplayName(QString::fromUtf8(GetDisplayInfo(index)->name));
        m_pattern = new PatternWindow;
        m_pattern->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pattern));
    }
    void cleanupTestCase()
    {
        delete m_pattern;
        RecordParameter::release();
        DeviceManager::release();
        scUninitialize();
    }

    void pictureInDevicePixels()
    {
        Events events;
        CBasePtr<CImageCaptureObject> capture = CreateImageCapture(&events);
        auto* real = dynamic_cast<capengine::ImageCaptureObject*>(capture.get());
        QVERIFY(QTest::qWaitFor([&] { return real->overlay()->isFrozen(); }, 5000));
        QVERIFY(QTest::qWaitForWindowExposed(real->overlay()));
        // XTEST speaks device pixels: (200, 200) to (600, 500) from the display's origin is
        // (100, 100) to (300, 250) in units.
        m_input.drag(origin() + QPoint(200, 200), origin() + QPoint(600, 500));
        QTRY_COMPARE(events.log, QStringList{"completed 100,100,300,250"});   // display coordinates
        const QImage picture = real->picture();
        QCOMPARE(picture.size(), QSize(400, 300));
        // The square (150,120)-(190,160) in units is (100,40)-(180,120) in the picture.
        QVERIFY(near(picture.pixelColor(140, 80), kSquare));
        QVERIFY(near(picture.pixelColor(101, 41), kSquare));
        QVERIFY(near(picture.pixelColor(98, 80), kGround));
        QVERIFY(near(picture.pixelColor(10, 10), kGround));
        QVERIFY(near(picture.pixelColor(390, 290), kGround));
    }

    void barBesideSelection()
    {
        DlgSnapshot dialog(nullptr, false);
        dialog.show();
        dialog.hide();
        dialog.createImageCapture();
        QTest::qWait(400);   // the freeze
        m_input.drag(origin() + QPoint(200, 200), origin() + QPoint(1200, 500));
        QTRY_VERIFY(dialog.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Selection (100,100)-(600,250) in units of the display, right and bottom
        // inclusive 599 and 249; the bar is placed in screen coordinates.
        QTRY_COMPARE(dialog.geometry().right() + 1, origin().x() + 599);
        QCOMPARE(dialog.y(), origin().y() + 249);
        // For a person to look at: the whole screen with the selection and its bar.
        if (!qEnvironmentVariableIsEmpty("WIDGET_SHOT_DIR"))
            rootPixels(QRect(QPoint(0, 0), toDevice(target()->geometry().bottomRight() + QPoint(1, 1)) - QPoint(1, 1)))
                .save(qEnvironmentVariable("WIDGET_SHOT_DIR") +
                      (s_secondDisplay ? "/selection_hidpi_second.png" : "/selection_hidpi.png"));
        // The bar is what the user sees there, not the frozen picture under it, and a
        // click on its Copy button reaches it.
        QTRY_VERIFY_WITH_TIMEOUT(sharePixels(screenAt(dialog.geometry()), dialog.grab().toImage()) > 0.9, 3000);
        auto* copy = dialog.findChild<QToolButton*>(QStringLiteral("btnCopy"));
        QVERIFY(copy && copy->isEnabled());
        QSignalSpy clicked(copy, &QToolButton::clicked);
        QSignalSpy finished(&dialog, &DlgSnapshot::finished);
        const QPoint copyAt = toDevice(copy->mapToGlobal(copy->rect().center()));
        QVERIFY(sharePixels(screenAt(QRect(copy->mapToGlobal(QPoint(0, 0)), copy->size())),
                            copy->grab().toImage()) > 0.9);
        m_input.click(copyAt);
        QTRY_COMPARE(clicked.count(), 1);
        QTRY_COMPARE(finished.count(), 1);   // Copy ends the screenshot
    }
};

int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--second-display") == 0)
            s_secondDisplay = true;
        else
            args.push_back(argv[i]);
    }
    argc = int(args.size());
    argv = args.data();
    if (s_secondDisplay && !moveMonitorRight()) {
        fprintf(stderr, "cannot move the monitor\n");
        return 1;
    }
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestImageCaptureHiDpi test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_engine_imagecapture_hidpi.moc"
