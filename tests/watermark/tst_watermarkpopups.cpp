// The colour and shadow popups, offscreen: the shipped colour table read once per
// process into a 5 x 8 grid whose last cell is the more-colours button; setClr checks
// a table colour without a signal and keeps the check for any other; a click chooses;
// the full colour dialog's Cancel changes nothing; nine-patch scaling keeps corners
// unscaled at the exact size. The shadow popup bounds offsets by the picture and blur
// by 30, loads without a signal and announces only real changes. A language change
// translates the shadow popup's texts again and resets the colour popup's title.
#include "framework/ovcolordialog.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovtesthooks.h"
#include "watermark/pickclrdlg/ninepatch.h"
#include "watermark/pickclrdlg/picclrfrm.h"
#include "watermark/pickclrdlg/pickclrdlg.h"
#include "watermark/shadowsetdlg.h"
#include "watermark/watermarkdata.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include "../widgets/widgettestutil.h"

namespace {

// Compares the text of the "color" property letter by letter, so the caller must pass the spelling
// used in the table. The result is null when no button has that colour, which one test uses as its
// proof.
QAbstractButton* colourButton(PickClrDlg& popup, const QString& colour)
{
    for (QAbstractButton* b : popup.buttonGroup()->buttons())
        if (b->property("color").toString() == colour)
            return b;
    return nullptr;
}

// Puts every text of the shadow popup's context in angle brackets, as another
// language would.
class BracketTranslator : public QTranslator
{
public:
    // Needed for the LanguageChange event, which installTranslator does not send for an empty
    // translator.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "ShadowSetDlg") == 0)
            return QStringLiteral("<") + QString::fromUtf8(source) + QStringLiteral(">");
        // Null means "no translation", so texts of other contexts, the colour popup's among them,
        // stay as they are.
        return QString();
    }
};

} // namespace

// The colour table lives in the globals g_clrsTab, g_nRow and g_nCol, which the first colour popup
// of the process fills. A test must therefore build a popup or a swatch with its popup before it
// takes a colour from the table.
class WatermarkPopupsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void colourTable_readOnceIntoGrid();
    void setClr_checksWithoutSignal();
    void click_choosesColour();
    void fullColourDialog_cancelAndAccept();
    void swatch_showsAndForwards();
    void swatch_popupClosesOnPressOutside();
    void ninePatch_exactSizeUnscaledCorners_data();
    void ninePatch_exactSizeUnscaledCorners();
    void popupBackground_fromSkinAfterPolish();

    void shadow_boundsAndLoadWithoutSignal();
    void shadow_announcesOnlyRealChanges();
    void popups_retranslatedOnLanguageChange();
};

// The resources path and the exec handler are set through free functions and are not tied to a
// test's local objects, so each test starts with a reset.
void WatermarkPopupsTest::init()
{
    OvTest::reset();
}

// QtTest calls this after a failed test too, where the rest of the test body was skipped.
void WatermarkPopupsTest::cleanup()
{
    OvTest::reset();
}

void WatermarkPopupsTest::colourTable_readOnceIntoGrid()
{
    PickClrDlg first;
    QCOMPARE(g_nRow, 5);
    QCOMPARE(g_nCol, 8);
    QCOMPARE(g_clrsTab.size(), 5);
    // 5 x 8 gives 40 cells. One of them belongs to the more-colours button, which is not in the
    // group, so 39 colours remain.
    QCOMPARE(first.buttonGroup()->buttons().size(), 39);
    // Row and column count from zero, so the last cell is 4, 7.
    QLayoutItem* last = first.form()->gridLayout->itemAtPosition(4, 7);
    QVERIFY(last && last->widget());
    QCOMPARE(last->widget()->objectName(), QStringLiteral("btnMore"));
    // The cell at 0, 0 shows the first entry of the first table row, which ties the grid's order
    // to the table's.
    QCOMPARE(first.form()->gridLayout->itemAtPosition(0, 0)->widget()->property("color").toString(),
             g_clrsTab.at(0).at(0));

    // Another table where the resources now point: the second popup does not read it.
    QTemporaryDir other;
    QDir(other.path()).mkpath(QStringLiteral("clrsTab"));
    QFile file(other.path() + QStringLiteral("/clrsTab/clrsTab.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A valid table of one row and two columns. Reading it again would change both the grid size
    // and the colours, so the checks below would notice.
    file.write(R"({"row": 1, "col": 2, "clrTab": [["#010203", "#040506"]]})");
    file.close();
    OvTest::setResourcesPath(other.path());
    // Built after the path was changed, and still with the 39 buttons of the first table.
    PickClrDlg second;
    QCOMPARE(second.buttonGroup()->buttons().size(), 39);
    QCOMPARE(g_nRow, 5);
    QVERIFY(!colourButton(second, QStringLiteral("#010203")));
}

void WatermarkPopupsTest::setClr_checksWithoutSignal()
{
    PickClrDlg popup;
    QSignalSpy chosen(&popup, &PickClrDlg::sigSelColor);
    // Read only after the popup exists, because its construction fills the table.
    const QString inTable = g_clrsTab.at(1).at(3);
    // QColor does not keep the letter case of its text, so the popup has to find the button from
    // the colour itself and not from the string given.
    popup.setClr(QColor(inTable.toUpper()));
    QAbstractButton* button = colourButton(popup, inTable);
    QVERIFY(button);
    QVERIFY(button->isChecked());
    popup.setClr(QColor(0x12, 0x34, 0x56));
    // The check and the current colour may differ: 0x123456 has no button here, so the earlier
    // check stays while curClr already gives the new colour.
    QVERIFY(button->isChecked());
    QCOMPARE(popup.curClr(), QColor(0x12, 0x34, 0x56));
    // Covers both setClr calls, the one that found a button and the one that did not.
    QCOMPARE(chosen.count(), 0);
}

void WatermarkPopupsTest::click_choosesColour()
{
    PickClrDlg popup;
    popup.show();
    QSignalSpy chosen(&popup, &PickClrDlg::sigSelColor);
    // Taken from the loaded table, so a button for it exists.
    const QString colour = g_clrsTab.at(2).at(5);
    QAbstractButton* button = colourButton(popup, colour);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<QColor>(), QColor(colour));
    QVERIFY(button->isChecked());
    // Unlike setClr, a click does three things at once: it signals, checks the button and becomes
    // the current colour.
    QCOMPARE(popup.curClr(), QColor(colour));
}

void WatermarkPopupsTest::fullColourDialog_cancelAndAccept()
{
    PickClrDlg popup;
    popup.setClr(Qt::red);
    QSignalSpy chosen(&popup, &PickClrDlg::sigSelColor);
    // The handler answers in place of the modal dialog, which would otherwise wait for a user. It
    // sets another colour before it cancels, so there is a change that the popup has to ignore.
    OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
        if (auto* colours = qobject_cast<OvColorDialog*>(d))
            colours->setCurrentColor(QColor(0x20, 0x40, 0x60));
        // QDialog::Rejected, the result of Cancel.
        return 0;
    });
    popup.showCustomColor();
    // Proves that the dialog was really opened; the two checks after it would also hold if nothing
    // had happened.
    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(popup.curClr(), QColor(Qt::red));

    OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
        if (auto* colours = qobject_cast<OvColorDialog*>(d))
            colours->setCurrentColor(QColor(0x20, 0x40, 0x60));
        // QDialog::Accepted. The handler sets the same colour as before, so the result code alone
        // makes the difference.
        return 1;
    });
    popup.showCustomColor();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<QColor>(), QColor(0x20, 0x40, 0x60));
}

void WatermarkPopupsTest::swatch_showsAndForwards()
{
    PicClrFrm swatch;
    swatch.show();
    swatch.setClr(QColor(0xab, 0xcd, 0xef));
    // The style sheet holds the colour as six lower-case hex digits, the form QColor::name()
    // gives.
    QCOMPARE(swatch.getCurClrBtn()->styleSheet(), QStringLiteral("background-color:#abcdef"));
    QSignalSpy chosen(&swatch, &PicClrFrm::sigSelColor);
    QTest::mouseClick(swatch.getCurClrBtn(), Qt::LeftButton);
    QVERIFY(swatch.popup()->isVisible());
    // Unaligned: the popup's top-right corner at the swatch's bottom-right.
    QCOMPARE(swatch.popup()->geometry().topRight(),
             swatch.getCurClrBtn()->mapToGlobal(swatch.getCurClrBtn()->rect().bottomRight()));
    // The popup is open by now, so the table has been loaded.
    const QString colour = g_clrsTab.at(0).at(2);
    // The click goes to a button of the popup, but the spy listens to the swatch: the swatch has
    // to pass the signal on and take the colour over itself.
    QTest::mouseClick(colourButton(*swatch.popup(), colour), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(swatch.clr(), QColor(colour));
}

// A press outside the colour popup closes it, as any popup: it must not stay over
// the buttons beside its swatch. The next press on the swatch shows it again.
void WatermarkPopupsTest::swatch_popupClosesOnPressOutside()
{
    QWidget window;
    // Swatch and neighbour belong to the window, which deletes them when it leaves scope.
    auto* swatch = new PicClrFrm(&window);
    auto* neighbour = new QPushButton(QStringLiteral("Shadow"), &window);
    neighbour->move(0, 60);
    window.resize(300, 120);
    window.show();
    // The global positions used below are only reliable once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy chosen(swatch, &PicClrFrm::sigSelColor);
    QTest::mouseClick(swatch->getCurClrBtn(), Qt::LeftButton);
    PickClrDlg* popup = swatch->popup();
    QVERIFY(popup->isVisible());
    // Qt lists a widget here only when it was opened as a real popup window, and that is what
    // makes a press outside close it.
    QCOMPARE(QApplication::activePopupWidget(), popup);

    // While a popup is open the application hands it every press, at the press's
    // place in its own coordinates: here, over the neighbouring button.
    const QPoint outside = popup->mapFromGlobal(neighbour->mapToGlobal(neighbour->rect().center()));
    // A precondition of the test: if the popup covered the button, the press would land inside and
    // prove nothing.
    QVERIFY(!popup->rect().contains(outside));
    QTest::mousePress(popup, Qt::LeftButton, {}, outside);
    // Waits, since the popup need not be hidden at the moment the press returns.
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    // Closing by a press outside is not a choice.
    QCOMPARE(chosen.count(), 0);

    QTest::mouseClick(swatch->getCurClrBtn(), Qt::LeftButton);
    QVERIFY(popup->isVisible());
    // The same popup object is shown again, so closing must hide it and not delete it.
    QCOMPARE(swatch->popup(), popup);
}

void WatermarkPopupsTest::ninePatch_exactSizeUnscaledCorners_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("grown") << QSize(57, 43);
    // 21 is narrower than the source's 30 and 30 is taller than its 24, so this row shrinks one
    // direction while it stretches the other. It still leaves 21 - 2 x 6 = 9 columns between the
    // corners.
    QTest::newRow("narrowed") << QSize(21, 30);
}

void WatermarkPopupsTest::ninePatch_exactSizeUnscaledCorners()
{
    QFETCH(QSize, size);
    // 30 x 24 with 6 x 5 corners, each corner a checker of its own two colours (any
    // scaling would smear it), edges and centre flat colours.
    const int bx = 6, by = 5;
    QImage src(30, 24, QImage::Format_ARGB32);
    // Fills the whole image; the loop then paints over everything but the centre.
    src.fill(QColor(0, 0, 255));                      // centre
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            const bool left = x < bx, right = x >= src.width() - bx, top = y < by, bottom = y >= src.height() - by;
            if ((left || right) && (top || bottom)) {
                // Numbers the corners 0 top left, 1 top right, 2 bottom left and 3 bottom right,
                // so each gets its own colours. For corner 3 they are (120, 200, 0) and (255, 120,
                // 90), and a swapped corner would be noticed.
                const int corner = (left ? 0 : 1) + (top ? 0 : 2);
                src.setPixelColor(x, y, ((x + y) % 2) ? QColor(40 * corner, 200, 0) : QColor(255, 40 * corner, 90));
            } else if (top || bottom) {
                src.setPixelColor(x, y, QColor(0, 255, 0));
            } else if (left || right) {
                src.setPixelColor(x, y, QColor(255, 0, 0));
            }
        }
    }
    QPixmap source = QPixmap::fromImage(src);
    const QImage out = NinePatch(&source, bx, by, size.width(), size.height()).toImage();
    QCOMPARE(out.size(), size);
    // Compares the four corners pixel by pixel, each measured from its own edge. For 57 x 43 the
    // right corners start at x = 57 - 6 = 51, against 24 in the source, and the bottom ones at y =
    // 43 - 5 = 38, against 19.
    for (int y = 0; y < by; ++y) {
        for (int x = 0; x < bx; ++x) {
            QCOMPARE(out.pixelColor(x, y), src.pixelColor(x, y));
            QCOMPARE(out.pixelColor(size.width() - bx + x, y), src.pixelColor(src.width() - bx + x, y));
            QCOMPARE(out.pixelColor(x, size.height() - by + y), src.pixelColor(x, src.height() - by + y));
            QCOMPARE(out.pixelColor(size.width() - bx + x, size.height() - by + y),
                     src.pixelColor(src.width() - bx + x, src.height() - by + y));
        }
    }
    // Edges and centre may be stretched, but a flat colour stays the same when scaled, so one
    // pixel in the middle of each is enough.
    QCOMPARE(out.pixelColor(size.width() / 2, 0), QColor(0, 255, 0));
    QCOMPARE(out.pixelColor(0, size.height() / 2), QColor(255, 0, 0));
    QCOMPARE(out.pixelColor(size.width() / 2, size.height() / 2), QColor(0, 0, 255));
}

void WatermarkPopupsTest::popupBackground_fromSkinAfterPolish()
{
    // The skin is set before the popup is built, so the popup is polished with it.
    OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
    PickClrDlg popup;
    // Style sheet values reach a widget when it is polished. This forces that step without showing
    // the popup, so clrBg can be checked first.
    popup.ensurePolished();
    QVERIFY(!popup.clrBg().isNull());
    // Fixes the size so that 130, 85 below is the centre.
    popup.resize(260, 170);
    popup.show();
    const QImage shown = popup.grab().toImage();
    // The white panel inside the rounded corners, and see-through beyond them.
    QCOMPARE(shown.pixelColor(130, 85), QColor(Qt::white));
    QCOMPARE(shown.pixelColor(0, 0).alpha(), 0);
    // Goes back to the popup's own size for the stored picture.
    popup.adjustSize();
    WidgetTest::shot(&popup, QStringLiteral("colour-popup"));
    ShadowSetDlg shadowPopup;
    ShadowParam shadow;
    shadow.m_bShadow = true;
    QImage picture(80, 40, QImage::Format_ARGB32);
    shadowPopup.setShadowParam(&shadow, &picture);
    shadowPopup.show();
    WidgetTest::shot(&shadowPopup, QStringLiteral("shadow-popup"));
    // The style sheet belongs to the application and would otherwise also style the widgets of
    // later tests.
    qApp->setStyleSheet(QString());
}

void WatermarkPopupsTest::shadow_boundsAndLoadWithoutSignal()
{
    ShadowSetDlg popup;
    // Connected before the record is loaded, so a signal sent during loading would be counted.
    QSignalSpy changed(&popup, &ShadowSetDlg::sigImgChanged);
    ShadowParam shadow;
    shadow.m_bShadow = true;
    shadow.m_OffsetX = 15;
    shadow.m_OffsetY = 7;
    shadow.m_Blur = 12;
    shadow.m_clrShadow = QColor(10, 20, 30);
    // Width and height differ so that swapped limits for X and Y would show.
    QImage picture(200, 100, QImage::Format_ARGB32);
    popup.setShadowParam(&shadow, &picture);
    QCOMPARE(changed.count(), 0);
    Ui_ShadowSetDlg* ui = popup.form();
    QCOMPARE(ui->spinX->maximum(), 200);
    QCOMPARE(ui->spinY->maximum(), 100);
    QCOMPARE(ui->spinVague->maximum(), 30);
    QCOMPARE(ui->spinX->value(), 15);
    QCOMPARE(ui->spinY->value(), 7);
    QCOMPARE(ui->spinVague->value(), 12);
    QVERIFY(ui->checkBoxShadow->isChecked());
    QVERIFY(ui->frmShadow->isEnabled());
    QCOMPARE(ui->frmColor->clr(), QColor(10, 20, 30));

    // The spin boxes cut the values to their limits, 500 to 200 and 99 to 30, and the popup writes
    // the cut value straight into the caller's record.
    ui->spinX->setValue(500);
    ui->spinVague->setValue(99);
    QCOMPARE(shadow.m_OffsetX, 200);
    QCOMPARE(shadow.m_Blur, 30);

    // A second load (another record) with other values is no change either.
    ShadowParam other;
    changed.clear();
    // Loading moves the X box from 200 to 2, which a spin box reports like any other change. That
    // must neither count as a user's change nor write into a record.
    popup.setShadowParam(&other, &picture);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(other.m_OffsetX, 2);
    // The first record keeps its 200: the popup must have let go of it before it filled the boxes
    // with the second one's values.
    QCOMPARE(shadow.m_OffsetX, 200);
}

void WatermarkPopupsTest::shadow_announcesOnlyRealChanges()
{
    ShadowSetDlg popup;
    ShadowParam shadow;
    shadow.m_bShadow = true;
    // At 50 x 40 the offset 9 used below lies well within the limits.
    QImage picture(50, 40, QImage::Format_ARGB32);
    popup.setShadowParam(&shadow, &picture);
    QSignalSpy changed(&popup, &ShadowSetDlg::sigImgChanged);
    Ui_ShadowSetDlg* ui = popup.form();

    // Choosing the colour that the record already has is no change.
    popup.onSelColor(shadow.m_clrShadow);
    QCOMPARE(changed.count(), 0);
    popup.onSelColor(QColor(200, 0, 0));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(shadow.m_clrShadow, QColor(200, 0, 0));

    ui->spinY->setValue(9);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(shadow.m_OffsetY, 9);
    // Sets the value that the box already shows; QSpinBox sends no valueChanged for that.
    ui->spinVague->setValue(shadow.m_Blur);
    QCOMPARE(changed.count(), 2);

    ui->checkBoxShadow->setChecked(false);
    QCOMPARE(changed.count(), 3);
    QVERIFY(!shadow.m_bShadow);
    // Switching the shadow off is announced once, stored in the record, and disables the frame
    // with the shadow's settings.
    QVERIFY(!ui->frmShadow->isEnabled());
}

void WatermarkPopupsTest::popups_retranslatedOnLanguageChange()
{
    ShadowSetDlg shadowPopup;
    PickClrDlg colourPopup;
    // The colour popup's title is empty and its context is not translated, so a title that
    // disappears is the visible sign that its texts were set again.
    colourPopup.setWindowTitle(QStringLiteral("Stale"));
    shadowPopup.show();
    colourPopup.show();
    BracketTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Delivers the LanguageChange events that the application posted to the two popups.
    QCoreApplication::processEvents();
    Ui_ShadowSetDlg* ui = shadowPopup.form();
    QCOMPARE(ui->checkBoxShadow->text(), QStringLiteral("<Shadow>"));
    QCOMPARE(ui->label->text(), QStringLiteral("<Deviation:>"));
    QCOMPARE(ui->label_4->text(), QStringLiteral("<X>"));
    QCOMPARE(ui->label_5->text(), QStringLiteral("<Y>"));
    QCOMPARE(ui->label_2->text(), QStringLiteral("<Blur:>"));
    QCOMPARE(ui->label_3->text(), QStringLiteral("<Color:>"));
    QCOMPARE(colourPopup.windowTitle(), QString());
    // The way back is tested too: without the translator the source texts have to return.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(ui->checkBoxShadow->text(), QStringLiteral("Shadow"));
    QCOMPARE(ui->label_3->text(), QStringLiteral("Color:"));
}

QTEST_MAIN(WatermarkPopupsTest)
#include "tst_watermarkpopups.moc"
