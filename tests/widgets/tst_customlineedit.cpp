// The one-key hotkey field: which keys it takes and the text they leave,
// the modifiers it writes (never Meta), the focus dropped on release, the tip
// painted only while empty, the focus frame, and its skin properties.
#include "widgets/customlineedit.h"

#include "widgettestutil.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class CustomLineEditTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void keyPress_data();
    void keyPress();
    void modifiersAlone_areIgnored_data();
    void modifiersAlone_areIgnored();
    void backspace_isNotAHotkeyName();
    void keyRelease_dropsFocus();
    void tip_paintedOnlyWhenEmpty();
    void tip_hiddenWhileFocusedWhenAsked();
    void focusFrame_usesSelectColor();
    void properties_fromDefaultSkin();
    void properties_fromStyleSheet();

private:

    // Pixels close to the given colour in the widget as it paints now.
    static int pixelsNear(QWidget* w, const QColor& colour)
    {
        return WidgetTest::countPixels(w, [&](const QColor& c) {
            return qAbs(c.red() - colour.red()) < 60 && qAbs(c.green() - colour.green()) < 60
                && qAbs(c.blue() - colour.blue()) < 60;
        });
    }
};

void CustomLineEditTest::initTestCase()
{
    WidgetTest::applyDefaultSkin();
}

void CustomLineEditTest::keyPress_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected"); // the text after the press; "old" when untouched

    const int none = Qt::NoModifier;
    // Keys the table names replace the text.
    QTest::newRow("letter") << int(Qt::Key_Q) << none << "Q";
    QTest::newRow("digit") << int(Qt::Key_7) << none << "7";
    QTest::newRow("F1") << int(Qt::Key_F1) << none << "F1";
    QTest::newRow("F15") << int(Qt::Key_F15) << none << "F15";
    QTest::newRow("Return") << int(Qt::Key_Return) << none << "Return";
    QTest::newRow("Enter") << int(Qt::Key_Enter) << none << "Enter";
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << "Esc";
    QTest::newRow("Home") << int(Qt::Key_Home) << none << "Home";
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << "Del";

    // With modifiers: Shift, Control and Alt are written, Meta is not.
    QTest::newRow("ctrl") << int(Qt::Key_A) << int(Qt::ControlModifier) << "Ctrl+A";
    QTest::newRow("ctrl+shift") << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier) << "Ctrl+Shift+S";
    QTest::newRow("alt") << int(Qt::Key_F5) << int(Qt::AltModifier) << "Alt+F5";
    QTest::newRow("ctrl+alt+shift")
        << int(Qt::Key_R) << int(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) << "Ctrl+Alt+Shift+R";
    QTest::newRow("meta dropped") << int(Qt::Key_K) << int(Qt::MetaModifier) << "K";
    QTest::newRow("meta+ctrl") << int(Qt::Key_K) << int(Qt::MetaModifier | Qt::ControlModifier) << "Ctrl+K";

    // Keys whose names the table lacks leave the text and type nothing.
    QTest::newRow("Up") << int(Qt::Key_Up) << none << "old";
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none << "old";
    QTest::newRow("Space") << int(Qt::Key_Space) << none << "old";
    QTest::newRow("F16") << int(Qt::Key_F16) << none << "old";
    QTest::newRow("comma") << int(Qt::Key_Comma) << none << "old";
    QTest::newRow("unknown with ctrl") << int(Qt::Key_Space) << int(Qt::ControlModifier) << "old";
}

void CustomLineEditTest::keyPress()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    auto* edit = new CustomLineEdit;
    WidgetTest::FocusHost host(edit, QSize(240, 80));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    edit->setText(QStringLiteral("old"));
    edit->setFocus();
    QTest::keyPress(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(edit->text(), expected);
}

void CustomLineEditTest::modifiersAlone_areIgnored_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifier");
    QTest::newRow("Shift") << int(Qt::Key_Shift) << int(Qt::ShiftModifier);
    QTest::newRow("Control") << int(Qt::Key_Control) << int(Qt::ControlModifier);
    QTest::newRow("Alt") << int(Qt::Key_Alt) << int(Qt::AltModifier);
    QTest::newRow("Meta") << int(Qt::Key_Meta) << int(Qt::MetaModifier);
}

void CustomLineEditTest::modifiersAlone_areIgnored()
{
    QFETCH(int, key);
    QFETCH(int, modifier);
    auto* edit = new CustomLineEdit;
    WidgetTest::FocusHost host(edit, QSize(240, 80));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    edit->setText(QStringLiteral("Ctrl+Q"));
    edit->setFocus();
    // A modifier pressed on its own carries itself as a modifier, as a keyboard sends it.
    QTest::keyPress(edit, Qt::Key(key), Qt::KeyboardModifiers(modifier));
    QCOMPARE(edit->text(), QStringLiteral("Ctrl+Q"));
    QTest::keyPress(edit, Qt::Key(key), Qt::NoModifier);
    QCOMPARE(edit->text(), QStringLiteral("Ctrl+Q"));
}

void CustomLineEditTest::backspace_isNotAHotkeyName()
{
    // The table has no "Backspace" name, so Backspace is dropped like any
    // unknown key: it neither deletes a character nor clears the field.
    auto* edit = new CustomLineEdit;
    WidgetTest::FocusHost host(edit, QSize(240, 80));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    edit->setText(QStringLiteral("Ctrl+Q"));
    edit->setFocus();
    edit->end(false);
    QTest::keyPress(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("Ctrl+Q"));
}

void CustomLineEditTest::keyRelease_dropsFocus()
{
    auto* edit = new CustomLineEdit;
    WidgetTest::FocusHost host(edit, QSize(240, 80));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    QTest::keyPress(edit, Qt::Key_F2, Qt::ShiftModifier);
    QVERIFY(edit->hasFocus()); // the press alone keeps it
    QTest::keyRelease(edit, Qt::Key_F2, Qt::ShiftModifier);
    QVERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("Shift+F2"));

    // Also after a key the field ignored.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Space);
    QVERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("Shift+F2"));
}

void CustomLineEditTest::tip_paintedOnlyWhenEmpty()
{
    const QColor tipRed(230, 0, 0);
    auto* edit = new CustomLineEdit;
    WidgetTest::FocusHost host(edit, QSize(240, 80));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    // After polishing, so the skin's colours do not replace the test's own.
    edit->setTipColor(tipRed);
    edit->setSelectColor(QColor(0, 0, 230));
    host.other->setFocus();

    QCOMPARE(pixelsNear(edit, tipRed), 0); // no tip text yet
    edit->setTipText(QStringLiteral("Press a key"));
    QVERIFY(pixelsNear(edit, tipRed) > 0);
    WidgetTest::shot(edit, QStringLiteral("customlineedit_tip"));

    edit->setText(QStringLiteral("F3"));
    QCOMPARE(pixelsNear(edit, tipRed), 0);
    edit->clear();
    QVERIFY(pixelsNear(edit, tipRed) > 0);

    // Focused and empty: the tip stays by default.
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    QVERIFY(pixelsNear(edit, tipRed) > 0);
}

void CustomLineEditTest::tip_hiddenWhileFocusedWhenAsked()
{
    const QColor tipRed(230, 0, 0);
    const QColor frameBlue(0, 0, 230);
    auto* edit = new CustomLineEdit;
    edit->setTipText(QStringLiteral("Press a key"));
    edit->setShowTipTextWhenFocused(false);
    WidgetTest::FocusHost host(edit, QSize(240, 80));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    edit->setTipColor(tipRed);
    edit->setSelectColor(frameBlue);
    host.other->setFocus();
    QVERIFY(pixelsNear(edit, tipRed) > 0);

    // Focused: neither the tip nor the focus frame.
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    QCOMPARE(pixelsNear(edit, tipRed), 0);
    QCOMPARE(pixelsNear(edit, frameBlue), 0);
}

void CustomLineEditTest::focusFrame_usesSelectColor()
{
    const QColor frameBlue(0, 0, 230);
    auto* edit = new CustomLineEdit;
    edit->setText(QStringLiteral("Ctrl+F9"));
    WidgetTest::FocusHost host(edit, QSize(240, 80));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    edit->setSelectColor(frameBlue);
    host.other->setFocus();
    QCOMPARE(pixelsNear(edit, frameBlue), 0);

    edit->setFocus();
    QVERIFY(edit->hasFocus());
    const int framed = pixelsNear(edit, frameBlue);
    QVERIFY(framed > 0);
    WidgetTest::shot(edit, QStringLiteral("customlineedit_focused"));
    // The frame runs round the field: blue pixels on its left and right halves.
    const QImage img = edit->grab().toImage();
    const qreal dpr = img.devicePixelRatio();
    const int midY = int(edit->height() / 2 * dpr);
    auto blueInRow = [&](int from, int to) {
        for (int x = from; x < to; ++x) {
            const QColor c = img.pixelColor(x, midY);
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                return true;
        }
        return false;
    };
    QVERIFY(blueInRow(0, img.width() / 4));
    QVERIFY(blueInRow(img.width() * 3 / 4, img.width()));
}

void CustomLineEditTest::properties_fromDefaultSkin()
{
    CustomLineEdit edit;
    // Before polishing: the widget's own defaults.
    QCOMPARE(edit.tipColor(), QColor(Qt::lightGray));
    QVERIFY(!edit.selectColor().isValid());
    QCOMPARE(edit.penWidth(), 1);
    QCOMPARE(edit.xRadius(), 0.5f);
    QCOMPARE(edit.yRadius(), 5.0f);

    edit.ensurePolished();
    QCOMPARE(edit.tipColor(), QColor(QStringLiteral("#a9afb9")));
    QCOMPARE(edit.selectColor(), QColor(QStringLiteral("#2f7cf6")));
}

void CustomLineEditTest::properties_fromStyleSheet()
{
    CustomLineEdit edit;
    edit.setStyleSheet(QStringLiteral("CustomLineEdit { qproperty-tipColor: #102030; qproperty-selectColor: #405060;"
                                      " qproperty-penWidth: 3; qproperty-xRadius: 2.5; qproperty-yRadius: 7.5; }"));
    edit.ensurePolished();
    QCOMPARE(edit.tipColor(), QColor(QStringLiteral("#102030")));
    QCOMPARE(edit.selectColor(), QColor(QStringLiteral("#405060")));
    QCOMPARE(edit.penWidth(), 3);
    QCOMPARE(edit.xRadius(), 2.5f);
    QCOMPARE(edit.yRadius(), 7.5f);
}

QTEST_MAIN(CustomLineEditTest)
#include "tst_customlineedit.moc"
