// The preferences launcher and the hotkey reminder, driven through the modal
// seam: which page each button asks for, one preferences dialog at a time,
// ending it from outside while it runs, the hotkeys held while a dialog with
// the hotkey rows exists, and "Don't remind me" stored from the check box.
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "platform/fakehotkeybackend.h"
#include "platform/hotkeystore.h"
#include "preferences/dlghotkeymessage.h"
#include "preferences/framemasshotcut.h"
#include "preferences/nsviewwidget.h"
#include "preferences/optiondialog.h"
#include "preferences/shortcuttool.h"

#include "../widgets/widgettestutil.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

class PreferencesLauncherTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttons_askForTheirPage_data();
    void buttons_askForTheirPage();
    void showOptionDlg_opensPage_data();
    void showOptionDlg_opensPage();
    void showOptionDlg_secondCallDuringRunDoesNothing();
    void hideOptionDlg_duringRunEndsItOnce();
    void hideOptionDlg_withoutDialogDoesNothing();
    void optionDialog_holdsHotkeysWhileItRuns();
    void reminder_storesRemindChoice_data();
    void reminder_storesRemindChoice();
    void reminder_passiveWithoutCloseButtonAndWebcamRow();
    void pictures_arriveFromSkin();

private:
    FakeHotkeyBackend* m_backend = nullptr;
};

void PreferencesLauncherTest::initTestCase()
{
    auto backend = std::make_unique<FakeHotkeyBackend>();
    m_backend = backend.get();
    HotkeyBackend::setInstance(std::move(backend));
}

void PreferencesLauncherTest::init()
{
    OvTest::reset();
    OvTest::setStrict(true); // a run nobody answers fails instead of hanging
}

void PreferencesLauncherTest::cleanup()
{
    OvTest::reset();
    QCoreApplication::processEvents();
    QVERIFY(m_backend->grabs().isEmpty());
}

void PreferencesLauncherTest::buttons_askForTheirPage_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("page");
    QTest::newRow("record") << "btnRecordSetting" << "Record settings" << 3;
    QTest::newRow("mouse") << "btnMouseSetting" << "Mouse settings" << 0;
    QTest::newRow("hotkey") << "btnHotkeySetting" << "Hotkey settings" << 2;
    QTest::newRow("output") << "btnOutputSetting" << "Output settings" << 1;
}

void PreferencesLauncherTest::buttons_askForTheirPage()
{
    QFETCH(QString, button);
    QFETCH(QString, tip);
    QFETCH(int, page);
    ShortcutTool tool;
    QSignalSpy show(&tool, &ShortcutTool::sigShowOptionDlg);
    auto* b = tool.findChild<QPushButton*>(button);
    QVERIFY(b);
    QCOMPARE(b->toolTip(), tip);
    QVERIFY(b->text().isEmpty());
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(show.count(), 1);
    QCOMPARE(show.at(0).at(0).toInt(), page);
    // The click only asks; the main window runs the dialog.
    QVERIFY(!tool.optionDialog());
    QVERIFY(OvTest::execLog().isEmpty());
}

void PreferencesLauncherTest::showOptionDlg_opensPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("group");
    QTest::newRow("mouse") << 0 << "btnMouse" << "gbMouse";
    QTest::newRow("output") << 1 << "btnOutput" << "gbOutput";
    QTest::newRow("hotkeys") << 2 << "btnHotkeys" << "gbHotkeys";
    QTest::newRow("recording") << 3 << "btnRecording" << "gbRecording";
    QTest::newRow("none: the top") << -1 << "btnRecording" << "gbRecording";
}

// Catches: the Mouse icon's Preferences showing the Hotkeys group with Mouse checked and
// scrolled out above, and a group opened with its title scrolled away.
void PreferencesLauncherTest::showOptionDlg_opensPage()
{
    QFETCH(int, page);
    QFETCH(QString, checked);
    QFETCH(QString, group);
    ShortcutTool tool;
    // As the main window runs it: the icon asks, the launcher opens.
    connect(&tool, &ShortcutTool::sigShowOptionDlg, &tool,
            [&tool](int asked) { tool.showOptionDlg(SETTINGPAGE(asked)); });
    QString seen;
    int titleAt = -1;
    bool scrolls = false;
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        auto* options = qobject_cast<OptionDialog*>(d);
        if (!options)
            return 0;
        // Once shown and laid out, as the user sees it.
        if (!QTest::qWaitForWindowExposed(d))
            return 0;
        auto* area = options->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
        auto* shown = options->findChild<QWidget*>(group);
        const auto top = [&] { return shown->mapTo(area->viewport(), QPoint(0, 0)).y(); };
        QScrollBar* bar = area->verticalScrollBar();
        // At the top of the view, or as near as the page goes (the last groups); without a
        // page, the page's own top.
        const auto placed = [&] {
            if (page < 0)
                return bar->value() == 0 && top() >= 0;
            return top() == 0 || (bar->value() == bar->maximum() && top() > 0);
        };
        titleAt = QTest::qWaitFor(placed, 2000) ? 0 : top();
        scrolls = bar->maximum() > 0;
        for (QPushButton* b : options->findChild<QWidget*>(QStringLiteral("frmButtom"))->findChildren<QPushButton*>())
            if (b->isChecked())
                seen += b->objectName();
        return 0;
    });
    if (page == 0)
        QTest::mouseClick(tool.findChild<QPushButton*>(QStringLiteral("btnMouseSetting")), Qt::LeftButton);
    else
        tool.showOptionDlg(SETTINGPAGE(page));
    QCOMPARE(seen, checked); // exactly one navigation button checked
    QVERIFY(scrolls); // the page is taller than the dialog: where it stands matters
    QCOMPARE(titleAt, 0);
    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(OvTest::execLog().constFirst().className, QStringLiteral("OptionDialog"));
    QCOMPARE(OvTest::execLog().constFirst().title, QStringLiteral("Preferences"));
}

void PreferencesLauncherTest::showOptionDlg_secondCallDuringRunDoesNothing()
{
    ShortcutTool tool;
    QSignalSpy hidden(&tool, &ShortcutTool::sigHideOptionDlg);
    QPointer<OptionDialog> running;
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        running = qobject_cast<OptionDialog*>(d);
        tool.showOptionDlg(SP_Mouse); // returns at once
        if (tool.optionDialog() != running)
            return 0;
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return std::nullopt;
    });
    tool.showOptionDlg(SP_Hotkeys);
    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(OvTest::execLog().constFirst().answer, 1); // OK, not the handler's fallback
    QCOMPARE(hidden.count(), 1);
    QVERIFY(running.isNull()); // deleted after its run
    QVERIFY(!tool.optionDialog());
    // A new run is possible afterwards.
    OvTest::setExecHandler([](QDialog*) -> std::optional<int> { return 0; });
    tool.showOptionDlg(SP_Output);
    QCOMPARE(OvTest::execLog().size(), 2);
    QCOMPARE(hidden.count(), 2);
}

void PreferencesLauncherTest::hideOptionDlg_duringRunEndsItOnce()
{
    ShortcutTool tool;
    QSignalSpy hidden(&tool, &ShortcutTool::sigHideOptionDlg);
    QPointer<QDialog> running;
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        running = d;
        tool.hideOptionDlg(); // from outside: rejects and deletes it inside its run
        return std::nullopt;
    });
    tool.showOptionDlg(SP_Recording);
    QVERIFY(running.isNull());
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(OvTest::execLog().size(), 1);
    QCOMPARE(OvTest::execLog().constFirst().answer, 0);
    QVERIFY(!tool.optionDialog());
    QCoreApplication::processEvents();
    QCOMPARE(hidden.count(), 1);
}

void PreferencesLauncherTest::hideOptionDlg_withoutDialogDoesNothing()
{
    ShortcutTool tool;
    QSignalSpy hidden(&tool, &ShortcutTool::sigHideOptionDlg);
    tool.hideOptionDlg();
    QCOMPARE(hidden.count(), 0);
    QVERIFY(OvTest::execLog().isEmpty());
}

void PreferencesLauncherTest::optionDialog_holdsHotkeysWhileItRuns()
{
    ShortcutTool tool;
    int grabsDuringRun = -1;
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        QCoreApplication::processEvents(); // the defaults' store notices
        grabsDuringRun = m_backend->grabs().size();
        WidgetTest::shot(d, QStringLiteral("optiondialog"));
        // Restore puts a changed hotkey back to its default.
        auto* frame = d->findChild<FrameMASShotcut*>(QStringLiteral("frmMASShortcut"));
        frame->form()->viewPause->setShortcutValue(std::nullopt);
        d->findChild<QPushButton*>(QStringLiteral("btnRestor"))->click();
        return 0;
    });
    tool.showOptionDlg(SP_Hotkeys);
    QCOMPARE(grabsDuringRun, 5);
    QVERIFY(m_backend->grabs().isEmpty()); // gone with the dialog
    QCOMPARE(HotkeyStore::instance()->read(QStringLiteral("keysPause"))->keyCode, 15);
}

void PreferencesLauncherTest::reminder_storesRemindChoice_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("escape");
    QTest::newRow("ticked, OK") << false << true << false;
    QTest::newRow("left clear, OK") << true << false << false;
    // Escape ends the dialog without a close event; the choice is not lost.
    QTest::newRow("ticked, Escape") << false << true << true;
}

void PreferencesLauncherTest::reminder_storesRemindChoice()
{
    QFETCH(bool, before);
    QFETCH(bool, tick);
    QFETCH(bool, escape);
    OvSettings::instance()->setApplicationParam(QStringLiteral("HotkeyRemind"), before);
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        auto* box = d->findChild<QCheckBox*>(QStringLiteral("chbRemindAgain"));
        if (box->isChecked() != tick)
            QTest::mouseClick(box, Qt::LeftButton);
        if (escape)
            QTest::keyClick(d, Qt::Key_Escape);
        else
            d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return std::nullopt;
    });
    DlgHotKeyMessage reminder(nullptr);
    QCOMPARE(reminder.exec(), 0);
    QCOMPARE(OvTest::execLog().size(), 1);
    QVERIFY(OvTest::execLog().constFirst().answered);
    QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("HotkeyRemind")).toBool(), tick);
}

void PreferencesLauncherTest::reminder_passiveWithoutCloseButtonAndWebcamRow()
{
    auto reminder = std::make_unique<DlgHotKeyMessage>(nullptr);
    QVERIFY(!(reminder->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(reminder->windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(reminder->property("ovNoActivate").toBool());
    QVERIFY(!reminder->property("ovAbove").toBool());
    Ui_DlgHotKeyMessage* ui = reminder->form();
    QCOMPARE(ui->label->text(), QStringLiteral("You can use the hotkeys to control program."));
    QCOMPARE(ui->chbRemindAgain->text(), QStringLiteral("Don't remind me"));
    QVERIFY(ui->frmMASShortcut->form()->viewWebCam->isHidden());
    QVERIFY(ui->frmMASShortcut->form()->lblWebCam->isHidden());
    QVERIFY(!ui->frmMASShortcut->form()->viewStop->isHidden());
    // Its frame holds the live hotkeys for as long as it exists, the webcam one included.
    QCoreApplication::processEvents();
    QCOMPARE(m_backend->grabs().size(), 5);
    reminder.reset();
    QVERIFY(m_backend->grabs().isEmpty());
}

void PreferencesLauncherTest::pictures_arriveFromSkin()
{
    WidgetTest::applyDefaultSkin();
    ShortcutTool tool;
    tool.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tool));
    for (QPushButton* b : tool.findChildren<QPushButton*>()) {
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
        QVERIFY2(b->isVisible() && b->width() >= 24, qPrintable(b->objectName()));
    }
    WidgetTest::shot(&tool, QStringLiteral("shortcuttool"));

    DlgHotKeyMessage reminder(nullptr);
    reminder.setWindowTitle(QStringLiteral("Screen Recorder"));
    reminder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reminder));
    const QPixmap icon = reminder.form()->lblWarningIcon->pixmap();
    QVERIFY(!icon.isNull());
    // Every row shows its combination in full, in the desktop's words.
    Ui_FrameMASShotcut* rows = reminder.form()->frmMASShortcut->form();
    QCOMPARE(rows->viewStop->title(), QStringLiteral("Ctrl+Super+S"));
    QCOMPARE(rows->viewPause->title(), QStringLiteral("Ctrl+Super+R"));
    QCOMPARE(rows->viewSnapshot->title(), QStringLiteral("Ctrl+Super+C"));
    QCOMPARE(rows->viewFloat->title(), QStringLiteral("Ctrl+Super+K"));
    for (NsViewWidget* view : {rows->viewStop, rows->viewPause, rows->viewSnapshot, rows->viewFloat}) {
        const QFontMetrics fm(view->font());
        QVERIFY2(fm.horizontalAdvance(view->title()) + 2 * 32 <= view->width(), qPrintable(view->objectName()));
    }
    for (QLabel* label : {rows->lblStop, rows->lblPause, rows->lblSnapshot, rows->lblFloat})
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
    WidgetTest::shot(&reminder, QStringLiteral("hotkeyreminder"));
    reminder.close();
}

QTEST_MAIN(PreferencesLauncherTest)
#include "tst_preferenceslauncher.moc"
