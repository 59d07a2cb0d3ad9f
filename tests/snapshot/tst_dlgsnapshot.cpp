// The screenshot dialog against the fake engine: what each palette choice hands to the
// selection's canvas, where the bar goes beside a selection, what each stored format
// saves, and how every ending (save, copy, close, Escape, pin, a failed save, no
// selection at all, custom-region mode) releases the selection and tells the owner.
#include "../capture/capturetestutil.h"

#include "capture/devicemanager.h"
#include "core/recordparameter.h"
#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "snapshot/dlgsnapshot.h"
#include "snapshot/ffcolor.h"
#include "snapshot/ffcolor_ui.h"
#include "watermark/watermarkdatamanage.h"

#include "../widgets/widgettestutil.h"
#include "snapshot/dlgpainttoscreen.h"
#include "engine/fake/fakeengine.h"
#include "engine/fake/fakeimagecapture.h"

#include "fakeenginecheck.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>


namespace {

// A selection as the engine reports it: display coordinates, exclusive right and bottom.
void completeSelection(FakeImageCapture* capture, CRect r)
{
    // The fake gets the rectangle first and the dialog's callback is told of the same one after
    // it. Callers then wait with QTRY_ checks, which run the event loop, so the dialog may react
    // later than this call.
    capture->completeSelection(r);
    capture->fire([r](CImageCaptureCallback* cb) { cb->OnScreenSelCompleted(r); });
}

// Stands in for the file a real save would leave. The pin test checks this exact size and colour
// to show that the emitted image came from the file.
void writePicture(const QString& path)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::green);
    image.save(path, "PNG");
}

} // namespace

// Qt Test runs the slots in the order they are declared, with init() and cleanup() around every
// test function and every data row. A dialog on a test's stack is destroyed before cleanup() looks
// at the fake engine, so its destructor's work counts in that check.
class DlgSnapshotTest : public QObject
{
    Q_OBJECT

private:
    // Set anew by init() and handed to the release helper in cleanup(), so a pointer taken from it
    // must not be kept from one test to the next.
    FakeEngine* m_fake = nullptr;

    // Makes the dialog create its capture, then picks the newest FakeImageCapture the engine
    // holds. Calling it twice on one dialog gives two different objects. Tests still ask the
    // returned object isReleased() after the dialog has let it go, so the fake has to keep it
    // alive that long.
    FakeImageCapture* startSelection(DlgSnapshot& dialog)
    {
        dialog.createImageCapture();
        return m_fake->last<FakeImageCapture>();
    }

private slots:
    void init()
    {
        m_fake = new FakeEngine;
        // The displays are in place before scInitialize(), so code started from there on finds
        // both of them.
        m_fake->setDisplays(CaptureTest::twoDisplays());
        scInitialize();
    }
    void cleanup()
    {
        // The check needs the engine, so it has to come before the release.
        verifyFakeEngineClean(m_fake);
        CaptureTest::releaseAppAndFakeEngine(m_fake);
    }

    void construction_handsZoomTipFormat()
    {
        DlgSnapshot dialog(nullptr, false);
        // value() gives an empty default when there is no such entry, so a call that was not made
        // fails the comparison instead of indexing out of range.
        QCOMPARE(m_fake->calls("SetZoomTipsFormat").value(0).value(0).toString(),
                 QStringLiteral("%d x %d\nLeft:%d Top:%d"));
        // The action bar starts disabled; resize_hidesPlacesAndShows() finds it enabled after a
        // completed selection.
        QVERIFY(!dialog.form()->frmAction->isEnabled());
        QVERIFY(!dialog.palette()->form()->btnBlur->isHidden());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("DlgSnapshot"));
    }

    // The product's font for "en", Tahoma when it names none.
    static QString expectedFont()
    {
        // Although it stands among the slots, Qt Test does not run this helper as a test, because
        // it returns a value.
        const QString font = OvProductInfo::instance()->extendParam("fontFamily", "en");
        return font.isEmpty() ? QStringLiteral("Tahoma") : font;
    }

    void canvasStart_data()
    {
        // Each row names a palette button and the Start arguments it should lead to. The "font"
        // entry is a placeholder: canvasStart() compares that argument with expectedFont()
        // instead, since the font depends on the product.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QVariantList>("start");   // tool, first, second, font, size
        QTest::addColumn<int>("number");           // SetNumber before Start, -1 none
        // Pen red 0xFFFF0000, background white 0xFFFFFFFF.
        QTest::newRow("rectangle, pen first") << "btnRect"
            << QVariantList{1, 0xFFFF0000u, 0xFFFFFFFFu, "font", 1.0} << -1;
        QTest::newRow("arrow width") << "btnArrow"
            << QVariantList{3, 0xFFFF0000u, 0xFFFFFFFFu, "font", 2.0} << -1;
        QTest::newRow("text uses the font size") << "btnText"
            << QVariantList{8, 0xFFFF0000u, 0xFFFFFFFFu, "font", 16.0} << -1;
        // The colours are the reverse of the other rows: white comes first and red second. The 0
        // in the last column makes the test demand SetNumber(0) ahead of Start.
        QTest::newRow("callout swaps colours after SetNumber") << "btnNumber"
            << QVariantList{7, 0xFFFFFFFFu, 0xFFFF0000u, "font", 12.0} << 0;
    }
    void canvasStart()
    {
        QFETCH(QString, button);
        QFETCH(QVariantList, start);
        QFETCH(int, number);
        DlgSnapshot dialog(nullptr, false);
        FakeImageCapture* capture = startSelection(dialog);
        completeSelection(capture, CRect{100, 100, 500, 400});
        QTRY_VERIFY(dialog.isVisible());

        // The button is looked up by its object name, so renaming it in the form breaks the row
        // that names it.
        dialog.palette()->findChild<QToolButton*>(button)->click();
        FakeCanvas* canvas = capture->canvas();
        QVERIFY(canvas);
        QCOMPARE(canvas->events() != nullptr, true);
        // The whole list of calls is compared, which checks the order and also that nothing else
        // reached the canvas.
        const QStringList ops = canvas->callNames();
        if (number >= 0) {
            QCOMPARE(ops, (QStringList{"SetNumber", "Start"}));
            QCOMPARE(canvas->calls("SetNumber").value(0).value(0).toInt(), number);
        } else {
            QCOMPARE(ops, QStringList{"Start"});
        }
        const QVariantList args = canvas->calls("Start").value(0);
        QCOMPARE(args.value(0).toInt(), start.value(0).toInt());
        // Colours are read as unsigned because a value such as 0xFFFF0000 does not fit a signed
        // 32-bit int.
        QCOMPARE(args.value(1).toUInt(), start.value(1).toUInt());
        QCOMPARE(args.value(2).toUInt(), start.value(2).toUInt());
        QCOMPARE(args.value(3).toString(), expectedFont());
        QCOMPARE(args.value(4).toDouble(), start.value(4).toDouble());
        // Closing releases the capture, as endings() checks, so nothing is left open when
        // cleanup() inspects the fake.
        dialog.form()->btnClose->click();
    }

    void canvasStart_nothingWithoutSelectionOrTool()
    {
        DlgSnapshot dialog(nullptr, false);
        Ui_FfColor* palette = dialog.palette()->form();
        // No capture object yet: choosing a tool, undo, redo and clear call nothing.
        palette->btnRect->click();
        palette->btnUndo->click();
        FakeImageCapture* capture = startSelection(dialog);
        // A capture without any tool started: still nothing, there is no canvas yet.
        palette->btnUndo->click();
        palette->btnRedo->click();
        palette->btnClear->click();
        palette->btnQuitEdit->click();
        // The dialog must not even ask for a canvas here; a request whose result went unused would
        // fail too.
        QCOMPARE(capture->callCount("GetCanvas"), 0);
        QVERIFY(!capture->canvas());
        // Tool 0 (the same button again) stops instead of starting.
        completeSelection(capture, CRect{0, 0, 300, 300});
        palette->btnEclips->click();
        palette->btnEclips->click();
        // The first click gives Start and the second gives Stop, both on the same canvas.
        QCOMPARE(capture->canvas()->callNames(), (QStringList{"Start", "Stop"}));
        // Stopping the tool does not drop the canvas: undo, redo and clear still reach it
        // afterwards.
        palette->btnUndo->click();
        palette->btnRedo->click();
        palette->btnClear->click();
        QCOMPARE(capture->canvas()->callNames(), (QStringList{"Start", "Stop", "Undo", "Redo", "Clear"}));
        dialog.form()->btnClose->click();
    }

    void blur_goesToCapture()
    {
        DlgSnapshot dialog(nullptr, false);
        dialog.palette()->form()->sliderBlur->setValue(4);   // no capture yet: nothing
        FakeImageCapture* capture = startSelection(dialog);
        // 15 differs from the 4 set above, so the slider reports a change; setting an equal value
        // would emit nothing.
        dialog.palette()->form()->sliderBlur->setValue(15);
        // Exactly one call with one argument is expected, so the earlier 4 must not be sent on
        // when the capture is created.
        QCOMPARE(capture->calls("SetBlur"), (QList<QVariantList>{{15}}));
        QCOMPARE(capture->blur(), 15);
        dialog.form()->btnClose->click();
    }

    void numberChanged_stepsPalette()
    {
        DlgSnapshot dialog(nullptr, false);
        FakeImageCapture* capture = startSelection(dialog);
        completeSelection(capture, CRect{0, 0, 300, 300});
        // This click causes the single Start counted at the end of the test.
        dialog.palette()->form()->btnNumber->click();
        // Plays the engine reporting a new number. The palette's box has to follow it without the
        // change coming back to the canvas as another Start.
        capture->canvas()->fire([](CScreenCanvasEvent* ev) { ev->OnNumberChanged(2); });
        QTRY_COMPARE(dialog.palette()->form()->sbFromNumber->value(), 2);
        QCOMPARE(capture->canvas()->callCount("Start"), 1);   // stepping does not restart
        dialog.form()->btnClose->click();
    }

    void barPlacement_data()
    {
        // Expected x is the selection's right edge minus the bar's 300, and y is its bottom edge:
        // 999 - 300 = 699 and 599 in the first row. The other rows show what happens when that
        // place would leave the display.
        QTest::addColumn<int>("display");
        QTest::addColumn<QRect>("selection");   // inclusive, screen coordinates
        QTest::addColumn<QPoint>("expected");
        // The bar is 300 x 80.
        QTest::newRow("below, right edges aligned") << 0 << QRect(QPoint(500, 100), QPoint(999, 599)) << QPoint(699, 599);
        // 1050 + 80 runs past the bottom of the display, so the bar goes above the selection: 300
        // - 80 = 220.
        QTest::newRow("no room below: above") << 0 << QRect(QPoint(500, 300), QPoint(999, 1050)) << QPoint(699, 220);
        // Above would be 40 - 80 = -40, off the display, so y becomes the display's top, 0.
        QTest::newRow("no room below or above: display top") << 0 << QRect(QPoint(500, 40), QPoint(999, 1050)) << QPoint(699, 0);
        // 99 - 300 = -201 lies left of the display, so x is held at 0.
        QTest::newRow("narrow at the left edge") << 0 << QRect(QPoint(0, 100), QPoint(99, 199)) << QPoint(0, 199);
        // 2019 - 300 = 1719 would fall on the first display, so x is held at this display's own
        // left edge, 1920.
        QTest::newRow("second display, left edge") << 1 << QRect(QPoint(1920, 300), QPoint(2019, 399)) << QPoint(1920, 399);
        // This display spans y 200 to 1223. 1200 + 80 passes that, so the bar goes above: 500 - 80
        // = 420.
        QTest::newRow("second display, no room below") << 1 << QRect(QPoint(2200, 500), QPoint(2999, 1200)) << QPoint(2699, 420);
        // Above would be 200 - 80 = 120, which is over this display's top, so y stops at 200 and
        // not at 0.
        QTest::newRow("second display, full height") << 1 << QRect(QPoint(2200, 200), QPoint(2999, 1223)) << QPoint(2699, 200);
    }
    void barPlacement()
    {
        QFETCH(int, display);
        QFETCH(QRect, selection);
        QFETCH(QPoint, expected);
        // The display is chosen by name, and this is set before the dialog is built.
        RecordParameter::instance()->setUseDisplayName(display ? "Side" : "Primary");
        DlgSnapshot dialog(nullptr, false);
        // A fixed size keeps the expected numbers independent of the layout, font and style.
        dialog.setFixedSize(300, 80);
        dialog.placeBar(selection);
        QCOMPARE(dialog.pos(), expected);
    }

    // OnSizeChanged places the bar as OnScreenSelCompleted does (right and bottom minus 1).
    void resize_hidesPlacesAndShows()
    {
        DlgSnapshot dialog(nullptr, false);
        dialog.setFixedSize(300, 80);
        FakeImageCapture* capture = startSelection(dialog);
        completeSelection(capture, CRect{500, 100, 1000, 600});
        QTRY_VERIFY(dialog.isVisible());
        const QPoint afterSelection = dialog.pos();
        // The engine's exclusive edges 1000 and 600 become 999 and 599, giving 999 - 300 = 699 and
        // 599, the same place as the first row of barPlacement_data().
        QCOMPARE(afterSelection, QPoint(699, 599));
        QVERIFY(dialog.form()->frmAction->isEnabled());
        capture->fire([](CImageCaptureCallback* cb) { cb->OnBeginResize(); });
        QTRY_VERIFY(!dialog.isVisible());
        // The same rectangle is sent again, so any difference in how the two callbacks convert the
        // edges would show as a shifted bar.
        capture->fire([](CImageCaptureCallback* cb) { cb->OnSizeChanged(CRect{500, 100, 1000, 600}); });
        capture->fire([](CImageCaptureCallback* cb) { cb->OnEndResize(); });
        QTRY_VERIFY(dialog.isVisible());
        QCOMPARE(dialog.pos(), afterSelection);
        dialog.form()->btnClose->click();
    }

    void fullScreen_selectsWholeDisplay()
    {
        UseDisplay(1);
        RecordParameter::instance()->setUseDisplayName("Side");
        DlgSnapshot dialog(nullptr, false);
        FakeImageCapture* capture = startSelection(dialog);
        completeSelection(capture, CRect{10, 10, 100, 100});
        // click() does nothing on a disabled button, so the test waits for the bar to be enabled
        // first.
        QTRY_VERIFY(dialog.form()->frmAction->isEnabled());
        dialog.form()->btnFull->click();
        // The rectangle is relative to the display: "Side" starts at 1920, 200 on the desktop, yet
        // the selection starts at 0, 0 and carries the display's size of 1280 x 1024.
        QCOMPARE(capture->calls("SetSelection"), (QList<QVariantList>{{0.0, 0.0, 1280.0, 1024.0}}));
        dialog.form()->btnClose->click();
    }

    void save_data()
    {
        // The type is the number handed to the engine's Save, and the filter goes out with
        // pictureSave. The two JPEG rows share suffix and filter and differ in type alone, 1
        // against 5. Formats that are not pictures fall back to PNG, type 0.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("filter");
        QTest::newRow("GIF") << int(RP_FMT_GIF) << ".gif" << 3 << "GIF (*.gif)";
        QTest::newRow("PNG") << int(RP_FMT_PNG) << ".png" << 0 << "PNG (*.png)";
        QTest::newRow("JPG") << int(RP_FMT_JPG) << ".jpg" << 1 << "JPEG (*.jpg *.jpeg)";
        QTest::newRow("BMP") << int(RP_FMT_BMP) << ".bmp" << 2 << "BMP (*.bmp)";
        QTest::newRow("TIFF") << int(RP_FMT_TIFF) << ".tiff" << 4 << "TIFF (*.tiff)";
        QTest::newRow("second JPEG") << int(RP_FMT_JPG2) << ".jpg" << 5 << "JPEG (*.jpg *.jpeg)";
        QTest::newRow("a video format saves PNG") << int(RP_FMT_MP4) << ".png" << 0 << "PNG (*.png)";
        QTest::newRow("an audio format saves PNG") << int(RP_FMT_FLAC) << ".png" << 0 << "PNG (*.png)";
    }
    void save()
    {
        QFETCH(int, format);
        QFETCH(QString, suffix);
        QFETCH(int, type);
        QFETCH(QString, filter);
        // The stored format is set before the dialog exists, so the row holds whether the dialog
        // reads it when built or when saving.
        RecordParameter::instance()->setUsedImgFmt(RP_Format(format));
        DlgSnapshot dialog(nullptr, false);
        QSignalSpy saved(&dialog, &DlgSnapshot::pictureSave);
        QSignalSpy finished(&dialog, &QDialog::finished);
        FakeImageCapture* capture = startSelection(dialog);
        completeSelection(capture, CRect{0, 0, 300, 200});
        QTRY_VERIFY(dialog.isVisible());
        dialog.form()->btnSaveToDisc->click();

        // No waiting here: hiding, releasing and saving must all be done by the time click()
        // returns.
        QVERIFY(!dialog.isVisible());
        QVERIFY(capture->isReleased());
        const QVariantList call = capture->calls("Save").value(0);
        QCOMPARE(call.value(0).toInt(), type);
        const QString path = call.value(1).toString();
        // The folder is escaped because a path can hold characters with a meaning in a pattern.
        // The time stamp is checked by shape alone, two groups of three two-digit numbers, and the
        // closing $ rules out anything after the suffix.
        const QRegularExpression name(QRegularExpression::escape(Utils::getRecorderTmpRoot())
                                      + QStringLiteral("/Snapshot_\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d")
                                      + QRegularExpression::escape(suffix) + QLatin1Char('$'));
        QVERIFY2(name.match(path).hasMatch(), qPrintable(path));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), path);
        QCOMPARE(saved.at(0).at(1).toString(), filter);
        // A successful save is reported through pictureSave alone. A finished signal here would
        // tell the owner of a second ending; the failed save in the next test is the case that
        // does emit it.
        QCOMPARE(finished.size(), 0);
    }

    void save_failed_finishesOnly()
    {
        RecordParameter::instance()->setUsedImgFmt(RP_FMT_PNG);
        DlgSnapshot dialog(nullptr, false);
        QSignalSpy saved(&dialog, &DlgSnapshot::pictureSave);
        QSignalSpy finished(&dialog, &QDialog::finished);
        FakeImageCapture* capture = startSelection(dialog);
        // Save returns -1 from here on, which the dialog has to take as a failure.
        capture->script("Save", -1);
        completeSelection(capture, CRect{0, 0, 300, 200});
        QTRY_VERIFY(dialog.isVisible());
        dialog.form()->btnSaveToDisc->click();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        QCOMPARE(saved.size(), 0);
        QVERIFY(capture->isReleased());
    }

    void endings_data()
    {
        // Each row is another way out of the same visible dialog, and all must give one
        // finished(0) and a released capture.
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "close";
        QTest::newRow("copy button") << "copy";
        QTest::newRow("escape") << "escape";
        QTest::newRow("engine close") << "engine";
    }
    void endings()
    {
        QFETCH(QString, how);
        DlgSnapshot dialog(nullptr, false);
        QSignalSpy finished(&dialog, &QDialog::finished);
        FakeImageCapture* capture = startSelection(dialog);
        completeSelection(capture, CRect{0, 0, 300, 200});
        QTRY_VERIFY(dialog.isVisible());
        if (how == "close")
            dialog.form()->btnClose->click();
        else if (how == "copy")
            dialog.form()->btnCopy->click();
        else if (how == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            capture->fire([](CImageCaptureCallback* cb) { cb->OnClose(); });
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        QVERIFY(capture->isReleased());
        // Just the copy row may reach the engine's Copy; the other endings must leave the
        // clipboard call out.
        QCOMPARE(capture->callCount("Copy"), how == "copy" ? 1 : 0);
        // Runs the event loop a little longer, so a second finished that was queued by the ending
        // would be caught by the next line.
        QTest::qWait(20);
        QCOMPARE(finished.size(), 1);
    }

    // The owner deletes the dialog later on finished(0), as the main window does.
    void noSelection_finishesAtOnce()
    {
        // The engine refuses to create a capture, so the dialog has nothing to work with from the
        // start.
        m_fake->script("CreateImageCapture", false);
        QPointer<DlgSnapshot> dialog = new DlgSnapshot(nullptr, false);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        // finished is emitted while createImageCapture() is still running. deleteLater() puts the
        // deletion off until the event loop runs, so the function can return on a live object.
        connect(dialog.data(), &QDialog::finished, dialog.data(), &QObject::deleteLater);
        dialog->createImageCapture();
        // Checked without waiting: the signal has to arrive before createImageCapture() returns.
        QCOMPARE(finished.size(), 1);
        QTRY_VERIFY(dialog.isNull());
    }

    void createImageCapture_replacesThenReleasesOld()
    {
        DlgSnapshot dialog(nullptr, false);
        FakeImageCapture* first = startSelection(dialog);
        FakeImageCapture* second = startSelection(dialog);
        QVERIFY(first != second);
        QVERIFY(first->isReleased());
        QVERIFY(!second->isReleased());
        // Escape ends the dialog even though no selection was completed.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(second->isReleased());
    }

    void pin_emitsPictureAndEnds()
    {
        DlgSnapshot dialog(nullptr, false);
        QSignalSpy pinned(&dialog, &DlgSnapshot::paintToScreen);
        QSignalSpy finished(&dialog, &QDialog::finished);
        FakeImageCapture* capture = startSelection(dialog);
        // The fake's Save has to leave a real file, because the emitted picture must be the 40 x
        // 30 green one written here. The 0 returned means success, as against the -1 of the
        // failing tests.
        capture->onCall("Save", [](const QVariantList& args) {
            writePicture(args.value(1).toString());
            return QVariant(0);
        });
        completeSelection(capture, CRect{0, 0, 40, 30});
        QTRY_VERIFY(dialog.isVisible());
        dialog.form()->btnPainToScreen->click();
        const QVariantList call = capture->calls("Save").value(0);
        // Pinning uses type 0, the PNG type of save_data(), without setting a stored format first.
        QCOMPARE(call.value(0).toInt(), 0);
        QCOMPARE(call.value(1).toString(), Utils::getAppDataLocation() + "/paintToScreen.png");
        QCOMPARE(pinned.size(), 1);
        const QImage image = pinned.at(0).at(0).value<QImage>();
        QCOMPARE(image.size(), QSize(40, 30));
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::green));
        QCOMPARE(finished.size(), 1);
        QVERIFY(capture->isReleased());
    }

    void pin_failedSave_stillEnds()
    {
        DlgSnapshot dialog(nullptr, false);
        QSignalSpy pinned(&dialog, &DlgSnapshot::paintToScreen);
        QSignalSpy finished(&dialog, &QDialog::finished);
        FakeImageCapture* capture = startSelection(dialog);
        // The pin test before this one wrote to the same path, so an old picture may still be
        // there. A failed Save must not send it out as if it were new.
        capture->script("Save", -1);
        completeSelection(capture, CRect{0, 0, 40, 30});
        QTRY_VERIFY(dialog.isVisible());
        dialog.form()->btnPainToScreen->click();
        QCOMPARE(pinned.size(), 0);
        QCOMPARE(finished.size(), 1);
    }

    void custom_writesRegionThenReleases_data()
    {
        // Both rows expect the signal with the same path and region; they differ in whether a file
        // exists afterwards.
        QTest::addColumn<int>("saveResult");
        QTest::newRow("saved") << 0;
        QTest::newRow("save failed") << -1;
    }
    void custom_writesRegionThenReleases()
    {
        QFETCH(int, saveResult);
        const QString path = WaterMarkDataManage::userTempLocation() + "/cussnapshot.png";
        writePicture(path);   // an old picture from an earlier run
        // The second argument turns on custom-region mode: completing the selection saves at once,
        // with no button pressed and no bar shown.
        DlgSnapshot dialog(nullptr, true);
        QSignalSpy finished(&dialog, &QDialog::finished);
        FakeImageCapture* capture = startSelection(dialog);
        bool oldFileGone = false;
        capture->onCall("Save", [&](const QVariantList& args) {
            // Looked at from inside Save, the moment when the old picture must already be gone. If
            // it stayed, a failed save would leave the receiver with the earlier region's picture.
            oldFileGone = !QFile::exists(args.value(1).toString());
            if (saveResult == 0)
                writePicture(args.value(1).toString());
            return QVariant(saveResult);
        });
        // Starts as true so that the check below fails unless the slot really ran and saw the
        // capture still held.
        bool releasedAtSignal = true;
        QList<QPair<QString, QRect>> received;
        connect(&dialog, &DlgSnapshot::cusSnapshotSave, this, [&](QString p, QRect r) {
            releasedAtSignal = capture->isReleased();
            received.append({p, r});
        });
        completeSelection(capture, CRect{100, 50, 300, 150});
        QTRY_COMPARE(received.size(), 1);
        // The path is handed over even when the save failed, so the receiver has to look whether
        // the file exists.
        QCOMPARE(received.at(0).first, path);
        // The engine's edges turn into a position and a size: 300 - 100 = 200 wide and 150 - 50 =
        // 100 high.
        QCOMPARE(received.at(0).second, QRect(100, 50, 200, 100));
        QVERIFY(oldFileGone);
        QCOMPARE(QFile::exists(path), saveResult == 0);
        QVERIFY(!releasedAtSignal);
        QVERIFY(!dialog.isVisible());
        // The release follows the signal, possibly on a later turn of the event loop, hence the
        // wait.
        QTRY_VERIFY(capture->isReleased());
        // This mode reports through cusSnapshotSave alone, so an owner listening for finished
        // hears nothing.
        QCOMPARE(finished.size(), 0);
    }

    void custom_ownerDeletesDialogInSlot()
    {
        QPointer<DlgSnapshot> dialog = new DlgSnapshot(nullptr, true);
        FakeImageCapture* capture = startSelection(*dialog);
        // The underscore is needed because plain "signals" is a Qt macro.
        int signals_ = 0;
        connect(dialog.data(), &DlgSnapshot::cusSnapshotSave, this, [&] {
            ++signals_;
            // The dialog dies inside its own signal, so the code that emitted it must not touch
            // the object afterwards. The QPointer turns null by itself, which the test reads
            // below.
            delete dialog.data();
        });
        completeSelection(capture, CRect{0, 0, 100, 100});
        QTRY_COMPARE(signals_, 1);
        QVERIFY(dialog.isNull());
        // With the dialog gone before its usual release, its destruction has to give the capture
        // back.
        QVERIFY(capture->isReleased());
        QTest::qWait(20);   // the deferred release must not run on the deleted dialog
    }

    void custom_closeIsCancelAndButtonsInert()
    {
        DlgSnapshot dialog(nullptr, true);
        QSignalSpy finished(&dialog, &QDialog::finished);
        QSignalSpy custom(&dialog, &DlgSnapshot::cusSnapshotSave);
        FakeImageCapture* capture = startSelection(dialog);
        dialog.form()->frmAction->setEnabled(true);   // never enabled in this mode; the slot must hold too
        dialog.form()->btnClose->click();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Neither the button nor Escape may end the selection in this mode; that is left to the
        // engine.
        QVERIFY(!capture->isReleased());
        QCOMPARE(custom.size(), 0);
        // The engine's own close is the cancellation. It arrives as the usual signal with an empty
        // path and a null rectangle, which is how the receiver tells it from a finished region.
        capture->fire([](CImageCaptureCallback* cb) { cb->OnClose(); });
        QTRY_COMPARE(custom.size(), 1);
        QCOMPARE(custom.at(0).at(0).toString(), QString());
        QCOMPARE(custom.at(0).at(1).toRect(), QRect());
        QCOMPARE(finished.size(), 0);
    }

    // Last: the default skin stays applied. Every button of the palette, the bar and the
    // pinned window shows its picture, and the swatches take their size from the skin.
    void skin_picturesShown()
    {
        WidgetTest::applyDefaultSkin();
        DlgSnapshot dialog(nullptr, false);
        FakeImageCapture* capture = startSelection(dialog);
        completeSelection(capture, CRect{100, 100, 500, 400});
        QTRY_VERIFY(dialog.isVisible());
        dialog.palette()->form()->btnNumber->click();
        dialog.adjustSize();
        // Gives the event loop time for the new layout and painting before pixels are counted.
        QTest::qWait(20);
        WidgetTest::shot(&dialog, "dlgsnapshot");
        // Counts a pixel that is not fully transparent and is either dark or strongly coloured, so
        // a pale background does not pass for a picture. Pure red has lightness 127 and counts
        // through its saturation of 255.
        const auto dark = [](const QColor& c) { return c.alpha() > 0 && (c.lightness() < 120 || c.hsvSaturation() > 150); };
        for (QToolButton* b : dialog.findChildren<QToolButton*>()) {
            // These three show a chosen colour instead of a picture, and a button hidden within
            // the dialog has nothing to check.
            if (b->objectName() == "btnColor" || b->objectName() == "btnFontColor"
                || b->objectName() == "btnBackgroundColor" || !b->isVisibleTo(&dialog))
                continue;
            QVERIFY2(WidgetTest::countPixels(b, dark) > 4, qPrintable(b->objectName()));
            QVERIFY2(b->width() >= 16 && b->height() >= 16, qPrintable(b->objectName()));
        }
        // The swatches all share one object name, so the search by name returns the whole set.
        const auto swatches = dialog.findChildren<QToolButton*>("btnColor");
        QCOMPARE(swatches.size(), 16);
        QCOMPARE(swatches.first()->size(), QSize(14, 14));

        DlgPaintToScreen pin;
        QImage picture(200, 100, QImage::Format_RGB32);
        // A white picture adds no dark pixels of its own behind the close button.
        picture.fill(Qt::white);
        pin.setImg(picture);
        pin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pin));
        // Shown directly, without the mouse entry that normally brings it up, since just its
        // picture matters here.
        pin.form()->btnClose->show();
        QTest::qWait(20);
        WidgetTest::shot(&pin, "dlgpainttoscreen");
        QVERIFY(WidgetTest::countPixels(pin.form()->btnClose, dark) > 4);
        dialog.form()->btnClose->click();
    }
};

// Provides main() with a QApplication, which the widgets need.
QTEST_MAIN(DlgSnapshotTest)
#include "tst_dlgsnapshot.moc"
