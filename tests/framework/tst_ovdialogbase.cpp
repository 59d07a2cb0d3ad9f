// Dialog and widget bases: flags without a window type keep a parented dialog
// a real window, decoration choices, the registry of framework dialogs inside
// exec (nested runs, deletion inside exec), the pop-up count, and centring.
#include "framework/ovdialogbase.h"
#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "framework/ovtesthooks.h"
#include "framework/ovwidgetbase.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

// A bare subclass that only inherits the constructors, so the tests see the base class behaviour
// alone. An exec handler installed through OvTest stands in for the user: it receives the running
// dialog and returns either the result for exec or nullopt, which leaves the result to what it did
// to the dialog. The list of running dialogs and the pop-up count are read through static
// functions, not from one dialog, and the hooks are reset before and after every test.
class FixtureDialog : public OvDialogBase
{
    Q_OBJECT
public:
    using OvDialogBase::OvDialogBase;
};

// Lets the flags type be stored in a QVariant, which the data table needs for its column and for
// QFETCH.
Q_DECLARE_METATYPE(Qt::WindowFlags)

class TstOvDialogBase : public QObject
{
    Q_OBJECT

private slots:
    void init() { OvTest::reset(); }
    void cleanup() { OvTest::reset(); }

    void setWindowFlags_typeRule_data()
    {
        QTest::addColumn<Qt::WindowFlags>("flags");
        QTest::addColumn<int>("decorate"); // -1 never called, 0 undecorated, 1 decorated
        QTest::addColumn<int>("expectedType");
        QTest::addColumn<bool>("expectedFrameless");

        // A hint carries no window type. Given as is to a parented widget, it would make the type
        // Qt::Widget and embed the dialog in its parent, so Dialog has to be filled in.
        QTest::newRow("close hint only") << Qt::WindowFlags(Qt::WindowCloseButtonHint) << -1 << int(Qt::Dialog) << false;
        QTest::newRow("frameless + no shadow") << (Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) << -1
                                               << int(Qt::Dialog) << true;
        QTest::newRow("no flags at all") << Qt::WindowFlags() << -1 << int(Qt::Dialog) << false;
        // Flags that name a type themselves are left as they are, both here and in the next row.
        QTest::newRow("explicit tool kept") << Qt::WindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint) << -1
                                            << int(Qt::Tool) << false;
        QTest::newRow("explicit window kept") << Qt::WindowFlags(Qt::Window) << -1 << int(Qt::Window) << false;
        // The flags passed in lack the frameless hint, yet it is expected: the choice made in
        // postCreateDerivedDialog must outlast a later setWindowFlags.
        QTest::newRow("undecorated keeps frameless") << Qt::WindowFlags(Qt::WindowCloseButtonHint) << 0
                                                     << int(Qt::Dialog) << true;
        QTest::newRow("decorated drops nothing") << Qt::WindowFlags(Qt::WindowCloseButtonHint) << 1
                                                 << int(Qt::Dialog) << false;
    }

    void setWindowFlags_typeRule()
    {
        QFETCH(Qt::WindowFlags, flags);
        QFETCH(int, decorate);
        QFETCH(int, expectedType);
        QFETCH(bool, expectedFrameless);

        // The parent matters, since a widget without one is a window whatever its flags.
        QWidget parent;
        FixtureDialog dialog(&parent);
        // The decoration is chosen before the flags are set, so the rows test whether
        // setWindowFlags respects it. At -1 the dialog stays as constructed.
        if (decorate >= 0)
            dialog.postCreateDerivedDialog(decorate == 1);
        dialog.setWindowFlags(flags);
        QVERIFY2(dialog.isWindow(), "the parented dialog became a child widget");
        QCOMPARE(int(dialog.windowType()), expectedType);
        QCOMPARE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint), expectedFrameless);
    }

    void constructor_isADialogWindow()
    {
        QWidget parent;
        FixtureDialog plain(&parent);
        QCOMPARE(plain.windowType(), Qt::Dialog);
        // The constructor has to apply the same type rule as setWindowFlags.
        FixtureDialog hinted(&parent, Qt::WindowCloseButtonHint);
        QVERIFY(hinted.isWindow());
        QCOMPARE(hinted.windowType(), Qt::Dialog);
    }

    void setWindowFlags_hidesAVisibleDialog()
    {
        FixtureDialog dialog;
        dialog.show();
        QVERIFY(dialog.isVisible());
        dialog.setWindowFlags(Qt::WindowStaysOnTopHint);
        // Qt hides a visible widget when its window flags change, so a caller has to show the
        // dialog again.
        QVERIFY(!dialog.isVisible());
    }

    void postCreate_decorationAndTitle()
    {
        FixtureDialog untitled;
        untitled.postCreateDerivedDialog(true);
        // The product name fills in only for a missing title; the title set before the call below
        // must be kept.
        QCOMPARE(untitled.windowTitle(), OvProductInfo::instance()->productName());
        QVERIFY(!untitled.windowFlags().testFlag(Qt::FramelessWindowHint));

        FixtureDialog titled;
        titled.setWindowTitle(QStringLiteral("Options"));
        titled.postCreateDerivedDialog(true);
        QCOMPARE(titled.windowTitle(), QStringLiteral("Options"));

        QWidget parent;
        FixtureDialog overlay(&parent);
        overlay.postCreateDerivedDialog(false);
        QVERIFY(overlay.isWindow());
        QVERIFY(overlay.windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    void widgetBase_isTheWindowTwin()
    {
        QWidget parent;
        OvWidgetBase floating(&parent);
        QVERIFY(floating.isWindow());
        QCOMPARE(floating.windowType(), Qt::Window);
        floating.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
        QVERIFY(floating.isWindow());
        QCOMPARE(floating.windowType(), Qt::Window);
        // As with the dialogs, the undecorated choice is remembered and added again to the next
        // flags, which do not mention it.
        floating.postCreateDerivedWidget(false);
        floating.setWindowFlags(Qt::WindowStaysOnTopHint);
        QVERIFY(floating.windowFlags().testFlag(Qt::FramelessWindowHint));
        floating.setWindowFlags(Qt::Tool);
        QCOMPARE(floating.windowType(), Qt::Tool);
    }

    void exec_results()
    {
        FixtureDialog dialog;
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            d->accept();
            return std::nullopt;
        });
        QCOMPARE(dialog.exec(), 1);
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            d->done(42);
            return std::nullopt;
        });
        QCOMPARE(dialog.exec(), 42);
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            d->hide();
            return std::nullopt;
        });
        // The same dialog has just finished with 42, so 0 also shows that an old result does not
        // leak into a run that ends by hiding.
        QCOMPARE(dialog.exec(), 0);
    }

    void nestedExec_registryAndPopupCount()
    {
        FixtureDialog outer;
        outer.setObjectName(QStringLiteral("outer"));
        OvMessageBox* innerBox = nullptr;
        QList<QDialog*> seenInOuter, seenInInner, seenAfterInner;
        bool innerIsTheBox = false;
        // Starting at -1 tells a handler branch that never ran apart from a real count of 0.
        int countInOuter = -1, countInInner = -1, countAfterInner = -1;

        // This handler is re-entered: outer.exec calls it, its first branch runs box.exec, and
        // that calls it again for the box, which falls through to the lower part. Values are only
        // recorded here and compared after outer.exec returns.
        OvTest::setExecHandler([&](QDialog* d) -> std::optional<int> {
            if (d == &outer) {
                seenInOuter = OvDialogBase::getAllExecDialogs();
                countInOuter = OvDialogBase::getPopupDialogCount();
                OvMessageBox box(&outer);
                innerBox = &box;
                box.exec();
                // The box lives in this branch and dies on return, so the pointer is cleared while
                // the box still exists.
                innerBox = nullptr;
                seenAfterInner = OvDialogBase::getAllExecDialogs();
                countAfterInner = OvDialogBase::getPopupDialogCount();
                return 3;
            }
            seenInInner = OvDialogBase::getAllExecDialogs();
            // The identity is tested now because the box is gone by the time of the checks below.
            // With fewer than two entries, value(1) gives null instead of asserting.
            innerIsTheBox = d == innerBox && seenInInner.value(1) == innerBox;
            countInInner = OvDialogBase::getPopupDialogCount();
            return QMessageBox::Ok;
        });

        QCOMPARE(outer.exec(), 3);
        QCOMPARE(seenInOuter, QList<QDialog*>{ &outer });
        QCOMPARE(countInOuter, 1);
        QCOMPARE(seenInInner.size(), 2);
        // The registry lists the oldest run first, with the nested box after it.
        QCOMPARE(seenInInner.first(), &outer);
        QVERIFY(innerIsTheBox);
        QCOMPARE(countInInner, 2);
        QCOMPARE(seenAfterInner, QList<QDialog*>{ &outer });
        QCOMPARE(countAfterInner, 1);
        QVERIFY(OvDialogBase::getAllExecDialogs().isEmpty());
        QCOMPARE(OvDialogBase::getPopupDialogCount(), 0);
    }

    void popupCount_countsShownModalFrameworkDialogsOnly()
    {
        FixtureDialog modal;
        modal.setWindowModality(Qt::ApplicationModal);
        FixtureDialog nonModal;
        QDialog foreignModal;
        foreignModal.setModal(true);

        nonModal.show();
        foreignModal.show();
        // Each visible dialog misses one condition: nonModal is not modal, and foreignModal is a
        // plain QDialog outside the framework.
        QCOMPARE(OvDialogBase::getPopupDialogCount(), 0);
        modal.show();
        QCOMPARE(OvDialogBase::getPopupDialogCount(), 1);
        QVERIFY(OvDialogBase::getAllExecDialogs().isEmpty()); // shown, not inside exec
        modal.hide();
        QCOMPARE(OvDialogBase::getPopupDialogCount(), 0);
        {
            // The box is still visible when the scope ends, so its destruction, not a hide call,
            // must lower the count. It also shows that window-modal counts as well as
            // application-modal.
            OvMessageBox box;
            box.setWindowModality(Qt::WindowModal);
            box.show();
            QCOMPARE(OvDialogBase::getPopupDialogCount(), 1);
        }
        QCOMPARE(OvDialogBase::getPopupDialogCount(), 0); // a destroyed box is forgotten
    }

    void dialogDeletedInsideExec_leavesTheRegistry()
    {
        // QPointer turns null when the object is deleted, which makes the deletion visible without
        // touching freed memory.
        QPointer<FixtureDialog> dialog = new FixtureDialog;
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            d->deleteLater();
            return std::nullopt;
        });
        QCOMPARE(dialog->exec(), 0);
        // The deferred deletion takes effect before exec returns, so exec must not use the
        // dialog's members after its loop ends.
        QVERIFY(dialog.isNull());
        QVERIFY(OvDialogBase::getAllExecDialogs().isEmpty());
        QCOMPARE(OvDialogBase::getPopupDialogCount(), 0);
        QCOMPARE(OvTest::execLog().size(), 1);
        QCOMPARE(OvTest::execLog().constLast().answer, 0);
    }

    void adjustSizeAndShow_centresOverParentOrScreen()
    {
        OvDialogBase::adjuestDlgSizeAndShow(nullptr); // does nothing

        QWidget parent;
        parent.setGeometry(100, 80, 600, 400);
        parent.show();
        FixtureDialog child(&parent);
        // The starting size is below the minimum on purpose; the call has to bring it up to at
        // least 200 by 120 before centring.
        child.resize(10, 10);
        child.setMinimumSize(200, 120);
        OvDialogBase::adjuestDlgSizeAndShow(&child);
        QVERIFY(child.isVisible());
        QVERIFY(child.width() >= 200 && child.height() >= 120);
        const QPoint offset = child.frameGeometry().center() - parent.frameGeometry().center();
        // One pixel of slack covers integer rounding when an odd and an even size share a centre.
        QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
                 qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));

        FixtureDialog orphan;
        orphan.setMinimumSize(150, 90);
        OvDialogBase::adjuestDlgSizeAndShow(&orphan);
        // Without a parent the reference is the available area, which excludes panels and docks,
        // and not the full screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(orphan.frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(orphan.frameGeometry().center().y() - screen.center().y()) <= 1);
    }
};

QTEST_MAIN(TstOvDialogBase)
#include "tst_ovdialogbase.moc"
