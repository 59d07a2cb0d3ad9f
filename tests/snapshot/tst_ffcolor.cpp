// The drawing palette only reports choices: which tool is current, which tool is
// announced (box variants without becoming current), the callout number stepped by the
// canvas without an announcement, where colour choices go, and the pen width table.
#include "snapshot/canvasshapes.h"
#include "snapshot/ffcolor.h"
#include "snapshot/ffcolor_ui.h"

#include <QSignalSpy>
#include <QtTest>

// Checks the palette from the outside. Apart from the width table, which calls a free function,
// each case builds its own FfColor on the stack, so no state passes from one case or data row to
// the next. A case works the widgets reached through the palette and then compares getters, widget
// states and the signals caught by QSignalSpy. Spies are mostly made after the preparing clicks,
// so their counts cover only the step under test. Nothing waits for the event loop, so the palette
// has to update and announce before the click or value change returns.
class FfColorTest : public QObject
{
    Q_OBJECT
private slots:
    void lineSize_data();
    void lineSize();

    void initialState();
    void toolButton_togglesTool_data();
    void toolButton_togglesTool();
    void otherTool_replacesAndUnchecksPrevious();
    void boxSelect_announcesBoxVariantOnly_data();
    void boxSelect_announcesBoxVariantOnly();
    void boxSelect_uncheckedByToolChangeWithoutAnnouncing();
    void setNumberNumber_stepsWithoutAnnouncing();
    void numberSpin_userChangeAnnounces();
    void colour_goesToChosenTarget();
    void colour_fromSpinBoxes();
    void sizesAndFont_reannounceCurrentTool();
    void exit_sendsFalseThenTrue();
    void setStopCanvs_silent();
    void blurSlider_emitsValue();
    void setHasBlur_showsOrHidesButton();
};

// Qt Test runs this before lineSize by its _data suffix. The same size gives different widths by
// tool: size 3 is 16 for tool 3, 32 for tool 7, 24 for tool 9 and 8 for tool 10.
void FfColorTest::lineSize_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("width");
    QTest::newRow("arrow large") << 3 << 3 << 16;
    QTest::newRow("arrow slim") << 3 << 0 << 2;
    QTest::newRow("callout slim") << 7 << 0 << 12;
    QTest::newRow("callout large") << 7 << 3 << 32;
    QTest::newRow("rectangle thick") << 1 << 2 << 4;
    // The box variants do not share their base tool's widths: 12 at size 1 expects 2, as text
    // does, while its base tool 11 has the wider scale seen in the "blur thick" row.
    QTest::newRow("blur box middle") << 12 << 1 << 2;
    QTest::newRow("air brush middle") << 6 << 1 << 8;
    QTest::newRow("eraser large") << 9 << 3 << 24;
    QTest::newRow("blur thick") << 11 << 2 << 16;
    QTest::newRow("eraser box large") << 10 << 3 << 8;
    QTest::newRow("text middle") << 8 << 1 << 2;
    QTest::newRow("none large") << 0 << 3 << 8;
    // A tool number outside the table falls back to the plain widths: 40 at size 2 expects 4, the
    // same as the rectangle.
    QTest::newRow("unknown tool thick") << 40 << 2 << 4;
    QTest::newRow("negative tool slim") << -2 << 0 << 1;
    // A size outside 0 to 3 expects 1 whatever the tool, so the eraser drops from 24 at size 3 to
    // 1 at size 4. Negative sizes must be caught as well, before they could serve as an index.
    QTest::newRow("size above 3") << 9 << 4 << 1;
    QTest::newRow("negative size") << 7 << -1 << 1;
    QTest::newRow("very negative size") << 3 << -100000 << 1;
}

void FfColorTest::lineSize()
{
    QFETCH(int, tool);
    QFETCH(int, size);
    QFETCH(int, width);
    QCOMPARE(getLineSize(CanvasShapes(tool), Line_Size(size)), width);
}

void FfColorTest::initialState()
{
    FfColor palette;
    Ui_FfColor* ui = palette.form();
    QCOMPARE(palette.getCanvsType(), 0);
    QCOMPARE(palette.getColor(), QColor(Qt::red));
    QCOMPARE(palette.getBackgroundColor(), QColor(Qt::white));
    QCOMPARE(palette.getFontSize(), 16);
    QCOMPARE(palette.getBlurValue(), 10);
    QCOMPARE(palette.numberNumber(), 0);
    // Thirty entries run from 10 to 39, so entry i holds 10 + i and the default 16 is at index 6.
    QCOMPARE(ui->cmbFontSize->count(), 30);
    QCOMPARE(ui->cmbFontSize->itemText(0), QStringLiteral("10"));
    QCOMPARE(ui->cmbFontSize->itemText(29), QStringLiteral("39"));
    QCOMPARE(ui->cmbFontSize->currentText(), QStringLiteral("16"));
    QVERIFY(ui->btnSlim->isChecked());
    QCOMPARE(ui->swOption->currentWidget(), ui->pageNoEdit);
    QCOMPARE(palette.windowTitle(), QStringLiteral("FfColor"));
    // The comparison is exact: the space at the end belongs to the expected text.
    QCOMPARE(ui->btnQuitEdit->toolTip(), QStringLiteral("Exit drawing board editing "));

    // All swatches share one object name, so findChildren returns the whole set. The checks on
    // first() and last() therefore also fix the order in which they are created.
    const QList<QToolButton*> swatches = ui->frmPersetColor->findChildren<QToolButton*>(QStringLiteral("btnColor"));
    QCOMPARE(swatches.size(), 16);
    // The property holds the Qt::GlobalColor number, not a QColor. A missing property would read
    // as 0, which is not Qt::black.
    QCOMPARE(swatches.first()->property("color").toInt(), int(Qt::black));
    QCOMPARE(swatches.last()->property("color").toInt(), int(Qt::darkMagenta));
    // Counting catches both no checked swatch and several; the loop alone would pass with none
    // checked.
    int checked = 0;
    for (QToolButton* s : swatches) {
        QCOMPARE(s->size(), QSize(10, 10));
        if (s->isChecked()) {
            ++checked;
            QCOMPARE(s->property("color").toInt(), int(Qt::red));
        }
    }
    QCOMPARE(checked, 1);
    QCOMPARE(ui->lblColor->pixmap().toImage().pixelColor(2, 2), QColor(Qt::red));
    // The hex text has no leading "#" and must agree with the spin boxes: red 255 is "ff".
    QCOMPARE(ui->edtColor->text(), QStringLiteral("ff0000"));
    QCOMPARE(ui->sbRed->value(), 255);
}

// Numbers 10 and 12 have no row because they have no button of their own; btnBoxSelect announces
// them.
void FfColorTest::toolButton_togglesTool_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("tool");
    QTest::newRow("rectangle") << "btnRect" << 1;
    QTest::newRow("ellipse") << "btnEclips" << 2;
    QTest::newRow("arrow") << "btnArrow" << 3;
    QTest::newRow("brush") << "btnBrush" << 4;
    QTest::newRow("line") << "btnLine" << 5;
    QTest::newRow("air brush") << "btnAirbrush" << 6;
    QTest::newRow("callout") << "btnNumber" << 7;
    QTest::newRow("text") << "btnText" << 8;
    QTest::newRow("eraser") << "btnErase" << 9;
    QTest::newRow("blur") << "btnBlur" << 11;
}

void FfColorTest::toolButton_togglesTool()
{
    QFETCH(QString, button);
    QFETCH(int, tool);
    FfColor palette;
    palette.setHasBlur(true);
    auto* b = palette.findChild<QToolButton*>(button);
    // Ends the case here if a row's name matches no button, before the pointer is used.
    QVERIFY(b);
    QSignalSpy starts(&palette, &FfColor::startCanvs);
    QSignalSpy stops(&palette, &FfColor::stopCanvs);

    b->click();
    QCOMPARE(palette.getCanvsType(), tool);
    QVERIFY(b->isChecked());
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.at(0).at(0).toInt(), tool);
    QCOMPARE(palette.form()->swOption->currentWidget(), palette.form()->pageArug);

    b->click();
    QCOMPARE(palette.getCanvsType(), 0);
    QVERIFY(!b->isChecked());
    // Switching a tool off is not announced as a start of tool 0: the start count stays at 1 and
    // stopCanvs(false) carries the news.
    QCOMPARE(starts.size(), 1);
    QCOMPARE(stops.size(), 1);
    QCOMPARE(stops.at(0).at(0).toBool(), false);
    QCOMPARE(palette.form()->swOption->currentWidget(), palette.form()->pageNoEdit);
}

void FfColorTest::otherTool_replacesAndUnchecksPrevious()
{
    FfColor palette;
    Ui_FfColor* ui = palette.form();
    QSignalSpy starts(&palette, &FfColor::startCanvs);
    ui->btnText->click();
    QCOMPARE(ui->swSizeType->currentWidget(), ui->pageFont);
    ui->btnNumber->click();
    QVERIFY(!ui->btnText->isChecked());
    QVERIFY(ui->btnNumber->isChecked());
    QCOMPARE(palette.getCanvsType(), 7);
    QCOMPARE(ui->swSizeType->currentWidget(), ui->pageNomal);
    QVERIFY(!ui->sbFromNumber->isHidden());
    QVERIFY(!ui->btnFontColor->isHidden());
    QVERIFY(ui->btnFontColor->isChecked());
    QVERIFY(ui->lblColor->isHidden());
    ui->btnErase->click();
    // The eraser uses the page named pageBlur, but with the blur slider hidden.
    QCOMPARE(ui->swBrushType->currentWidget(), ui->pageBlur);
    QVERIFY(ui->sliderBlur->isHidden());
    QVERIFY(ui->sbFromNumber->isHidden());
    QCOMPARE(starts.size(), 3);
    QCOMPARE(starts.at(2).at(0).toInt(), 9);
    // The size is still the default slim one, for which the eraser's width is 4; the width table
    // has no row for this pair.
    QCOMPARE(palette.getPainterSize(), 4);
}

void FfColorTest::boxSelect_announcesBoxVariantOnly_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("boxTool");
    QTest::newRow("blur") << "btnBlur" << 11 << 12;
    QTest::newRow("eraser") << "btnErase" << 9 << 10;
}

void FfColorTest::boxSelect_announcesBoxVariantOnly()
{
    QFETCH(QString, button);
    QFETCH(int, tool);
    QFETCH(int, boxTool);
    FfColor palette;
    palette.findChild<QToolButton*>(button)->click();
    // Made after the tool's own click, so that the first entry is the box variant's announcement.
    QSignalSpy starts(&palette, &FfColor::startCanvs);
    palette.form()->btnBoxSelect->click();
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.at(0).at(0).toInt(), boxTool);
    // The box variant goes out in the signal only. For the eraser the signal carries 10 while
    // getCanvsType() stays 9, and the second click announces 9 again.
    QCOMPARE(palette.getCanvsType(), tool);
    palette.form()->btnBoxSelect->click();
    QCOMPARE(starts.size(), 2);
    QCOMPARE(starts.at(1).at(0).toInt(), tool);
}

void FfColorTest::boxSelect_uncheckedByToolChangeWithoutAnnouncing()
{
    FfColor palette;
    Ui_FfColor* ui = palette.form();
    ui->btnBlur->click();
    ui->btnBoxSelect->click();
    QSignalSpy starts(&palette, &FfColor::startCanvs);
    ui->btnRect->click();
    QVERIFY(!ui->btnBoxSelect->isChecked());
    // Only the rectangle: the box's own uncheck re-announces nothing.
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.at(0).at(0).toInt(), 1);
}

void FfColorTest::setNumberNumber_stepsWithoutAnnouncing()
{
    FfColor palette;
    palette.form()->btnNumber->click();
    palette.form()->sbFromNumber->setValue(5);
    QSignalSpy starts(&palette, &FfColor::startCanvs);
    // The argument is not taken as the new number: the spin box goes from 5 to 6, not to 123.
    // numberNumber() reads one below the spin box, hence 5.
    palette.setNumberNumber(123);
    QCOMPARE(palette.form()->sbFromNumber->value(), 6);
    QCOMPARE(palette.numberNumber(), 5);
    QCOMPARE(starts.size(), 0);
}

void FfColorTest::numberSpin_userChangeAnnounces()
{
    FfColor palette;
    palette.form()->btnNumber->click();
    QSignalSpy starts(&palette, &FfColor::startCanvs);
    // setValue stands in for the user's edit. It signals only when the value changes, so 9 must
    // differ from the value already there.
    palette.form()->sbFromNumber->setValue(9);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.at(0).at(0).toInt(), 7);
    QCOMPARE(palette.numberNumber(), 8);
}

void FfColorTest::colour_goesToChosenTarget()
{
    FfColor palette;
    Ui_FfColor* ui = palette.form();
    ui->btnNumber->click();
    const QList<QToolButton*> swatches = ui->frmPersetColor->findChildren<QToolButton*>(QStringLiteral("btnColor"));
    QToolButton* blue = nullptr;
    QToolButton* green = nullptr;
    for (QToolButton* s : swatches) {
        if (s->property("color").toInt() == Qt::blue)
            blue = s;
        if (s->property("color").toInt() == Qt::green)
            green = s;
    }
    QVERIFY(blue && green);

    ui->btnBackgroundColor->click();
    QSignalSpy starts(&palette, &FfColor::startCanvs);
    blue->click();
    QCOMPARE(palette.getBackgroundColor(), QColor(Qt::blue));
    QCOMPARE(palette.getColor(), QColor(Qt::red));
    // The label keeps showing the pen colour while the background is chosen; the hex field follows
    // the latest choice, whichever target it went to.
    QCOMPARE(ui->lblColor->pixmap().toImage().pixelColor(2, 2), QColor(Qt::red));
    QVERIFY(ui->btnBackgroundColor->styleSheet().contains(QColor(Qt::blue).name()));
    QCOMPARE(ui->edtColor->text(), QStringLiteral("0000ff"));
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.at(0).at(0).toInt(), 7);

    ui->btnFontColor->click();
    green->click();
    QCOMPARE(palette.getColor(), QColor(Qt::green));
    QCOMPARE(palette.getBackgroundColor(), QColor(Qt::blue));
    QCOMPARE(ui->lblColor->pixmap().toImage().pixelColor(2, 2), QColor(Qt::green));
    // The checked swatch marks the latest choice only: blue is unchecked although it is still the
    // background colour.
    QVERIFY(green->isChecked());
    QVERIFY(!blue->isChecked());

    // A new tool sends choices to the pen colour again.
    ui->btnBackgroundColor->click();
    ui->btnRect->click();
    blue->click();
    // The pen was green and the background already blue, so this would still read green if the
    // choice had gone to the background.
    QCOMPARE(palette.getColor(), QColor(Qt::blue));
}

void FfColorTest::colour_fromSpinBoxes()
{
    FfColor palette;
    Ui_FfColor* ui = palette.form();
    ui->btnCustomColor->click();
    QCOMPARE(ui->swColor->currentWidget(), ui->pageCustom);
    QVERIFY(ui->btnCustomColor->isHidden());
    QVERIFY(!ui->btnPersetColor->isHidden());
    // Only green changes; red 255 and blue 0 must survive from the default pen colour. 128 is hex
    // 80, which gives "ff8000".
    ui->sbGreen->setValue(128);
    QCOMPARE(palette.getColor(), QColor(255, 128, 0));
    QCOMPARE(ui->edtColor->text(), QStringLiteral("ff8000"));
    ui->btnPersetColor->click();
    QCOMPARE(ui->swColor->currentWidget(), ui->pagePerset);
}

void FfColorTest::sizesAndFont_reannounceCurrentTool()
{
    FfColor palette;
    Ui_FfColor* ui = palette.form();
    ui->btnArrow->click();
    QSignalSpy starts(&palette, &FfColor::startCanvs);
    ui->btnLarge->click();
    QCOMPARE(palette.getPainterSize(), 16);
    QVERIFY(ui->btnLarge->isChecked());
    QVERIFY(!ui->btnSlim->isChecked());
    // A font size change announces the current tool even when that is the arrow, so with the width
    // change there are two starts, both carrying 3.
    ui->cmbFontSize->setCurrentText(QStringLiteral("24"));
    QCOMPARE(palette.getFontSize(), 24);
    QCOMPARE(starts.size(), 2);
    QCOMPARE(starts.at(0).at(0).toInt(), 3);
    QCOMPARE(starts.at(1).at(0).toInt(), 3);
}

void FfColorTest::exit_sendsFalseThenTrue()
{
    FfColor palette;
    Ui_FfColor* ui = palette.form();
    ui->btnBrush->click();
    QSignalSpy stops(&palette, &FfColor::stopCanvs);
    ui->btnQuitEdit->click();
    // The order matters to receivers: first the same false that switching a tool off sends, then
    // true, which only the exit button is seen to send here.
    QCOMPARE(stops.size(), 2);
    QCOMPARE(stops.at(0).at(0).toBool(), false);
    QCOMPARE(stops.at(1).at(0).toBool(), true);
    QCOMPARE(palette.getCanvsType(), 0);
    QVERIFY(!ui->btnBrush->isChecked());
    QCOMPARE(ui->swOption->currentWidget(), ui->pageNoEdit);
}

void FfColorTest::setStopCanvs_silent()
{
    FfColor palette;
    palette.form()->btnLine->click();
    QSignalSpy starts(&palette, &FfColor::startCanvs);
    QSignalSpy stops(&palette, &FfColor::stopCanvs);
    palette.setStopCanvs();
    QCOMPARE(palette.getCanvsType(), 0);
    QVERIFY(!palette.form()->btnLine->isChecked());
    QCOMPARE(starts.size() + stops.size(), 0);
    // The same button starts the tool again.
    palette.form()->btnLine->click();
    // Works only if both the current tool and the button's checked state were reset; with either
    // left over, the click could count as switching the line off.
    QCOMPARE(palette.getCanvsType(), 5);
}

void FfColorTest::blurSlider_emitsValue()
{
    FfColor palette;
    QSignalSpy blur(&palette, &FfColor::blurChanged);
    // 17 differs from the initial 10; setting an equal value would emit nothing.
    palette.form()->sliderBlur->setValue(17);
    QCOMPARE(blur.size(), 1);
    QCOMPARE(blur.at(0).at(0).toInt(), 17);
    QCOMPARE(palette.getBlurValue(), 17);
}

void FfColorTest::setHasBlur_showsOrHidesButton()
{
    FfColor palette;
    // Hiding comes first, so the later check proves that true shows the button again. The palette
    // itself is never shown, which is why isHidden() is asked: isVisible() would be false in both
    // states.
    palette.setHasBlur(false);
    QVERIFY(palette.form()->btnBlur->isHidden());
    palette.setHasBlur(true);
    QVERIFY(!palette.form()->btnBlur->isHidden());
}

// Creates the application object that widgets need before any case runs. The moc include after it
// is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(FfColorTest)
#include "tst_ffcolor.moc"
