// The preferences dialog on the offscreen platform, with the fake engine's
// codec table: the page it opens on and the navigation that follows the
// scrolling; every control loaded from its setting and saved back; the
// question on closing; the Output group's container, frame-rate and codec
// rules; the Mouse group's swatches and effect buttons. Message boxes and
// the colour dialog are answered through the framework's seam.
#include "core/recordparameter.h"
#include "core/utils.h"
#include "engine/fake/fakeengine.h"
#include "framework/ovcolordialog.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "platform/fakehotkeybackend.h"
#include "platform/hotkeystore.h"
#include "preferences/dlghotkeymessage.h"
#include "preferences/framemasshotcut.h"
#include "preferences/nsviewwidget.h"
#include "preferences/optiondialog.h"

#include "widgets/ovautomovescrollarea.h"

#include "../support/filepanelanswers.h"
#include "../support/labelfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// A key that was never written gives an invalid QVariant, which some cases use to tell "not saved"
// from "saved as 0 or false".
QVariant stored(const char* key)
{
    return OvSettings::instance()->applicationParam(QLatin1String(key));
}

// Writes straight to the settings. A dialog that is already open does not pick this up; the cases
// store first and then call open().
void store(const char* key, const QVariant& value)
{
    OvSettings::instance()->setApplicationParam(QLatin1String(key), value);
}

// In list order, so comparing the result checks the sequence of the items as well as their texts.
QStringList itemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The texts of the message boxes shown since the last reset.
QStringList boxTexts()
{
    QStringList texts;
    for (const OvTest::ExecRecord& r : OvTest::execLog())
        texts << r.text;
    return texts;
}

} // namespace

// Each case works on a settings file, a fake engine and a hotkey store that start out empty or
// fresh. The usual path is store(), open(), change controls, accept(), and then stored() to see
// what was written.
class OptionDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void page_checksButtonAndShowsGroup_data();
    void page_checksButtonAndShowsGroup();
    void scrolling_movesTheCheck();
    void checkBoxes_loadAndSave_data();
    void checkBoxes_loadAndSave();
    void combos_loadAndSave_data();
    void combos_loadAndSave();
    void folders_browseAndSave();
    void restore_thenOk_storesDefaults();
    void updateSwitches_hiddenAndKeptAsStored_data();
    void updateSwitches_hiddenAndKeptAsStored();
    void closing_asksOnlyForComparedChanges_data();
    void closing_asksOnlyForComparedChanges();
    void ok_savesWithoutAsking_escapeRejects();
    void gif_ratesAndNoticeNeverAtLoad();
    void codec_cancelReturnsToLastAccepted();
    void refusedContainer_leavesConsistentLists();
    void unknownStoredFormats_fallBack();
    void mouse_swatchesAndColourDialog();
    void mouse_effectButtonsAndCursorSwitch();
    void links_openDesktopSettingsOrHide_data();
    void links_openDesktopSettingsOrHide();
    void aboutAudioPlugin_runsStatusPage();
    void hotkeyCleared_staysClearedForTheReminder();
    void skin_everyGroupShowsWhole();

private:
    std::unique_ptr<OptionDialog> open(int page = -1);

    // Stands in for the real engine and supplies the codec lists, so it has to exist before a
    // dialog is opened. Cases change its answers through setFormatCodecs.
    std::unique_ptr<FakeEngine> m_fake;
    // Holds the settings file of the current case and removes it when the next case replaces the
    // directory.
    std::unique_ptr<QTemporaryDir> m_home;
};

void OptionDialogTest::initTestCase()
{
    HotkeyBackend::setInstance(std::make_unique<FakeHotkeyBackend>());
}

void OptionDialogTest::init()
{
    OvTest::reset();
    OvTest::setStrict(true); // a box nobody answers fails instead of hanging
    m_home = std::make_unique<QTemporaryDir>();
    // Has to come before anything reads a setting, or the case would start from the values of the
    // one before.
    OvTest::setSettingsFile(m_home->filePath(QStringLiteral("settings.ini")));
    // RecordParameter keeps what it has read. Released here, the next instance() reads the new
    // file.
    RecordParameter::release();
    // Hotkeys are kept in a store of their own, so the new settings file does not reset them and
    // each key is removed by hand.
    for (const char* key : {"keysPause", "keysStop", "keysSnapshot", "keysWebCam", "keysFloat"})
        HotkeyStore::instance()->remove(QLatin1String(key));
    m_fake = std::make_unique<FakeEngine>();
}

// Drops the process-wide helpers a case may have set, so that none of them acts on the next case.
void OptionDialogTest::cleanup()
{
    Utils::setFileDialogHook(nullptr);
    m_fake.reset();
    RecordParameter::release();
    OvTest::reset();
}

std::unique_ptr<OptionDialog> OptionDialogTest::open(int page)
{
    RecordParameter::release(); // read what the case stored
    auto dlg = std::make_unique<OptionDialog>();
    // The page is chosen before init() runs, and the page tests below rely on it holding after the
    // controls are loaded and laid out.
    dlg->showSettingPage(page);
    dlg->init();
    return dlg;
}

// The page numbers do not follow the order on the page: Recording is page 3 but sits at the top.
// So both -1 and 7, which name no page, end up with the Recording button checked.
void OptionDialogTest::page_checksButtonAndShowsGroup_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("group");
    QTest::newRow("mouse") << 0 << "btnMouse" << "gbMouse";
    QTest::newRow("output") << 1 << "btnOutput" << "gbOutput";
    QTest::newRow("hotkeys") << 2 << "btnHotkeys" << "gbHotkeys";
    QTest::newRow("recording") << 3 << "btnRecording" << "gbRecording";
    QTest::newRow("other: the top") << -1 << "btnRecording" << "gbRecording";
    QTest::newRow("out of range: the top") << 7 << "btnRecording" << "gbRecording";
}

void OptionDialogTest::page_checksButtonAndShowsGroup()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(QString, group);
    auto dlg = open(page);
    dlg->resize(700, 420); // smaller than the page, so it must scroll
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    Ui_OptionDialog* ui = dlg->form();
    // Joins the names of all checked buttons, so none checked or two checked at once fails the
    // comparison just as a wrong one does.
    const auto checked = [ui] {
        QString names;
        for (QPushButton* b : ui->frmButtom->findChildren<QPushButton*>())
            if (b->isChecked())
                names += b->objectName();
        return names;
    };
    QCOMPARE(checked(), button);
    auto* g = dlg->findChild<QGroupBox*>(group);
    QScrollBar* bar = ui->scrollArea->verticalScrollBar();
    // The group's top (its title) at the top of the view, or as near as the page goes;
    // without a page, the page's own top.
    const auto top = [&] { return g->mapTo(ui->scrollArea->viewport(), QPoint(0, 0)).y(); };
    // Only 0 to 3 name a page. For other numbers the test expects the scroll bar at 0 instead of a
    // group at the top.
    const bool requested = page >= 0 && page <= 3;
    // Retried, since the scrolling may finish only after the dialog is laid out. For a requested
    // page either the group's top is at 0, or the bar is at its maximum and the group lies
    // somewhat lower because the page ends there.
    QTRY_VERIFY2(requested ? top() == 0 || (bar->value() == bar->maximum() && top() > 0)
                           : bar->value() == 0 && top() >= 0,
                 qPrintable(QStringLiteral("the group's top at %1").arg(top())));
    QCOMPARE(checked(), button); // still, once laid out
}

void OptionDialogTest::scrolling_movesTheCheck()
{
    auto dlg = open();
    dlg->resize(700, 420);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    Ui_OptionDialog* ui = dlg->form();
    QScrollBar* bar = ui->scrollArea->verticalScrollBar();
    // Without a scroll range the loop below would have little to check, so a page that fits as a
    // whole is a failure here.
    QVERIFY(bar->maximum() > 0);
    const QList<QPair<QGroupBox*, QPushButton*>> groups = {
        {ui->gbMouse, ui->btnMouse}, {ui->gbHotkeys, ui->btnHotkeys}, {ui->gbOutput, ui->btnOutput},
        {ui->gbRecording, ui->btnRecording}};
    for (const auto& [group, button] : groups) {
        // Four pixels past the group's upper edge, so the position lies clearly inside this group
        // and not on the border with the one above.
        const int top = group->y() + 4;
        if (top > bar->maximum())
            continue; // the last groups cannot reach the top
        bar->setValue(top);
        QVERIFY2(button->isChecked(), qPrintable(group->objectName()));
        // The check moves and does not add up: exactly one navigation button may be checked at any
        // position.
        int checked = 0;
        for (QPushButton* b : ui->frmButtom->findChildren<QPushButton*>())
            checked += b->isChecked();
        QCOMPARE(checked, 1);
    }
    // A wheel turn on the page also updates the check.
    bar->setValue(ui->gbHotkeys->y() + 4);
    QVERIFY(ui->btnHotkeys->isChecked());
    // Puts the check out of step with the scroll position on purpose. The wheel event that follows
    // has to correct it.
    ui->btnRecording->setChecked(true);
    // An angle of -120 is one notch of a usual wheel, turned down.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(ui->scrollAreaWidgetContents, &wheel);
    QVERIFY(!ui->btnRecording->isChecked());
}

// Hidden controls are listed with the visible ones because they too are loaded and saved; a row
// not shown must not change its setting. The inverted column marks a box whose check means the
// opposite of the stored value.
void OptionDialogTest::checkBoxes_loadAndSave_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<bool>("shown");
    QTest::newRow("countdown") << "CountDown" << "chbCountdown" << false << true;
    QTest::newRow("beep") << "beep" << "chbBeep" << false << true;
    QTest::newRow("boundary") << "ShowBoundary" << "chbShowBoundary" << false << true;
    QTest::newRow("hide float") << "HideFloat" << "chbHideFloatBar" << false << true;
    QTest::newRow("move region") << "MoveRegion" << "chbMoveRegion" << false << true;
    // A stored true gives an unchecked box and a stored false a checked one, the only row where
    // the two differ.
    QTest::newRow("auto save, inverted") << "AutoSave" << "chbAutoPerview" << true << true;
    QTest::newRow("exclude float") << "excludeFloatBar" << "chbExcludeFloatBar" << false << true;
    QTest::newRow("cursor") << "MouseOpt/CursorEnable" << "chbCursor" << false << true;
    QTest::newRow("indicate") << "MouseOpt/Indicate" << "chbIndicate" << false << true;
    QTest::newRow("hidden: auto update") << "Framework/AutoUpdate" << "chbAutoUpdates" << false << false;
    QTest::newRow("hidden: hide desktop") << "HideDesktop" << "chbHideIcon" << false << false;
    QTest::newRow("hidden: hide taskbar") << "HideTaskbar" << "chbAutoHide" << false << false;
    QTest::newRow("hidden: hide main") << "HideMain" << "chbHidePannel" << false << false;
    QTest::newRow("hidden: mini") << "mini" << "chbOnlyMini" << false << false;
    QTest::newRow("hidden: theme") << "FollowSystemTheme" << "chbFollowTheme" << false << false;
    // The only radio button in the table, which is why the test has to switch it differently from
    // the check boxes.
    QTest::newRow("close exits, hidden without a tray") << "CloseWhenClos" << "rdbExit" << false << false;
}

void OptionDialogTest::checkBoxes_loadAndSave()
{
    QFETCH(QString, key);
    QFETCH(QString, control);
    QFETCH(bool, inverted);
    QFETCH(bool, shown);
    const QByteArray k = key.toLatin1();
    // Both starting values are tried, so a control that ignores its setting and always shows one
    // state fails in one of the two rounds.
    for (const bool value : {true, false}) {
        store(k, value);
        auto dlg = open();
        dlg->show();
        auto* box = dlg->findChild<QAbstractButton*>(control);
        QVERIFY(box);
        // Not-equal works as an exclusive or: without inversion the box equals the value, with
        // inversion it is the opposite.
        QCOMPARE(box->isChecked(), value != inverted);
        QCOMPARE(box->isVisible(), shown);
        // OK keeps what was loaded, the hidden rows included.
        dlg->accept();
        QCOMPARE(stored(k).toBool(), value);

        // The right side runs first, so the new dialog is built before the old one is destroyed.
        // Pointers into the old dialog are dead afterwards, and the control is looked up again
        // below.
        dlg = open();
        box = dlg->findChild<QAbstractButton*>(control);
        // A radio button in a group is turned off by checking another one. So a stored true is
        // changed by checking rdbMinimize, and a stored false by checking the button itself.
        if (auto* radio = qobject_cast<QRadioButton*>(box))
            (value ? dlg->form()->rdbMinimize : radio)->setChecked(true);
        else
            box->setChecked(!box->isChecked());
        dlg->accept();
        QCOMPARE(stored(k).toBool(), !value);
    }
}

// The numbers are the stored codes, not positions in the list: 25 fps is stored as 25, and
// JPG/JPEG as 12. A list whose items are reordered must still save the same numbers.
void OptionDialogTest::combos_loadAndSave_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<int>("after");
    QTest::newRow("container") << "VideoFormat" << 0 << "cbType" << "MP4" << "M4V" << 2;
    QTest::newRow("frame rate") << "VideoFrameRate" << 25 << "cbVideoFrameRate" << "25 fps" << "24 fps" << 24;
    QTest::newRow("frame rate 60: no warning") << "VideoFrameRate" << 60 << "cbVideoFrameRate" << "60 fps"
                                               << "20 fps" << 20;
    // HEVC asks a question when a user picks it. Loading it from the settings must not, and going
    // back to H.264 asks nothing either.
    QTest::newRow("codec HEVC: no question") << "VideoCodec" << 2 << "cbVideoCodec" << "HEVC" << "H.264" << 1;
    QTest::newRow("video quality") << "VideoQuality" << 5 << "cbVideoQuality" << "Highest" << "Lowest" << 1;
    QTest::newRow("audio quality") << "AudioQuality" << 2 << "cbAudioQuality" << "Low" << "Lossless" << 6;
    QTest::newRow("audio format") << "AudioFormat" << 9 << "cbAudioFormat" << "FLAC" << "OPUS" << 8;
    QTest::newRow("image format") << "ImageFormat" << 14 << "cmbImgFormat" << "TIFF" << "JPG/JPEG" << 12;
}

void OptionDialogTest::combos_loadAndSave()
{
    QFETCH(QString, key);
    QFETCH(int, before);
    QFETCH(QString, combo);
    QFETCH(QString, shown);
    QFETCH(QString, choose);
    QFETCH(int, after);
    const QByteArray k = key.toLatin1();
    store(k, before);
    auto dlg = open();
    auto* c = dlg->findChild<QComboBox*>(combo);
    QCOMPARE(c->currentText(), shown);
    QVERIFY2(OvTest::execLog().isEmpty(), "loading asked or warned");
    // Chosen by its text, so the test does not depend on where the item stands in the list.
    c->setCurrentIndex(c->findText(choose));
    dlg->accept();
    QCOMPARE(stored(k).toInt(), after);
    QVERIFY(OvTest::execLog().isEmpty());
    // The next dialog shows the choice.
    dlg = open();
    // Reads the saved number back through the loading code, so saving and loading are checked to
    // use the same mapping.
    QCOMPARE(dlg->findChild<QComboBox*>(combo)->currentText(), choose);
}

void OptionDialogTest::folders_browseAndSave()
{
    QTemporaryDir videos;
    QTemporaryDir shots;
    // Not writable, whoever runs the test.
    const QString readOnly = QStringLiteral("/proc");
    // Used up one by one in the order of the clicks: the video folder, a refused snapshot folder,
    // an accepted one. The fourth browse finds the list empty, which counts as a cancelled panel.
    QStringList answers{videos.path(), readOnly, shots.path()};
    QStringList titles;
    answerFilePanelsFrom(answers, titles);
    // For the one box that the folder without write access brings up. Queued in advance because
    // the box is answered while the click is still being handled.
    OvTest::queueAnswers({QMessageBox::Ok});
    auto dlg = open();
    const QString videoBefore = dlg->form()->edtSaveFile->text();
    QVERIFY(!videoBefore.isEmpty());
    dlg->form()->btnOutputFolderBrowse->click();
    QCOMPARE(dlg->form()->edtSaveFile->text(), videos.path());
    // A folder that cannot be written is refused; the row keeps its folder.
    dlg->form()->btnSnapshotBrowse->click();
    const QString shotBefore = dlg->form()->edtSnapshotFile->text();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("\"%1\" is not writable, please select another one.")
                                         .arg(readOnly)});
    dlg->form()->btnSnapshotBrowse->click();
    QCOMPARE(dlg->form()->edtSnapshotFile->text(), shots.path());
    // Three panels so far, all with the same title, for the video and the snapshot folder alike.
    QCOMPARE(titles, QStringList(3, QStringLiteral("Select Output Folder")));
    // A cancelled panel changes nothing.
    dlg->form()->btnSnapshotBrowse->click();
    QCOMPARE(dlg->form()->edtSnapshotFile->text(), shots.path());
    QVERIFY(shotBefore != shots.path());
    // Nothing is written before OK.
    QCOMPARE(Utils::getVideoOutputPath(), videoBefore);
    // Up to here the chosen folders live in the two text fields only; accept() writes both.
    dlg->accept();
    QCOMPARE(Utils::getVideoOutputPath(), videos.path());
    QCOMPARE(Utils::getSnapshotPath(), shots.path());
}

// Every setting that is to be restored first gets a value other than its default, so a control the
// restore forgets would be saved with the wrong one. The update switches are stored too, to prove
// that they are left alone.
void OptionDialogTest::restore_thenOk_storesDefaults()
{
    QTemporaryDir videos;
    Utils::setVideoOutputPath(videos.path());
    store("VideoFormat", 0);
    store("VideoFrameRate", 24);
    store("VideoQuality", 6);
    store("AudioQuality", 1);
    store("AudioFormat", 9);
    store("ImageFormat", 13);
    store("mini", false);
    store("HideMain", false);
    store("CountDown", false);
    store("beep", true);
    store("MouseOpt/MouseClick", 2);
    store("MouseOpt/ColorHighLight", QStringLiteral("#3788e4"));
    store("MouseOpt/ColorNormal", QStringLiteral("#123456"));
    store("Framework/UpdateMode", 3);
    store("Framework/AutoUpdate", false);
    auto dlg = open();
    // Changes the controls only. The checks up to accept() look at the form, the ones after it at
    // the settings.
    dlg->onRestor();
    Ui_OptionDialog* ui = dlg->form();
    QVERIFY(ui->btnClick2->isChecked());
    QVERIFY(ui->btnArea1->isChecked());
    QVERIFY(ui->btnAreaChoose->styleSheet().contains(QLatin1String("#ffffff")));
    // isHidden and not isVisible, because the dialog itself was never shown and nothing in it is
    // visible.
    QVERIFY(ui->frmClickColor->isHidden());
    dlg->accept();
    QCOMPARE(stored("VideoFormat").toInt(), 1);
    QCOMPARE(stored("VideoFrameRate").toInt(), 30);
    // Not stored above, so this shows that OK writes the codec even when it had no entry before.
    QCOMPARE(stored("VideoCodec").toInt(), 1);
    QCOMPARE(stored("VideoQuality").toInt(), 3);
    QCOMPARE(stored("AudioQuality").toInt(), 4);
    QCOMPARE(stored("AudioFormat").toInt(), 6);
    QCOMPARE(stored("ImageFormat").toInt(), 11);
    QCOMPARE(stored("mini").toBool(), true);
    QCOMPARE(stored("HideMain").toBool(), true);
    QCOMPARE(stored("CountDown").toBool(), true);
    QCOMPARE(stored("beep").toBool(), false);
    QCOMPARE(stored("MouseOpt/MouseClick").toInt(), 0);
    // Compared as colours, so the spelling of the stored text, such as upper or lower case digits,
    // does not matter.
    QCOMPARE(QColor(stored("MouseOpt/ColorHighLight").toString()), QColor(QStringLiteral("#ffb517")));
    QCOMPARE(QColor(stored("MouseOpt/ColorNormal").toString()), QColor(QStringLiteral("#d9252b")));
    // The hidden update switches are no defaults the user could see restored.
    QCOMPARE(stored("Framework/UpdateMode").toInt(), 3);
    QCOMPARE(stored("Framework/AutoUpdate").toBool(), false);
    QCOMPARE(Utils::getVideoOutputPath(), Utils::getOriginalVideoOutputPath());
}

// No update service serves the program here: both update switches are hidden, and
// whatever mode is stored (1 and 3 are the switch's, others the framework's) outlives OK.
void OptionDialogTest::updateSwitches_hiddenAndKeptAsStored_data()
{
    // Mode 2 is the telling row: the switch knows only 1 and 3, so it loads as unchecked, and
    // saving it naively would turn the 2 into a 1.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("autoUpdate");
    QTest::newRow("on exit, auto") << 3 << true;
    QTest::newRow("manual, no auto") << 1 << false;
    QTest::newRow("another mode") << 2 << true;
}

void OptionDialogTest::updateSwitches_hiddenAndKeptAsStored()
{
    QFETCH(int, mode);
    QFETCH(bool, autoUpdate);
    store("Framework/UpdateMode", mode);
    store("Framework/AutoUpdate", autoUpdate);
    auto dlg = open();
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    Ui_OptionDialog* ui = dlg->form();
    // The group around the switches is visible, so the two checks below speak about the switches
    // themselves and not about a hidden parent.
    QVERIFY(ui->gbSystem->isVisible());
    QVERIFY(!ui->chbAutoUpdates->isVisible());
    QVERIFY(!ui->chbUpdateOnExit->isVisible());
    // Although hidden, the switch is loaded: checked for mode 3, unchecked for the others.
    QCOMPARE(ui->chbUpdateOnExit->isChecked(), mode == 3);
    // Beep has no stored value and starts off, so one click turns it on. It proves that accept()
    // did write while the update settings kept their values.
    ui->chbBeep->click(); // something else changes and is saved
    dlg->accept();
    QCOMPARE(stored("Framework/UpdateMode").toInt(), mode);
    QCOMPARE(stored("Framework/AutoUpdate").toBool(), autoUpdate);
    QCOMPARE(stored("beep").toBool(), true);
}

// The question depends on which settings the dialog compares, not on whether something was
// touched. Yes saves and closes, No closes without saving, Cancel leaves the dialog open.
void OptionDialogTest::closing_asksOnlyForComparedChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("nothing changed") << "" << 0 << true << false;
    QTest::newRow("beep, Yes") << "beep" << int(QMessageBox::Yes) << true << true;
    QTest::newRow("beep, No") << "beep" << int(QMessageBox::No) << true << false;
    QTest::newRow("beep, Cancel") << "beep" << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("container, No") << "container" << int(QMessageBox::No) << true << false;
    QTest::newRow("update on exit, Yes") << "update on exit" << int(QMessageBox::Yes) << true << true;
    // Audio quality, the area colour, the indicator and the automatic update are not among the
    // compared settings. Changed by themselves they raise no question, and closing drops them.
    QTest::newRow("uncompared only") << "uncompared" << 0 << true << false;
}

void OptionDialogTest::closing_asksOnlyForComparedChanges()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    auto dlg = open();
    dlg->show();
    Ui_OptionDialog* ui = dlg->form();
    if (change == QLatin1String("beep")) {
        ui->chbBeep->click();
    } else if (change == QLatin1String("container")) {
        ui->cbType->setCurrentIndex(1);
    } else if (change == QLatin1String("update on exit")) {
        ui->chbUpdateOnExit->click();
    } else if (change == QLatin1String("uncompared")) {
        ui->cbAudioQuality->setCurrentIndex(0);
        ui->btnArea3->click();
        ui->chbIndicate->click();
        ui->chbAutoUpdates->click();
    }
    // Queued only where a question is expected. In the other rows a box would find no answer, and
    // the strict mode set in init makes that a failure.
    if (answer)
        OvTest::queueAnswers({answer});
    ui->btnCancel->click();
    QCOMPARE(OvTest::execLog().size(), answer ? 1 : 0);
    if (answer)
        QCOMPARE(OvTest::execLog().constFirst().text,
                 QStringLiteral("You have changed some settings. Do you want to save the changes before exiting?"));
    QCOMPARE(dlg->isVisible(), !closed);
    if (closed)
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
    // Released so that the next instance() reads the settings anew instead of showing what is
    // still held in memory.
    RecordParameter::release();
    const bool beepSaved = RecordParameter::instance()->isBeep();
    if (change == QLatin1String("beep"))
        QCOMPARE(beepSaved, saved);
    if (change == QLatin1String("container"))
        QCOMPARE(stored("VideoFormat").isValid(), saved);
    if (change == QLatin1String("update on exit"))
        QCOMPARE(stored("Framework/UpdateMode").toInt(), saved ? 3 : 1);
    if (change == QLatin1String("uncompared")) {
        QVERIFY(!stored("AudioQuality").isValid());
        QVERIFY(!stored("MouseOpt/ColorNormal").isValid());
        QVERIFY(!stored("Framework/AutoUpdate").isValid());
    }
    if (!closed) {
        // The edits stay in the open dialog.
        QVERIFY(ui->chbBeep->isChecked());
        dlg->hide();
    }
}

// Two ways out that never ask: OK saves and accepts, Escape throws the changes away. In this
// Escape differs from the Cancel button, which asks first.
void OptionDialogTest::ok_savesWithoutAsking_escapeRejects()
{
    auto dlg = open();
    dlg->show();
    dlg->form()->chbBeep->click();
    dlg->form()->btnOK->click();
    QVERIFY(OvTest::execLog().isEmpty());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(stored("beep").toBool(), true);

    dlg = open();
    dlg->show();
    // Beep was saved as on a moment ago, so this click turns it off. The setting still being true
    // at the end shows that Escape dropped the change.
    dlg->form()->chbBeep->click();
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QVERIFY(OvTest::execLog().isEmpty());
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QCOMPARE(stored("beep").toBool(), true);
}

void OptionDialogTest::gif_ratesAndNoticeNeverAtLoad()
{
    const QString notice = QStringLiteral("The recorded file size is limited to 400 MB if you choose GIF format.");
    // Container 3 is GIF. No frame rate is stored, so the default of 30 meets a list that does not
    // have it.
    store("VideoFormat", 3);
    auto dlg = open();
    Ui_OptionDialog* ui = dlg->form();
    QCOMPARE(itemTexts(ui->cbVideoFrameRate),
             (QStringList{"3 fps", "4 fps", "5 fps", "6 fps", "7 fps", "8 fps"}));
    // The stored 30 is not a GIF rate: the first item.
    QCOMPARE(ui->cbVideoFrameRate->currentText(), QStringLiteral("3 fps"));
    QCOMPARE(itemTexts(ui->cbVideoCodec), QStringList{QStringLiteral("GIF")});
    // The size notice belongs to choosing GIF, not to opening the dialog with GIF already stored.
    QVERIFY(OvTest::execLog().isEmpty());

    ui->cbType->setCurrentIndex(0); // MOV: five rates, 30 selected, the stored codec
    QCOMPARE(itemTexts(ui->cbVideoFrameRate), (QStringList{"20 fps", "24 fps", "25 fps", "30 fps", "60 fps"}));
    QCOMPARE(ui->cbVideoFrameRate->currentText(), QStringLiteral("30 fps"));
    QCOMPARE(itemTexts(ui->cbVideoCodec),
             (QStringList{"H.264", "HEVC", "Apple ProRes 422", "Apple ProRes 4444"}));
    QCOMPARE(ui->cbVideoCodec->currentText(), QStringLiteral("H.264"));
    // The box comes up inside setCurrentIndex, so its answer has to be waiting before the call.
    OvTest::queueAnswers({QMessageBox::Ok});
    ui->cbType->setCurrentIndex(3);
    QCOMPARE(boxTexts(), QStringList{notice});
    // Choosing GIF by hand selects 4 fps, whereas loading it with an unfit rate fell back to the
    // first item, 3 fps.
    QCOMPARE(ui->cbVideoFrameRate->currentText(), QStringLiteral("4 fps"));
    dlg->accept();
    QCOMPARE(stored("VideoFrameRate").toInt(), 4);
    // The single codec of the GIF list is saved under its own number, 5, and replaces the codec
    // stored for the other containers.
    QCOMPARE(stored("VideoCodec").toInt(), 5);
    QCOMPARE(stored("VideoFormat").toInt(), 3);
}

void OptionDialogTest::codec_cancelReturnsToLastAccepted()
{
    auto dlg = open();
    QComboBox* codec = dlg->form()->cbVideoCodec;
    // Selects a codec by name. An answer is given when a question is expected; nullopt says that
    // there must be none, as strict mode fails on an unanswered box.
    const auto choose = [&](const char* text, std::optional<int> answer) {
        if (answer)
            OvTest::queueAnswers({*answer});
        codec->setCurrentIndex(codec->findText(QLatin1String(text)));
    };
    choose("HEVC", QMessageBox::Cancel);
    QCOMPARE(codec->currentText(), QStringLiteral("H.264"));
    choose("Apple ProRes 4444", QMessageBox::Cancel);
    // Two refusals in a row: the list returns to H.264 and not to the HEVC that was refused
    // before.
    QCOMPARE(codec->currentText(), QStringLiteral("H.264"));
    choose("HEVC", QMessageBox::Ok);
    QCOMPARE(codec->currentText(), QStringLiteral("HEVC"));
    // H.264 asks nothing and is not the last accepted codec after it.
    choose("H.264", std::nullopt);
    choose("Apple ProRes 422", QMessageBox::Cancel);
    // The selection was H.264 just before, yet a refusal goes back to HEVC, the last codec
    // confirmed with OK.
    QCOMPARE(codec->currentText(), QStringLiteral("HEVC"));
    // Four of the five choices asked: HEVC twice, ProRes 4444 and ProRes 422. H.264 did not.
    QCOMPARE(OvTest::execLog().size(), 4);
    QVERIFY(OvTest::execLog().at(0).text.startsWith(QLatin1String("Higher computer configurations")));
    QVERIFY(OvTest::execLog().at(1).text.startsWith(QLatin1String("Apple ProRes is a lossless")));
    dlg->accept();
    QCOMPARE(stored("VideoCodec").toInt(), 2);
}

void OptionDialogTest::refusedContainer_leavesConsistentLists()
{
    const QString refusal = QStringLiteral("We detected your computer system parameters don't support '%1' recording. "
                                           "You can restart the program or use other format to retry.");
    // With no codecs at all for M4V the engine cannot record it, and the dialog has to refuse this
    // container.
    m_fake->setFormatCodecs(OutputVideo_M4V, {}, {});
    store("VideoFormat", 3);
    // Codec 4 is not in the GIF list the dialog opens with. It shows up again after the fall back
    // to MOV, so it has to be remembered in between.
    store("VideoCodec", 4);
    auto dlg = open();
    Ui_OptionDialog* ui = dlg->form();
    OvTest::queueAnswers({QMessageBox::Ok});
    ui->cbType->setCurrentIndex(2); // M4V, refused: back to MOV, with MOV's lists
    QCOMPARE(boxTexts(), QStringList{refusal.arg(QStringLiteral("M4V"))});
    QCOMPARE(ui->cbType->currentText(), QStringLiteral("MOV"));
    // The rates must be those of MOV, not left over from GIF: five items with 30 selected.
    QCOMPARE(ui->cbVideoFrameRate->currentText(), QStringLiteral("30 fps"));
    QCOMPARE(ui->cbVideoFrameRate->count(), 5);
    QCOMPARE(ui->cbVideoCodec->currentText(), QStringLiteral("Apple ProRes 4444"));
    dlg->accept();
    QCOMPARE(stored("VideoFormat").toInt(), 1);
    QCOMPARE(stored("VideoFrameRate").toInt(), 30);
    QCOMPARE(stored("VideoCodec").toInt(), 4);

    // Refused while loading: consistent lists too, and later choices act as usual.
    store("VideoFormat", 2);
    // Two answers for two later boxes: the refusal while the dialog loads and the GIF notice at
    // the end.
    OvTest::queueAnswers({QMessageBox::Ok, QMessageBox::Ok});
    dlg = open();
    ui = dlg->form();
    // The log still holds the first refusal, so the comparison starts after it. Exactly one more
    // box may have come up while loading.
    QCOMPARE(boxTexts().mid(1), QStringList{refusal.arg(QStringLiteral("M4V"))});
    QCOMPARE(ui->cbType->currentText(), QStringLiteral("MOV"));
    QCOMPARE(ui->cbVideoFrameRate->count(), 5);
    QCOMPARE(ui->cbVideoCodec->count(), 4);
    ui->cbType->setCurrentIndex(3);
    // The first refusal, the one while loading, and now the notice make three. Had the dialog
    // still taken itself for loading, the notice would be missing.
    QCOMPARE(OvTest::execLog().size(), 3); // the GIF notice: loading is over
}

void OptionDialogTest::unknownStoredFormats_fallBack()
{
    // Each stored value is unusable in its own way, and each has to fall back without a box. What
    // OK then writes is the replacement, except for the codec.
    store("AudioFormat", 99);   // outside the format list: read as MP3
    store("ImageFormat", 15);   // a format, but no picture format the dialog offers
    store("VideoCodec", 2);
    store("VideoFrameRate", 100000);   // outside 1 to 120: read as 30
    // A container whose only codec has no name here: the codec list is empty.
    m_fake->setFormatCodecs(OutputVideo_MOV, {77}, {1});
    auto dlg = open();
    QCOMPARE(dlg->form()->cbAudioFormat->currentText(), QStringLiteral("MP3"));
    QCOMPARE(dlg->form()->cmbImgFormat->currentText(), QStringLiteral("PNG"));
    // The list can be empty, so there is no current codec to read. Saving has to cope with that.
    QCOMPARE(dlg->form()->cbVideoCodec->count(), 0);
    QCOMPARE(dlg->form()->cbVideoFrameRate->currentText(), QStringLiteral("30 fps"));
    dlg->accept();
    QCOMPARE(stored("AudioFormat").toInt(), 6);
    QCOMPARE(stored("ImageFormat").toInt(), 11);
    // With nothing selected there is no number to save, so the stored codec stays as it was.
    QCOMPARE(stored("VideoCodec").toInt(), 2); // kept, not 0
    QCOMPARE(stored("VideoFrameRate").toInt(), 30);
}

// A stored colour that equals a preset marks that preset; another one is shown on the free swatch,
// which is then the marked one. Here the highlight colour matches the second preset and #123456
// matches none.
void OptionDialogTest::mouse_swatchesAndColourDialog()
{
    store("MouseOpt/ColorHighLight", QStringLiteral("#ffb517"));
    store("MouseOpt/ColorNormal", QStringLiteral("#123456"));
    auto dlg = open();
    Ui_OptionDialog* ui = dlg->form();
    QVERIFY(ui->btnClick2->isChecked());
    QVERIFY(ui->btnAreaChoose->isChecked());
    QCOMPARE(ui->btnAreaChoose->styleSheet(), QStringLiteral("background-color:#123456"));

    // Cancelled: the held colour stays, and so does its mark.
    QColor offered;
    // Returning 0 rejects the dialog. The colour it was opened with is noted first, to check that
    // it starts from the one in use.
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        offered = qobject_cast<QColorDialog*>(d)->currentColor();
        return 0;
    });
    ui->btnClickChoose->click();
    QCOMPARE(offered, QColor(QStringLiteral("#ffb517")));
    // The click on the free swatch may have moved the check already, so a cancelled dialog has to
    // put it back on the preset.
    QVERIFY(ui->btnClick2->isChecked());
    // Accepted: the free swatch shows the colour.
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        // Picks the colour in the dialog itself before accepting it with 1, so the swatch has to
        // read its result from there.
        qobject_cast<QColorDialog*>(d)->setCurrentColor(QColor(QStringLiteral("#00ff80")));
        return 1;
    });
    ui->btnClickChoose->click();
    QVERIFY(ui->btnClickChoose->isChecked());
    QCOMPARE(ui->btnClickChoose->styleSheet(), QStringLiteral("background-color:#00ff80"));
    ui->btnArea3->click(); // a preset
    dlg->accept();
    QCOMPARE(QColor(stored("MouseOpt/ColorHighLight").toString()), QColor(QStringLiteral("#00ff80")));
    // The third area preset was clicked last, so its colour replaces the free one that had been
    // loaded.
    QCOMPARE(QColor(stored("MouseOpt/ColorNormal").toString()), QColor(QStringLiteral("#3788e4")));
}

void OptionDialogTest::mouse_effectButtonsAndCursorSwitch()
{
    // The effects are stored as 1 for the click button and 2 for the flash button; 0 means none.
    // The colour row belongs to flash only, so it starts hidden here.
    store("MouseOpt/MouseClick", 1);
    auto dlg = open();
    dlg->show();
    Ui_OptionDialog* ui = dlg->form();
    QVERIFY(ui->btnMouseClick->isChecked());
    QVERIFY(ui->frmClickColor->isHidden());
    ui->btnMouseFlash->click();
    QVERIFY(ui->btnMouseFlash->isChecked());
    // The effect buttons exclude each other, but the checked one can also be switched off by a
    // second click, which leaves none checked.
    QVERIFY(!ui->btnMouseClick->isChecked());
    QVERIFY(ui->frmClickColor->isVisible());
    // A second click unchecks Blink; the row stays and 0 is saved.
    ui->btnMouseFlash->click();
    QVERIFY(!ui->btnMouseFlash->isChecked());
    QVERIFY(ui->frmClickColor->isVisible());
    ui->chbCursor->click();
    // Switching the cursor off disables the whole frame below it, not the single controls.
    QVERIFY(!ui->frmMouseContent->isEnabled());
    dlg->accept();
    QCOMPARE(stored("MouseOpt/MouseClick").toInt(), 0);
    QCOMPARE(stored("MouseOpt/CursorEnable").toBool(), false);

    // Loaded off, the options stand disabled; a restore turns the cursor and them on.
    dlg = open();
    QVERIFY(!dlg->form()->frmMouseContent->isEnabled());
    dlg->onRestor();
    QVERIFY(dlg->form()->chbCursor->isChecked());
    // Restoring has to enable the frame along with checking the box, otherwise the options would
    // stay grey next to a switched-on cursor.
    QVERIFY(dlg->form()->frmMouseContent->isEnabled());

    // None hides the colour row.
    store("MouseOpt/MouseClick", 2);
    store("MouseOpt/CursorEnable", true);
    dlg = open();
    dlg->show();
    QVERIFY(dlg->form()->frmMouseContent->isEnabled());
    QVERIFY(dlg->form()->frmClickColor->isVisible());
    // Differs from unchecking the flash button: both save no effect, but only this button hides
    // the colour row.
    dlg->form()->btnMouseNone->click();
    QVERIFY(dlg->form()->frmClickColor->isHidden());
    dlg->hide();
}

// Each row puts one settings program, or none, on the search path. The desktops name their pages
// differently, so the expected argument depends on the program as well as on the control.
void OptionDialogTest::links_openDesktopSettingsOrHide_data()
{
    QTest::addColumn<QString>("program"); // installed on PATH, "" none
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("started"); // the arguments it is started with
    QTest::newRow("mouse, GNOME") << "gnome-control-center" << "btnCursor" << "mouse";
    QTest::newRow("sound, GNOME") << "gnome-control-center" << "lblSysSound" << "sound";
    QTest::newRow("display, GNOME") << "gnome-control-center" << "lblSysDisplay" << "display";
    // This program gets no argument: it knows nothing but sound, and for the same reason it does
    // not help the display link in the last row.
    QTest::newRow("sound, pavucontrol") << "pavucontrol" << "lblSysSound" << "";
    QTest::newRow("display, KDE") << "systemsettings" << "lblSysDisplay" << "kcm_kscreen";
    QTest::newRow("mouse, none") << "" << "btnCursor" << "";
    QTest::newRow("sound, none") << "" << "lblSysSound" << "";
    QTest::newRow("display, pavucontrol only") << "pavucontrol" << "lblSysDisplay" << "";
}

void OptionDialogTest::links_openDesktopSettingsOrHide()
{
    QFETCH(QString, program);
    QFETCH(QString, control);
    QFETCH(QString, started);
    QTemporaryDir bin;
    const QString marker = bin.filePath(QStringLiteral("started"));
    if (!program.isEmpty()) {
        QFile script(bin.filePath(program));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"$*\" > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n").arg(marker).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    auto dlg = open();
    qputenv("PATH", path);
    dlg->show();
    auto* w = dlg->findChild<QWidget*>(control);
    // A control whose page cannot be opened here is left out.
    const bool opens = !program.isEmpty() && !(program == QLatin1String("pavucontrol") && control != "lblSysSound");
    QCOMPARE(w->isVisible(), opens);
    if (!opens)
        return;
    // Set again for the click, since the program is looked up when it is started. It is put back
    // right after, as the environment is shared by the whole process.
    qputenv("PATH", bin.path().toUtf8());
    if (auto* button = qobject_cast<QToolButton*>(w))
        button->click();
    else
        QTest::mouseClick(w, Qt::LeftButton);
    qputenv("PATH", path);
    // The program runs on its own, so the test waits for its marker.
    QTRY_VERIFY(QFile::exists(marker));
    QFile out(marker);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()).trimmed(), started);
    dlg->hide();
}

void OptionDialogTest::aboutAudioPlugin_runsStatusPage()
{
    auto dlg = open();
    dlg->show();
    QString page;
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        // Identified by its class name, so this test needs no header of the page.
        page = d->metaObject()->className();
        // Adds the complaint to the name, so a wrong modality or parent fails the comparison below
        // with a readable text.
        if (d->windowModality() != Qt::WindowModal || d->parentWidget() != dlg.get())
            page += QStringLiteral(" (not window-modal over the dialog)");
        return 0;
    });
    // The link is a label without a click() of its own, so a real mouse click is sent.
    QTest::mouseClick(dlg->form()->lblAboutAudioDriver, Qt::LeftButton);
    QCOMPARE(page, QStringLiteral("AudioDriverManager"));
    QCOMPARE(OvTest::execLog().size(), 1);
    dlg->hide();
}

void OptionDialogTest::hotkeyCleared_staysClearedForTheReminder()
{
    // The cast holds because initTestCase installed this type, and nothing in this class replaces
    // it.
    auto* backend = static_cast<FakeHotkeyBackend*>(HotkeyBackend::instance());
    auto dlg = open(SP_Hotkeys);
    dlg->show();
    // Grabbing is done through the event loop, so the grabs can be counted only after pending
    // events have run. The same goes for the calls further down.
    QCoreApplication::processEvents();
    QCOMPARE(backend->grabs().size(), 5);
    NsViewWidget* pause = dlg->form()->frmMASShortcut->form()->viewPause;
    QTest::mouseClick(pause, Qt::LeftButton, {}, QPoint(20, pause->height() / 2));
    QVERIFY(pause->isRecording());
    QTest::keyClick(pause, Qt::Key_Backspace);
    QCOMPARE(pause->title(), QStringLiteral("No Shortcut"));
    QCoreApplication::processEvents();
    // One grab less: the cleared hotkey is released at once, without waiting for OK.
    QCOMPARE(backend->grabs().size(), 4);
    dlg->accept();
    // The grabs belong to the dialog's hotkey frame, so destroying the dialog gives up the
    // remaining four.
    dlg.reset();
    QCoreApplication::processEvents();
    QVERIFY(backend->grabs().isEmpty());

    // The reminder's new frame keeps it cleared: no default written into it.
    DlgHotKeyMessage reminder(nullptr);
    QCoreApplication::processEvents();
    QCOMPARE(reminder.form()->frmMASShortcut->form()->viewPause->title(), QStringLiteral("No Shortcut"));
    QCOMPARE(backend->grabs().size(), 4);
    // Ctrl+Super+R reaches nobody, as the pause hotkey is cleared, while Ctrl+Super+S still works.
    // Had the frame written a default for a missing shortcut, the count above would be five.
    QVERIFY(!backend->press(XKB_KEY_r, HotkeyBackend::kControl | HotkeyBackend::kMod4));
    QVERIFY(backend->press(XKB_KEY_s, HotkeyBackend::kControl | HotkeyBackend::kMod4));
}

// Also run at scale 2 (tst_optiondialog_scale2). WIDGET_SHOT_DIR keeps a
// picture of the dialog at each group.
void OptionDialogTest::skin_everyGroupShowsWhole()
{
    // Set before the dialog is created, so it is built with the skin's colours and pictures.
    OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
    store("MouseOpt/MouseClick", 2); // the blink colours shown too
    auto dlg = open();
    Ui_OptionDialog* ui = dlg->form();
    dlg->adjustSize();
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    // The colours the skin gives the popups and links.
    for (const char* property : {"linkFontColor", "ColorHover", "ColorNormal", "ColorBacHover", "ColorBacNormal"})
        QVERIFY2(dlg->property(property).value<QColor>().isValid(), property);
    for (QPushButton* b : ui->frmButtom->findChildren<QPushButton*>())
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
    QVERIFY(!ui->lblWarringIcon->pixmap().isNull());
    for (QToolButton* b : {ui->btnOutputFolderBrowse, ui->btnSaveFileOpen, ui->btnSnapshotBrowse,
                           ui->btnSnapshotFileOpen})
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
    // The effect buttons and swatches draw something besides their background.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btnMouseNone, ui->btnMouseClick, ui->btnMouseFlash,
                                                      ui->btnClick1, ui->btnAreaChoose}) {
        const QImage img = w->grab().toImage();
        // Gathers the distinct colours of the picture. A plain background with a border would give
        // about two, so more than two means that something is drawn on it.
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                colours.insert(img.pixel(x, y));
        QVERIFY2(colours.size() > 2, qPrintable(w->objectName()));
    }
    // With the cursor off its options look disabled: each draws otherwise than enabled
    // (the skin's one text colour kept them looking active).
    const QList<QWidget*> options = {ui->label_3, ui->btnMouseNone, ui->btnMouseClick, ui->btnMouseFlash,
                                     ui->label_13, ui->btnClick1, ui->chbIndicate, ui->btnArea2};
    // Taken while everything is enabled, as the reference for the comparison after the cursor is
    // switched off. Both lists run in the same order.
    QList<QImage> enabledLook;
    for (QWidget* w : options)
        enabledLook << w->grab().toImage();
    ui->chbCursor->click();
    QVERIFY(!ui->frmMouseContent->isEnabled());
    // Any single differing pixel is enough; the test asks only that disabled does not look the
    // same as enabled.
    for (int i = 0; i < options.size(); ++i)
        QVERIFY2(options[i]->grab().toImage() != enabledLook[i], qPrintable(options[i]->objectName()));
    // Switched on again so that the pictures saved below show the normal look.
    ui->chbCursor->click();
    QVERIFY(ui->frmMouseContent->isEnabled());
    const QString shots = qEnvironmentVariable("WIDGET_SHOT_DIR");
    for (QPushButton* nav : {ui->btnRecording, ui->btnMouse, ui->btnHotkeys, ui->btnOutput, ui->btnSystem}) {
        // Goes through the navigation as a user would, which scrolls the page to the group before
        // it is pictured.
        nav->click();
        QCoreApplication::processEvents();
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            // The name holds the button and the scale factor, so the runs at scale 1 and 2 do not
            // overwrite each other.
            dlg->grab().save(QStringLiteral("%1/optiondialog_%2_x%3.png")
                                 .arg(shots, nav->objectName())
                                 .arg(dlg->devicePixelRatioF()));
        }
    }
    // Every text shows whole: the page made tall enough to show all groups.
    dlg->resize(dlg->width(), ui->scrollAreaWidgetContents->sizeHint().height() + 200);
    QCoreApplication::processEvents();
    // No scroll range left means that the whole page is in view, so the check for cut texts covers
    // every group.
    QCOMPARE(ui->scrollArea->verticalScrollBar()->maximum(), 0);
    // Lists labels and buttons with too little room together, so one failure names all of them.
    const QStringList cut = LabelFit::cutLabels(dlg.get()) + LabelFit::narrowButtons(dlg.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    dlg->hide();
    // Clears the application-wide style sheet, which would otherwise outlive this case.
    qApp->setStyleSheet(QString());
}

QTEST_MAIN(OptionDialogTest)
#include "tst_optiondialog.moc"
