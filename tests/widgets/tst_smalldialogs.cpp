// The do-not-remind box keeps its check box under "EndRecord/ReRecordChk"
// whichever button closes it, answered through the framework's dialog seam;
// the wait box shows the skin's animation (or only its message), has no
// close button and ends when its worker thread does.
#include "widgets/dlgrerecord.h"
#include "widgets/progressdialog.h"

#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "widgettestutil.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QtTest>

// Runs DlgReRecord and ProgressDialog as whole widgets and compares their getters, Qt properties,
// results and stored settings with fixed values. Both depend on state shared by the process: the
// settings value under DlgReRecord::registerKey(), the OvTest hooks and the application's style
// sheet. init() therefore empties the key and resets the hooks before each test, and cleanup()
// resets the hooks and puts the skin back. The destruction test plays the user from a handler
// called inside exec(), while the worker thread test lets exec() run until a signal ends it.
class SmallDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reRecord_key();
    void reRecord_opensWithStoredState_data();
    void reRecord_opensWithStoredState();
    void reRecord_storesStateOnDestruction_data();
    void reRecord_storesStateOnDestruction();
    void reRecord_isPassiveDecoratedBox();

    void progress_showsSkinAnimation();
    void progress_withoutAnimation_showsMessageOnly();
    void progress_unloadablePicture_keepsMessageAndLevel();
    void progress_loadTypes();
    void progress_endsWithWorkerThread();

private:
    // Reads the settings directly, not through a box, so a test sees what was written. Through
    // toInt() an absent value and a stored 0 both come out as 0.
    static QVariant storedRemind() { return OvSettings::instance()->applicationParam(DlgReRecord::registerKey()); }
};

void SmallDialogsTest::initTestCase()
{
    WidgetTest::applyDefaultSkin();
}

void SmallDialogsTest::init()
{
    OvTest::reset();
    OvTest::setStrict(true); // a run nobody answers fails instead of hanging
    // An invalid QVariant stands for nothing stored. Each box writes the key when it is destroyed,
    // so without this line the state left by one test would decide how the next box opens.
    OvSettings::instance()->setApplicationParam(DlgReRecord::registerKey(), QVariant());
}

void SmallDialogsTest::cleanup()
{
    OvTest::reset();
    // QtTest calls cleanup() also after a failed check, which leaves a test early, so the tests
    // that replace the style sheet need not restore it themselves.
    WidgetTest::applyDefaultSkin();
}

void SmallDialogsTest::reRecord_key()
{
    QCOMPARE(DlgReRecord::registerKey(), QStringLiteral("EndRecord/ReRecordChk"));
}

void SmallDialogsTest::reRecord_opensWithStoredState_data()
{
    QTest::addColumn<QVariant>("storedValue");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("absent") << QVariant() << false;
    QTest::newRow("0") << QVariant(0) << false;
    QTest::newRow("1") << QVariant(1) << true;
    // 2 and -1 pin the rule as "not zero": a comparison with 1 would miss both, and a test for
    // greater than zero would miss -1.
    QTest::newRow("2") << QVariant(2) << true;
    QTest::newRow("-1") << QVariant(-1) << true;
}

void SmallDialogsTest::reRecord_opensWithStoredState()
{
    QFETCH(QVariant, storedValue);
    QFETCH(bool, ticked);
    OvSettings::instance()->setApplicationParam(DlgReRecord::registerKey(), storedValue);
    {
        // The inner block ends the box's life before the last comparison, because the destructor
        // does the storing. For row "2" the box opens ticked and the key then reads 1.
        DlgReRecord box;
        QCOMPARE(box.remindCheckBox()->isChecked(), ticked);
    }
    // Written back as 1 or 0, whatever non-zero value was there.
    QCOMPARE(storedRemind().toInt(), ticked ? 1 : 0);
}

void SmallDialogsTest::reRecord_storesStateOnDestruction_data()
{
    QTest::addColumn<bool>("startTicked");
    QTest::addColumn<bool>("clickBox");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("stored");
    // The exec() result and the stored state are independent: "tick, Cancel" returns 0 and still
    // stores 1, while "untick, OK" returns 1 and stores 0.
    QTest::newRow("tick, Cancel") << false << true << "btnCancel" << 0 << 1;
    QTest::newRow("tick, OK") << false << true << "btnOK" << 1 << 1;
    QTest::newRow("untick, OK") << true << true << "btnOK" << 1 << 0;
    // An empty button name means that no button is clicked; the handler then returns 0 itself.
    QTest::newRow("leave ticked, close") << true << false << "" << 0 << 1;
    QTest::newRow("leave clear, OK") << false << false << "btnOK" << 1 << 0;
}

void SmallDialogsTest::reRecord_storesStateOnDestruction()
{
    QFETCH(bool, startTicked);
    QFETCH(bool, clickBox);
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(int, stored);
    OvSettings::instance()->setApplicationParam(DlgReRecord::registerKey(), startTicked ? 1 : 0);

    // Drive the box the way a user does: the check box, then a button (or
    // the window's close, which the seam answers with 0).
    OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
        if (clickBox)
            QTest::mouseClick(d->findChild<QCheckBox*>(QStringLiteral("chkRemind")), Qt::LeftButton);
        if (button.isEmpty())
            return 0;
        // The click is handled before click() returns. Returning nullopt leaves the result to what
        // the button did, so the comparison after exec() tests the box and not a number chosen
        // here.
        d->findChild<QPushButton*>(button)->click();
        return std::nullopt;
    });
    // Made with new so that the test picks the moment of destruction. For "untick, OK" the key
    // still reads 1 after exec() and turns 0 with the delete.
    auto* box = new DlgReRecord;
    QCOMPARE(box->exec(), result);
    // Only the destruction stores the state.
    QCOMPARE(storedRemind().toInt(), startTicked ? 1 : 0);
    delete box;
    QCOMPARE(storedRemind().toInt(), stored);
    QCOMPARE(OvTest::execLog().size(), 1);
    QVERIFY(OvTest::execLog().constFirst().answered);
}

void SmallDialogsTest::reRecord_isPassiveDecoratedBox()
{
    DlgReRecord box;
    QCOMPARE(box.objectName(), QStringLiteral("DlgMsgBoxWithCheckbox"));
    QVERIFY(!box.windowTitle().isEmpty()); // the product name
    // A property that was not set reads as an invalid QVariant, which toBool() turns into false,
    // so these checks also fail when the box does not set the property.
    QVERIFY(box.property("ovNoActivate").toBool());
    QVERIFY(box.property("ovSticky").toBool());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The skin gives the icon a picture.
    auto* icon = box.findChild<QLabel*>(QStringLiteral("lblIcon"));
    QVERIFY(!icon->pixmap().isNull());
    WidgetTest::shot(&box, QStringLiteral("dlgrerecord"));
}

void SmallDialogsTest::progress_showsSkinAnimation()
{
    ProgressDialog dlg;
    QCOMPARE(dlg.moviePath(), QStringLiteral(":/skins/Elegance/loading.gif"));
    QCOMPARE(dlg.gifLabel()->movie(), dlg.movie());
    QVERIFY(dlg.movie()->isValid());
    QCOMPARE(dlg.movie()->state(), QMovie::Running);
    // The expected size is read from the same picture, so a skin with another GIF size needs no
    // change here.
    QCOMPARE(dlg.gifLabel()->size(), QPixmap(dlg.moviePath()).size());
    QCOMPARE(dlg.messageText(), QStringLiteral("Loading pictures, please wait..."));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(dlg.property("ovNoActivate").toBool());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    WidgetTest::shot(&dlg, QStringLiteral("progressdialog"));
}

void SmallDialogsTest::progress_withoutAnimation_showsMessageOnly()
{
    // Emptied before the dialog is built, so that no sheet can hand it a moviePath.
    qApp->setStyleSheet(QString());
    ProgressDialog dlg;
    QVERIFY(dlg.moviePath().isEmpty());
    QVERIFY(!dlg.gifLabel()->movie());
    QVERIFY(dlg.gifLabel()->pixmap().isNull());
    QCOMPARE(dlg.messageText(), QStringLiteral("Loading pictures, please wait..."));
}

void SmallDialogsTest::progress_unloadablePicture_keepsMessageAndLevel()
{
    qApp->setStyleSheet(QStringLiteral("ProgressDialog { qproperty-moviePath: \":/no/such.gif\"; }"));
    ProgressDialog dlg;
    QCOMPARE(dlg.moviePath(), QStringLiteral(":/no/such.gif"));
    QVERIFY(!dlg.gifLabel()->movie());
    // The wait box still says what it waits for and still does not take the focus.
    QCOMPARE(dlg.messageText(), QStringLiteral("Loading pictures, please wait..."));
    QVERIFY(dlg.property("ovNoActivate").toBool());
}

void SmallDialogsTest::progress_loadTypes()
{
    ProgressDialog dlg;
    // 5 and -1 end with the text of type 1, and 2 has a text of its own. setMessageText() then
    // replaces whatever text a type chose.
    dlg.setLoadType(1);
    QCOMPARE(dlg.messageText(), QStringLiteral("Loading watermark management, please wait..."));
    dlg.setLoadType(5);
    QCOMPARE(dlg.messageText(), QStringLiteral("Loading watermark management, please wait..."));
    dlg.setLoadType(-1);
    QCOMPARE(dlg.messageText(), QStringLiteral("Loading watermark management, please wait..."));
    dlg.setLoadType(2);
    QCOMPARE(dlg.messageText(), QStringLiteral("Creating and saving watermark, please wait..."));
    dlg.setMessageText(QStringLiteral("x"));
    QCOMPARE(dlg.messageText(), QStringLiteral("x"));
}

void SmallDialogsTest::progress_endsWithWorkerThread()
{
    OvTest::setStrict(false); // nobody answers: the thread's end does
    ProgressDialog dlg;
    QThread* worker = QThread::create([] { QThread::msleep(50); });
    // The signal comes from the worker and the dialog lives in the main thread, so accept() is
    // queued and runs in the loop of exec(). Should the worker end before exec() starts, the
    // queued call waits for that loop.
    connect(worker, &QThread::finished, &dlg, &QDialog::accept);
    dlg.show();
    worker->start();
    QCOMPARE(dlg.exec(), 1);
    // finished is emitted shortly before the thread has really ended, and deleting a QThread that
    // still runs aborts the program, so the wait must come before the delete.
    worker->wait();
    delete worker;
}

QTEST_MAIN(SmallDialogsTest)
#include "tst_smalldialogs.moc"
