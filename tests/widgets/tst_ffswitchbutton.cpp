// The switch: clicks and code-set states end where the emitted signal says,
// also when a state is set while the knob is still moving; the skin's
// pictures and colours arrive; the text colour follows the state.
#include "widgets/ffswitchbutton.h"

#include "widgettestutil.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// Drives live switches through clicks and code-set states and checks that three things agree once
// the knob is at rest: isChecked(), the last bool sent by clicked, and the knob's position. Each
// _data slot fills the rows that Qt Test feeds one by one to the slot of the same name. settle(),
// onPos() and offPos() give the tests one shared idea of when and where the knob must come to
// rest. Every test builds its own switch, so only the skin applied at the start is carried from
// one to the next.
class FfSwitchButtonTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void skinPropertiesArrive();
    void sequences_endInEmittedState_data();
    void sequences_endInEmittedState();
    void setDuringAnimation_endsInStateAsked_data();
    void setDuringAnimation_endsInStateAsked();
    void clickDuringAnimation_keepsStateAndReportsIt();
    void setBtnChecked_sameState_stillAnimatesAndEmits();
    void setBtnOnlyOff_emitsNothing();
    void knobStaysAtStateEndAfterLayout();
    void textColour_followsStateAndEnabled();

private:
    // The macro keeps the event loop turning while it polls, which the animation needs in order to
    // advance. A plain comparison would leave the knob where it was.
    static void settle(FfSwitchButton& sw)
    {
        QTRY_COMPARE(sw.animation()->state(), QAbstractAnimation::Stopped);
    }
    // The "on" end depends on the size: at 56 x 24 it is 56 - 24 - 1 = 31, so the knob rests at
    // (31, 0). Call this only after the resize or layout that fixes the size.
    static QPoint onPos(const FfSwitchButton& sw) { return QPoint(sw.width() - sw.height() - 1, 0); }
    static QPoint offPos() { return QPoint(1, 0); }
};

void FfSwitchButtonTest::initTestCase()
{
    WidgetTest::applyDefaultSkin();
}

void FfSwitchButtonTest::skinPropertiesArrive()
{
    FfSwitchButton sw;
    // Read in the constructor's polish: a missing rule would leave them empty.
    QCOMPARE(sw.onTypePath(), QStringLiteral(":/skins/Elegance/switch_on.png"));
    QCOMPARE(sw.offTypePath(), QStringLiteral(":/skins/Elegance/switch_off.png"));
    // Colours are only checked for being set, so a skin can change its shades without breaking
    // this test.
    QVERIFY(sw.panColor().isValid());
    QVERIFY(sw.panColorOff().isValid());
    QVERIFY(sw.disablePanColor().isValid());
    // A path can be right while its resource is missing or unreadable; loading the picture is what
    // shows it is there.
    QVERIFY(!QPixmap(sw.onTypePath()).isNull());
    QVERIFY(!QPixmap(sw.offTypePath()).isNull());
    QVERIFY(!QPixmap(QStringLiteral(":/skins/Elegance/switch_on@2x.png")).isNull());
    QVERIFY(!QPixmap(QStringLiteral(":/skins/Elegance/switch_d.png")).isNull());
}

// Steps: "k" click on the knob, "f" release on the frame outside the knob,
// "1"/"0" setBtnChecked(true/false), "w" wait for the knob to stop.
void FfSwitchButtonTest::sequences_endInEmittedState_data()
{
    // Each row starts with "0" or "1" so that the first click meets a known state. In "0wkw" the
    // switch is set off, comes to rest, is clicked on and comes to rest again, hence true.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("expected");
    QTest::newRow("click once") << "0wkw" << true;
    QTest::newRow("click twice, settled") << "0wkwkw" << false;
    QTest::newRow("frame release") << "0wfw" << true;
    QTest::newRow("set on, click") << "1wkw" << false;
    QTest::newRow("click then set off at once") << "0wk0w" << false;
    QTest::newRow("click then set on at once") << "0wk1w" << true;
    QTest::newRow("set on then off at once") << "1w10w" << false;
    // With no waits between the settings, each one interrupts the move before it, and the last one
    // decides.
    QTest::newRow("set off, on, off, on at once") << "0101w" << true;
    // The second click comes while the knob still moves and does not toggle, so the switch stays
    // on. With a wait between the clicks, as in "0wkwkw", it ends off.
    QTest::newRow("double click while moving") << "0wkkw" << true;
}

void FfSwitchButtonTest::sequences_endInEmittedState()
{
    QFETCH(QString, steps);
    QFETCH(bool, expected);
    QWidget host;
    // The host owns the switch and deletes it at the end of the test.
    auto* sw = new FfSwitchButton(&host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QSignalSpy spy(sw, &FfSwitchButton::clicked);
    for (QChar step : steps) {
        switch (step.toLatin1()) {
        case 'k':
            QTest::mouseClick(sw->knob(), Qt::LeftButton);
            break;
        case 'f':
            // Two pixels from the right edge. The row that uses this step has the switch off and
            // settled, so the knob is at the left end and the event goes to the frame.
            QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(sw->width() - 2, sw->height() / 2));
            break;
        case '1':
            sw->setBtnChecked(true);
            break;
        case '0':
            sw->setBtnChecked(false);
            break;
        case 'w':
            settle(*sw);
            break;
        }
        // Every step but a wait must have made the switch emit by now. The spy is not cleared
        // between steps, so last() is the newest emission.
        if (step != QLatin1Char('w')) {
            QVERIFY(!spy.isEmpty());
            // Every emission reports the state the switch is in right then.
            QCOMPARE(spy.last().at(0).toBool(), sw->isChecked());
        }
    }
    QCOMPARE(sw->isChecked(), expected);
    QCOMPARE(spy.last().at(0).toBool(), expected);
    // The size comes from the host here, so the expected place is worked out from the switch's
    // actual width and height.
    QCOMPARE(sw->knob()->pos(), expected ? onPos(*sw) : offPos());
}

void FfSwitchButtonTest::setDuringAnimation_endsInStateAsked_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("second");
    QTest::newRow("on then off") << true << false;
    QTest::newRow("off then on") << false << true;
    // Asking for the same state again must count as a full request: it emits too, so two emissions
    // are expected in every row.
    QTest::newRow("on then on") << true << true;
}

void FfSwitchButtonTest::setDuringAnimation_endsInStateAsked()
{
    QFETCH(bool, first);
    QFETCH(bool, second);
    FfSwitchButton sw;
    sw.resize(56, 24);
    // Starts from a known "off" at rest. The spy is made afterwards, so it counts only the two
    // calls under test.
    sw.setBtnOnlyOff();
    settle(sw);
    QSignalSpy spy(&sw, &FfSwitchButton::clicked);
    sw.setBtnChecked(first);
    // No event loop turn lies between the two calls, so this proves that the second one lands in
    // the middle of a move.
    QCOMPARE(sw.animation()->state(), QAbstractAnimation::Running);
    sw.setBtnChecked(second);
    // The state changes at once, before the knob arrives. It is compared again after settling,
    // because the end of a move must not turn it back to the first request.
    QCOMPARE(sw.isChecked(), second);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), second);
    settle(sw);
    QCOMPARE(sw.isChecked(), second);
    QCOMPARE(sw.knob()->pos(), second ? onPos(sw) : offPos());
}

void FfSwitchButtonTest::clickDuringAnimation_keepsStateAndReportsIt()
{
    FfSwitchButton sw;
    sw.resize(56, 24);
    sw.setBtnOnlyOff();
    settle(sw);
    // The slot is called directly, twice with no event loop turn between, so the second call is
    // sure to find the knob moving.
    sw.onMouseClikced();
    QVERIFY(sw.isChecked());
    // Made after the first click, so the single emission counted below belongs to the swallowed
    // one: it toggles nothing but still reports "on".
    QSignalSpy spy(&sw, &FfSwitchButton::clicked);
    sw.onMouseClikced(); // the knob is still moving: the click is swallowed
    QVERIFY(sw.isChecked());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
}

void FfSwitchButtonTest::setBtnChecked_sameState_stillAnimatesAndEmits()
{
    FfSwitchButton sw;
    sw.resize(56, 24);
    sw.setBtnChecked(true);
    settle(sw);
    QSignalSpy spy(&sw, &FfSwitchButton::clicked);
    sw.setBtnChecked(true);
    QCOMPARE(sw.animation()->state(), QAbstractAnimation::Running);
    // Though the switch was already on, the knob replays the whole way from the off end: at 56 x
    // 24, from (1, 0) to (31, 0).
    QCOMPARE(sw.animation()->startValue().toPoint(), offPos());
    QCOMPARE(sw.animation()->endValue().toPoint(), onPos(sw));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(sw.isChecked());
}

void FfSwitchButtonTest::setBtnOnlyOff_emitsNothing()
{
    FfSwitchButton sw;
    sw.resize(56, 24);
    sw.setBtnChecked(true);
    // Made after setBtnChecked(true), whose own emission would otherwise be counted.
    QSignalSpy spy(&sw, &FfSwitchButton::clicked);
    sw.setBtnOnlyOff(); // also while the knob still moves toward "on"
    QVERIFY(!sw.isChecked());
    settle(sw);
    QCOMPARE(sw.knob()->pos(), offPos());
    // Counted after the knob has stopped, so that an emission at the end of the move would be
    // caught as well.
    QCOMPARE(spy.size(), 0);
}

void FfSwitchButtonTest::knobStaysAtStateEndAfterLayout()
{
    // The knob sits in a layout; showing or resizing must not pull it back
    // to the layout's place while the switch is on.
    QWidget host;
    auto* sw = new FfSwitchButton(&host);
    sw->setBtnChecked(true);
    settle(*sw);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Lets layout requests still in the queue run first, since they are what could move the knob
    // away.
    QCoreApplication::processEvents();
    QCOMPARE(sw->knob()->pos(), onPos(*sw));
    WidgetTest::shot(sw, QStringLiteral("switch_on"));
    sw->setBtnChecked(false);
    settle(*sw);
    WidgetTest::shot(sw, QStringLiteral("switch_off"));
    sw->setEnabled(false);
    WidgetTest::shot(sw, QStringLiteral("switch_disabled"));
}

void FfSwitchButtonTest::textColour_followsStateAndEnabled()
{
    FfSwitchButton sw;
    // No track pictures, so only the painted text is coloured.
    sw.setStyleSheet(QStringLiteral("FfSwitchButton { qproperty-onType: \"\"; qproperty-offType: \"\"; }"));
    sw.resize(80, 30);
    sw.setBtnChecked(true);
    settle(sw);
    sw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sw));
    // Set after the style sheet and the show, so that polishing, which writes the skin's colours
    // into these properties, cannot replace them afterwards.
    sw.setPanColor(QColor(255, 0, 0));
    sw.setPanColorOff(QColor(0, 255, 0));
    sw.setDisablePanColor(QColor(0, 0, 255));

    // Which of the three pure colours the text is painted in (antialiased
    // glyph pixels only come close to it).
    auto textColour = [&]() -> QString {
        const QImage img = sw.grab().toImage();
        int r = 0, g = 0, b = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // One channel must be strong and the other two weak: (200, 60, 60) counts as red,
                // while white, grey and an even mix such as (128, 128, 0) count as nothing.
                if (c.red() > 180 && c.green() < 120 && c.blue() < 120) ++r;
                if (c.green() > 180 && c.red() < 120 && c.blue() < 120) ++g;
                if (c.blue() > 180 && c.red() < 120 && c.green() < 120) ++b;
            }
        }
        // Collects every colour found, so a result of "r" also proves that green and blue are
        // absent. An empty result means no text was seen.
        QString found;
        if (r) found += QLatin1Char('r');
        if (g) found += QLatin1Char('g');
        if (b) found += QLatin1Char('b');
        return found;
    };
    QCOMPARE(textColour(), QStringLiteral("r"));
    sw.setBtnChecked(false);
    settle(sw);
    QCOMPARE(textColour(), QStringLiteral("g"));
    // Disabled here from "off" and further down from "on": the disabled colour must win over both
    // state colours.
    sw.setEnabled(false);
    QCOMPARE(textColour(), QStringLiteral("b"));
    sw.setEnabled(true);
    sw.setBtnChecked(true);
    settle(sw);
    sw.setEnabled(false);
    QCOMPARE(textColour(), QStringLiteral("b"));
}

QTEST_MAIN(FfSwitchButtonTest)
#include "tst_ffswitchbutton.moc"
