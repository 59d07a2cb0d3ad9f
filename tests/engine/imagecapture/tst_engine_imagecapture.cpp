// The real image capture on a private X server with openbox, driven by XTEST as a user
// would: a full-screen window paints a known pattern; a dragged selection gives its
// callbacks in order with an exclusive rectangle; a rectangle and two callouts are drawn
// on it; the frozen picture does not follow later repaints; Save and Copy give the
// selection with its drawings; Undo takes back the last step; a window hidden just
// before the capture is not in it; every image type decodes as its format; the zoom
// tip's format never crashes; Escape and a right click each end it once. Drawing over a
// screen recording puts the drawing into the frames in place while it stands, and only then.
#include "engine/capengine.h"
#include "engine/imagecapture/imagecaptureobject.h"
#include "engine/imagecapture/imagecapturegroup.h"
#include "engine/imagecapture/selectionoverlay.h"
#include "drawnrecording.h"
#include "mediaprobe.h"
#include "xtestinput.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QProcess>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

using capengine::ImageCaptureGroup;
using capengine::ImageCaptureObject;

namespace {

const QColor kGround(0x80, 0x80, 0x80);
const QColor kSquare(0x20, 0x40, 0xE0);
const QRect kSquareRect(600, 150, 80, 80);   // screen coordinates

// Covers the whole screen with the pattern: grey, one blue square; or one plain colour.
class PatternWindow : public QWidget
{
public:
    // A managed window, as other applications' windows are.
    PatternWindow() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }
    void setPlain(const QColor& c)
    {
        m_plain = c;
        repaint();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_plain.isValid()) {
            p.fillRect(rect(), m_plain);
            return;
        }
        p.fillRect(rect(), kGround);
        p.fillRect(kSquareRect, kSquare);
    }

private:
    QColor m_plain;
};

struct Events : CImageCaptureCallback, CScreenCanvasEvent
{
    QStringList log;
    bool keep = true;
    void OnClose() override { log << "close"; }
    bool OnScreenSelCompleted(CRect r) override
    {
        log << QString("completed %1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
        return keep;
    }
    void OnBeginResize() override { log << "begin"; }
    void OnSizeChanged(CRect r) override
    {
        log << QString("size %1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
    }
    void OnEndResize() override { log << "end"; }
    void OnScreenCanvasEvent(bool canUndo, bool canRedo) override
    {
        log << QString("history %1 %2").arg(canUndo).arg(canRedo);
    }
    void OnNumberChanged(int next) override { log << QString("number %1").arg(next); }
};

ImageCaptureObject* real(const CBasePtr<CImageCaptureObject>& capture)
{
    return dynamic_cast<ImageCaptureObject*>(capture.get());
}

bool waitFrozen(const CBasePtr<CImageCaptureObject>& capture)
{
    return QTest::qWaitFor([&] { return real(capture)->overlay()->isFrozen(); }, 5000)
        && QTest::qWaitForWindowExposed(real(capture)->overlay());
}

bool near(const QColor& a, const QColor& b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

int countNear(const QImage& image, const QRect& area, const QColor& colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), colour))
                ++n;
    return n;
}

struct DrawingRecorderEvents : CRecoderCallback
{
    int errors = 0;
    void OnError(SRErrorCode) override { ++errors; }
    void OnRecordingRegionBeginDrag() override {}
    void OnRecordingRegionEndDrag(CRect) override {}
};

// A 640 × 320 recording at (100, 100) of display 0, with sound, to draw over.
CBasePtr<CScreenRecoderObject> recordForDrawing(CRecoderCallback* events, const QString& file)
{
    UseDisplay(0);
    VideoOpt video{};
    video.rect = CRect{100, 100, 740, 420};
    video.fps = 25;
    video.codec = 1;
    video.quality = 5;
    AudioOpt audio{};
    audio.channels = 2;
    return scVideoRecord(events, OutputVideo_MP4, file.toUtf8().constData(), video, audio, MouseOpt{}, false,
                         WindowList_None, nullptr, 0, nullptr, 0);
}

} // namespace

class TestEngineImageCapture : public QObject
{
    Q_OBJECT

private:
    PatternWindow* m_pattern = nullptr;
    XTestInput m_input;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QCOMPARE(scInitialize(), 0);
        m_pattern = new PatternWindow;
        m_pattern->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pattern));
    }
    void cleanupTestCase()
    {
        delete m_pattern;
        scUninitialize();
    }
    void init()
    {
        m_pattern->setPlain(QColor());
        SetZoomTipsFormat("%d x %d\nLeft:%d Top:%d");
    }

    void selectDrawSaveCopyUndo()
    {
        Events events;
        CBasePtr<CImageCaptureObject> capture = CreateImageCapture(&events);
        QVERIFY(capture);
        QVERIFY(events.log.isEmpty());
        QVERIFY(waitFrozen(capture));
        QVERIFY(!capture->GetCanvas(&events));   // no selection yet

        m_input.drag(QPoint(100, 100), QPoint(700, 400));
        QTRY_COMPARE(events.log, QStringList{"completed 100,100,700,400"});

        CScreenCanvasObject* canvas = capture->GetCanvas(&events);
        QVERIFY(canvas);
        QCOMPARE(capture->GetCanvas(&events), canvas);
        canvas->Start(1, 0xFFFF0000, 0xFFFFFFFF, "DejaVu Sans", 4);
        m_input.drag(QPoint(150, 150), QPoint(350, 300));
        QTRY_COMPARE(events.log.size(), 2);
        QCOMPARE(events.log.at(1), QString("history 1 0"));
        // On screen the selection still shows the picture under the drawing (the drawing
        // layer once replaced it with black).
        const auto shownAt = [](QPoint p) {
            return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
        };
        QTRY_VERIFY(near(shownAt(QPoint(250, 150)), Qt::red));
        QVERIFY(near(shownAt(QPoint(500, 350)), kGround));
        QVERIFY(near(shownAt(QPoint(250, 220)), kGround));
        QVERIFY(near(shownAt(kSquareRect.center()), kSquare));

        canvas->SetNumber(0);
        canvas->Start(7, 0xFF00C000, 0xFF000000, "DejaVu Sans", 14);
        m_input.click(QPoint(450, 250));
        m_input.click(QPoint(540, 250));
        QTRY_COMPARE(events.log.size(), 6);
        QCOMPARE(events.log.mid(2), (QStringList{"history 1 0", "number 2", "history 1 0", "number 3"}));
        canvas->Stop();

        // The screen changes; the frozen picture does not.
        m_pattern->setPlain(Qt::yellow);
        QTest::qWait(50);

        const QString path = m_dir.filePath("shot.png");
        QCOMPARE(capture->Save(0, path.toUtf8().constData()), 0);
        const QImage saved(path);
        QCOMPARE(saved.size(), QSize(600, 300));
        // The rectangle's edges in the pen colour, its inside and the rest the pattern.
        QVERIFY(near(saved.pixelColor(50, 120), Qt::red));
        QVERIFY(near(saved.pixelColor(150, 50), Qt::red));
        QVERIFY(near(saved.pixelColor(250, 120), Qt::red));
        QVERIFY(near(saved.pixelColor(150, 120), kGround));
        QVERIFY(near(saved.pixelColor(10, 10), kGround));
        QVERIFY(near(saved.pixelColor(kSquareRect.center() - QPoint(100, 100)), kSquare));
        // Each callout: filled round its centre, with number pixels inside.
        for (const QPoint centre : {QPoint(350, 150), QPoint(440, 150)}) {
            const QRect disc(centre - QPoint(10, 10), QSize(21, 21));
            QVERIFY2(countNear(saved, disc, QColor(0, 0xC0, 0)) > 100, qPrintable(QString::number(centre.x())));
            QVERIFY2(countNear(saved, disc, Qt::black) > 5, qPrintable(QString::number(centre.x())));
        }

        QCOMPARE(capture->Copy(), 0);
        QTRY_VERIFY(!QGuiApplication::clipboard()->image().isNull());
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 saved.convertToFormat(QImage::Format_RGB32));

        canvas->Undo();
        QTRY_COMPARE(events.log.last(), QString("history 1 1"));
        QCOMPARE(capture->Save(0, path.toUtf8().constData()), 0);
        const QImage undone(path);
        QVERIFY(countNear(undone, QRect(430, 140, 21, 21), QColor(0, 0xC0, 0)) == 0);
        QVERIFY(countNear(undone, QRect(340, 140, 21, 21), QColor(0, 0xC0, 0)) > 100);
        QVERIFY(near(undone.pixelColor(50, 120), Qt::red));
        capture.reset();
    }

    // Catches: keys typed on the real overlay never reaching the text tool (the overlay
    // holds the keyboard), Backspace typed as a character, typed text missing from the
    // picture saved straight after typing, as a user saves from the bar.
    void typedText_isInTheSavedPicture()
    {
        Events events;
        CBasePtr<CImageCaptureObject> capture = CreateImageCapture(&events);
        QVERIFY(waitFrozen(capture));
        m_input.drag(QPoint(100, 100), QPoint(700, 400));
        QTRY_COMPARE(events.log.size(), 1);
        CScreenCanvasObject* canvas = capture->GetCanvas(&events);
        QVERIFY(canvas);
        canvas->Start(8, 0xFFFF0000, 0x64FFFFFF, "DejaVu Sans", 28);
        m_input.click(QPoint(200, 200));
        // X keycodes of the tests' server: Shift 50, H 43, I 31, X 53, BackSpace 22.
        const int shift = 50;
        for (int key : {43, 31, 53}) {
            m_input.keyDown(shift);
            m_input.key(key);
            m_input.keyUp(shift);
        }
        m_input.key(22);
        QTest::qWait(100);

        const QString path = m_dir.filePath("typed.png");
        QCOMPARE(capture->Save(0, path.toUtf8().constData()), 0);
        const QImage saved(path);
        QCOMPARE(saved.size(), QSize(600, 300));
        // "HI" from the click point (100, 100 in the picture), as the text tool lays it out.
        QFont font("DejaVu Sans");
        font.setPointSizeF(28);
        const QFontMetrics metrics(font);
        const int hi = metrics.horizontalAdvance("HI"), hix = metrics.horizontalAdvance("HIX");
        const QRect text(100, 100, hi, metrics.height());
        QVERIFY2(countNear(saved, text, Qt::red) > 150, qPrintable(QString::number(countNear(saved, text, Qt::red))));
        // Nothing where the X stood before Backspace took it, nor above or below the line.
        QCOMPARE(countNear(saved, QRect(100 + hi + 2, 100, hix - hi, metrics.height()), Qt::red), 0);
        QCOMPARE(countNear(saved, QRect(100, 60, 200, 35), Qt::red), 0);
        QVERIFY(near(saved.pixelColor(10, 10), kGround));
        // The text is one step of the history.
        canvas->Stop();
        QTRY_COMPARE(events.log.last(), QString("history 1 0"));
        capture.reset();
    }

    void hiddenWindowAbsent()
    {
        QWidget cover(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        cover.setStyleSheet("background: red");
        cover.setGeometry(900, 500, 120, 120);
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        QTest::qWait(50);
        cover.hide();
        Events events;
        CBasePtr<CImageCaptureObject> capture = CreateImageCapture(&events);
        QVERIFY(waitFrozen(capture));
        capture->SetSelection(0, 0, 1280, 800);
        QTRY_COMPARE(events.log, QStringList{"size 0,0,1280,800"});
        const QImage picture = real(capture)->picture();
        QCOMPARE(picture.size(), QSize(1280, 800));
        QVERIFY(near(picture.pixelColor(960, 560), kGround));
        QVERIFY(near(picture.pixelColor(kSquareRect.center()), kSquare));
    }

    void resizeByHandle_bracketsSizeChanges()
    {
        Events events;
        CBasePtr<CImageCaptureObject> capture = CreateImageCapture(&events);
        QVERIFY(waitFrozen(capture));
        m_input.drag(QPoint(200, 200), QPoint(400, 300));
        QTRY_COMPARE(events.log.size(), 1);
        // The bottom-right handle sits on the corner.
        m_input.drag(QPoint(400, 300), QPoint(450, 320), 2);
        QTRY_COMPARE(events.log.last(), QString("end"));
        QCOMPARE(events.log.at(1), QString("begin"));
        QCOMPARE(events.log.at(events.log.size() - 2), QString("size 200,200,450,320"));
    }

    void imageTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("codec");
        QTest::newRow("PNG") << 0 << "png";
        QTest::newRow("JPEG") << 1 << "mjpeg";
        QTest::newRow("BMP") << 2 << "bmp";
        QTest::newRow("GIF") << 3 << "gif";
        QTest::newRow("TIFF") << 4 << "tiff";
        QTest::newRow("second JPEG") << 5 << "mjpeg";
    }
    void imageTypes()
    {
        QFETCH(int, type);
        QFETCH(QString, codec);
        Events events;
        CBasePtr<CImageCaptureObject> capture = CreateImageCapture(&events);
        QVERIFY(waitFrozen(capture));
        capture->SetSelection(10, 20, 330, 260);
        const QString path = m_dir.filePath(QString("picture%1.img").arg(type));
        QCOMPARE(capture->Save(type, path.toUtf8().constData()), 0);
        const MediaProbe::Probe probe = MediaProbe::probe(path);
        QVERIFY(probe.ok);
        QCOMPARE(probe.video.value("codec_name").toString(), codec);
        QCOMPARE(probe.video.value("width").toInt(), 320);
        QCOMPARE(probe.video.value("height").toInt(), 240);
        QVERIFY(capture->Save(9, path.toUtf8().constData()) < 0);
        QVERIFY(capture->Save(0, m_dir.filePath("no/such/folder/x.png").toUtf8().constData()) < 0);
    }

    void zoomTip_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("the dialog's") << "%d x %d\nLeft:%d Top:%d" << "30 x 40\nLeft:1 Top:2";
        QTest::newRow("printf traps") << "%s%n" << "%s%n";
        QTest::newRow("percent") << "%% %d%%" << "% 30%";
        QTest::newRow("fewer") << "%dx%d" << "30x40";
        QTest::newRow("more") << "%d %d %d %d %d %d" << "30 40 1 2 %d %d";
        QTest::newRow("trailing percent") << "size %" << "size %";
        QTest::newRow("empty") << "" << "";
    }
    void zoomTip()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(ImageCaptureGroup::formatZoomTip(format, 30, 40, 1, 2), text);
        // Shown by a live selection without harm.
        SetZoomTipsFormat(format.toUtf8().constData());
        Events events;
        CBasePtr<CImageCaptureObject> capture = CreateImageCapture(&events);
        QVERIFY(waitFrozen(capture));
        m_input.moveTo(QPoint(300, 300));
        m_input.press();
        m_input.moveTo(QPoint(330, 340));
        // The input only settles for a moment: a busy machine handles the press and the
        // move later, so the tip is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(real(capture)->overlay()->zoomTipText(),
                                  ImageCaptureGroup::formatZoomTip(format, 30, 40, 300, 300), 5000);
        QVERIFY(!real(capture)->overlay()->grab().isNull());
        m_input.release();
    }

    // Catches: the zoom tip showing the top-left corner ("Left:0 Top:0") beside it until
    // the pointer first moved, wherever the pointer was when the capture began.
    void zoomTip_startsAtThePointer()
    {
        m_input.moveTo(QPoint(500, 300));
        QTRY_COMPARE(QCursor::pos(), QPoint(500, 300));
        Events events;
        CBasePtr<CImageCaptureObject> capture = CreateImageCapture(&events);
        QVERIFY(waitFrozen(capture));
        QCOMPARE(real(capture)->overlay()->zoomTipText(), QString("0 x 0\nLeft:500 Top:300"));
        capture.reset();
    }

    void dismiss_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("escape") << true;
        QTest::newRow("right click") << false;
    }
    void dismiss()
    {
        QFETCH(bool, escape);
        Events events;
        CBasePtr<CImageCaptureObject> capture = CreateImageCapture(&events);
        QVERIFY(waitFrozen(capture));
        if (escape)
            m_input.key(9);
        else
            m_input.click(QPoint(500, 500), 3);
        QTRY_COMPARE(events.log, QStringList{"close"});
        QVERIFY(!real(capture)->overlay()->isVisible());
        m_input.key(9);
        m_input.click(QPoint(500, 500), 3);
        QTest::qWait(50);
        QCOMPARE(events.log, QStringList{"close"});
    }

    // The application releases the capture inside its OnClose, as the screenshot dialog does.
    void releaseInsideClose()
    {
        struct Releasing : Events
        {
            CBasePtr<CImageCaptureObject>* capture = nullptr;
            void OnClose() override
            {
                Events::OnClose();
                capture->reset();
            }
        } events;
        CBasePtr<CImageCaptureObject> capture = CreateImageCapture(&events);
        events.capture = &capture;
        QVERIFY(waitFrozen(capture));
        m_input.key(9);
        QTRY_COMPARE(events.log, QStringList{"close"});
        QVERIFY(!capture);
    }

    // Catches: the overlay keeping the keyboard while a text field of the bar over it
    // has the focus (a number could only be changed with the wheel), and not taking it
    // back once the field is left (Escape no longer closed the selection).
    void textFieldOfABarAbove_getsTheKeys()
    {
        Events events;
        CBasePtr<CImageCaptureObject> capture = CreateImageCapture(&events);
        QVERIFY(waitFrozen(capture));
        m_input.drag(QPoint(100, 100), QPoint(700, 400));
        QTRY_COMPARE(events.log.size(), 1);

        // A bar as the screenshot dialog is: unmanaged, on top, shown over the overlay.
        QWidget bar(nullptr, Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
        auto* layout = new QVBoxLayout(&bar);
        auto* number = new QSpinBox(&bar);
        number->setRange(0, 999);
        number->setValue(1);
        auto* other = new QSpinBox(&bar);
        layout->addWidget(number);
        layout->addWidget(other);
        bar.setGeometry(800, 450, 160, 90);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTest::qWait(400); // the overlay goes below windows shown after it

        const QPoint field = number->mapToGlobal(number->rect().center() - QPoint(10, 0));
        m_input.click(field);
        m_input.click(field);
        QTRY_VERIFY(number->hasFocus());
        // Select all, then type 4 2 (X keycodes of the tests' server: Control 37, A 38,
        // 4 is 13, 2 is 11, Tab 23).
        m_input.keyDown(37);
        m_input.key(38);
        m_input.keyUp(37);
        m_input.key(13);
        m_input.key(11);
        QTRY_COMPARE(number->value(), 42);
        QCOMPARE(events.log.size(), 1); // the selection saw none of it

        // Moving between the bar's fields keeps the keys with the bar.
        m_input.key(23);
        QTRY_VERIFY(other->hasFocus());
        m_input.key(14); // 5
        QTRY_COMPARE(other->value(), 5);

        // Back on the selection, the overlay has the keyboard again: Escape closes it.
        m_input.click(QPoint(300, 250));
        QTest::qWait(100);
        m_input.key(9);
        QTRY_COMPARE(events.log.last(), QString("close"));
        QCOMPARE(number->value(), 42);
        capture.reset();
    }

    void drawingWhileRecording()
    {
        DrawingRecorderEvents recorderEvents;
        Events events;
        const QString file = m_dir.filePath("drawing.mp4");
        CBasePtr<CScreenRecoderObject> recorder = recordForDrawing(&recorderEvents, file);
        QVERIFY(recorder);
        QVERIFY(!recorder->CreateCanvas(&events));   // not before Start
        recorder->Start();
        QElapsedTimer clock;
        clock.start();
        CScreenCanvasObject* canvas = recorder->CreateCanvas(&events);
        QVERIFY(canvas);
        QCOMPARE(recorder->CreateCanvas(&events), canvas);
        QTest::qWait(800);

        // The recorder hands its second colour with alpha 0x64; a rectangle does not use it.
        canvas->Start(1, 0xFFFF0000, 0x64FFFFFF, "DejaVu Sans", 4);
        m_input.moveTo(QPoint(150, 150));
        QTest::qWait(150);   // the tool takes the pointer once it is over the region
        m_input.press();
        for (int i = 1; i <= 8; ++i)
            m_input.moveTo(QPoint(150, 150) + QPoint(200, 150) * i / 8);
        m_input.release();
        QTRY_COMPARE(events.log, QStringList{"history 1 0"});
        const double drawnAt = clock.elapsed() / 1000.0;
        canvas->Stop();
        m_input.moveTo(QPoint(1000, 700));
        QTest::qWait(1200);
        canvas->Undo();
        QTRY_COMPARE(events.log.last(), QString("history 0 1"));
        const double undoneAt = clock.elapsed() / 1000.0;
        QTest::qWait(1000);
        recorder.reset();
        QCOMPARE(recorderEvents.errors, 0);

        const QString wrong = DrawnRecording::fault(file, drawnAt, undoneAt, m_dir.path(), kGround, kSquare);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Catches: a tool that could not take the pointer (another program held it: a press
    // begun outside the region on another program's window) never tried again while the
    // pointer stayed over the region, so nothing could be drawn there afterwards.
    void drawingWhileRecording_pointerHeldElsewhereFirst()
    {
        // Another program's window lies under the region, as the desktop's does.
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        QVERIFY(other && !xcb_connection_has_error(other));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
        const xcb_window_t under = xcb_generate_id(other);
        const uint32_t values[] = {screen->white_pixel, 1,
                                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
        xcb_create_window(other, XCB_COPY_FROM_PARENT, under, screen->root, 0, 0, 1000, 700, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(other, under);
        xcb_flush(other);
        QTest::qWait(200);

        DrawingRecorderEvents recorderEvents;
        Events events;
        const QString file = m_dir.filePath("held.mp4");
        CBasePtr<CScreenRecoderObject> recorder = recordForDrawing(&recorderEvents, file);
        QVERIFY(recorder);
        recorder->Start();
        CScreenCanvasObject* canvas = recorder->CreateCanvas(&events);
        QVERIFY(canvas);
        canvas->Start(1, 0xFFFF0000, 0x64FFFFFF, "DejaVu Sans", 4);

        // A press outside the region holds the pointer for the other program while the
        // drag comes over the region.
        m_input.moveTo(QPoint(50, 50));
        QTest::qWait(100);
        m_input.press();
        m_input.moveTo(QPoint(150, 150));
        QTest::qWait(200);   // the tool tries, and fails, to take the pointer
        m_input.release();
        QTest::qWait(200);   // and takes it once it is free, the pointer not having moved
        QVERIFY(events.log.isEmpty());

        m_input.press();
        for (int i = 1; i <= 8; ++i)
            m_input.moveTo(QPoint(150, 150) + QPoint(200, 150) * i / 8);
        m_input.release();
        QTRY_COMPARE(events.log, QStringList{"history 1 0"});
        canvas->Stop();
        m_input.moveTo(QPoint(1000, 750));
        recorder.reset();
        xcb_destroy_window(other, under);
        xcb_flush(other);
        xcb_disconnect(other);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestEngineImageCapture test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_engine_imagecapture.moc"
