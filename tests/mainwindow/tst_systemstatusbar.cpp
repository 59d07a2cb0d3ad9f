// The tray item without a tray host (offscreen): which clicks open the menu, which
// window a double click asks for, the menu's faces, the animation that follows the
// wall clock, the brand rule of the icon names, and the panel's buttons. A panel
// click must reach the item's receivers before the menu closes.
#include "mainwindow/frmtraymenu.h"
#include "mainwindow/systemstatusbar.h"

#include "core/recordparameter.h"
#include "framework/ovdialogbase.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovtesthooks.h"
#include "widgets/custommenu.h"
#include "widgets/ffbuttongifbg.h"

#include "../widgets/widgettestutil.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// %1 takes a picture number that counts from 1, while shownFrame() counts from 0, so in a list
// built in order frame 2 is picture 3.
const QString kFrame = QStringLiteral(":/skins/Elegance/tray/tray_recording_%1.png");

// The recording state a test wants. The defaults describe an idle program, so a test names only
// what differs, and setFlags({}) takes everything back to idle.
struct Flags
{
    bool recording = false;
    bool preview = false;
    bool cameraOnly = false;
    bool paused = false;
    bool barHidden = false;
};

// Writes all five values on every call, so a flag set by an earlier data row cannot survive into
// the next one. RecordParameter is a single shared object, which is why init() and cleanup() both
// call this with the defaults.
void setFlags(const Flags& f)
{
    RecordParameter* p = RecordParameter::instance();
    p->m_bRecording = f.recording;
    p->m_bPreviewing = f.preview;
    p->m_bPaused = f.paused;
    p->m_bCtlBarHidden = f.barHidden;
    p->setOnlyRecordCamera(f.cameraOnly);
}

} // namespace

// Every test that goes through bar() works on the one SystemStatusBar instance, so icons, enable
// states and the clock source outlive a test. init() and cleanup() run around each data row and
// reset only part of that; a test that changes anything else puts it back itself or sets what it
// needs first. The panel_ tests avoid this by building a FrmTrayMenu of their own.
class SystemStatusBarTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noTrayHost_noItemAndSettersSafe();
    void singleClick_gating_data();
    void singleClick_gating();
    void doubleClick_precedence_data();
    void doubleClick_precedence();
    void faces_data();
    void faces();
    void animation_followsWallClock();
    void recordingIcon_partsCountAsFrames_data();
    void recordingIcon_partsCountAsFrames();
    void states_stopAndStartTheAnimation();
    void panelClick_reachesReceiversBeforeMenuHides();
    void panelClick_relaysShowFirst_data();
    void panelClick_relaysShowFirst();
    void adjustFileName_data();
    void adjustFileName();

    void panel_startAndStopEmitSameSignal();
    void panel_initRecordingShowsPause();
    void panel_otherDisabledWinsOverHome();

private:
    SystemStatusBar* bar() const { return SystemStatusBar::instance(); }
};

void SystemStatusBarTest::initTestCase()
{
    // The same skin as in the resource paths the tests spell out, such as kFrame.
    OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
}

void SystemStatusBarTest::init()
{
    OvTest::reset();
    setFlags({});
    // These three setters cover state that a previous row may have changed on the shared item:
    // clicks are allowed, and the panel is as on the home page, with nothing reported as ready to
    // record. The icons, the stop button's state and the clock source are not touched here.
    bar()->setActionEnable(true);
    bar()->setHomeEnable(false);
    bar()->setCanRec(false);
}

void SystemStatusBarTest::cleanup()
{
    // A failed check returns from the test at once, possibly with the menu still open. Qt Test
    // calls cleanup() even then, so the next row starts with the menu closed.
    bar()->menu()->hide();
    setFlags({});
}

void SystemStatusBarTest::noTrayHost_noItemAndSettersSafe()
{
    // A precondition of the test: on a desktop that has a tray the checks below would prove
    // nothing about running without one.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    bar()->setNormalIcon(QStringLiteral(":/skins/Elegance/tray/tray_normal.png"));
    // This picture's name differs from the one the other tests load, so the switch to the pause
    // state further down is also made with an icon that has no usable picture.
    bar()->setPauseIcon(QStringLiteral(":/skins/Elegance/tray/missing.png"));
    bar()->setRecordingIcon(kFrame.arg(1) + QLatin1Char(';') + kFrame.arg(2));
    bar()->show();
    bar()->setSysBarState(SysBarState_Recording);
    bar()->onRecTimerOut();
    bar()->setSysBarState(SysBarState_Pause);
    bar()->setRecordInfo(QStringLiteral("00:00:01"), QStringLiteral("1MB/2GB"));
    bar()->setStopEnable(false);
    bar()->changeLanguage();
    // Back to normal before the checks, so the icon looked at below is the normal one and not the
    // pause icon set from missing.png.
    bar()->setSysBarState(SysBarState_Normal);
    // With no item in a tray there is no place on the screen to report, so the rectangle is empty
    // even after show().
    QVERIFY(bar()->geometry().isEmpty());
    QCOMPARE(bar()->exitAction()->text(), QStringLiteral("Exit"));
    QVERIFY(!bar()->icon().isNull());
    bar()->hide();
}

void SystemStatusBarTest::singleClick_gating_data()
{
    QTest::addColumn<bool>("dialogUp");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("actionsEnabled");
    QTest::addColumn<bool>("opens");
    QTest::newRow("idle") << false << false << false << true << true;
    // Together with the next row: an open application-modal dialog does not keep the menu shut,
    // whether or not a recording runs. Only an open preview or disabled actions do.
    QTest::newRow("dialog up, idle") << true << false << false << true << true;
    QTest::newRow("dialog up, recording") << true << true << false << true << true;
    QTest::newRow("preview open") << false << false << true << true << false;
    QTest::newRow("preview open, dialog up") << true << false << true << true << false;
    QTest::newRow("actions disabled") << false << false << false << false << false;
    // Disabled actions win over a running recording: the click opens nothing although a recording
    // alone would allow it.
    QTest::newRow("actions disabled, recording") << false << true << false << false << false;
}

void SystemStatusBarTest::singleClick_gating()
{
    QFETCH(bool, dialogUp);
    QFETCH(bool, recording);
    QFETCH(bool, preview);
    QFETCH(bool, actionsEnabled);
    QFETCH(bool, opens);
    // Created in every row but shown only when asked for. It lives on the stack, so it is gone at
    // the end of the row and does not count as open in the next one.
    OvDialogBase dialog;
    if (dialogUp) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        // Exactly 1 proves both that this dialog is counted and that no dialog of an earlier row
        // is still open.
        QCOMPARE(OvDialogBase::getPopupDialogCount(), 1);
    }
    Flags f;
    f.recording = recording;
    f.preview = preview;
    setFlags(f);
    bar()->setActionEnable(actionsEnabled);
    // The spy counts openings while isVisible() tells only the state at the end. Both are checked,
    // so a menu that opened and closed again within the click would not pass as never opened.
    QSignalSpy shown(bar()->menu(), &QMenu::aboutToShow);
    // Called directly, because without a tray host nothing would deliver the activated signal.
    bar()->onActivated(QSystemTrayIcon::Trigger);
    QCOMPARE(bar()->menu()->isVisible(), opens);
    QCOMPARE(shown.count(), opens ? 1 : 0);
    // Other reasons never open it.
    bar()->menu()->hide();
    // The menu is hidden first, otherwise the one opened by the click above would still be visible
    // and the check after these two calls would fail for the wrong reason.
    bar()->onActivated(QSystemTrayIcon::Context);
    bar()->onActivated(QSystemTrayIcon::MiddleClick);
    QVERIFY(!bar()->menu()->isVisible());
}

void SystemStatusBarTest::doubleClick_precedence_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("cameraOnly");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("expected");
    // The rows run from the strongest condition to the weakest: preview, camera-only, recording,
    // idle. Each of the first two also sets a weaker flag, so the result depends on the order in
    // which the item tests them.
    QTest::newRow("preview beats all") << true << true << true << "sigShowPreview";
    QTest::newRow("camera-only beats recording") << false << true << true << "sigShowCamera";
    QTest::newRow("camera-only idle") << false << true << false << "sigShowCamera";
    QTest::newRow("recording") << false << false << true << "sigShowRecBar";
    QTest::newRow("idle") << false << false << false << "sigShowMain";
}

void SystemStatusBarTest::doubleClick_precedence()
{
    QFETCH(bool, preview);
    QFETCH(bool, cameraOnly);
    QFETCH(bool, recording);
    QFETCH(QString, expected);
    Flags f;
    f.preview = preview;
    f.cameraOnly = cameraOnly;
    f.recording = recording;
    setFlags(f);
    QSignalSpy previewSpy(bar(), &SystemStatusBar::sigShowPreview);
    QSignalSpy cameraSpy(bar(), &SystemStatusBar::sigShowCamera);
    QSignalSpy barSpy(bar(), &SystemStatusBar::sigShowRecBar);
    QSignalSpy mainSpy(bar(), &SystemStatusBar::sigShowMain);
    bar()->onActivated(QSystemTrayIcon::DoubleClick);
    // Collects the names of the signals that fired, in the fixed order of these checks and not in
    // order of emission. Comparing with a list of one name shows that the expected signal came and
    // none of the other three did.
    QStringList emitted;
    if (previewSpy.count())
        emitted << "sigShowPreview";
    if (cameraSpy.count())
        emitted << "sigShowCamera";
    if (barSpy.count())
        emitted << "sigShowRecBar";
    if (mainSpy.count())
        emitted << "sigShowMain";
    QCOMPARE(emitted, QStringList{ expected });
    QVERIFY(!bar()->menu()->isVisible());
}

void SystemStatusBarTest::faces_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("cameraOnly");
    QTest::addColumn<bool>("barHidden");
    QTest::addColumn<bool>("homeEnable");
    QTest::addColumn<bool>("canRec");
    QTest::addColumn<bool>("videoEnable");
    // expected
    QTest::addColumn<bool>("exitShown");
    QTest::addColumn<QString>("floatText"); // empty: hidden
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("recEnabled");
    QTest::addColumn<bool>("homeEnabled");
    QTest::addColumn<bool>("otherEnabled");
    QTest::addColumn<bool>("recSnapEnabled");
    // canRec counts only away from the home page: here it is false with homeEnable false and
    // recording can start, while the next row has homeEnable true and the same canRec, and the
    // start control is disabled.
    QTest::newRow("idle, home page") << false << false << false << false << false << false
                                     << true << "" << "pageNormal" << true << false << true << true;
    QTest::newRow("idle, recorder page that cannot record") << false << false << false << true << false << false
                                                            << true << "" << "pageNormal" << false << true << true << true;
    QTest::newRow("idle, recorder page that can record") << false << false << false << true << true << false
                                                         << true << "" << "pageNormal" << true << true << true << true;
    // Camera-only overrides the page state: with homeEnable true and canRec false the start
    // control is still enabled, but home and the other buttons are not.
    QTest::newRow("camera-only idle") << false << true << false << true << false << false
                                      << true << "" << "pageNormal" << true << false << false << true;
    QTest::newRow("recording, bar shown") << true << false << false << false << false << true
                                          << false << "Hide Float Panel" << "pageRecording" << true << false << true << true;
    // In recording rows the test never reads recEnabled, homeEnabled and otherEnabled; they only
    // serve to preset the panel. recSnapEnabled is what matters, and here it is false because
    // video is off.
    QTest::newRow("recording, bar hidden, no video") << true << false << true << false << false << false
                                                     << false << "Show Float Panel" << "pageRecording" << true << false << true << false;
    // Video is off here as in the row before, yet the snapshot button stays enabled, because the
    // camera alone is being recorded. The empty float text means the entry for the float panel is
    // hidden.
    QTest::newRow("camera-only recording") << true << true << false << false << false << false
                                           << false << "" << "pageRecording" << true << false << true << true;
}

void SystemStatusBarTest::faces()
{
    QFETCH(bool, recording);
    QFETCH(bool, cameraOnly);
    QFETCH(bool, barHidden);
    QFETCH(bool, homeEnable);
    QFETCH(bool, canRec);
    QFETCH(bool, videoEnable);
    QFETCH(bool, exitShown);
    QFETCH(QString, floatText);
    QFETCH(QString, page);
    QFETCH(bool, recEnabled);
    QFETCH(bool, homeEnabled);
    QFETCH(bool, otherEnabled);
    QFETCH(bool, recSnapEnabled);
    RecordParameter::instance()->setVideoEnable(videoEnable);
    // Held at the same value in every row, so that the snapshot button's expected state follows
    // from videoEnable and the flags alone.
    RecordParameter::instance()->setWindowRecord(false);
    // Start from the opposite panel state, so nothing passes by leftover.
    bar()->panel()->setRecEnable(!recEnabled);
    bar()->panel()->setHomeEnable(!homeEnabled);
    bar()->panel()->setOtherEnable(!otherEnabled);
    bar()->panel()->setSnapshotEnabled(!recSnapEnabled);
    Flags f;
    f.recording = recording;
    f.cameraOnly = cameraOnly;
    f.barHidden = barHidden;
    setFlags(f);
    bar()->setHomeEnable(homeEnable);
    bar()->setCanRec(canRec);
    // Most of the flags are plain assignments that notify nobody, so the item has to read them for
    // itself. The faces are therefore checked only after a click has opened the menu.
    bar()->onActivated(QSystemTrayIcon::Trigger);
    QVERIFY(bar()->menu()->isVisible());

    Ui_FrmTrayMenu* ui = bar()->panel()->form();
    // For a QAction, isVisible() says whether the entry is meant to show, not whether it is on the
    // screen. The exit entry is hidden while recording but stays in the menu's list, which the
    // contains() check below relies on.
    QCOMPARE(bar()->exitAction()->isVisible(), exitShown);
    QCOMPARE(bar()->floatAction()->isVisible(), !floatText.isEmpty());
    if (!floatText.isEmpty())
        QCOMPARE(bar()->floatAction()->text(), floatText);
    QCOMPARE(ui->stackedWidget->currentWidget()->objectName(), page);
    if (recording) {
        // Two stacks have to switch together: the page named in the row and the matching half of
        // the second stack. Only the snapshot button of the recording half is checked here, since
        // the idle controls are on the other page.
        QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->pageRec);
        QCOMPARE(ui->btnSnapshot_2->isEnabled(), recSnapEnabled);
    } else {
        QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->pageHome);
        QCOMPARE(ui->recGif->isEnabled(), recEnabled);
        QCOMPARE(ui->label->isEnabled(), recEnabled);
        QCOMPARE(ui->btnHome->isEnabled(), homeEnabled);
        QCOMPARE(ui->frmOther->isEnabled(), otherEnabled);
        QCOMPARE(ui->label->text(), QStringLiteral("Start Recording"));
    }
    QVERIFY(bar()->menu()->actions().contains(bar()->exitAction()));
    // The row's tag is part of the name, so each face gets a name of its own.
    WidgetTest::shot(bar()->menu(), QStringLiteral("tray-") + QTest::currentDataTag());
}

void SystemStatusBarTest::animation_followsWallClock()
{
    QStringList names;
    for (int i = 1; i <= 4; ++i)
        names << kFrame.arg(i);
    // Picture 1 is used again as the fifth part. Parts are counted, not distinct pictures, so this
    // makes five frames and the remainder is taken by 5.
    names << kFrame.arg(1);
    bar()->setRecordingIcon(names.join(QLatin1Char(';')));
    QCOMPARE(bar()->frameCount(), 5);
    int second = 37;
    // The lambda reads the local variable by reference, so the test moves the clock by assigning
    // to it. The last line gives the item the real clock back before that variable goes away.
    bar()->setSecondSource([&second] { return second; });
    bar()->setSysBarState(SysBarState_Recording);
    bar()->onRecTimerOut();
    // 37 % 5 = 2, the third part of the list, which is picture 3. One second later 38 % 5 = 3
    // gives picture 4. The frame follows the clock's second and is not a counter that each tick
    // raises.
    QCOMPARE(bar()->shownFrame(), 2);
    // Both images are brought to one pixel format first, so that a difference in storage alone
    // cannot make equal pictures differ. QIcon does not scale a pixmap up but does scale it down,
    // so this comparison needs tray pictures that fit into 22 pixels.
    const auto shows = [this](int picture) {
        return bar()->icon().pixmap(22).toImage().convertToFormat(QImage::Format_ARGB32)
            == QPixmap(kFrame.arg(picture)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    QVERIFY(shows(3));
    second = 38;
    bar()->onRecTimerOut();
    QCOMPARE(bar()->shownFrame(), 3);
    QVERIFY(shows(4));
    QVERIFY(!shows(3));
    second = 59;
    bar()->onRecTimerOut();
    // 59 % 5 = 4, the last frame, so the highest second of a minute still gives a valid index.
    QCOMPARE(bar()->shownFrame(), 4);
    bar()->setSysBarState(SysBarState_Normal);
    bar()->setSecondSource([] { return QTime::currentTime().second(); });
}

void SystemStatusBarTest::recordingIcon_partsCountAsFrames_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("frames");
    // An empty text still counts as one part. The frame count is therefore at least 1 and the
    // remainder never divides by zero.
    QTest::newRow("empty text: one empty frame") << "" << 1;
    QTest::newRow("no separator") << kFrame.arg(1) << 1;
    QTest::newRow("two") << kFrame.arg(1) + ";" + kFrame.arg(2) << 2;
    // Splitting keeps the empty part between the two separators: picture 1, nothing, picture 2
    // make three frames.
    QTest::newRow("empty part counts") << kFrame.arg(1) + ";;" + kFrame.arg(2) << 3;
}

void SystemStatusBarTest::recordingIcon_partsCountAsFrames()
{
    QFETCH(QString, names);
    QFETCH(int, frames);
    bar()->setRecordingIcon(names);
    QCOMPARE(bar()->frameCount(), frames);
    // With the clock fixed at second 1 the expected index is 1 % 1 = 0, 1 % 2 = 1 and 1 % 3 = 1.
    // In the last case the frame chosen is the empty part, and the tick has to cope with it.
    bar()->setSecondSource([] { return 1; });
    bar()->onRecTimerOut();
    QCOMPARE(bar()->shownFrame(), 1 % frames);
    bar()->setSecondSource([] { return QTime::currentTime().second(); });
}

void SystemStatusBarTest::states_stopAndStartTheAnimation()
{
    bar()->setNormalIcon(QStringLiteral(":/skins/Elegance/tray/tray_normal.png"));
    bar()->setPauseIcon(QStringLiteral(":/skins/Elegance/tray/tray_pause.png"));
    bar()->setRecordingIcon(kFrame.arg(1) + QLatin1Char(';') + kFrame.arg(2));
    // Kept as the reference for the end of the test, where a return to the normal state must bring
    // back exactly this picture.
    const QImage idle = bar()->icon().pixmap(22).toImage();
    QVERIFY(!idle.isNull());
    int second = 7;
    bar()->setSecondSource([&second] { return second; });
    const auto showsFrame = [this](int picture) {
        return bar()->icon().pixmap(22).toImage().convertToFormat(QImage::Format_ARGB32)
            == QPixmap(kFrame.arg(picture)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    bar()->setSysBarState(SysBarState_Recording);
    // 7 % 2 = 1, so entering the recording state must choose the second picture by itself; the
    // test never calls onRecTimerOut().
    QVERIFY(bar()->isAnimating());
    QCOMPARE(bar()->state(), SysBarState_Recording);
    // The clock's frame shows before any tick, never a blank item.
    QCOMPARE(bar()->shownFrame(), 1);
    QVERIFY(showsFrame(2));
    // An open preview and a pause look the same in the tray: the animation stops and the pause
    // picture shows.
    for (SysBarState still : { SysBarState_Preview, SysBarState_Pause }) {
        bar()->setSysBarState(still);
        QVERIFY(!bar()->isAnimating());
        QCOMPARE(bar()->icon().pixmap(22).toImage(),
                 QPixmap(QStringLiteral(":/skins/Elegance/tray/tray_pause.png")).toImage());
    }
    // A resume shows its frame at once too.
    second = 8;
    // 8 % 2 = 0, so the resume must show picture 1. Since picture 2 was the last frame before the
    // pause, a frame merely remembered from then would be noticed.
    bar()->setSysBarState(SysBarState_Recording);
    QCOMPARE(bar()->shownFrame(), 0);
    QVERIFY(showsFrame(1));
    bar()->setSecondSource([] { return QTime::currentTime().second(); });
    bar()->setSysBarState(SysBarState_Normal);
    QVERIFY(!bar()->isAnimating());
    QCOMPARE(bar()->icon().pixmap(22).toImage(), idle);

    // No animation given: the tick leaves the icon alone.
    bar()->setRecordingIcon(QString());
    bar()->setSysBarState(SysBarState_Normal);
}

void SystemStatusBarTest::panelClick_reachesReceiversBeforeMenuHides()
{
    bar()->onActivated(QSystemTrayIcon::Trigger);
    QVERIFY(bar()->menu()->isVisible());
    bool menuOpenAtSignal = false;
    int snaps = 0;
    // The receiver is connected in the same thread, so it runs inside the button's click() and
    // records whether the menu is open at that very moment. Looking only after the click could not
    // tell which came first.
    QMetaObject::Connection c = connect(bar(), &SystemStatusBar::sigSnap, this, [&] {
        ++snaps;
        menuOpenAtSignal = bar()->menu()->isVisible();
    });
    bar()->panel()->form()->btnSnapshot->click();
    // The lambda refers to local variables while the test object it is tied to lives on, so the
    // connection has to end with this function. It is cut before the checks, because a failed
    // check returns at once.
    disconnect(c);
    QCOMPARE(snaps, 1);
    QVERIFY(menuOpenAtSignal);
    QVERIFY(!bar()->menu()->isVisible());
}

void SystemStatusBarTest::panelClick_relaysShowFirst_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("cameraOnly");
    QTest::addColumn<QStringList>("expected");
    // A start, the settings and home first ask for the window they belong to and then send the
    // request; a camera-only start asks for the camera window instead of the main one. Stop and
    // pause are sent alone and bring up no window.
    QTest::newRow("start while idle") << "recGif" << false << false
                                      << QStringList{ "sigShowMain", "sigStartOrStop" };
    QTest::newRow("stop while recording") << "btnStop" << true << false << QStringList{ "sigStartOrStop" };
    QTest::newRow("start, camera-only") << "recGif" << false << true
                                        << QStringList{ "sigShowCamera", "sigStartOrStop" };
    QTest::newRow("settings") << "btnSetting" << false << false << QStringList{ "sigShowMain", "sigSetting" };
    QTest::newRow("home") << "btnHome" << false << false << QStringList{ "sigShowMain", "sigHome" };
    QTest::newRow("pause") << "btnPause" << true << false << QStringList{ "sigPauseOrResume" };
}

void SystemStatusBarTest::panelClick_relaysShowFirst()
{
    QFETCH(QString, button);
    QFETCH(bool, recording);
    QFETCH(bool, cameraOnly);
    QFETCH(QStringList, expected);
    Flags f;
    f.recording = recording;
    f.cameraOnly = cameraOnly;
    setFlags(f);
    // One list shared by all the connections keeps the order across different signals, which a
    // separate QSignalSpy for each signal could not show.
    QStringList order;
    QList<QMetaObject::Connection> cs;
    // The parameter is auto because one helper takes several signals of the item. The name is a
    // string literal, so the copied pointer stays valid for as long as the connection does.
    const auto watch = [&](auto signal, const char* name) {
        cs << connect(bar(), signal, this, [&order, name] { order << QString::fromLatin1(name); });
    };
    watch(&SystemStatusBar::sigShowMain, "sigShowMain");
    watch(&SystemStatusBar::sigShowCamera, "sigShowCamera");
    watch(&SystemStatusBar::sigStartOrStop, "sigStartOrStop");
    watch(&SystemStatusBar::sigSetting, "sigSetting");
    watch(&SystemStatusBar::sigHome, "sigHome");
    watch(&SystemStatusBar::sigPauseOrResume, "sigPauseOrResume");
    Ui_FrmTrayMenu* ui = bar()->panel()->form();
    // click() does nothing on a disabled button, so everything this test presses is enabled first.
    // It is needed: noTrayHost_noItemAndSettersSafe() leaves stop disabled, and init() turns home
    // off and does not touch stop.
    bar()->setStopEnable(true);
    bar()->panel()->setOtherEnable(true);
    bar()->panel()->setHomeEnable(true);
    // recGif is driven by emitting its signal and not looked up as a QToolButton like the others.
    // Emitting ignores the enabled state, so no setRecEnable() call is needed here.
    if (button == QLatin1String("recGif"))
        emit ui->recGif->clicked();
    else
        bar()->panel()->findChild<QToolButton*>(button)->click();
    // The same test object receives the signals in every row. Connections left over would go on
    // writing into a list that no longer exists.
    for (const auto& c : cs)
        disconnect(c);
    // The whole list is compared, so an extra or repeated signal among the six watched fails as
    // surely as a wrong order.
    QCOMPARE(order, expected);
}

void SystemStatusBarTest::adjustFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("productBrand");
    QTest::addColumn<QString>("suffixBrand");
    QTest::addColumn<QString>("expected");
    QTest::newRow("other brand: unchanged") << ":/s/tray_normal.png" << "Recorder" << "Acme" << ":/s/tray_normal.png";
    // Both brands are empty and thus equal, yet the name is unchanged: an empty suffix brand
    // switches the rule off before equality matters.
    QTest::newRow("no suffix brand: unchanged") << ":/s/tray_normal.png" << "" << "" << ":/s/tray_normal.png";
    QTest::newRow("case differs: unchanged") << "/a/tray_normal.png" << "acme" << "Acme" << "/a/tray_normal.png";
    // The base name tray_normal has 11 letters. The lower-case suffix goes in after the first 10,
    // giving tray_norma + _acme + l, and the extension is dropped.
    QTest::newRow("brand: suffix at 10, no extension") << "/a/tray_normal.png" << "Acme" << "Acme" << "/a/tray_norma_acmel";
    // The base name has only 4 letters, so position 10 lies beyond its end and the suffix is
    // simply appended.
    QTest::newRow("short base name: suffix at its end") << "/a/idle.png" << "Acme" << "Acme" << "/a/idle_acme";
    // The base name is what stands before the first dot, tray_pause. It has exactly 10 letters, so
    // position 10 is its end, and .2x goes together with .png.
    QTest::newRow("first dot ends the base") << "/a/tray_pause.2x.png" << "Acme" << "Acme" << "/a/tray_pause_acme";
}

void SystemStatusBarTest::adjustFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, productBrand);
    QFETCH(QString, suffixBrand);
    QFETCH(QString, expected);
    QCOMPARE(adjustFileNameForBrand(name, productBrand, suffixBrand), expected);
    // The shipped product names no suffix brand: every name passes unchanged.
    QCOMPARE(::adjustFileName(name), name);
}

void SystemStatusBarTest::panel_startAndStopEmitSameSignal()
{
    // A panel of its own that is never shown. click() needs an enabled button, not a visible one,
    // so buttons on both pages can be pressed without switching between them.
    FrmTrayMenu panel;
    QSignalSpy spy(&panel, &FrmTrayMenu::sigStartOrStop);
    emit panel.form()->recGif->clicked();
    panel.form()->btnStop->click();
    // Start and stop arrive as one signal without saying which was pressed, so a receiver has to
    // know from the recording state what is meant. The pause and resume buttons below share a
    // signal in the same way.
    QCOMPARE(spy.count(), 2);
    QSignalSpy snaps(&panel, &FrmTrayMenu::sigSnap);
    panel.form()->btnSnapshot->click();
    panel.form()->btnSnapshot_2->click();
    QCOMPARE(snaps.count(), 2);
    QSignalSpy pauses(&panel, &FrmTrayMenu::sigPauseOrResume);
    panel.form()->btnPause->click();
    panel.form()->btnResume->click();
    QCOMPARE(pauses.count(), 2);
}

void SystemStatusBarTest::panel_initRecordingShowsPause()
{
    FrmTrayMenu panel;
    // Put into the paused state first, so that initRecording() has a visible resume button and a
    // status text to undo.
    panel.initPasuing(true);
    // isHidden() and not isVisible(): the panel itself is never shown, so isVisible() would be
    // false for every button in it. isHidden() tells whether this button was hidden on its own
    // account.
    QVERIFY(!panel.form()->btnResume->isHidden());
    QCOMPARE(panel.form()->lblStatus->text(), QStringLiteral("Paused"));
    panel.initRecording();
    QVERIFY(panel.form()->btnResume->isHidden());
    QVERIFY(!panel.form()->btnPause->isHidden());
    QCOMPARE(panel.form()->lblStatus->text(), QStringLiteral("Recording..."));
    QCOMPARE(panel.form()->stackedWidget->currentWidget(), panel.form()->pageRecording);
    panel.setRecordInfo(QStringLiteral("00:01:02"), QStringLiteral("3MB/40GB"));
    QCOMPARE(panel.form()->lblDuration->text(), QStringLiteral("00:01:02"));
    // Going back to normal must clear the duration set just above as well as the status, or the
    // next recording would open with the old figures.
    panel.initNormal();
    QVERIFY(panel.form()->lblDuration->text().isEmpty());
    QVERIFY(panel.form()->lblStatus->text().isEmpty());
    QCOMPARE(panel.form()->btnHome->toolTip(), QStringLiteral("Home"));
    QCOMPARE(panel.form()->btnSnapshot_2->toolTip(), QStringLiteral("Screen Capture"));
}

void SystemStatusBarTest::panel_otherDisabledWinsOverHome()
{
    FrmTrayMenu panel;
    panel.setOtherEnable(false);
    // Asking for home while the other buttons are disabled has no visible effect yet.
    panel.setHomeEnable(true);
    QVERIFY(!panel.form()->btnHome->isEnabled());
    QVERIFY(!panel.form()->btnSetting->isEnabled());
    // Home comes back without a second setHomeEnable() call, so the earlier request must not be
    // lost while the other buttons are disabled.
    panel.setOtherEnable(true);
    QVERIFY(panel.form()->btnHome->isEnabled());
    // The dependence goes one way only: turning home off leaves the settings button enabled.
    panel.setHomeEnable(false);
    QVERIFY(!panel.form()->btnHome->isEnabled());
    QVERIFY(panel.form()->btnSetting->isEnabled());
}

// The tests show menus, dialogs and pixmaps, so they need the full application object this macro
// creates; QTEST_GUILESS_MAIN would not do here.
QTEST_MAIN(SystemStatusBarTest)
#include "tst_systemstatusbar.moc"
