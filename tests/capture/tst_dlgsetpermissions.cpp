// The permission guide: which pictures it finds for a language and display
// (English when the language has none, "@2x" on a double-density display),
// which page, rows and texts each permission kind shows on a first and a
// repeated request, the mirrored layout for Arabic, centring over the main
// window, and the restart link, which only asks for a restart after shut-down.
// Built twice: OV_HIDPI runs the same cases at device pixel ratio 2.
#include "capture/dlgsetpermissions.h"

#include "app/relaunch.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "mainwindow/mainwindowbase.h"
#include "labelfit.h"

#include <QDir>
#include <QEventLoop>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

#ifdef OV_HIDPI
// The ending of the picture file expected at this build's pixel ratio. For en and de the fixture
// has both endings in different colours, so a picture of the wrong density is reported as a wrong
// file name.
const char* const kTail = "@2x.png";
#else
const char* const kTail = ".png";
#endif

// A language and an ending are added to each of these: "skin_cam_" with "en" and ".png" gives
// skin_cam_en.png.
const QStringList kBases{"skin_screen_",  "skin_screen1_", "skin_cam1_",          "skin_cam_",
                         "skin_mic1_",    "skin_mic_",     "skin_accessibility_", "skin_accessibility1_"};

// Each fixture picture has a colour of its own, so a label's picture tells
// which file it came from.
QColor colourOf(const QString& file)
{
    // The low 24 bits of the hash become the colour: 0x123456 gives red 0x56, green 0x34 and blue
    // 0x12. The same name gives the same hash throughout the run, so writePicture() and
    // pictureIn() agree.
    const uint h = qHash(file);
    return QColor(int(h & 0xff), int((h >> 8) & 0xff), int((h >> 16) & 0xff));
}

void writePicture(const QString& dir, const QString& file)
{
    // The "@2x" picture has twice the pixels each way, so both files cover 20 by 10 logical units.
    QImage image(file.endsWith("@2x.png") ? QSize(40, 20) : QSize(20, 10), QImage::Format_RGB32);
    image.fill(colourOf(file));
    // PNG keeps the colour exactly, which pictureIn() relies on. A failed QVERIFY leaves only this
    // helper: the test function is marked as failed, but the caller's loop goes on.
    QVERIFY(image.save(dir + "/" + file));
}

// The file a label's picture was loaded from, among the fixture's files.
QString pictureIn(QLabel* label, const QString& dir)
{
    const QPixmap pixmap = label->pixmap();
    if (pixmap.isNull())
        return QString();
    // One pixel is enough, since each fixture picture is a single colour.
    const QColor c = pixmap.toImage().pixelColor(0, 0);
    for (const QString& f : QDir(dir).entryList({"*.png"}))
        if (colourOf(f) == c)
            return f;
    // A picture is there but is none of the fixture's. This must stay different from the empty
    // string, which means that the label has no picture.
    return "?";
}

// The name must exist in the dialog: callers use the result without testing it for null.
QLabel* label(QWidget* d, const char* name)
{
    return d->findChild<QLabel*>(name);
}

// isHidden() tells whether the widget itself was hidden, so it also works for a dialog that was
// never shown, where isVisible() would be false for everything. A widget inside a hidden parent
// still counts as shown here.
bool shown(QWidget* d, const char* name)
{
    return !d->findChild<QWidget*>(name)->isHidden();
}

QString page(QWidget* d)
{
    return d->findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName();
}

// Sends a left-button release with no press before it. sendEvent() delivers directly, so the
// widget's handler has finished when this returns.
void releaseOn(QWidget* w)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

// The layout cases build a guide without showing it, give it a picture folder, call setshowGuide()
// with a kind and the first-request flag, and then read the child widgets by object name. Cases
// that measure text or position show the window, and those that click links or buttons run exec()
// with a handler that acts as the user. Language, style sheet, exec handler and the restart
// request are shared by the whole process, so a case that changes them depends on their being put
// back.
class TestDlgSetPermissions : public QObject {
    Q_OBJECT
private:
    // Filled once in initTestCase() and only read after that. The folder goes away with the test
    // object.
    QTemporaryDir m_pictures;

private slots:
    void initTestCase()
    {
#ifdef OV_HIDPI
        // Makes sure that the scale set in main() took effect. Otherwise kTail would name the
        // wrong files in every picture check.
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
#else
        QCOMPARE(qApp->devicePixelRatio(), 1.0);
#endif
        QVERIFY(QFile::exists(":/translations/ScreenRecorder_ar.qm"));
        // en and de complete; es only as "@2x" files; fr and ar none.
        for (const QString& base : kBases) {
            for (const char* tail : {".png", "@2x.png"}) {
                writePicture(m_pictures.path(), base + "en" + tail);
                writePicture(m_pictures.path(), base + "de" + tail);
            }
            writePicture(m_pictures.path(), base + "es@2x.png");
        }
    }
    void cleanup()
    {
        // The language and the style sheet belong to the application, not to a dialog, and would
        // carry over into the next case.
        OvResourceMgr::setCurrentLanguage("en");
        qApp->setStyleSheet(QString());
    }

    void pictureResolution_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pictureLanguage");
        QTest::addColumn<QString>("step1");
        QTest::addColumn<QString>("step2");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("en camera") << "en" << 0 << "en" << "skin_screen_" << "skin_cam1_" << "skin_cam_";
        QTest::newRow("de microphone") << "de" << 1 << "de" << "skin_screen_" << "skin_mic1_" << "skin_mic_";
        // No third picture is expected for the screen and accessibility kinds, hence the empty
        // last column.
        QTest::newRow("de screen") << "de" << 2 << "de" << "skin_screen_" << "skin_screen1_" << "";
        QTest::newRow("fr has none: en") << "fr" << 3 << "en" << "skin_accessibility_" << "skin_accessibility1_" << "";
        // Even at ratio 2, where the es "@2x" file would fit, its missing plain file sends the
        // search to en.
        QTest::newRow("es only @2x: the .png decides, en") << "es" << 0 << "en" << "skin_screen_" << "skin_cam1_"
                                                           << "skin_cam_";
        // toPrivacySetting() has to turn 7 into the microphone kind, so the files are those of
        // kind 1.
        QTest::newRow("unknown kind is the microphone") << "en" << 7 << "en" << "skin_screen_" << "skin_mic1_"
                                                        << "skin_mic_";
    }
    void pictureResolution()
    {
        QFETCH(QString, language);
        QFETCH(int, kind);
        QFETCH(QString, pictureLanguage);
        QFETCH(QString, step1);
        QFETCH(QString, step2);
        QFETCH(QString, prompt);
        OvResourceMgr::setCurrentLanguage(language);
        // Without this check the fr and es rows, which expect en pictures, would also pass if the
        // language had never changed.
        QCOMPARE(OvResourceMgr::currentLanguage(), language);

        DlgSetPermissions d(nullptr);
        // Only the folder of this path matters: there is no anything.png, and the pictures are
        // looked for beside it. The value is set by property name, which is also how a style sheet
        // reaches it.
        d.setProperty("tipImage", m_pictures.filePath("anything.png"));
        d.setshowGuide(toPrivacySetting(kind), true);
        const QString dir = m_pictures.path();
        QCOMPARE(pictureIn(label(&d, "lblSysPic1_R"), dir), step1 + pictureLanguage + kTail);
        // For the microphone row in de at ratio 1, the expected name is "skin_mic1_" + "de" +
        // ".png", that is skin_mic1_de.png.
        QCOMPARE(pictureIn(label(&d, "lblSysPic2_R"), dir), step2 + pictureLanguage + kTail);
        QCOMPARE(pictureIn(label(&d, "lblSysPic3"), dir), prompt.isEmpty() ? QString() : prompt + pictureLanguage + kTail);
        QVERIFY(label(&d, "lblSysPic2_R")->hasScaledContents());
        // lblSysPic3 is expected to be shown even for the kinds that leave it without a picture.
        QVERIFY(shown(&d, "lblSysPic1_R") && shown(&d, "lblSysPic2_R") && shown(&d, "lblSysPic3"));
        QVERIFY(!shown(&d, "lblSysPic1") && !shown(&d, "lblSysPic2"));
    }

    // The pictures shipped with the skin: every kind finds all of its own.
    void shippedPicturesExist_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind = 0; kind <= 3; ++kind)
            QTest::addRow("kind %d", kind) << kind;
    }
    void shippedPicturesExist()
    {
        QFETCH(int, kind);
        DlgSetPermissions d(nullptr);
        // One path serves all four kinds, since its own file name plays no part in the search.
        d.setTipImage(":/skins/Elegance/permissions/skin_screen_en.png");
        d.setshowGuide(toPrivacySetting(kind), true);
        QVERIFY(!label(&d, "lblSysPic1_R")->pixmap().isNull());
        QVERIFY(!label(&d, "lblSysPic2_R")->pixmap().isNull());
        // Only the camera and the microphone, kinds 0 and 1, have a prompt picture.
        QCOMPARE(label(&d, "lblSysPic3")->pixmap().isNull(), kind >= 2);
        // The checks above would also accept the plain file at ratio 2. The pixmap's own ratio
        // shows that the "@2x" file was loaded.
        QCOMPARE(label(&d, "lblSysPic2_R")->pixmap().devicePixelRatio(), qApp->devicePixelRatio());
    }

    // The skin names the picture folder through the tipImage property.
    void tipImageComesFromTheStyleSheet()
    {
        const QString path = ":/skins/Elegance/permissions/skin_screen_en.png";
        qApp->setStyleSheet(QString("DlgSetPermissions { qproperty-tipImage: \"%1\"; }").arg(path));
        DlgSetPermissions d(nullptr);
        // The sheet goes before the property is read, so the value must have been set while the
        // dialog was constructed, and must outlast the sheet.
        qApp->setStyleSheet(QString());
        QCOMPARE(d.tipImage(), path);
        d.setshowGuide(Privacy_Microphone, true);
        QVERIFY(!label(&d, "lblSysPic3")->pixmap().isNull());
    }

    void pagesByKindAndRequest_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("step1Row");
        QTest::addColumn<bool>("step2Number");
        QTest::addColumn<bool>("restartLink");
        QTest::addColumn<QString>("tipsStart");
        QTest::addColumn<QString>("text3");
        QTest::addColumn<QString>("text5");
        // The %1 is the name of the settings pane and is filled in by each row.
        const QString pane = "In Security & Privacy preferences, switch to the \"%1\" and check our program for "
                             "authorization. Then the system will prompt to restart the program. Please click "
                             "Quit Now button to restart program permissions.";
        const QString access = "In Security & Privacy preferences, switch to \"Accessibility\" and check our "
                               "program for authorization.";
        const QString prompt = "In the pop-up %1 prompt window, click the \"OK\" button to grant access.";
        // Of the rows here, only the first request for the camera or the microphone uses page_2. A
        // repeated camera request, and both screen and accessibility requests, stay on "page".
        QTest::newRow("camera, first") << 0 << true << "page_2" << true << true << true << "Camera permissions"
                                       << pane.arg("Camera") << prompt.arg("camera");
        // On a repeated request the row of the first step goes, and the remaining step loses its
        // number.
        QTest::newRow("camera, again") << 0 << false << "page" << false << false << true << "Camera permissions"
                                       << pane.arg("Camera") << prompt.arg("camera");
        QTest::newRow("microphone, first") << 1 << true << "page_2" << true << true << true
                                           << "Microphone permissions" << pane.arg("Microphone")
                                           << prompt.arg("microphone");
        QTest::newRow("screen, first") << 2 << true << "page" << true << true << true << "Screen permissions"
                                       << pane.arg("Screen Recording") << prompt.arg("screen");
        QTest::newRow("screen, again") << 2 << false << "page" << false << false << true << "Screen permissions"
                                       << pane.arg("Screen Recording") << prompt.arg("screen");
        // Accessibility is the kind without a restart: it has no restart link, and its text ends
        // before the sentences about restarting.
        QTest::newRow("accessibility, first") << 3 << true << "page" << true << true << false
                                              << "Accessibility permissions" << access << prompt.arg("accessibility");
        QTest::newRow("accessibility, again") << 3 << false << "page" << false << false << false
                                              << "Accessibility permissions" << access << prompt.arg("accessibility");
    }
    void pagesByKindAndRequest()
    {
        QFETCH(int, kind);
        QFETCH(bool, first);
        DlgSetPermissions d(nullptr);
        d.setTipImage(m_pictures.filePath("x.png"));
        // A plain cast will do, as the rows hold only 0 to 3. Other numbers would need
        // toPrivacySetting().
        d.setshowGuide(Privacy_Setting(kind), first);
        // QTEST compares the value with the column of that name in the current row, so these
        // columns need no QFETCH.
        QTEST(page(&d), "page");
        QTEST(shown(&d, "frmSystem"), "step1Row");
        QTEST(shown(&d, "frmIcon2"), "step2Number");
        QVERIFY(!shown(&d, "frmIcon2_R"));
        QTEST(shown(&d, "lblUrlReStart"), "restartLink");
        QVERIFY(shown(&d, "lblUrlOpenSet"));
        QFETCH(QString, tipsStart);
        QVERIFY2(label(&d, "lblTittleTips")->text().startsWith(tipsStart), qPrintable(label(&d, "lblTittleTips")->text()));
        QTEST(label(&d, "lblText3")->text(), "text3");
        QTEST(label(&d, "lblText5")->text(), "text5");
        QCOMPARE(label(&d, "lblText4")->text().contains("Later"), kind != 3);
        QCOMPARE(label(&d, "lblUrlReStart")->text(),
                 QString("<a href=\"..\">You can click here to complete the program restart permissions</a>"));
        // The link's target ".." leads nowhere useful. With external links off, the label does not
        // hand it to the desktop, and the click is left to the dialog.
        QVERIFY(!label(&d, "lblUrlReStart")->openExternalLinks());
        QCOMPARE(d.windowTitle(), QString("Screen Recorder"));
    }

    // Right to left: pictures on the left, numbers ".1" and ".2" on the right;
    // switching back to a left-to-right language swaps them again.
    void arabicIsMirrored()
    {
        OvResourceMgr::setCurrentLanguage("ar");
        DlgSetPermissions d(nullptr);
        d.setTipImage(m_pictures.filePath("x.png"));
        d.setshowGuide(Privacy_ScreenCapture, true);
        const QString dir = m_pictures.path();
        // The fixture has no ar pictures, so the mirrored labels hold the en ones.
        QCOMPARE(pictureIn(label(&d, "lblSysPic1"), dir), QString("skin_screen_en") + kTail);
        QCOMPARE(pictureIn(label(&d, "lblSysPic2"), dir), QString("skin_screen1_en") + kTail);
        QVERIFY(shown(&d, "lblSysPic1") && shown(&d, "lblSysPic2"));
        // Pictures, step numbers and the title icon exist twice, and the name with "_R" is the one
        // on the right. Left to right, the pictures with "_R" show together with the numbers
        // without it; right to left it is the other way round.
        QVERIFY(!shown(&d, "lblSysPic1_R") && !shown(&d, "lblSysPic2_R"));
        QVERIFY(shown(&d, "frmIcon1_R") && shown(&d, "frmIcon2_R") && shown(&d, "lblTittleIcon_R"));
        QVERIFY(!shown(&d, "frmIcon1") && !shown(&d, "frmIcon2") && !shown(&d, "lblTittleIcon"));
        QCOMPARE(label(&d, "lblIcon1_R")->text(), QString(".1"));
        QCOMPARE(label(&d, "lblIcon2_R")->text(), QString(".2"));
        QCOMPARE(d.findChild<QToolButton*>("btnFinish")->text(), QString::fromUtf8("حسنا"));

        // A language change while the guide is open: texts and layout follow.
        OvResourceMgr::setCurrentLanguage("de");
        // The retry lets events run, so a text that changes through a posted event is waited for.
        // The checks after it are made only once.
        QTRY_COMPARE(d.findChild<QToolButton*>("btnFinish")->text(), QString("Fertig"));
        QVERIFY(shown(&d, "frmIcon1") && shown(&d, "frmIcon2") && shown(&d, "lblSysPic1_R"));
        QVERIFY(!shown(&d, "frmIcon1_R") && !shown(&d, "lblSysPic1"));
        // setshowGuide() is not called again: the open guide must look up its pictures itself, and
        // now finds de files in place of the en fallback.
        QCOMPARE(pictureIn(label(&d, "lblSysPic2_R"), dir), QString("skin_screen1_de") + kTail);
        QVERIFY(label(&d, "lblTittleTips")->text().startsWith("F\u00fcr Bildschirmaufnahmen"));
    }

    // At its own size, in English and in German (the longest of the
    // translations here), every text of every page shows whole, and the title
    // shows its icon. OV_SHOT_DIR keeps a picture of each case to look at.
    void everyTextShowsWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("first");
        for (const char* lang : {"en", "de"})
            for (int kind = 0; kind <= 3; ++kind)
                for (bool first : {true, false})
                    QTest::addRow("%s, kind %d, %s", lang, kind, first ? "first" : "again")
                        << QString(lang) << kind << first;
    }
    void everyTextShowsWhole()
    {
        QFETCH(QString, language);
        QFETCH(int, kind);
        QFETCH(bool, first);
        // No tipImage is set in this case, so the picture folder has to come from the skin.
        OvResourceMgr::setCurrentSkin("Elegance");
        OvResourceMgr::setCurrentLanguage(language);
        QCOMPARE(OvResourceMgr::currentLanguage(), language);
        DlgSetPermissions d(nullptr);
        d.setshowGuide(toPrivacySetting(kind), first);
        d.show();
        // Sizes are measured only after the window is on screen, when its layout has been applied.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Checked before the texts, so that none of them can fit merely because the window grew.
        QCOMPARE(d.size(), QSize(606, 385));
        // Without the German translation the shorter English texts would be measured and could
        // pass unnoticed.
        if (language == "de")
            QVERIFY(label(&d, "lblTittleTips")->text().startsWith("F\u00fcr "));
        const QString shots = qEnvironmentVariable("OV_SHOT_DIR");
        if (!shots.isEmpty())
            d.grab().save(QString("%1/permissions_%2_%3_%4_x%5.png")
                              .arg(shots, language)
                              .arg(kind)
                              .arg(first ? "first" : "again")
                              .arg(qApp->devicePixelRatio()));
        // Both lists are joined before the check, so one failure names every label and button that
        // is too small.
        const QStringList cut = LabelFit::cutLabels(&d) + LabelFit::narrowButtons(&d);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
        QVERIFY2(LabelFit::bluePixels(label(&d, "lblTittleIcon")) > 100, "the title shows no icon");
        // The pictures show, smaller than the shipped ones where the text needs the room.
        for (const char* name : {"lblSysPic1_R", "lblSysPic2_R", "lblSysPic3"}) {
            QLabel* picture = label(&d, name);
            // isVisible() is right here, unlike in shown(), because the window is open: pictures
            // on a page that is not in front are passed over, as are labels without one.
            if (picture->isVisible() && !picture->pixmap().isNull())
                QVERIFY2(picture->width() >= 100 && picture->height() >= 50, name);
        }
    }

    void finishRejects()
    {
        DlgSetPermissions d(nullptr);
        d.setshowGuide(Privacy_Camera, true);
        OvTest::setStrict(true);
        // The handler is given the dialog during exec(). Returning nullopt leaves the result to
        // the dialog, here the rejection caused by the click; returning a number makes that number
        // the result.
        OvTest::setExecHandler([](QDialog* dialog) -> std::optional<int> {
            dialog->findChild<QToolButton*>("btnFinish")->click();
            return std::nullopt;
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        // The settings link leaves the guide open.
        OvTest::setExecHandler([](QDialog* dialog) -> std::optional<int> {
            releaseOn(dialog->findChild<QLabel*>("lblUrlOpenSet"));
            // 42 is neither Accepted (1) nor Rejected (0), so exec() can return it only if the
            // guide was still visible after the click.
            return dialog->isVisible() ? std::optional<int>(42) : std::nullopt;
        });
        QCOMPARE(d.exec(), 42);
        // The handler and the strict mode are global and would otherwise act on dialogs of later
        // tests.
        OvTest::reset();
    }

    void centredOverTheMainWindow()
    {
        MainWindowBase main;
        main.setGeometry(200, 100, 501, 401);
        DlgSetPermissions d(nullptr);
        d.setMainWindow(&main);
        // The size must be set before show(), because the position depends on half of it.
        d.resize(300, 200);
        d.show();
        const QRect g = main.geometry();
        // QRect's right and bottom are one less than left + width and top + height. Across, (200 +
        // 700) / 2 - 150 = 300; down, (100 + 500) / 2 - 100 = 200.
        QCOMPARE(d.pos(), QPoint((g.left() + g.right()) / 2 - 150, (g.top() + g.bottom()) / 2 - 100));
    }

    // Runs last: the link ends every running event loop with 0, as it ends
    // the application's, and Qt keeps loops of this thread from running again.
    void restartLinkOnlyRequestsARestart()
    {
        QList<QStringList> launched;
        // Replaces the real start of a program by a note of what would be started: the program,
        // its arguments and the working folder, in that order.
        Relaunch::setLauncher([&launched](const QString& program, const QStringList& args, const QString& dir) {
            launched << (QStringList{program} + args + QStringList{dir});
            return true;
        });
        // Starts from false, so that the true found below can only come from the link.
        OvSettings::instance()->setApplicationParam("restart", false);

        DlgSetPermissions d(nullptr);
        d.setshowGuide(Privacy_ScreenCapture, false);
        // Neither Accepted nor Rejected, so it shows if exec() never returned.
        int dialogResult = -1;
        QEventLoop application;   // stands for the application's event loop
        // Runs once the outer loop is going, so the guide's exec() is nested in it as in the
        // running program, and the link has to end both.
        QTimer::singleShot(0, [&] {
            OvTest::setExecHandler([](QDialog* dialog) -> std::optional<int> {
                releaseOn(dialog->findChild<QLabel*>("lblUrlReStart"));
                return std::nullopt;
            });
            dialogResult = d.exec();
        });
        // If the link does not end the loop, this does after five seconds, and the 99 fails the
        // comparison below instead of leaving the test hanging.
        QTimer::singleShot(5000, &application, [&] { application.exit(99); });
        QCOMPARE(application.exec(), 0);
        QCOMPARE(dialogResult, int(QDialog::Accepted));
        QCOMPARE(OvSettings::instance()->applicationParam("restart").toBool(), true);

        // Nothing starts while this instance still holds its guard.
        QVERIFY(launched.isEmpty());
        // The click has only left a request behind. carryOut() is the step that acts on it.
        QVERIFY(Relaunch::isRequested());
        // After shut-down: the program with its original arguments only.
        QVERIFY(Relaunch::carryOut({"/opt/sr/ScreenRecorder", "--minimized", "a b"}));
        QCOMPARE(launched.size(), 1);
        // The first element of the list is taken as the program and the rest are passed on
        // unchanged, so "a b" stays one argument. The folder is the current one.
        QCOMPARE(launched[0], (QStringList{"/opt/sr/ScreenRecorder", "--minimized", "a b", QDir::currentPath()}));
        // carryOut() uses up the request, which is why the second call returns false and launches
        // nothing.
        QVERIFY(!Relaunch::isRequested());
        QVERIFY(!Relaunch::carryOut({"/opt/sr/ScreenRecorder"}));   // once only
        QCOMPARE(launched.size(), 1);
        OvTest::reset();
    }
};

int main(int argc, char** argv)
{
#ifdef OV_HIDPI
    // Qt reads this while the application object is being constructed, so it must be set before
    // that. Setting it later would leave the ratio at 1 and fail initTestCase().
    qputenv("QT_SCALE_FACTOR", "2");
#endif
    QApplication app(argc, argv);
    TestDlgSetPermissions test;
    // The result is nonzero when a test fails, and becomes the exit code of the program.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dlgsetpermissions.moc"
