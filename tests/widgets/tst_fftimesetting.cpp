// The recording timer panel: the four timer settings are loaded on show and
// stored on hide (touched or not, timer on or off), the length has a floor
// of three seconds, a stored end action outside the list is not written
// back as "no row", and the popup rows take the skin's colours.
#include "widgets/fftimesetting.h"

#include "core/recordparameter.h"
#include "framework/ovsettings.h"
#include "widgets/ovcomboboxviewitemdelegate.h"
#include "widgettestutil.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QtTest>

// Checks the timer panel against the two shared objects behind it, RecordParameter and OvSettings.
// A test puts values into them, shows the panel, reads or works its controls through form(), hides
// it and then reads the store with stored(). The order matters: values must be in place before
// show(), and the store is read after hide(), which writes it. Both objects outlive a single test,
// so init() resets the four timer settings each time.
class FfTimeSettingTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void show_loadsStoredSettings_data();
    void show_loadsStoredSettings();
    void hide_untouched_writesSameValuesAndEmits();
    void hide_storesUserChoices();
    void timerOff_rowsDisabledButStored();
    void length_hasThreeSecondFloor_data();
    void length_hasThreeSecondFloor();
    void storedStopEventOutOfRange_showsDoNothing_data();
    void storedStopEventOutOfRange_showsDoNothing();
    void radioButtons_areExclusive();
    void stopEvent_keyboardChoosesRow();
    void popup_takesSkinColoursAndStaysPassive();
    void popup_withoutSkinColours_getsInvalidColours();

private:
    // Reads the raw value under its key instead of asking RecordParameter, so a test sees what was
    // really written to the store.
    static QVariant stored(const char* key)
    {
        return OvSettings::instance()->applicationParam(QLatin1String(key));
    }
};

void FfTimeSettingTest::initTestCase()
{
    WidgetTest::applyDefaultSkin();
}

// Qt Test runs this before every test and every data row. The start is always: timer off, three
// minutes, do nothing at the end, record once.
void FfTimeSettingTest::init()
{
    RecordParameter* rp = RecordParameter::instance();
    rp->setTimerEnable(false);
    rp->setTimerDuration(QTime(0, 3, 0));
    rp->setTimerStopEvent(REC_STOP_NOTHING);
    rp->setTimerRepeat(false);
}

void FfTimeSettingTest::show_loadsStoredSettings_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QTime>("length");
    QTest::addColumn<int>("event");
    QTest::addColumn<bool>("repeat");
    // The event number is both the row in the combo box and the value of RecStopEvent: 1 shut
    // down, 2 sleep, 3 exit.
    QTest::newRow("on, 1h, shut down, each time") << true << QTime(1, 0, 0) << 1 << true;
    QTest::newRow("on, 10s, sleep, once") << true << QTime(0, 0, 10) << 2 << false;
    // With the timer off, the other three settings must still be loaded, although their rows are
    // disabled.
    QTest::newRow("off, 23:59:59, exit, each time") << false << QTime(23, 59, 59) << 3 << true;
}

void FfTimeSettingTest::show_loadsStoredSettings()
{
    QFETCH(bool, enable);
    QFETCH(QTime, length);
    QFETCH(int, event);
    QFETCH(bool, repeat);
    RecordParameter* rp = RecordParameter::instance();
    rp->setTimerEnable(enable);
    rp->setTimerDuration(length);
    // The cast relies on the enum values following the order of the combo box rows.
    rp->setTimerStopEvent(RecStopEvent(event));
    rp->setTimerRepeat(repeat);

    FfTimeSetting panel;
    panel.show();
    const Ui_FfTimeSetting* ui = panel.form();
    QCOMPARE(ui->cbRecordLenth->isChecked(), enable);
    QCOMPARE(ui->timeEdit->time(), length);
    QCOMPARE(ui->cbStopEvent->currentIndex(), event);
    QCOMPARE(ui->rbtAlways->isChecked(), repeat);
    QCOMPARE(ui->rbtOnce->isChecked(), !repeat);
    QCOMPARE(ui->timeEdit->isEnabled(), enable);
    QCOMPARE(ui->frmStopEvent->isEnabled(), enable);
    // Pictures are taken only for the rows with the timer on. The row's name becomes part of the
    // file name with its spaces replaced, as in "timesetting_on,_10s,_sleep,_once".
    if (enable)
        WidgetTest::shot(&panel, QStringLiteral("timesetting_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
}

void FfTimeSettingTest::hide_untouched_writesSameValuesAndEmits()
{
    RecordParameter* rp = RecordParameter::instance();
    rp->setTimerEnable(true);
    rp->setTimerDuration(QTime(0, 20, 5));
    rp->setTimerStopEvent(REC_STOP_SLEEP);
    rp->setTimerRepeat(true);
    // Remove the stored keys: only the panel's hide can bring them back.
    for (const char* key : {"TimerEnable", "TimerDuration", "TimerStopEvent", "TimerRepeat"})
        OvSettings::instance()->setApplicationParam(QLatin1String(key), QVariant());

    FfTimeSetting panel;
    // Made before show(), so the single emission counted below also proves that showing the panel
    // emits nothing.
    QSignalSpy spy(&panel, &FfTimeSetting::statusChanged);
    panel.show();
    panel.hide();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(stored("TimerEnable").toBool());
    QCOMPARE(stored("TimerDuration").toTime(), QTime(0, 20, 5));
    // 2 is REC_STOP_SLEEP, set above.
    QCOMPARE(stored("TimerStopEvent").toInt(), 2);
    QVERIFY(stored("TimerRepeat").toBool());
}

void FfTimeSettingTest::hide_storesUserChoices()
{
    FfTimeSetting panel;
    panel.show();
    const Ui_FfTimeSetting* ui = panel.form();
    // init() left the timer off, so this click turns it on. It has to come first: the radio button
    // clicked below would ignore the mouse while disabled.
    QTest::mouseClick(ui->cbRecordLenth, Qt::LeftButton);
    QVERIFY(ui->timeEdit->isEnabled());
    ui->timeEdit->setTime(QTime(0, 45, 0));
    ui->cbStopEvent->setCurrentIndex(3); // "Exit program"
    QTest::mouseClick(ui->rbtAlways, Qt::LeftButton);
    panel.hide();

    QVERIFY(stored("TimerEnable").toBool());
    QCOMPARE(stored("TimerDuration").toTime(), QTime(0, 45, 0));
    QCOMPARE(stored("TimerStopEvent").toInt(), 3);
    QVERIFY(stored("TimerRepeat").toBool());
    // Hiding must update the shared object as well as the store, since other code may ask either
    // one.
    RecordParameter* rp = RecordParameter::instance();
    QCOMPARE(rp->timerStopEvent(), REC_STOP_EXIT);
    QVERIFY(rp->TimerRepeat());
}

void FfTimeSettingTest::timerOff_rowsDisabledButStored()
{
    RecordParameter::instance()->setTimerEnable(true);
    FfTimeSetting panel;
    panel.show();
    const Ui_FfTimeSetting* ui = panel.form();
    // Both changes are made while the rows are enabled. Switching the timer off afterwards must
    // not discard them.
    ui->timeEdit->setTime(QTime(0, 7, 0));
    ui->cbStopEvent->setCurrentIndex(1);
    QTest::mouseClick(ui->cbRecordLenth, Qt::LeftButton); // timer off
    QVERIFY(!ui->cbRecordLenth->isChecked());
    QVERIFY(!ui->timeEdit->isEnabled());
    QVERIFY(!ui->frmStopEvent->isEnabled());
    // isEnabled() is also false when a parent is disabled, so these checks hold whether the panel
    // disables each control or just the frame around it.
    QVERIFY(!ui->cbStopEvent->isEnabled());
    QVERIFY(!ui->rbtOnce->isEnabled());
    QVERIFY(!ui->rbtAlways->isEnabled());
    WidgetTest::shot(&panel, QStringLiteral("timesetting_off"));
    panel.hide();
    QVERIFY(!stored("TimerEnable").toBool());
    QCOMPARE(stored("TimerDuration").toTime(), QTime(0, 7, 0));
    QCOMPARE(stored("TimerStopEvent").toInt(), 1);
}

void FfTimeSettingTest::length_hasThreeSecondFloor_data()
{
    QTest::addColumn<QTime>("given");
    QTest::addColumn<QTime>("shown");
    // The rows surround the floor: below it, just below it, exactly on it, and the last second of
    // the day, which must pass unchanged.
    QTest::newRow("zero") << QTime(0, 0, 0) << QTime(0, 0, 3);
    QTest::newRow("two seconds") << QTime(0, 0, 2) << QTime(0, 0, 3);
    QTest::newRow("three seconds") << QTime(0, 0, 3) << QTime(0, 0, 3);
    QTest::newRow("end of day") << QTime(23, 59, 59) << QTime(23, 59, 59);
}

void FfTimeSettingTest::length_hasThreeSecondFloor()
{
    QFETCH(QTime, given);
    QFETCH(QTime, shown);
    // A stored length below the floor is shown, and stored back, as the floor.
    RecordParameter::instance()->setTimerDuration(given);
    FfTimeSetting panel;
    panel.show();
    QCOMPARE(panel.form()->timeEdit->time(), shown);
    panel.hide();
    QCOMPARE(stored("TimerDuration").toTime(), shown);

    // Typing below the floor ends at the floor too.
    panel.show();
    QTimeEdit* edit = panel.form()->timeEdit;
    edit->setFocus();
    edit->selectAll();
    // Asks for one second. The result is only compared with the floor, since the exact time
    // depends on how the editor spreads the digits over its sections.
    QTest::keyClicks(edit, QStringLiteral("000001"));
    QTest::keyClick(edit, Qt::Key_Enter);
    QVERIFY(edit->time() >= QTime(0, 0, 3));
    // Stepping down is another way to get under the floor, and it must stop there too.
    QTest::keyClick(edit, Qt::Key_Down);
    QVERIFY(edit->time() >= QTime(0, 0, 3));
}

void FfTimeSettingTest::storedStopEventOutOfRange_showsDoNothing_data()
{
    QTest::addColumn<QVariant>("storedValue");
    QTest::newRow("7") << QVariant(7);
    QTest::newRow("-1") << QVariant(-1);
    // 7 and -1 are numbers without a row, while "sleep" is no number at all and toInt() turns it
    // into 0. All three must end at row 0.
    QTest::newRow("text") << QVariant(QStringLiteral("sleep"));
}

void FfTimeSettingTest::storedStopEventOutOfRange_showsDoNothing()
{
    QFETCH(QVariant, storedValue);
    OvSettings::instance()->setApplicationParam(QStringLiteral("TimerStopEvent"), storedValue);
    // init() has already created the object with a valid event. Without the release, the panel
    // would show that one and never meet the value just stored.
    RecordParameter::release(); // read the store afresh
    FfTimeSetting panel;
    panel.show();
    QCOMPARE(panel.form()->cbStopEvent->currentIndex(), 0);
    panel.hide();
    // Hiding replaces the unusable value with 0, so it does not survive in the store.
    QCOMPARE(stored("TimerStopEvent").toInt(), 0);
}

void FfTimeSettingTest::radioButtons_areExclusive()
{
    // The radio buttons are disabled while the timer is off and would not take the clicks.
    RecordParameter::instance()->setTimerEnable(true);
    FfTimeSetting panel;
    panel.show();
    const Ui_FfTimeSetting* ui = panel.form();
    QVERIFY(ui->rbtOnce->isChecked());
    QTest::mouseClick(ui->rbtAlways, Qt::LeftButton);
    QVERIFY(ui->rbtAlways->isChecked());
    QVERIFY(!ui->rbtOnce->isChecked());
    QTest::mouseClick(ui->rbtOnce, Qt::LeftButton);
    QVERIFY(!ui->rbtAlways->isChecked());
}

void FfTimeSettingTest::stopEvent_keyboardChoosesRow()
{
    RecordParameter::instance()->setTimerEnable(true);
    FfTimeSetting panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QComboBox* combo = panel.form()->cbStopEvent;
    QSignalSpy spy(combo, &QComboBox::currentIndexChanged);
    combo->setFocus();
    // From row 0, set by init(), two steps lead to row 2, and each step emits once.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.last().at(0).toInt(), 2);
    panel.hide();
    QCOMPARE(stored("TimerStopEvent").toInt(), 2);
}

void FfTimeSettingTest::popup_takesSkinColoursAndStaysPassive()
{
    FfTimeSetting panel;
    QVERIFY(panel.colorHover().isValid());
    QVERIFY(panel.colorBacNormal().isValid());
    OvComboboxViewItemDelegate* delegate = panel.delegate();
    QVERIFY(delegate);
    QCOMPARE(panel.form()->cbStopEvent->itemDelegate(), delegate);
    QCOMPARE(delegate->textColorH(), panel.colorHover());
    QCOMPARE(delegate->textColorN(), panel.colorNormal());
    QCOMPARE(delegate->bacColorH(), panel.colorBacHover());
    QCOMPARE(delegate->bacColorN(), panel.colorBacNormal());
    // The properties are looked up on the window that holds the list, because the popup is a
    // window of its own, apart from the panel.
    QVERIFY(panel.form()->cbStopEvent->view()->window()->property("ovNoActivate").toBool());
    QVERIFY(panel.form()->cbStopEvent->view()->window()->property("ovSticky").toBool());

    // The tool bar re-applies the colours before each popup.
    panel.setColorBacHover(QColor(1, 2, 3));
    // Carries the panel's current colours over to the delegate, which is checked right after.
    panel.updateComboBox();
    QCOMPARE(delegate->bacColorH(), QColor(1, 2, 3));
}

void FfTimeSettingTest::popup_withoutSkinColours_getsInvalidColours()
{
    // The skin is removed before the panel is built, so the panel finds no colours. It is restored
    // before the checks, because a failed check leaves the function at once and later tests would
    // run without a skin.
    qApp->setStyleSheet(QString());
    FfTimeSetting panel;
    WidgetTest::applyDefaultSkin();
    // The skin is back by now, so this also shows that the delegate keeps the colours it was given
    // when the panel was built.
    QVERIFY(!panel.delegate()->textColorH().isValid());
    QVERIFY(!panel.delegate()->bacColorN().isValid());
}

QTEST_MAIN(FfTimeSettingTest)
#include "tst_fftimesetting.moc"
