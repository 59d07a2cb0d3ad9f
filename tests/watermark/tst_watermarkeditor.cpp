// The position editor, offscreen: the canvas lays the mark out from the record's
// margins exactly as a recording does, relative to the background's edges, and
// writes margins and size back from a drag as the exact inverse (so OK without a
// drag changes nothing and a move by d changes a margin by d x s); corner drags keep
// the aspect, moves stop inside the background, tiny rectangles are refused, a
// scaled capture converts by its scale; the dialog accepts once on OK or Escape.
#include "watermark/dlgwatermarkmanage/dlgscreeneditwatermark.h"
#include "watermark/dlgwatermarkmanage/watermarkeditorframe.h"
#include "watermark/watermarkdata.h"
#include "watermark/watermarkdatamanage.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "../widgets/widgettestutil.h"

namespace {

// Each call writes a differently numbered file, because all tests share one temporary folder and a
// repeated name would replace an earlier background. The size given here is that of the capture,
// not the size at which the canvas shows it.
QString writeBackground(const QString& folder, QSize size)
{
    static int n = 0;
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    const QString path = folder + QStringLiteral("/bg%1.png").arg(++n);
    image.save(path);
    return path;
}

QImage mark(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    return image;
}

// Margins run top, right, bottom, left, and -1 marks a side that does not hold the mark: {10, -1,
// -1, 20} means 10 from the top and 20 from the left. With the default size of -1 x -1 the layout
// falls back to the mark's own pixel size.
WaterMarkData record(const QList<int>& margins, QSize size = QSize(-1, -1))
{
    WaterMarkData d;
    d.m_lstMargin = margins;
    d.m_ItemSize = size;
    return d;
}

} // namespace

// QtTest runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, which supplies its rows. The helpers stay outside the slots section so that they are
// not run as tests themselves.
class WatermarkEditorTest : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void layout_matchesRecordingPlacement_data();
    void layout_matchesRecordingPlacement();
    void cornerDrag_keepsAspect();
    void move_stopsInsideRightEdge();
    void move_changesMarginsByDistanceTimesScale_data();
    void move_changesMarginsByDistanceTimesScale();
    void minimumSize_refused();
    void deadCentre_freesAllSides();
    void scaledCapture_storesFramePixels();
    void readOnly_ignoresMouse();
    void dialog_okWithoutDragChangesNothing();
    void dialog_escapeAcceptsOnce();

private:
    // A canvas over a background of bgSize shown at shownSize, holding rec.
    void setUp(QSize bgSize, QSize shownSize, WaterMarkData& rec, QSize markSize);
    void drag(QPoint from, QPoint to);

    QTemporaryDir m_dir;
    // The canvas writes results through the record pointer it was handed, and those records are
    // locals of the tests, so a canvas must not be used beyond the test that made it.
    std::unique_ptr<WatermarkEditorFrame> m_canvas;
};

// QtTest calls this before every test function and every data row, so no row starts with the
// canvas of the one before.
void WatermarkEditorTest::init()
{
    WaterMarkDataManage::instance();
    m_canvas.reset();
}

// The record is passed by reference and its address goes to the canvas, so the caller sees every
// change in its own variable. The background is set before the mark, since margins count from the
// background's edges.
void WatermarkEditorTest::setUp(QSize bgSize, QSize shownSize, WaterMarkData& rec, QSize markSize)
{
    m_canvas = std::make_unique<WatermarkEditorFrame>();
    m_canvas->setBackGroundImg(writeBackground(m_dir.path(), bgSize), QRect(QPoint(0, 0), shownSize));
    m_canvas->show();
    m_canvas->onSetMaterialInfo(mark(markSize), &rec);
    // QTRY_VERIFY keeps processing events while it waits, so the layout may be finished later than
    // the call that supplies the mark.
    QTRY_VERIFY(m_canvas->itemRect().isValid());
}

// Both points are in the canvas's own coordinates. One move event carries the whole distance, and
// the release falls on the same point, so it adds nothing. Where the press lands decides the
// action: inside the mark moves it, on a corner resizes it.
void WatermarkEditorTest::drag(QPoint from, QPoint to)
{
    QTest::mousePress(m_canvas.get(), Qt::LeftButton, {}, from);
    QTest::mouseMove(m_canvas.get(), to);
    QTest::mouseRelease(m_canvas.get(), Qt::LeftButton, {}, to);
}

void WatermarkEditorTest::layout_matchesRecordingPlacement_data()
{
    QTest::addColumn<QSize>("background");
    QTest::addColumn<QList<int>>("margins");
    // A background smaller than the least canvas (350 x 250) sits centred with an
    // offset; margins still count from its edges.
    QTest::newRow("640x360 bottom-right") << QSize(640, 360) << QList<int>{-1, 60, 60, -1};
    QTest::newRow("640x360 top-left") << QSize(640, 360) << QList<int>{10, -1, -1, 20};
    QTest::newRow("300x200 offset, bottom-right") << QSize(300, 200) << QList<int>{-1, 15, 25, -1};
    // With the canvas at 350 x 250 the background starts at (25, 25). Left 7 and top 5 then put
    // the mark at (32, 30) in canvas coordinates.
    QTest::newRow("300x200 offset, top-left") << QSize(300, 200) << QList<int>{5, -1, -1, 7};
}

void WatermarkEditorTest::layout_matchesRecordingPlacement()
{
    QFETCH(QSize, background);
    QFETCH(QList<int>, margins);
    WaterMarkData rec = record(margins);
    setUp(background, background, rec, QSize(100, 50));
    const QRect bg = m_canvas->getBackGroundRect();
    QCOMPARE(bg.size(), background);
    // Centred in the canvas; one as large as the canvas covers it exactly.
    QCOMPARE(bg.topLeft(), QPoint((m_canvas->width() - background.width()) / 2,
                                  (m_canvas->height() - background.height()) / 2));
    // The expected place comes from the manager's own calculation, in a frame starting at (0, 0),
    // and is then shifted by the background's offset. Comparing without that shift would fail for
    // the 300 x 200 rows.
    const QRect inFrame = WaterMarkDataManage::instance()->onCalculationRect(QRect(QPoint(0, 0), background),
                                                                           QSize(100, 50), &rec);
    QCOMPARE(m_canvas->itemRect(), inFrame.translated(bg.topLeft()));
    // Written back from where it lies, the margins come out as they went in.
    m_canvas->updateMaterialRect(m_canvas->itemRect(), DragMove);
    QCOMPARE(rec.m_lstMargin, margins);
}

void WatermarkEditorTest::cornerDrag_keepsAspect()
{
    WaterMarkData rec = record({10, -1, -1, 20});
    setUp(QSize(640, 360), QSize(640, 360), rec, QSize(100, 50));
    const QRect item = m_canvas->itemRect();
    QCOMPARE(item.size(), QSize(100, 50));
    // Asked for 150 x 100: the smaller factor (1.5) wins.
    drag(item.bottomRight(), item.bottomRight() + QPoint(50, 50));
    QCOMPARE(m_canvas->itemRect().topLeft(), item.topLeft());
    QCOMPARE(m_canvas->itemRect().size(), QSize(150, 75));
    // The resize replaces the record's -1 x -1 with an explicit size.
    QCOMPARE(rec.m_ItemSize, QSize(150, 75));
}

void WatermarkEditorTest::move_stopsInsideRightEdge()
{
    WaterMarkData rec = record({10, -1, -1, 20});
    setUp(QSize(640, 360), QSize(640, 360), rec, QSize(100, 50));
    const QRect item = m_canvas->itemRect();
    // Pressing at the centre keeps clear of the corners, so the drag is a move.
    const QPoint inside = item.center();
    drag(inside, inside + QPoint(2000, 0));
    const QRect bg = m_canvas->getBackGroundRect();
    // QRect::right() is the last column inside, left + width - 1. For a 640 wide background at 0
    // that is 639, and the mark stops one short of it, at 638.
    QCOMPARE(m_canvas->itemRect().right(), bg.right() - 1);
    QCOMPARE(m_canvas->itemRect().top(), item.top());
}

void WatermarkEditorTest::move_changesMarginsByDistanceTimesScale_data()
{
    QTest::addColumn<QSize>("capture");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<int>("scale");
    QTest::newRow("unscaled") << QSize(640, 360) << QSize(640, 360) << 1;
    // The scale has its own column because it is not simply the quotient of the two widths: 5120 /
    // 1280 is 4, while 3 is expected.
    QTest::newRow("5120x2880 at 1280x720") << QSize(5120, 2880) << QSize(1280, 720) << 3;
}

void WatermarkEditorTest::move_changesMarginsByDistanceTimesScale()
{
    QFETCH(QSize, capture);
    QFETCH(QSize, shown);
    QFETCH(int, scale);
    // 300 x 150 divides evenly by both scales, so the size survives the trip to canvas pixels and
    // back without rounding.
    WaterMarkData rec = record({-1, 60, 60, -1}, QSize(300, 150));
    setUp(capture, shown, rec, QSize(100, 50));
    QCOMPARE(m_canvas->getBackgroundScale(), double(scale));
    QCOMPARE(m_canvas->itemRect().size(), QSize(300 / scale, 150 / scale));
    const QPoint inside = m_canvas->itemRect().center();
    drag(inside, inside + QPoint(-10, -20));
    // Moving left and up widens the gaps at the right and bottom. At scale 3 the move by (-10,
    // -20) gives 60 + 30 = 90 and 60 + 60 = 120.
    QCOMPARE(rec.m_lstMargin, (QList<int>{-1, 60 + 10 * scale, 60 + 20 * scale, -1}));
    QCOMPARE(rec.m_ItemSize, QSize(300, 150));
}

void WatermarkEditorTest::minimumSize_refused()
{
    WaterMarkData rec = record({10, -1, -1, 20});
    setUp(QSize(640, 360), QSize(640, 360), rec, QSize(100, 50));
    const QRect before = m_canvas->itemRect();
    const QRect bg = m_canvas->getBackGroundRect();
    // A width of 1 is refused as a whole: neither the shown rectangle nor the record changes. The
    // width of 2 below is the smallest accepted.
    m_canvas->updateMaterialRect(QRect(bg.left() + 10, bg.top() + 10, 1, 20), DragRight);
    QCOMPARE(m_canvas->itemRect(), before);
    QCOMPARE(rec.m_lstMargin, (QList<int>{10, -1, -1, 20}));
    m_canvas->updateMaterialRect(QRect(bg.left() + 10, bg.top() + 10, 2, 20), DragRight);
    QCOMPARE(m_canvas->itemRect().width(), 2);
    // The stored 2 x 20 no longer has the mark's 2:1 shape, so updateMaterialRect() takes this
    // rectangle as given and does not restore the aspect.
    QCOMPARE(rec.m_ItemSize, QSize(2, 20));
}

void WatermarkEditorTest::deadCentre_freesAllSides()
{
    WaterMarkData rec = record({10, -1, -1, 20});
    setUp(QSize(640, 360), QSize(640, 360), rec, QSize(100, 50));
    // The odd size makes the gaps differ by one while the centres agree. In a 640 wide background
    // at 0 the centre is 319, the mark covers 269 to 369, and 269 columns remain on the left
    // against 270 on the right. All four sides must still come out as -1.
    QRect centred(0, 0, 101, 51);
    centred.moveCenter(m_canvas->getBackGroundRect().center());
    m_canvas->updateMaterialRect(centred, DragMove);
    QCOMPARE(rec.m_lstMargin, (QList<int>{-1, -1, -1, -1}));
}

void WatermarkEditorTest::scaledCapture_storesFramePixels()
{
    WaterMarkData rec = record({10, -1, -1, 20});
    setUp(QSize(5120, 2880), QSize(1280, 720), rec, QSize(100, 50));
    QCOMPARE(m_canvas->getBackgroundScale(), 3.0);
    // The marker -1 must pass through unscaled; as -3 it would no longer read as a free side.
    QCOMPARE(m_canvas->calculationMargin(-1, true), -1);
    QCOMPARE(m_canvas->calculationMargin(7, true), 21);
    const QRect bg = m_canvas->getBackGroundRect();
    m_canvas->updateMaterialRect(QRect(bg.left() + 30, bg.top() + 40, 100, 50), DragMove);
    QCOMPARE(rec.m_ItemSize, QSize(300, 150));
    // Top is 40 x 3 = 120 and left is 30 x 3 = 90, both measured from the background's corner
    // rather than the canvas's.
    QCOMPARE(rec.m_lstMargin, (QList<int>{120, -1, -1, 90}));
}

void WatermarkEditorTest::readOnly_ignoresMouse()
{
    WaterMarkData rec = record({10, -1, -1, 20});
    m_canvas = std::make_unique<WatermarkEditorFrame>();
    m_canvas->disEnableRectItem();
    // 130 x 80 is the 100 x 50 mark plus 15 pixels on each side. No background is set in this
    // test.
    m_canvas->setFixedSize(130, 80);
    m_canvas->show();
    m_canvas->onSetMaterialInfo(mark(QSize(100, 50)), &rec);
    QTRY_COMPARE(m_canvas->itemRect().size(), QSize(100, 50)); // its own size in a 15-pixel border
    const QRect item = m_canvas->itemRect();
    drag(item.center(), item.center() + QPoint(20, 10));
    // The first drag would move the mark and this one would resize it, so both ways of changing
    // the record are tried.
    drag(item.bottomRight(), item.bottomRight() + QPoint(10, 10));
    QCOMPARE(m_canvas->itemRect(), item);
    QCOMPARE(rec.m_lstMargin, (QList<int>{10, -1, -1, 20}));
    QCOMPARE(rec.m_ItemSize, QSize(-1, -1));
}

void WatermarkEditorTest::dialog_okWithoutDragChangesNothing()
{
    // Declared before the dialog and therefore destroyed after it, since the dialog's canvas keeps
    // working on this record.
    WaterMarkData rec = record({-1, 60, 60, -1});
    const WaterMarkData before = rec;
    DlgScreenEditWaterMark editor;
    WatermarkEditorFrame* canvas = editor.getScreenEditWaterMarkFrame();
    canvas->setBackGroundImg(writeBackground(m_dir.path(), QSize(640, 360)), QRect(0, 0, 640, 360));
    editor.setGeometry(QRect(0, 0, 640, 360));
    canvas->onSetMaterialInfo(mark(QSize(100, 50)), &rec);
    QSignalSpy finished(&editor, &QDialog::finished);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTRY_VERIFY(canvas->itemRect().isValid());
    // repaint() paints at once, unlike update(), so okRect() is read after a completed paint.
    canvas->repaint();
    QVERIFY(canvas->okRect().isValid());
    WidgetTest::shot(&editor, QStringLiteral("position-editor"));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->okRect().center());
    // The count catches a click that would close the dialog twice.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(rec.m_lstMargin, before.m_lstMargin);
    QCOMPARE(rec.m_ItemSize, before.m_ItemSize);
}

void WatermarkEditorTest::dialog_escapeAcceptsOnce()
{
    DlgScreenEditWaterMark editor;
    QSignalSpy finished(&editor, &QDialog::finished);
    editor.show();
    // QDialog normally answers Escape with a rejection; this dialog must report Accepted instead,
    // both in the signal's argument and in result().
    QTest::keyClick(&editor, Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    QCOMPARE(editor.result(), int(QDialog::Accepted));
}

// Supplies main() with an application object. The .moc include after it is needed because a
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(WatermarkEditorTest)
#include "tst_watermarkeditor.moc"
