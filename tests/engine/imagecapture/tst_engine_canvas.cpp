// The drawing canvas on its own (offscreen): the history's steps (Clear is one, a new step
// drops what could be redone), every tool code drawing through the factory, the erasers
// taking drawings away but never the picture, blur turning what lies under it into blocks
// of its strength, text taken from typing, callout numbers, and unknown tools ignored.
#include "engine/core/callbackgate.h"
#include "engine/imagecapture/canvashistory.h"
#include "engine/imagecapture/canvasview.h"
#include "engine/imagecapture/screencanvas.h"

#include <QApplication>
#include <QPainter>
#include <QtTest>

using namespace capengine;

namespace {

// Drives the canvas with simulated mouse and key input and checks its history, its rendered pixels
// and the events it sends. Each test that draws builds its own Fixture, in which view, gate, event
// log and canvas work together over a striped picture: Start picks a tool, a drag or click draws,
// and composite() lays the result over the picture for pixel checks. Events may arrive after the
// call that caused them, so tests wait before judging the log. The history is also tested alone,
// without a view.
struct Events : CScreenCanvasEvent
{
    QStringList log;
    void OnScreenCanvasEvent(bool canUndo, bool canRedo) override
    {
        // The flags are written as digits: "history 1 0" means undo is possible and redo is not.
        log << QString("history %1 %2").arg(canUndo).arg(canRedo);
    }
    void OnNumberChanged(int next) override { log << QString("number %1").arg(next); }
};

// A picture of vertical stripes, 1 pixel each, black and white: any blur shows at once.
QImage stripes(QSize size)
{
    // Even columns are black and odd ones white, so mixing neighbours gives a mid grey that no
    // column of the picture has.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, (x % 2) ? Qt::white : Qt::black);
    return image;
}

class Fixture
{
public:
    Fixture() : gate(CallbackGate::create("test canvas")), canvas(&view, gate, &events)
    {
        view.resize(200, 150);
        // The underlay is the picture with the drawings made so far, not the bare picture. The
        // lambda holds this, so a Fixture has to stay where it was built.
        view.setUnderlayProvider([this] { return composite(); });
        view.show();
    }
    // The destructor body runs before the members go, so the gate closes while canvas, events and
    // view still exist.
    ~Fixture() { gate->close(); }

    QImage composite() const
    {
        // Painting goes to a copy; picture stays untouched as the reference the tests compare
        // with.
        QImage image = picture;
        QPainter painter(&image);
        painter.drawImage(0, 0, view.renderLayer(1.0));
        return image;
    }
    void drag(QPoint from, QPoint to)
    {
        // The moves land on each quarter of the way: from (40,40) to (120,100) they are (60,55),
        // (80,70), (100,85) and (120,100). The last one is already at the end point, so the
        // release adds no new position.
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(&view, from + (to - from) * i / 4);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    }

    // Declaration order matters: canvas receives view, gate and events in its constructor, so it
    // comes after them and is destroyed before them.
    QImage picture = stripes(QSize(200, 150));
    CanvasView view;
    std::shared_ptr<CallbackGate> gate;
    Events events;
    ScreenCanvas canvas;
};

// Alpha comes first, then red, green and blue; the eraser test compares pixels drawn with this
// value with Qt::red.
constexpr ColorRef kRed = 0xFFFF0000;
constexpr ColorRef kWhite = 0xFFFFFFFF;

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Q_OBJECT in a .cpp file needs the .moc include at the end.
class TestEngineCanvas : public QObject
{
    Q_OBJECT

private slots:
    void history_steps()
    {
        CanvasHistory history;
        CanvasStyle style;
        style.shape = 1;
        auto shape = [&] { return CanvasShapePtr(CanvasShape::create(style)); };
        QVERIFY(!history.canUndo() && !history.canRedo());
        QVERIFY(!history.clear());   // nothing to clear: no step
        QVERIFY(!history.canUndo());
        history.add(shape());
        history.add(shape());
        QCOMPARE(history.drawings().size(), size_t(2));
        QVERIFY(history.clear());
        QCOMPARE(history.drawings().size(), size_t(0));
        QVERIFY(history.undo());     // Clear is undone as one step
        QCOMPARE(history.drawings().size(), size_t(2));
        QVERIFY(history.undo());
        QCOMPARE(history.drawings().size(), size_t(1));
        QVERIFY(history.canRedo());
        history.add(shape());        // a new step drops what could be redone
        QVERIFY(!history.canRedo());
        QVERIFY(!history.redo());
        QCOMPARE(history.drawings().size(), size_t(2));
        // Two steps are left, the first add and the one that replaced the dropped steps, so two
        // undos empty the list and a third finds nothing.
        QVERIFY(history.undo() && history.undo());
        QVERIFY(!history.undo());
        QCOMPARE(history.drawings().size(), size_t(0));
    }

    void everyTool_draws_data()
    {
        QTest::addColumn<int>("shape");
        // Codes 9 to 12 are missing because erasers and blurs leave no red of their own; they have
        // separate tests below.
        for (int shape : {1, 2, 3, 4, 5, 6, 7, 8})
            QTest::newRow(qPrintable(QString::number(shape))) << shape;
    }
    void everyTool_draws()
    {
        QFETCH(int, shape);
        Fixture f;
        f.canvas.Start(shape, kRed, kWhite, "DejaVu Sans", shape == 8 ? 14 : 4);
        QVERIFY(f.view.isDrawing());
        f.drag(QPoint(40, 40), QPoint(120, 100));
        // The drag gives the text tool no letters, so they are typed, and Stop ends the entry
        // before the drawings are counted.
        if (shape == 8) {
            QTest::keyClicks(&f.view, "Hi");
            f.canvas.Stop();
        }
        QCOMPARE(f.canvas.history().drawings().size(), size_t(1));
        // The layer is read without the picture, whose white stripes would also pass the red
        // threshold.
        const QImage layer = f.view.renderLayer(1.0);
        int red = 0;
        for (int y = 0; y < layer.height(); ++y)
            for (int x = 0; x < layer.width(); ++x)
                if (layer.pixelColor(x, y).red() > 200 && layer.pixelColor(x, y).alpha() > 200)
                    ++red;
        QVERIFY2(red > 5, qPrintable(QString::number(red)));
        QTRY_VERIFY(!f.events.log.isEmpty());
        // Only the first event is compared, because a tool may send more: a callout also reports
        // its next number.
        QCOMPARE(f.events.log.first(), QString("history 1 0"));
    }

    void erasers_removeDrawingsNeverThePicture_data()
    {
        QTest::addColumn<int>("eraser");
        QTest::newRow("brush eraser") << 9;
        QTest::newRow("box eraser") << 10;
    }
    void erasers_removeDrawingsNeverThePicture()
    {
        QFETCH(int, eraser);
        Fixture f;
        f.canvas.Start(1, kRed, kWhite, "DejaVu Sans", 6);
        // The left edge runs down x = 20, and y = 75 is halfway between the corners at 20 and 130,
        // far from the other sides.
        f.drag(QPoint(20, 20), QPoint(180, 130));
        QCOMPARE(f.composite().pixelColor(20, 75), QColor(Qt::red));
        f.canvas.Start(eraser, kRed, kWhite, "DejaVu Sans", 24);
        // The brush must run along the edge itself, while the box only has to enclose a stretch of
        // it, here x 5 to 40.
        if (eraser == 9)
            f.drag(QPoint(20, 50), QPoint(20, 100));
        else
            f.drag(QPoint(5, 50), QPoint(40, 100));
        const QImage after = f.composite();
        // The rectangle's left edge is gone there; the stripes below are whole.
        for (int x : {19, 20, 21})
            QCOMPARE(after.pixelColor(x, 75), f.picture.pixelColor(x, 75));
        QCOMPARE(after.pixelColor(180, 75), QColor(Qt::red));   // the right edge stays
        // The eraser stroke is a drawing of its own beside the rectangle, which is why one Undo
        // brings the edge back.
        QCOMPARE(f.canvas.history().drawings().size(), size_t(2));
        f.canvas.Undo();
        QCOMPARE(f.composite().pixelColor(20, 75), QColor(Qt::red));
    }

    void blur_makesBlocksOfItsStrength_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("strength");
        QTest::newRow("box, default strength") << 12 << 10;
        QTest::newRow("box, strength 4") << 12 << 4;
        QTest::newRow("brush") << 11 << 10;
    }
    void blur_makesBlocksOfItsStrength()
    {
        QFETCH(int, shape);
        QFETCH(int, strength);
        Fixture f;
        f.canvas.setBlur(strength);
        f.canvas.Start(shape, kRed, kWhite, "DejaVu Sans", 30);
        // The box is given by opposite corners, the brush by a stroke along y = 80; both cover the
        // pixels sampled at (80,80) and (81,80).
        if (shape == 12)
            f.drag(QPoint(40, 40), QPoint(160, 120));
        else
            f.drag(QPoint(40, 80), QPoint(160, 80));
        const QImage after = f.composite();
        // Inside: neighbouring pixels of one block are alike, the stripes are gone.
        const QColor a = after.pixelColor(80, 80), b = after.pixelColor(81, 80);
        // In the bare stripes these neighbours differ by 255. The second check asks for a mid
        // grey, so a block that merely copied one black or white column fails.
        QVERIFY(qAbs(a.lightness() - b.lightness()) < 30);
        QVERIFY(a.lightness() > 60 && a.lightness() < 200);
        // Outside: the stripes as they were.
        QCOMPARE(after.pixelColor(10, 10), f.picture.pixelColor(10, 10));
        QCOMPARE(after.pixelColor(11, 10), f.picture.pixelColor(11, 10));
        // The blocks are as wide as the strength: a block edge every `strength` pixels.
        if (shape == 12 && strength == 4) {
            // Columns 44 to 47 are one block of 4, whether counted from the box's left side at 40
            // or from 0. In the picture 44 is black and 47 white.
            QCOMPARE(after.pixelColor(44, 60), after.pixelColor(47, 60));
        }
    }

    void callout_numbersFromSetNumber()
    {
        Fixture f;
        f.canvas.SetNumber(4);
        f.canvas.Start(7, 0xFF00C000, 0xFF000000, "DejaVu Sans", 14);
        QTest::mouseClick(&f.view, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseClick(&f.view, Qt::LeftButton, {}, QPoint(120, 50));
        // SetNumber(4) makes the first callout 5, not 4. Each event carries the number after the
        // one just placed, hence 6 and then 7, and follows its history event.
        QTRY_COMPARE(f.events.log, (QStringList{"history 1 0", "number 6", "history 1 0", "number 7"}));
        QCOMPARE(f.canvas.history().drawings().at(0)->style().number, 5);
        QCOMPARE(f.canvas.history().drawings().at(1)->style().number, 6);
    }

    void unknownTool_ignored_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("0") << 0;
        QTest::newRow("13") << 13;
        QTest::newRow("-1") << -1;
    }
    void unknownTool_ignored()
    {
        QFETCH(int, shape);
        Fixture f;
        f.canvas.Start(shape, kRed, kWhite, "DejaVu Sans", 4);
        QVERIFY(!f.view.isDrawing());
        QVERIFY(f.view.testAttribute(Qt::WA_TransparentForMouseEvents));
        f.canvas.Undo();
        f.canvas.Redo();
        f.canvas.Clear();   // nothing drawn: no step, no callback
        // An event that must not come cannot be polled for, so a late one gets 20 ms to show up.
        QTest::qWait(20);
        QVERIFY(f.events.log.isEmpty());
    }

    void stop_letsTheMousePass()
    {
        Fixture f;
        f.canvas.Start(4, kRed, kWhite, "DejaVu Sans", 4);
        QVERIFY(!f.view.testAttribute(Qt::WA_TransparentForMouseEvents));
        f.canvas.Stop();
        QVERIFY(f.view.testAttribute(Qt::WA_TransparentForMouseEvents));
        f.canvas.Stop();   // safe when not drawing
    }
};

// The views are widgets, so the QApplication has to exist before any test builds one and outlive
// them all.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestEngineCanvas test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_engine_canvas.moc"
