// The text inputs: the size field's range and its one report per edit, the
// search field's tip, the feedback fields' tips (when, colour, font), and the
// hotkey recorder's filter of combinations, and the folder field that elides a long
// path in the middle.
#include "widgets/customfeedbacklineedit.h"
#include "widgets/customkeysequenceedit.h"
#include "widgets/customspin.h"
#include "widgets/customtextedit.h"
#include "widgets/pathlineedit.h"
#include "widgets/searchedit.h"
#include "widgets/textwidget.h"

#include "widgettestutil.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Drives the text input widgets with simulated keys, clicks and focus moves, then reads back their
// state, their signals or their painted pixels. Tests that need the focus put the field into a
// WidgetTest::FocusHost, wait until its window is active, and use the host's second line edit to
// take the focus away. The search and feedback tip tests paint the tip red and count red pixels,
// which holds the getter's answer against the real painting. Signal spies are created after the
// setup steps, so the changes made there are not counted.
class TextInputsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void spin_range_data();
    void spin_range();
    void spin_typing_reportsOnceOnLeave();
    void spin_arrowKeys_reportAtOnce_data();
    void spin_arrowKeys_reportAtOnce();
    void spin_letters_areFiltered();

    void search_tipOnlyWhenEmptyAndUnfocused();
    void search_skinAndLanguage();

    void feedbackLine_tipRules_data();
    void feedbackLine_tipRules();
    void feedbackLine_colourAndFont();

    void textEdit_tipFollowsText();
    void textEdit_clickOnTipFocusesField();
    void textWidget_defaultColour();

    void keySequence_filter_data();
    void keySequence_filter();
    void keySequence_backspaceClears();

    void pathField_longPathElidedInTheMiddle();

private:
    // Counts clearly red pixels. With red text on white, a half-covered edge pixel is about (255,
    // 128, 128) and is left out, while the solid parts of the strokes count. A test that expects 0
    // relies on the field having no other red in it.
    static int redPixels(QWidget* w)
    {
        return WidgetTest::countPixels(w, [](const QColor& c) {
            return c.red() > 180 && c.green() < 120 && c.blue() < 120;
        });
    }
};

void TextInputsTest::initTestCase()
{
    WidgetTest::applyDefaultSkin();
}

void TextInputsTest::spin_range_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside") << 100 << 4000 << 1920 << 1920;
    QTest::newRow("above") << 100 << 4000 << 5000 << 4000;
    QTest::newRow("below") << 100 << 4000 << 10 << 100;
    QTest::newRow("negative") << 100 << 4000 << -5 << 100;
    // The upper bound belongs to the range: 3840 with a maximum of 3840 stays 3840.
    QTest::newRow("at max") << 2 << 3840 << 3840 << 3840;
}

void TextInputsTest::spin_range()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(int, expected);
    CustomSpin spin;
    // The range goes in before the value, because a value is clamped to the range in force when it
    // is set. With 100 to 4000, a value of 5000 becomes 4000 and -5 becomes 100.
    spin.setCustomRange(min, max);
    spin.setCustomValue(value);
    QCOMPARE(spin.customValue(), expected);
    QCOMPARE(spin.minimum(), min);
    QCOMPARE(spin.maximum(), max);
}

void TextInputsTest::spin_typing_reportsOnceOnLeave()
{
    // Made with new because the host's layout makes the field a child of the host window, which
    // deletes it when the host goes out of scope. A field on the stack would be destroyed twice.
    auto* spin = new CustomSpin;
    spin->setCustomRange(0, 5000);
    spin->setCustomValue(0);
    WidgetTest::FocusHost host(spin);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    QSignalSpy spy(spin, &QSpinBox::valueChanged);
    spin->setFocus();
    // Selecting the old 0 first makes the typed digits replace it instead of joining it.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("120"));
    // value() already follows the typed text, while the signal is held back until the focus
    // leaves.
    QCOMPARE(spin->value(), 120);
    QCOMPARE(spy.size(), 0); // nothing while typing
    // In an active window setFocus() delivers the focus-out event before it returns, so the count
    // can be checked at once, without waiting.
    host.other->setFocus();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 120);

    // Leaving without a change reports nothing.
    spin->setFocus();
    host.other->setFocus();
    QCOMPARE(spy.size(), 1);

    // Typing back the value the field had when entered reports nothing either.
    spin->setFocus();
    // Within this one visit the value goes from 120 to 7 and back to 120. The end is compared with
    // the value on entry, so the passing 7 goes unreported and the count stays at the 1 from the
    // first visit.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("7"));
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("120"));
    host.other->setFocus();
    QCOMPARE(spy.size(), 1);
}

void TextInputsTest::spin_arrowKeys_reportAtOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // The arrow keys move by 1 and the page keys by 10, both starting from 100.
    QTest::newRow("Up") << int(Qt::Key_Up) << 101;
    QTest::newRow("Down") << int(Qt::Key_Down) << 99;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 110;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 90;
}

void TextInputsTest::spin_arrowKeys_reportAtOnce()
{
    QFETCH(int, key);
    QFETCH(int, expected);
    auto* spin = new CustomSpin;
    spin->setCustomRange(0, 5000);
    spin->setCustomValue(100);
    WidgetTest::FocusHost host(spin);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    spin->setFocus();
    QSignalSpy spy(spin, &QSpinBox::valueChanged);
    QTest::keyClick(spin, Qt::Key(key));
    // The focus is still in the field here: a step is reported when it is made, unlike typed
    // digits.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), expected);
}

void TextInputsTest::spin_letters_areFiltered()
{
    auto* spin = new CustomSpin;
    spin->setCustomRange(0, 5000);
    spin->setCustomValue(640);
    WidgetTest::FocusHost host(spin);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    spin->setFocus();
    QSignalSpy spy(spin, &QSpinBox::valueChanged);
    // The minus sign is refused along with the letters, as the range starts at 0. The text is
    // compared as well as the value, since a stray character could stay visible while the value is
    // unchanged.
    QTest::keyClicks(spin, QStringLiteral("ab-x"));
    QCOMPARE(spin->value(), 640);
    QCOMPARE(spin->text(), QStringLiteral("640"));
    // A number above the range is not accepted as typed.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("99999"));
    // How many of the digits are taken is left open: 999 lies within the range and 9999 does not.
    // The checks ask for a value within bounds, both while typing and after leaving, and for at
    // most one report.
    QVERIFY(spin->value() <= 5000);
    host.other->setFocus();
    QVERIFY(spin->value() <= 5000);
    QVERIFY(spy.size() <= 1);
}

void TextInputsTest::search_tipOnlyWhenEmptyAndUnfocused()
{
    auto* edit = new SearchEdit;
    edit->setMinimumWidth(200);
    WidgetTest::FocusHost host(edit);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    host.other->setFocus();
    edit->setTextColor(QColor(255, 0, 0));
    QVERIFY(edit->tipShown());
    QVERIFY(redPixels(edit) > 0);
    WidgetTest::shot(edit, QStringLiteral("searchedit_tip"));

    // setTextColor() colours the tip and not the entered text, so zero red pixels means that the
    // tip is gone even though the field shows a word.
    edit->setText(QStringLiteral("clip"));
    QVERIFY(!edit->tipShown());
    QCOMPARE(redPixels(edit), 0);

    // The field is emptied before it gets the focus, so the focus alone can be the reason why the
    // tip stays hidden.
    edit->clear();
    edit->setFocus();
    QVERIFY(!edit->tipShown());
    QCOMPARE(redPixels(edit), 0);
    WidgetTest::shot(edit, QStringLiteral("searchedit_focus"));
}

void TextInputsTest::search_skinAndLanguage()
{
    SearchEdit edit;
    // Style sheet properties reach a widget when it is polished, which otherwise happens on
    // showing. This field is not shown, so the skin's colour and offset have to be brought in by
    // hand.
    edit.ensurePolished();
    QCOMPARE(edit.textColor(), QColor(QStringLiteral("#8a919c")));
    QCOMPARE(edit.textHOffset(), 26);
    QCOMPARE(edit.tipText(), QStringLiteral("Search"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent() handles the event before it returns, so the next line already sees the tip as
    // the language change left it.
    QCoreApplication::sendEvent(&edit, &change);
    QCOMPARE(edit.tipText(), QStringLiteral("Search"));
    // The field itself has no placeholder: the tip is painted.
    QVERIFY(edit.placeholderText().isEmpty());
}

void TextInputsTest::feedbackLine_tipRules_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("showWhenFocused");
    QTest::addColumn<bool>("shown");
    // The shown column follows one rule: there is a tip, the text is empty, and the field either
    // lacks the focus or may show its tip with it. The third row has the focus and showWhenFocused
    // false, so its tip is hidden; the fourth differs in the focus alone and shows it.
    QTest::newRow("empty, unfocused") << "E-mail" << "" << false << true << true;
    QTest::newRow("empty, focused, shown when focused") << "E-mail" << "" << true << true << true;
    QTest::newRow("empty, focused, hidden when focused") << "E-mail" << "" << true << false << false;
    QTest::newRow("empty, unfocused, hidden when focused") << "E-mail" << "" << false << false << true;
    QTest::newRow("with text") << "E-mail" << "a@b.c" << false << true << false;
    QTest::newRow("no tip") << "" << "" << false << true << false;
}

void TextInputsTest::feedbackLine_tipRules()
{
    QFETCH(QString, tip);
    QFETCH(QString, text);
    QFETCH(bool, focused);
    QFETCH(bool, showWhenFocused);
    QFETCH(bool, shown);
    auto* edit = new CustomFeedbackLineEdit;
    edit->setMinimumWidth(200);
    WidgetTest::FocusHost host(edit);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    edit->setTipText(tip);
    edit->setText(text);
    edit->setShowTipTextWhenFocused(showWhenFocused);
    if (focused)
        edit->setFocus();
    else
        host.other->setFocus();
    // Checked first, because a focus that did not arrive would make the row test another case than
    // its name says.
    QCOMPARE(edit->hasFocus(), focused);
    edit->setTipTextClr(QColor(255, 0, 0));
    QCOMPARE(edit->tipShown(), shown);
    QCOMPARE(redPixels(edit) > 0, shown);
}

void TextInputsTest::feedbackLine_colourAndFont()
{
    // The first field is built without a sheet and is not polished by this test afterwards, so it
    // keeps its fallback colour. The skin is put back before the first check, since a failing
    // check leaves the function and this class has no cleanup() to restore it.
    qApp->setStyleSheet(QString());
    CustomFeedbackLineEdit edit;
    WidgetTest::applyDefaultSkin();
    // No colour from a skin: light grey for this product's brand.
    QCOMPARE(edit.effectiveTipColor(), QColor(Qt::lightGray));
    edit.setTipTextClr(QColor(QStringLiteral("#123456")));
    QCOMPARE(edit.effectiveTipColor(), QColor(QStringLiteral("#123456")));

    const QFont plain = edit.tipFont();
    QCOMPARE(plain.family(), QStringLiteral("DejaVu Sans")); // the product's font
    QCOMPARE(plain.pointSize(), 10);
    QCOMPARE(int(plain.weight()), 400);
    QVERIFY(!plain.italic());
    edit.setTipTextItalic(true);
    QVERIFY(edit.tipFont().italic());
    QCOMPARE(edit.tipFont().family(), edit.font().family());

    CustomFeedbackLineEdit skinned;
    // Polishing this second field lets the skin supply its tip colour, the counterpart of the
    // fallback case above.
    skinned.ensurePolished();
    QVERIFY(skinned.tipTextClr().isValid());
}

void TextInputsTest::textEdit_tipFollowsText()
{
    auto* edit = new CustomTextEdit;
    edit->setMinimumSize(240, 120);
    WidgetTest::FocusHost host(edit);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    edit->setTipText(QStringLiteral("Describe the problem"));
    // QTRY_VERIFY keeps running the event loop until the condition holds or time runs out, so the
    // overlay may appear a little after setTipText().
    QTRY_VERIFY(edit->overlay()->isVisible());
    // The overlay starts 11 pixels in and 4 down and reaches the right and bottom edges: in a
    // field of 240 by 120 it measures 229 by 116.
    QCOMPARE(edit->overlay()->geometry(), QRect(11, 4, edit->width() - 11, edit->height() - 4));
    QCOMPARE(edit->overlay()->text(), QStringLiteral("Describe the problem"));
    WidgetTest::shot(&host.window, QStringLiteral("customtextedit_tip"));

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_H);
    QTRY_VERIFY(!edit->overlay()->isVisible());
    QTest::keyClick(edit, Qt::Key_Backspace);
    QVERIFY(edit->toPlainText().isEmpty());
    // The field still has the focus here, so this tip depends on the text alone, unlike the search
    // field's.
    QTRY_VERIFY(edit->overlay()->isVisible());
}

void TextInputsTest::textEdit_clickOnTipFocusesField()
{
    auto* edit = new CustomTextEdit;
    edit->setMinimumSize(240, 120);
    WidgetTest::FocusHost host(edit);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    host.other->setFocus();
    edit->setTipText(QStringLiteral("Describe the problem"));
    QTRY_VERIFY(edit->overlay()->isVisible());
    // The overlay swallows its own events; the click must still reach the field.
    const QPoint inTip = edit->overlay()->geometry().center();
    // childAt() finds the widget a real click would land on. It passes over widgets that are
    // transparent for the mouse, so it must not return the overlay although the point lies in its
    // middle.
    QWidget* target = edit->childAt(inTip);
    QVERIFY(target != edit->overlay());
    // The point is in the field's coordinates and mouseClick() expects the target's own, hence
    // mapFrom().
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(edit, inTip));
    QVERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("ok"));
    QCOMPARE(edit->toPlainText(), QStringLiteral("ok"));
}

void TextInputsTest::textWidget_defaultColour()
{
    TextWidget overlay;
    QCOMPARE(overlay.effectiveColor(), QColor(QStringLiteral("#b9b3b8")));
    overlay.setTipTextClr(QColor(Qt::red));
    QCOMPARE(overlay.effectiveColor(), QColor(Qt::red));
}

void TextInputsTest::keySequence_filter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    // The accepted combinations here all contain Ctrl; Alt with a letter and a bare letter leave
    // the sequence empty.
    QTest::newRow("Alt+A") << int(Qt::Key_A) << int(Qt::AltModifier) << "";
    QTest::newRow("Ctrl+Shift+5") << int(Qt::Key_5) << int(Qt::ControlModifier | Qt::ShiftModifier) << "Ctrl+Shift+5";
    QTest::newRow("plain letter") << int(Qt::Key_R) << 0 << "";
    QTest::newRow("Ctrl+F1") << int(Qt::Key_F1) << int(Qt::ControlModifier) << "Ctrl+F1";
    // The portable text puts the modifiers in a fixed order, so Alt+Ctrl+S reads back as
    // Ctrl+Alt+S.
    QTest::newRow("Alt+Ctrl+S") << int(Qt::Key_S) << int(Qt::AltModifier | Qt::ControlModifier) << "Ctrl+Alt+S";
}

void TextInputsTest::keySequence_filter()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    auto* edit = new CustomKeySequenceEdit;
    WidgetTest::FocusHost host(edit);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    edit->setFocus();
    QSignalSpy spy(edit, &CustomKeySequenceEdit::editFinished);
    QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(edit->keySequence().toString(QKeySequence::PortableText), expected);
    // One report per key press, the held modifier keys' own presses included.
    QCOMPARE(spy.size(), 1 + qPopulationCount(quint32(modifiers)));

    // A second combination replaces the first: only the last one counts.
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(edit->keySequence().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+B"));
}

void TextInputsTest::keySequence_backspaceClears()
{
    auto* edit = new CustomKeySequenceEdit;
    WidgetTest::FocusHost host(edit);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(edit->keySequence().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+K"));
    // Created after Ctrl+K so that its presses are not counted. Clearing with Backspace empties
    // the sequence but sends no editFinished.
    QSignalSpy spy(edit, &CustomKeySequenceEdit::editFinished);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QVERIFY(edit->keySequence().isEmpty());
    QCOMPARE(spy.size(), 0);
}

// A folder field too narrow for its path shows the path's start and its last folder
// with the middle elided (not the path's end cut at the left, as a line edit scrolls
// it), and the whole path as its tool tip; text() stays the whole path.
void TextInputsTest::pathField_longPathElidedInTheMiddle()
{
    const QString path = QStringLiteral("/home/somebody/a folder with a rather long name/Documents/Screen Recorder");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* narrow = new PathLineEdit(&window);
    auto* fitting = new PathLineEdit(&window);
    auto* plain = new QLineEdit(&window);
    // The casts give the list a single element type, which the loop needs to deduce it. Equal
    // width and the same disabled look make the pictures of the three fields comparable.
    for (QLineEdit* field : {static_cast<QLineEdit*>(narrow), static_cast<QLineEdit*>(fitting), plain}) {
        field->setFixedWidth(220);
        field->setEnabled(false);   // as in Preferences: shown only
        layout->addWidget(field);
    }
    narrow->setText(path);
    plain->setText(path);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString shown = narrow->shownText(narrow->textWidth());
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("/home")), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("Recorder")), qPrintable(shown));
    QCOMPARE(narrow->text(), path);
    QCOMPARE(narrow->toolTip(), path);

    // What it paints is that text: the same as a field holding it, which fits.
    fitting->setText(shown);
    // Eliding the shortened text again at the same width must change nothing; otherwise the
    // picture comparison would set two different texts against each other.
    QCOMPARE(fitting->shownText(fitting->textWidth()), shown);
    QCoreApplication::processEvents();
    QCOMPARE(narrow->grab().toImage(), fitting->grab().toImage());
    // A line edit would show the path otherwise.
    QVERIFY(plain->grab().toImage() != fitting->grab().toImage());

    // A short path shows whole, and its tool tip follows it.
    narrow->setText(QStringLiteral("/tmp/out"));
    QCOMPARE(narrow->shownText(narrow->textWidth()), QStringLiteral("/tmp/out"));
    QCOMPARE(narrow->toolTip(), QStringLiteral("/tmp/out"));
    WidgetTest::shot(&window, QStringLiteral("path-field"));
}

QTEST_MAIN(TextInputsTest)
#include "tst_textinputs.moc"
