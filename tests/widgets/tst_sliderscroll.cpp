// The jump-to-click slider's pixel/value mapping and press handling, the
// scroll area that brings a section further into view, and the surface the
// engine's window preview is drawn into.
#include "widgets/nsimageviewwidget.h"
#include "widgets/ovautomovescrollarea.h"
#include "widgets/ovslider.h"

#include "engine/fake/fakeengine.h"
#include "widgettestutil.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QtTest>

// Tests three separate widgets, with each test building its own. The slider tests fix the groove
// and handle sizes through shape(), so that the value for a pixel can be worked out by hand, and
// read the style's own rectangles through rectOf(). The scroll tests fill the kit's area and a
// plain QScrollArea with the same page and compare where each one stops. The image view tests
// follow which widget cocoaView() returns, with and without another view set.
class SliderScrollTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void slider_mapping_data();
    void slider_mapping();
    void slider_pressOffHandle_jumps();
    void slider_pressOnHandle_drags();
    void slider_otherButtonsAndDisabled();
    void slider_vertical();

    void scrollArea_bringsChildFurtherIn();
    void scrollArea_childAbove_onlyBaseMoves();

    void imageView_isTheEnginesSurface();
    void imageView_hostsAnotherView();

private:
    // 200 pixels of groove from x = 0 and a 20-pixel handle.
    static void shape(OvSlider& s)
    {
        // Fixed sizes make the numbers independent of the skin. The handle can travel 200 - 20 =
        // 180 pixels over 100 steps, so one step is 1.8 pixels.
        s.setStyleSheet(QStringLiteral(
            "OvSlider::groove:horizontal { height: 4px; margin: 0px; border: none; }"
            "OvSlider::handle:horizontal { width: 20px; margin: -8px 0px; image: none; }"));
        s.setOrientation(Qt::Horizontal);
        s.setRange(0, 100);
        s.resize(200, 20);
    }
    static QRect rectOf(OvSlider& s, QStyle::SubControl sc)
    {
        // initStyleOption() is protected in QSlider. The using-declaration makes it callable from
        // here, and the struct adds nothing else.
        struct Peek : OvSlider {
            using OvSlider::initStyleOption;
        };
        QStyleOptionSlider opt;
        static_cast<Peek&>(s).initStyleOption(&opt);
        return s.style()->subControlRect(QStyle::CC_Slider, &opt, sc, &s);
    }
};

void SliderScrollTest::initTestCase()
{
    WidgetTest::applyDefaultSkin();
}

void SliderScrollTest::slider_mapping_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("value");
    // The pixel is taken as the middle of the handle, so 10 comes off first: 189 gives 179 / 180,
    // or 99, and 100 gives 90 / 180, or 50. Pixels in the outer half-handles, such as 0 and 199,
    // are held at the ends of the range.
    QTest::newRow("10 -> 0") << 10 << 0;
    QTest::newRow("189 -> 99") << 189 << 99;
    QTest::newRow("190 -> 100") << 190 << 100;
    QTest::newRow("0 -> 0") << 0 << 0;
    QTest::newRow("199 -> 100") << 199 << 100;
    QTest::newRow("100 -> 50") << 100 << 50;
}

void SliderScrollTest::slider_mapping()
{
    QFETCH(int, x);
    QFETCH(int, value);
    OvSlider s;
    shape(s);
    // The slider is never shown here, so its style sheet must be applied by hand before the
    // rectangles are asked for.
    s.ensurePolished();
    const QRect groove = rectOf(s, QStyle::SC_SliderGroove);
    QCOMPARE(groove.left(), 0);
    QCOMPARE(groove.right(), 199);
    QCOMPARE(rectOf(s, QStyle::SC_SliderHandle).width(), 20);
    QCOMPARE(s.pixelPosToRangeValue(x), value);
    // And back: a value maps to a pixel that maps to it again.
    QCOMPARE(s.pixelPosToRangeValue(s.rangeValueToPixelPos(value)), value);
}

void SliderScrollTest::slider_pressOffHandle_jumps()
{
    OvSlider s;
    shape(s);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    s.setValue(0);
    QSignalSpy changed(&s, &QAbstractSlider::valueChanged);
    QSignalSpy actions(&s, &QAbstractSlider::actionTriggered);
    // At value 0 the handle covers pixels 0 to 19, so 150 is well off it. The expected jump is
    // (150 - 10) / 180, or about 78.
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(150, 10));
    QCOMPARE(s.value(), s.pixelPosToRangeValue(150));
    QVERIFY(s.value() > 60); // not one page step
    // One change and one SliderMove action mean a single jump, not a row of page steps.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.at(0).at(0).toInt(), int(QAbstractSlider::SliderMove));
    // The jump does not start a drag, so the handle is not held even while the button is still
    // down.
    QVERIFY(!s.isSliderDown());
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(150, 10));

    WidgetTest::shot(&s, QStringLiteral("ovslider"));
}

void SliderScrollTest::slider_pressOnHandle_drags()
{
    OvSlider s;
    shape(s);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    s.setValue(50);
    const QRect handle = rectOf(s, QStyle::SC_SliderHandle);
    QSignalSpy changed(&s, &QAbstractSlider::valueChanged);
    QTest::mousePress(&s, Qt::LeftButton, {}, handle.center());
    QVERIFY(s.isSliderDown()); // the base class took it: a normal drag
    QCOMPARE(changed.size(), 0);
    // 40 pixels are about 22 steps at 1.8 pixels each. The test only asks for a move upwards, so
    // the style may round or offset the drag a little.
    QTest::mouseMove(&s, handle.center() + QPoint(40, 0));
    QTest::mouseRelease(&s, Qt::LeftButton, {}, handle.center() + QPoint(40, 0));
    QVERIFY(s.value() > 50);
}

void SliderScrollTest::slider_otherButtonsAndDisabled()
{
    OvSlider s;
    shape(s);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    s.setValue(0);
    QTest::mousePress(&s, Qt::RightButton, {}, QPoint(150, 10));
    QTest::mouseRelease(&s, Qt::RightButton, {}, QPoint(150, 10));
    // Only the jump is ruled out. What the base class does with this button is left open, so the
    // value is set back to 0 before the next part.
    QVERIFY(s.value() != s.pixelPosToRangeValue(150));
    s.setValue(0);
    s.setEnabled(false);
    // A disabled widget handles no mouse press, so the value has to stay where it was.
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(150, 10));
    QCOMPARE(s.value(), 0);
}

void SliderScrollTest::slider_vertical()
{
    OvSlider s;
    s.setStyleSheet(QStringLiteral(
        "OvSlider::groove:vertical { width: 4px; margin: 0px; border: none; }"
        "OvSlider::handle:vertical { height: 20px; margin: 0px -8px; image: none; }"));
    s.setOrientation(Qt::Vertical);
    s.setRange(0, 100);
    s.resize(20, 200);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    // Vertical sliders grow upwards: the top end is the maximum.
    QCOMPARE(s.pixelPosToRangeValue(10), 100);
    QCOMPARE(s.pixelPosToRangeValue(190), 0);
    // At the maximum the handle is at the top, so the press near the bottom is off the handle and
    // must jump to the other end.
    s.setValue(100);
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(10, 190));
    QCOMPARE(s.value(), 0);
}

// A shown 300 x 200 scroll area holding ten sections of 100 pixels, one above another.
static QList<QLabel*> fillWithSections(QScrollArea& area, bool framed)
{
    // Without the frame the view is exactly 200 pixels high; with it, the view is a little
    // smaller.
    if (!framed)
        area.setFrameShape(QFrame::NoFrame);
    area.resize(300, 200);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    QList<QLabel*> sections;
    for (int i = 0; i < 10; ++i) {
        auto* label = new QLabel(QStringLiteral("section %1").arg(i));
        // The fixed height puts section i at 100 * i on a page of 1000 pixels, so section 6 covers
        // 600 to 699.
        label->setFixedHeight(100);
        column->addWidget(label);
        sections.append(label);
    }
    // The area takes ownership of the content, and the labels go with it. The returned pointers
    // are valid only as long as the area lives.
    area.setWidget(content);
    // Lets the page grow when a test makes one of its sections taller.
    area.setWidgetResizable(true);
    area.show();
    return sections;
}

void SliderScrollTest::scrollArea_bringsChildFurtherIn()
{
    OvAutoMoveScrollArea area;
    QScrollArea plain;   // what the plain scroll area would do
    const QList<QLabel*> sections = fillWithSections(area, true);
    const QList<QLabel*> plainSections = fillWithSections(plain, true);
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QVERIFY(QTest::qWaitForWindowExposed(&plain));

    // The plain area stops as soon as the section's lower edge is in view, at about 500 for a view
    // of 200 pixels. The kit's area goes on to 600, where the section's top meets the view's top.
    plain.ensureWidgetVisible(plainSections[6], 0, 0);
    area.ensureWidgetVisible(sections[6], 0, 0);
    const int plainValue = plain.verticalScrollBar()->value();
    const int value = area.verticalScrollBar()->value();
    QVERIFY(value > plainValue);
    // The section is still wholly in view, its top at the view's top.
    const int top = sections[6]->mapTo(area.viewport(), QPoint(0, 0)).y();
    QCOMPARE(top, 0);
    QVERIFY(top + sections[6]->height() <= area.viewport()->height());

    // A section taller than the view shows its top (its title), not its middle.
    sections[3]->setFixedHeight(area.viewport()->height() * 2);
    // The new height takes effect when the layout next runs, so the test waits for it before
    // scrolling.
    QTRY_VERIFY(sections[3]->height() > area.viewport()->height());
    // Back to the top, so that section 3 is approached from above like the others.
    area.verticalScrollBar()->setValue(0);
    area.ensureWidgetVisible(sections[3], 0, 0);
    QCOMPARE(sections[3]->mapTo(area.viewport(), QPoint(0, 0)).y(), 0);
    // The last section shows as far down as the page goes.
    area.ensureWidgetVisible(sections.last(), 0, 0);
    // The page ends before the last section can reach the view's top, so the scroll bar stops at
    // its maximum and the section sits lower in the view.
    QCOMPARE(area.verticalScrollBar()->value(), area.verticalScrollBar()->maximum());
    QVERIFY(sections.last()->mapTo(area.viewport(), QPoint(0, 0)).y() >= 0);
}

void SliderScrollTest::scrollArea_childAbove_onlyBaseMoves()
{
    // The same page, without a frame, in the kit's scroll area and in a plain one.
    OvAutoMoveScrollArea area;
    QScrollArea plain;
    const QList<QLabel*> sections = fillWithSections(area, false);
    const QList<QLabel*> plainSections = fillWithSections(plain, false);
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    // The range ends at 1000 - 200 = 800, so 700 is reached as asked, and section 1, at 100 to
    // 199, lies above the view.
    area.verticalScrollBar()->setValue(700);
    plain.verticalScrollBar()->setValue(700);
    area.ensureWidgetVisible(sections[1], 0, 0);
    plain.ensureWidgetVisible(plainSections[1], 0, 0);
    QVERIFY(area.verticalScrollBar()->value() < 700);
    // Going upwards, the kit's area must add nothing of its own; the plain area's position is the
    // measure.
    QCOMPARE(area.verticalScrollBar()->value(), plain.verticalScrollBar()->value());
}

void SliderScrollTest::imageView_isTheEnginesSurface()
{
    FakeEngine fake;
    // The fake engine is created first, so that it is in place when the engine calls start.
    QCOMPARE(scInitialize(), 0);
    NsImageViewWidget view;
    view.resize(160, 90);
    QCOMPARE(view.cocoaView(), static_cast<QWidget*>(&view));
    {
        // The inner block ends the preview's life before scUninitialize() is called.
        CBasePtr<CWindowCompositedImageObject> preview = scCreateWindowCompositedImage(view.cocoaView());
        QVERIFY(preview);
        QCOMPARE(fake.last<FakeCompositedImage>()->view(), static_cast<QWidget*>(&view));
    }
    scUninitialize();

    // Where the engine has not drawn, the skin's background shows.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(WidgetTest::pixelAt(&view, QPoint(80, 45)), QColor(QStringLiteral("#1f2329")));
}

void SliderScrollTest::imageView_hostsAnotherView()
{
    NsImageViewWidget view;
    view.resize(160, 90);
    auto* inner = new QWidget;
    // The view becomes the parent of the inner widget, so it deletes it along with itself.
    view.setCocoaView(inner);
    QCOMPARE(view.cocoaView(), inner);
    QCOMPARE(inner->parentWidget(), static_cast<QWidget*>(&view));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(inner->geometry(), view.rect()); // no margins
    // Null means no other view: the widget becomes its own drawing surface again.
    view.setCocoaView(nullptr);
    QCOMPARE(view.cocoaView(), static_cast<QWidget*>(&view));
}

QTEST_MAIN(SliderScrollTest)
#include "tst_sliderscroll.moc"
