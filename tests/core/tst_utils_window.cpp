// Window helpers of Utils under the offscreen platform: the common message
// box's buttons, default button, icon and title; the four file panels'
// out-values (cancel clears, files-OK appends) and their configuration; the
// parent's layer during and after a panel; level and activation state as
// recorded on the window; display rectangles through the engine.
#include "core/utils.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovproductinfo.h"
#include "framework/ovtesthooks.h"
#include "platform/windowstate.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace {

// The button codes are held as plain int so that they fit the int columns of the data tables and
// compare directly with the message helper's int result and with the button list in the exec log.
constexpr int kOk = QMessageBox::Ok;
constexpr int kCancel = QMessageBox::Cancel;
constexpr int kYes = QMessageBox::Yes;
constexpr int kNo = QMessageBox::No;

// What one panel looked like at the moment it was answered. The hook copies it out of the dialog,
// so a test can check it after the helper has returned. Where a test reads m_panels.value(0) and
// no panel ran, it gets these defaults; native, dirsOnly and onTop start at the opposite of what
// getDir_okAndCancel wants, so that case fails there.
struct PanelCall
{
    QString title;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    QStringList nameFilters;
    QString directory;
    QString defaultSuffix;
    QStringList selected;
    bool dirsOnly = false;
    bool native = true;
    bool onTop = false;
    // The default false is also the wanted value, so a test must first check that a panel was
    // recorded, as panel_restoresParentLevel does.
    bool parentAboveDuring = false;
};

} // namespace

class TstUtilsWindow : public QObject
{
    Q_OBJECT

private:
    // One entry per answered panel, in call order. The list keeps growing through a test, so
    // value(0) stays the first panel even after answerPanels is called again.
    QList<PanelCall> m_panels;
    // Read by the hook when the panel runs, not when the hook is set: it may be assigned before or
    // after answerPanels, but must be set before the helper is called. It points to a widget on
    // the test's stack, so init sets it back to null.
    QWidget* m_watchedParent = nullptr;

    // Answers every panel: OK with the given paths, or cancel when ok is false.
    void answerPanels(bool ok, const QStringList& paths)
    {
        // The answer is captured by value because the hook runs after this function has returned.
        // It also captures this, which is why cleanup takes the hook out again.
        Utils::setFileDialogHook([this, ok, paths](QFileDialog* d, QStringList& chosen) {
            PanelCall call;
            call.title = d->windowTitle();
            call.mode = d->fileMode();
            call.accept = d->acceptMode();
            call.nameFilters = d->nameFilters();
            call.directory = d->directory().absolutePath();
            call.defaultSuffix = d->defaultSuffix();
            call.selected = d->selectedFiles();
            call.dirsOnly = d->testOption(QFileDialog::ShowDirsOnly);
            // Stored the other way round from Qt's option, which is set when the native dialog is
            // not wanted.
            call.native = !d->testOption(QFileDialog::DontUseNativeDialog);
            call.onTop = d->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            call.parentAboveDuring = WindowState::isAbove(m_watchedParent);
            // Recorded before the answer is given, so a cancelled panel leaves an entry too.
            m_panels.append(call);
            if (ok)
                chosen = paths;
            // OK and the paths are separate answers: true with an empty list is a panel accepted
            // with nothing picked, which panel_okWithoutPathClears needs.
            return ok;
        });
    }

private slots:
    // QtTest runs init and cleanup around every data row as well as every plain test, so no row
    // sees the panels or the watched parent of the one before.
    void init()
    {
        OvTest::reset();
        m_panels.clear();
        m_watchedParent = nullptr;
    }
    void cleanup()
    {
        Utils::setFileDialogHook(nullptr);
        OvTest::reset();
    }

    // ---- message box ----

    void message_buttons_data()
    {
        // A raw int, cast to MsgButton at the call, so that a row can also pass a value such as 7
        // that stands for no known set of buttons.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("press");
        QTest::addColumn<QList<int>>("expectedButtons");
        QTest::addColumn<int>("expectedDefault");   // -1: not set by the helper

        QTest::newRow("own buttons, OK") << 0 << kOk << QList<int>{kOk} << kOk;
        QTest::newRow("unchanged, OK") << 1 << kOk << QList<int>{kOk} << -1;
        QTest::newRow("ok-cancel, OK") << 2 << kOk << QList<int>{kOk, kCancel} << kOk;
        // The default button does not depend on what is pressed: here Cancel is the answer, yet OK
        // is still the expected default.
        QTest::newRow("ok-cancel, Cancel") << 2 << kCancel << QList<int>{kOk, kCancel} << kOk;
        QTest::newRow("yes-no-cancel, Yes") << 3 << kYes << QList<int>{kYes, kNo, kCancel} << kYes;
        QTest::newRow("yes-no-cancel, No") << 3 << kNo << QList<int>{kYes, kNo, kCancel} << kYes;
        QTest::newRow("yes-no-cancel, Cancel") << 3 << kCancel << QList<int>{kYes, kNo, kCancel} << kYes;
        QTest::newRow("unknown value, OK") << 7 << kOk << QList<int>{kOk} << -1;
    }
    void message_buttons()
    {
        QFETCH(int, buttons);
        QFETCH(int, press);
        QFETCH(QList<int>, expectedButtons);
        QFETCH(int, expectedDefault);

        // Three states are kept apart: -1 means the handler never ran, 0 that it ran and found no
        // default button, anything else is that button's code. Neither -1 nor 0 equals an expected
        // code, so both fail the rows that name a default.
        int defaultCode = -1;
        bool noActivate = false;
        QVariant above;
        // The box is examined in here, while it is certain to exist; the locals captured by
        // reference carry the findings out to the checks after the call.
        OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
            auto* box = qobject_cast<QMessageBox*>(d);
            defaultCode = 0;
            if (box && box->defaultButton())
                defaultCode = int(box->standardButton(box->defaultButton()));
            // Both marks are needed, Qt's attribute and the window's own property; a property that
            // was never set reads as false and fails the check.
            noActivate = d->testAttribute(Qt::WA_ShowWithoutActivating) && d->property("ovNoActivate").toBool();
            // A property that was never set gives an invalid QVariant, whose toBool is false, so
            // the later check accepts a missing property as well as a false one.
            above = d->property("ovAbove");
            return press;
        });
        const int result = Utils::showMacWindowMessage(MsgInformation, nullptr, QStringLiteral("Body"),
                                                       MsgButton(buttons));
        QCOMPARE(result, press);
        const QList<OvTest::ExecRecord> log = OvTest::execLog();
        QCOMPARE(log.size(), 1);
        QList<int> expected = expectedButtons;
        // The log's buttons are compared in ascending code order. Sorting a copy lets the rows
        // list them in any order, for example Ok (0x400) before or after Cancel (0x400000).
        std::sort(expected.begin(), expected.end());
        QCOMPARE(log.first().buttons, expected);
        if (expectedDefault >= 0)   // -1: the box's own choice, not ours
            QCOMPARE(defaultCode, expectedDefault);
        QVERIFY2(noActivate, "the box must show without taking the focus");
        QVERIFY2(!above.toBool(), "the box must not change its layer");
    }

    // Closing without a button gives the box's escape answer: Cancel where
    // there is one, never OK.
    void message_closedAnswersEscape_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("expected");
        QTest::newRow("yes-no-cancel") << 3 << kCancel;
        QTest::newRow("ok-cancel") << 2 << kCancel;
        // With a single button, QMessageBox takes that button as its escape answer, so OK is right
        // here.
        QTest::newRow("own OK only") << 0 << kOk;
    }
    void message_closedAnswersEscape()
    {
        QFETCH(int, buttons);
        QFETCH(int, expected);
        // No exec handler is set in this test, so nothing presses a button and the result has to
        // come from the box's escape answer.
        OvTest::setStrict(true);
        QCOMPARE(Utils::showMacWindowMessage(MsgWarning, nullptr, QStringLiteral("x"), MsgButton(buttons)),
                 expected);
        QCOMPARE(OvTest::execLog().value(0).answered, false);
    }

    void message_iconAndTitle_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("icon");
        QTest::newRow("information") << 0 << 1;
        QTest::newRow("warning") << 1 << 2;
        QTest::newRow("application icon") << 2 << 6;
        QTest::newRow("question") << 3 << 4;
        // A type outside the known ones gets the same icon as the information row, 1.
        QTest::newRow("unknown") << 9 << 1;
    }
    void message_iconAndTitle()
    {
        QFETCH(int, type);
        QFETCH(int, icon);
        QWidget parent;
        parent.show();
        // Starts at a value the test does not want, so the last check fails if the handler never
        // runs or the box is not made window-modal for its parent.
        Qt::WindowModality modality = Qt::NonModal;
        OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
            modality = d->windowModality();
            return kOk;
        });
        QCOMPARE(Utils::showMacWindowMessage(MsgType(type), &parent, QStringLiteral("The text")), kOk);
        const OvTest::ExecRecord rec = OvTest::execLog().value(0);
        QCOMPARE(rec.icon, icon);
        QCOMPARE(rec.text, QStringLiteral("The text"));
        // The caller passes no title; the helper has to take the product name by itself.
        QCOMPARE(rec.title, OvProductInfo::instance()->productName(QString()));
        QCOMPARE(modality, Qt::WindowModal);
    }

    // ---- file panels ----

    void getDir_okAndCancel()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString chosen = tmp.path() + QStringLiteral("/picked");
        QVERIFY(QDir().mkpath(chosen));

        answerPanels(true, {chosen});
        // The argument works both ways: the folder to start in goes in, the chosen folder comes
        // out. The two differ here, so a helper that left it untouched would fail.
        QString dir = tmp.path();
        Utils::showNativeFileDialogGetDir(dir, QStringLiteral("Select Output Folder"));
        QCOMPARE(dir, chosen);
        const PanelCall call = m_panels.value(0);
        QCOMPARE(call.title, QStringLiteral("Select Output Folder"));
        QCOMPARE(call.mode, QFileDialog::Directory);
        QVERIFY(call.dirsOnly);
        QCOMPARE(call.directory, QDir(tmp.path()).absolutePath());
        QVERIFY2(!call.native, "panels are Qt's own dialog, which tests and every desktop can drive");
        QVERIFY(call.onTop);

        // Cancel clears the folder that was there before.
        answerPanels(false, {});
        // Filled again before the cancel, so that an empty result can come only from the helper
        // clearing it; the hook leaves its own list alone on cancel.
        dir = tmp.path();
        Utils::showNativeFileDialogGetDir(dir, QStringLiteral("t"));
        QVERIFY(dir.isEmpty());
    }

    void getFiles_appendsOnOkClearsOnCancel()
    {
        // Starts with one entry to tell appending from replacing: one entry plus two picked gives
        // three, in that order.
        QList<QString> files{QStringLiteral("/already/there.log")};
        answerPanels(true, {QStringLiteral("/a/one.png"), QStringLiteral("/a/two.png")});
        Utils::showNativeFileDialogGetFiles(QString(), files, QStringLiteral("Attach"));
        QCOMPARE(files, (QList<QString>{QStringLiteral("/already/there.log"), QStringLiteral("/a/one.png"),
                                        QStringLiteral("/a/two.png")}));
        QCOMPARE(m_panels.value(0).mode, QFileDialog::ExistingFiles);

        answerPanels(false, {});
        // The same list goes in with its three entries; cancel drops them all, including the one
        // that was there before the first panel.
        Utils::showNativeFileDialogGetFiles(QString(), files, QStringLiteral("Attach"));
        QVERIFY(files.isEmpty());
    }

    void getFile_typesAndStartFolder()
    {
        QTemporaryDir tmp;
        const QString existing = tmp.filePath(QStringLiteral("mark.png"));
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        answerPanels(true, {QStringLiteral("/pics/logo.jpg")});
        QString path = existing;   // a start path that names a file opens at its folder
        // The types are separated by a star and may carry a leading dot: "png*.jpg*bmp" splits
        // into png, .jpg and bmp, and becomes the single filter "(*.png *.jpg *.bmp)".
        Utils::showNativeFileDialogGetFile(path, QStringLiteral("Picture"), QStringLiteral("png*.jpg*bmp"));
        QCOMPARE(path, QStringLiteral("/pics/logo.jpg"));
        const PanelCall call = m_panels.value(0);
        QCOMPARE(call.mode, QFileDialog::ExistingFile);
        QCOMPARE(call.nameFilters, QStringList{QStringLiteral("(*.png *.jpg *.bmp)")});
        QCOMPARE(call.directory, QDir(tmp.path()).absolutePath());

        answerPanels(false, {});
        path = existing;
        Utils::showNativeFileDialogGetFile(path, QStringLiteral("Picture"), QStringLiteral("png"));
        QVERIFY(path.isEmpty());
    }

    void saveFile_nameSuffixAndCancel()
    {
        QTemporaryDir tmp;
        answerPanels(true, {tmp.filePath(QStringLiteral("Snapshot_1.png"))});
        // The path goes in as the folder and comes out as the full name of the file; the proposed
        // name is a separate argument.
        QString path = tmp.path();
        Utils::showNativeFileDialogSaveFile(path, QStringLiteral("Snapshot_1.png"), QStringLiteral("Save as"),
                                            QStringLiteral("png*jpg"));
        QCOMPARE(path, tmp.filePath(QStringLiteral("Snapshot_1.png")));
        const PanelCall call = m_panels.value(0);
        QCOMPARE(call.accept, QFileDialog::AcceptSave);
        QCOMPARE(call.defaultSuffix, QStringLiteral("png"));
        QCOMPARE(call.directory, QDir(tmp.path()).absolutePath());
        // The hook notes the dialog's selection before it answers, so this is the name the helper
        // proposed, joined to the start folder, and not the path the hook returns.
        QCOMPARE(call.selected.value(0), QDir(tmp.path()).absoluteFilePath(QStringLiteral("Snapshot_1.png")));

        answerPanels(false, {});
        path = tmp.path();
        Utils::showNativeFileDialogSaveFile(path, QStringLiteral("x.png"), QStringLiteral("Save as"),
                                            QStringLiteral("png"));
        QVERIFY(path.isEmpty());
    }

    // OK with nothing picked is no choice: the out-value is cleared, not left stale.
    void panel_okWithoutPathClears()
    {
        answerPanels(true, {});
        QString dir = QStringLiteral("/tmp");
        Utils::showNativeFileDialogGetDir(dir, QStringLiteral("t"));
        QVERIFY(dir.isEmpty());
    }

    // The parent leaves the top layer while the panel runs and gets back the
    // layer it had: floating stays floating, normal stays normal.
    void panel_restoresParentLevel_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::newRow("floating parent") << true;
        QTest::newRow("normal parent") << false;
    }
    void panel_restoresParentLevel()
    {
        QFETCH(bool, floating);
        QWidget parent;
        if (floating)
            Utils::setTopWindowLevel(&parent, true);
        parent.show();
        // Has to be set before the panel opens, since the hook looks at this widget's layer while
        // the panel runs.
        m_watchedParent = &parent;
        answerPanels(true, {QStringLiteral("/x")});
        QString dir;
        Utils::showNativeFileDialogGetDir(dir, QStringLiteral("t"), &parent);
        // Comes first because first() needs an entry, and because the next check would prove
        // nothing without a panel.
        QCOMPARE(m_panels.size(), 1);
        QVERIFY2(!m_panels.first().parentAboveDuring, "the parent must not cover the panel");
        // In the floating row the layer must go from above to normal and back to above; in the
        // normal row a helper that always raised the parent afterwards would fail here.
        QCOMPARE(WindowState::isAbove(&parent), floating);

        // The layer must come back after a cancel too, checked here through another of the panels.
        answerPanels(false, {});
        QList<QString> files;
        Utils::showNativeFileDialogGetFiles(QString(), files, QStringLiteral("t"), &parent);
        QCOMPARE(WindowState::isAbove(&parent), floating);
    }

    // ---- levels and activation ----

    void levels_recordedOnTheWindow()
    {
        Utils::changeWindowLevel(nullptr, true);   // nothing to do, nothing to crash

        QWidget w;
        // With false the window is still marked as sticky and as shown without activating; only
        // the layer is left out.
        Utils::setTopWindowLevel(&w, false);
        QVERIFY(w.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(w.property("ovSticky").toBool());
        QVERIFY(!WindowState::isAbove(&w));

        Utils::changeWindowLevel(&w, true);
        QVERIFY(WindowState::isAbove(&w));
        Utils::setTopWindowLevel(&w, false);   // leaves the layer alone
        QVERIFY(WindowState::isAbove(&w));
        Utils::changeWindowLevel(&w, false);
        QVERIFY(!WindowState::isAbove(&w));

        // A child widget speaks for its window.
        auto* child = new QWidget(&w);
        // The window is back on the normal layer at this point, so the state read from it below
        // can come only from this call on its child.
        Utils::setTopWindowLevel(child, true);
        QVERIFY(WindowState::isAbove(&w));
    }

    void activation_togglesAttribute()
    {
        QWidget w;
        Utils::setTopWindowLevel(&w, true);
        w.show();
        Utils::changeActivateWindow(&w, true);
        QVERIFY(!w.testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(w.property("ovNoActivate").toBool(), false);
        // Undoes the call above: the attribute and the property switch back together, so the
        // window is again shown without taking the focus.
        Utils::setFullScreenChanged(&w, false);
        QVERIFY(w.testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(w.property("ovNoActivate").toBool(), true);
        // QWidget hides a visible window when its flags are set anew, so a switch made that way
        // without showing it again would fail here.
        QVERIFY2(w.isVisible(), "changing activation must not hide the window");
    }

    // ---- geometry ----

    void screenGeometry_isPrimaryScreen()
    {
        QVERIFY(QGuiApplication::primaryScreen());
        QCOMPARE(Utils::screenGeometry(), QGuiApplication::primaryScreen()->geometry());
    }

    void displayRectToScreen_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QRect>("in");
        QTest::addColumn<QRect>("out");
        // The second display starts at x = 1920, so x becomes 1920 + 10 = 1930, y stays 20 and the
        // size is kept.
        QTest::newRow("second display") << 1 << QRect(10, 20, 100, 50) << QRect(1930, 20, 100, 50);
        QTest::newRow("primary") << 0 << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080);
        QTest::newRow("bad index unchanged") << 5 << QRect(3, 4, 5, 6) << QRect(3, 4, 5, 6);
    }
    void displayRectToScreen()
    {
        QFETCH(int, index);
        QFETCH(QRect, in);
        QFETCH(QRect, out);
        FakeEngine fake;
        // The rectangles are given by their edges, left, top, right, bottom: B runs from 1920 to
        // 3840 and is 1920 wide.
        fake.setDisplays({{QStringLiteral("A"), CRect{0, 0, 1920, 1080}, 1.0},
                          {QStringLiteral("B"), CRect{1920, 0, 3840, 1080}, 1.0}});
        QCOMPARE(Utils::DisplayRectToScreen(index, in), out);
        const QList<QVariantList> calls = fake.calls(QStringLiteral("ConvertDisplayRectToScreen"));
        // The engine must be asked exactly once with the index as given, even for the bad index 5;
        // the helper does not filter it out beforehand.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().value(0).toInt(), index);
    }

    // The engine's answer is truncated toward zero, not rounded.
    void displayRectToScreen_truncates()
    {
        FakeEngine fake;
        fake.script(QStringLiteral("ConvertDisplayRectToScreen"), QVariant::fromValue(CRect{10.9, 20.6, 109.7, 69.99}));
        // Truncated, the edges 10.9, 20.6, 109.7 and 69.99 give 10, 20, 109 and 69; rounding would
        // give 11, 21, 110 and 70. QRect's two corners are inclusive, so the result is 109 - 10 +
        // 1 = 100 wide and 50 high.
        QCOMPARE(Utils::DisplayRectToScreen(0, QRect(0, 0, 10, 10)), QRect(QPoint(10, 20), QPoint(109, 69)));
    }
};

QTEST_MAIN(TstUtilsWindow)
#include "tst_utils_window.moc"
