// The modal-dialog seam: a handler or queued answers end every framework exec
// the way a click would, strict mode closes unanswered runs and records them,
// the watcher answers modal dialogs that are not the framework's, and the run
// log says what was shown and how it ended.
#include "framework/ovcolordialog.h"
#include "framework/ovdialogbase.h"
#include "framework/ovinputdialog.h"
#include "framework/ovmessagebox.h"
#include "framework/ovtesthooks.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// Runs real modal dialogs through exec() and checks how the OvTest hooks end them, by the return
// value, the dialog's signals and the record left in execLog(). A case sets up its handler, queue
// or timer first, because exec() blocks until something closes the dialog. FixtureDialog stands
// for any framework dialog with a class name of its own, while plain QDialog objects and Qt's
// static boxes stand for dialogs outside the framework. The handler, queue, strict flag, watcher
// and log are shared by the whole process, so they are reset around each case.
class FixtureDialog : public OvDialogBase
{
    Q_OBJECT
public:
    using OvDialogBase::OvDialogBase;
};

class TstOvTestHooks : public QObject
{
    Q_OBJECT

private slots:
    // Reset runs on both sides because a failed QCOMPARE leaves the case early. The handler may
    // then still hold references to locals that are gone, and cleanup() drops it even so.
    void init() { OvTest::reset(); }
    void cleanup() { OvTest::reset(); }

    void handlerAnswer_isDeliveredThroughDone()
    {
        FixtureDialog dialog;
        dialog.setObjectName(QStringLiteral("fixtureDialog"));
        dialog.setWindowTitle(QStringLiteral("Fixture title"));
        QSignalSpy finished(&dialog, &QDialog::finished);
        bool wasVisible = false;
        OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
            // Noted here and checked after exec(): QVERIFY expands to a bare return, which does
            // not compile in a lambda returning std::optional<int>.
            wasVisible = d->isVisible() && d == &dialog;
            return 7;
        });
        QCOMPARE(dialog.exec(), 7);
        QVERIFY2(wasVisible, "the handler ran before the dialog was shown");
        // One finished signal carrying 7 shows the answer closed the dialog through done() and did
        // so once; the return value of exec() alone would not show that.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 7);

        const QList<OvTest::ExecRecord> log = OvTest::execLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].className, QStringLiteral("FixtureDialog"));
        QCOMPARE(log[0].objectName, QStringLiteral("fixtureDialog"));
        QCOMPARE(log[0].title, QStringLiteral("Fixture title"));
        QCOMPARE(log[0].answer, 7);
        QVERIFY(log[0].answered);
        QVERIFY(log[0].buttons.isEmpty());
    }

    void acceptAnswer_emitsAccepted()
    {
        FixtureDialog dialog;
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // 1 is QDialog::Accepted, so done(1) must emit accepted as well as finished.
        OvTest::queueAnswers({ 1 });
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(accepted.count(), 1);
    }

    void queuedAnswers_areUsedInOrder_whenTheHandlerGivesNone()
    {
        int consulted = 0;
        OvTest::setExecHandler([&](QDialog*) -> std::optional<int> {
            ++consulted;
            return std::nullopt;
        });
        // A second call appends to the queue and does not replace it: after both calls it holds 3,
        // No, 0, and the three runs below take them in that order.
        OvTest::queueAnswers({ 3, QMessageBox::No });
        OvTest::queueAnswers({ 0 });

        FixtureDialog first;
        QCOMPARE(first.exec(), 3);
        OvMessageBox box;
        box.setButtons(QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.exec(), int(QMessageBox::No));
        FixtureDialog third;
        // 0 is a real answer here and must not be mistaken for an empty queue, which outside
        // strict mode would leave the dialog open.
        QCOMPARE(third.exec(), 0);
        // The handler is asked first in each run, even while answers are queued.
        QCOMPARE(consulted, 3);
        QCOMPARE(OvTest::execLog().size(), 3);
    }

    void handlerMayDriveTheDialog_andEndItItself()
    {
        OvInputDialog input;
        input.setLabelText(QStringLiteral("New name:"));
        input.setTextValue(QStringLiteral("old"));
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            // The handler runs inside exec(), with the dialog's children in place, so it can type
            // into the field before the returned 1 accepts the dialog.
            d->findChild<QLineEdit*>()->setText(QStringLiteral("renamed"));
            return 1;
        });
        QCOMPARE(input.exec(), 1);
        QCOMPARE(input.textValue(), QStringLiteral("renamed"));
        QCOMPARE(OvTest::execLog().constLast().text, QStringLiteral("New name:"));

        OvColorDialog colour;
        colour.setCurrentColor(Qt::white);
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            static_cast<QColorDialog*>(d)->setCurrentColor(QColor(10, 20, 30));
            return 1;
        });
        QCOMPARE(colour.exec(), 1);
        QCOMPARE(colour.selectedColor(), QColor(10, 20, 30));

        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            static_cast<QColorDialog*>(d)->setCurrentColor(QColor(1, 1, 1));
            return 0;
        });
        QCOMPARE(colour.exec(), 0);
        // Rejecting clears the selected colour: neither 10, 20, 30 from the accepted run nor 1, 1,
        // 1 set just before the rejection may remain.
        QVERIFY(!colour.selectedColor().isValid());

        // A handler that ends the run itself consumes no queued answer.
        OvTest::queueAnswers({ 5 });
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            d->done(9);
            return std::nullopt;
        });
        FixtureDialog dialog;
        QCOMPARE(dialog.exec(), 9);
        // Removing the handler leaves the queue alone, so the 5 that the run ending in 9 did not
        // take is still there for this one.
        OvTest::setExecHandler(nullptr);
        QCOMPARE(dialog.exec(), 5);
    }

    void inputDialog_maxLengthCutsText()
    {
        OvInputDialog input;
        input.setMaxInputLength(64);
        // 80 characters against a limit of 64 keep the first 64. The limit is set first, so this
        // covers text put in by code, not only typing.
        input.setTextValue(QString(80, QLatin1Char('x')));
        QCOMPARE(input.findChild<QLineEdit*>()->maxLength(), 64);
        QCOMPARE(input.textValue().size(), 64);
    }

    // A rename shows a whole recording name with room to spare, not a field cut to the
    // width of its label.
    void inputDialog_wideEnoughForARecordingName()
    {
        OvInputDialog input;
        input.setLabelText(QStringLiteral("Please enter new file name:"));
        input.setTextValue(QStringLiteral("Video_26-12-13_05-31-30"));
        input.show();
        // The widths are read only after the window is exposed, when the layout has given the
        // field its real size.
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        const QLineEdit* edit = input.findChild<QLineEdit*>();
        const QFontMetrics metrics = edit->fontMetrics();
        // The field must be half as wide again as the name: a name measuring 160 pixels needs at
        // least 160 * 3 / 2 = 240.
        QVERIFY2(edit->width() >= metrics.horizontalAdvance(QStringLiteral("Video_26-12-13_05-31-30")) * 3 / 2,
                 qPrintable(QString::number(edit->width())));
        QVERIFY(input.width() >= metrics.averageCharWidth() * 40);
    }

    void strict_closesUnansweredRuns_andRecordsThem()
    {
        OvTest::setStrict(true);
        FixtureDialog dialog;
        QCOMPARE(dialog.exec(), 0);

        OvMessageBox box;
        box.setButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setLabelInfo(QStringLiteral("Save the task?"));
        box.setIcon(2);
        // A message box closes with its escape button, here Cancel, and not with the 0 a plain
        // dialog gets.
        QCOMPARE(box.exec(), int(QMessageBox::Cancel));

        OvMessageBox noEscape;
        noEscape.setButtons(QMessageBox::Save | QMessageBox::Discard);
        // Neither Save nor Discard serves as an escape, so the result is 0, which matches no
        // button.
        QCOMPARE(noEscape.exec(), 0);

        const QList<OvTest::ExecRecord> log = OvTest::execLog();
        QCOMPARE(log.size(), 3);
        for (const OvTest::ExecRecord& record : log)
            QVERIFY2(!record.answered, qPrintable(record.className));
        QCOMPARE(log[1].text, QStringLiteral("Save the task?"));
        QCOMPARE(log[1].icon, 2);
        QCOMPARE(log[1].buttons, (QList<int>{ QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel }));
        QCOMPARE(log[1].answer, int(QMessageBox::Cancel));

        // Answered runs stay marked answered in strict mode.
        OvTest::queueAnswers({ 4 });
        QCOMPARE(dialog.exec(), 4);
        QVERIFY(OvTest::execLog().constLast().answered);
    }

    void answerWithoutSuchButton_isUnansweredAndEscapes()
    {
        OvMessageBox box;
        box.setButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // Yes is not among Ok and Cancel, so the box falls back to its escape button and the run
        // counts as unanswered, although strict mode is off.
        OvTest::queueAnswers({ QMessageBox::Yes });
        QCOMPARE(box.exec(), int(QMessageBox::Cancel));
        QVERIFY(!OvTest::execLog().constLast().answered);
    }

    void watchAllModals_answersQtMessageBoxes()
    {
        OvTest::watchAllModals(true);
        // Queued before the static call, which creates the box itself and returns only once it is
        // closed.
        OvTest::queueAnswers({ QMessageBox::Ok });
        const QMessageBox::StandardButton result =
            QMessageBox::warning(nullptr, QStringLiteral("Screen Recorder"), QStringLiteral("Screen Recorder is running"));
        QCOMPARE(result, QMessageBox::Ok);

        const OvTest::ExecRecord record = OvTest::execLog().constLast();
        QCOMPARE(record.className, QStringLiteral("QMessageBox"));
        QCOMPARE(record.title, QStringLiteral("Screen Recorder"));
        QCOMPARE(record.text, QStringLiteral("Screen Recorder is running"));
        QCOMPARE(record.icon, int(QMessageBox::Warning));
        QCOMPARE(record.buttons, QList<int>{ QMessageBox::Ok });
        QCOMPARE(record.answer, int(QMessageBox::Ok));

        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            return qobject_cast<QMessageBox*>(d) ? std::optional<int>(QMessageBox::No) : std::nullopt;
        });
        QCOMPARE(QMessageBox::question(nullptr, QStringLiteral("Q"), QStringLiteral("Sure?")), QMessageBox::No);
        QCOMPARE(OvTest::execLog().constLast().answer, int(QMessageBox::No));

        // Strict: Qt's own escape rule answers (Yes/No: No).
        OvTest::setExecHandler(nullptr);
        OvTest::setStrict(true);
        QCOMPARE(QMessageBox::question(nullptr, QStringLiteral("Q"), QStringLiteral("Sure?"),
                                       QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::No);
        QVERIFY(!OvTest::execLog().constLast().answered);
    }

    void watchAllModals_answersPlainDialogsAndQtInputs()
    {
        OvTest::watchAllModals(true);
        QDialog plain;
        plain.setObjectName(QStringLiteral("autoShutdownTips"));
        OvTest::queueAnswers({ 1 });
        QCOMPARE(plain.exec(), 1);
        QCOMPARE(OvTest::execLog().constLast().className, QStringLiteral("QDialog"));
        QCOMPARE(OvTest::execLog().constLast().objectName, QStringLiteral("autoShutdownTips"));
        QCOMPARE(OvTest::execLog().constLast().answer, 1);

        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            // getText() never hands out its dialog, so the handler is the one place where the test
            // can reach the field. The returned 1 accepts it, which sets ok.
            d->findChild<QLineEdit*>()->setText(QStringLiteral("typed"));
            return 1;
        });
        bool ok = false;
        const QString text = QInputDialog::getText(nullptr, QStringLiteral("T"), QStringLiteral("Name"),
                                                   QLineEdit::Normal, QString(), &ok);
        QVERIFY(ok);
        QCOMPARE(text, QStringLiteral("typed"));
    }

    void watchAllModals_doesNotAnswerFrameworkDialogsTwice()
    {
        OvTest::watchAllModals(true);
        // 42 is the tell-tale: if the watcher also answered the message box, it would use up 42
        // and add a second record, and the dialog below would not get it.
        OvTest::queueAnswers({ QMessageBox::Ok, 42 });
        OvMessageBox box;
        QCOMPARE(box.exec(), int(QMessageBox::Ok));
        QCOMPARE(OvTest::execLog().size(), 1);
        FixtureDialog dialog;
        QCOMPARE(dialog.exec(), 42);
    }

    void watchOff_leavesOtherModalsAlone()
    {
        int consulted = 0;
        OvTest::setExecHandler([&](QDialog*) -> std::optional<int> {
            ++consulted;
            return 1;
        });
        QDialog plain;
        // The timer is started before exec() and fires in its nested event loop; with the watcher
        // off nothing else would end this run.
        QTimer::singleShot(20, &plain, [&plain] { plain.done(2); });
        QCOMPARE(plain.exec(), 2);
        QCOMPARE(consulted, 0);
        QVERIFY(OvTest::execLog().isEmpty());

        // Switching the watcher off again after use.
        OvTest::watchAllModals(true);
        OvTest::watchAllModals(false);
        QTimer::singleShot(20, &plain, [&plain] { plain.done(3); });
        QCOMPARE(plain.exec(), 3);
        // The handler is still installed, so it is the switch alone that keeps it from being
        // asked.
        QCOMPARE(consulted, 0);
    }

    void reset_clearsHandlerQueueStrictAndLog()
    {
        OvTest::setExecHandler([](QDialog*) -> std::optional<int> { return 8; });
        OvTest::queueAnswers({ 6 });
        OvTest::setStrict(true);
        FixtureDialog dialog;
        // The handler wins over the queue, so the 6 is still waiting when reset() is called.
        QCOMPARE(dialog.exec(), 8);
        OvTest::reset();
        QVERIFY(OvTest::execLog().isEmpty());

        // No handler, no queue, no strict: only our own timer ends the run.
        QTimer::singleShot(20, &dialog, [&dialog] { dialog.done(11); });
        // Each leftover would show its own result: 8 from the handler, 6 from the queue, 0 from
        // strict mode. Only 11 means all three are gone.
        QCOMPARE(dialog.exec(), 11);
        // A run the dialog ends by itself is logged too, and counts as answered.
        QVERIFY(OvTest::execLog().constLast().answered);
    }
};

// Dialogs need a QApplication, which this main creates. The moc file is included below because the
// Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TstOvTestHooks)
#include "tst_ovtesthooks.moc"
