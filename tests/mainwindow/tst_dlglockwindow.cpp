// The window chooser against the fake engine: the list's labels, the three modes and
// their ticks, the tip and preview pages with the engine's Show calls, the refresh
// timer, the previous choice after a refill, and what OK stores.
#include "mainwindow/dlglockwindow.h"

#include "capture/windowlistmanger.h"
#include "core/recordparameter.h"
#include "engine/fake/fakeengine.h"
#include "framework/ovtesthooks.h"

#include "fakeenginecheck.h"
#include "labelfit.h"

#include "framework/ovresourcemgr.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {

// Long enough to be elided at the 260 pixels checked below; its opening "A window" and its closing
// "to its end" are what the label test looks for, so keep both when changing the words.
const QString kLongTitle = QStringLiteral("A window whose title is far too long to fit in the list of the "
                                          "chooser - middle part - and it goes on and on to its end");

// The id is what ties a row, a tick and an engine call together in these tests. A window is
// visible unless told otherwise, which the redraw case of the timer test relies on.
FakeWindow fakeWindow(uint32_t id, const QString& title, const QString& owner, bool visible = true)
{
    FakeWindow w;
    w.id = id;
    w.title = title;
    w.owner = owner;
    w.rect = CRect{ 10, 10, 410, 310 };
    w.visible = visible;
    return w;
}

} // namespace

class DlgLockWindowTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function and each data row, so every
    // case starts with a new engine and without a dialog.
    void init();
    void cleanup();

    void labels_ownerForEmptyTitle_longTitleElidedInMiddle();
    void multipleToExclude_clearsEveryTick();
    void ok_singleWithoutSelection_storesZero();
    void ok_multiple_storesTickedInListOrder();
    void pages_data();
    void pages();
    void timer_redrawsOrRefills();
    void previousChoiceReturnsAfterRefill();
    void noCurrentItem_noEngineCall();
    void skin_reachesTheDialog_data();
    void skin_reachesTheDialog();

private:
    // The mode reaches the dialog through RecordParameter and not as an argument, so it is stored
    // before the dialog is built.
    std::unique_ptr<DlgLockWindow> open(WindowModle mode);
    // The arguments of each recorded Show call, oldest first: the mode at 0, the list of window
    // ids at 1, their count at 2.
    QList<QVariantList> shows() const { return m_fake->calls(QStringLiteral("CWindowCompositedImageObject::Show")); }
    // Null when the row carries no check box, so tests call it only in the two modes with ticks.
    // The box is looked up anew on each call, because a refill may replace the row's widget.
    QCheckBox* box(int row) const
    {
        return qobject_cast<QCheckBox*>(m_dlg->form()->listWdgWindow->itemWidget(m_dlg->form()->listWdgWindow->item(row)));
    }

    // Owned by the test and deleted by hand in cleanup, since it has to outlive both the dialog
    // and scUninitialize.
    FakeEngine* m_fake = nullptr;
    std::unique_ptr<DlgLockWindow> m_dlg;
};

void DlgLockWindowTest::init()
{
    OvTest::reset();
    // The fake and its displays and windows are in place before scInitialize, so the engine calls
    // that follow find them.
    m_fake = new FakeEngine;
    m_fake->setDisplays({ { "Primary", CRect{ 0, 0, 1920, 1080 }, 1.0 } });
    // Rows 0, 1 and 2 hold ids 11, 12 and 13: a plain title, an empty one that falls back on the
    // owner, and one too long for the list.
    m_fake->setWindows({ fakeWindow(11, QStringLiteral("Editor"), QStringLiteral("editor")),
                         fakeWindow(12, QString(), QStringLiteral("Terminal")),
                         fakeWindow(13, kLongTitle, QStringLiteral("viewer")) });
    scInitialize();
    // RecordParameter is one object for the whole run; clearing it keeps a choice stored by an
    // earlier test from preselecting windows or passing for this test's result.
    RecordParameter::instance()->setWindowRecord(false);
    RecordParameter::instance()->setWindowList({});
}

void DlgLockWindowTest::cleanup()
{
    // The dialog goes first, while the engine it calls from its timer and its preview still
    // exists. The check below then reads the fake after its users are gone and before it is
    // deleted.
    m_dlg.reset();
    WindowListManger::release();
    verifyFakeEngineClean(m_fake);
    scUninitialize();
    delete m_fake;
    m_fake = nullptr;
}

std::unique_ptr<DlgLockWindow> DlgLockWindowTest::open(WindowModle mode)
{
    RecordParameter::instance()->setWindowModle(mode);
    auto dlg = std::make_unique<DlgLockWindow>();
    dlg->initModeSelected();
    return dlg;
}

void DlgLockWindowTest::labels_ownerForEmptyTitle_longTitleElidedInMiddle()
{
    m_dlg = open(WINDOW_MODLE_ONE);
    QListWidget* list = m_dlg->form()->listWdgWindow;
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Editor"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Terminal"));
    // The id travels in the item's user data, because the label may be an owner's name or a
    // shortened title and can't identify the window.
    QCOMPARE(list->item(1)->data(Qt::UserRole).toInt(), 12);
    const QString shown = list->item(2)->text();
    QVERIFY(shown != kLongTitle);
    // U+2026 is the single ellipsis character. With the start and the end both checked below, it
    // can only stand between them.
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("A window")));
    QVERIFY(shown.endsWith(QStringLiteral("to its end")));
    QVERIFY(QFontMetrics(m_dlg->font()).horizontalAdvance(shown) <= 260);
    QCOMPARE(list->item(2)->toolTip(), kLongTitle);
    // The other modes show the same labels on check boxes.
    m_dlg->form()->btnInclude->click();
    // The check boxes exist only after the switch to a mode with ticks, so box() is first used
    // here.
    QCOMPARE(box(1)->text(), QStringLiteral("Terminal"));
    QCOMPARE(box(2)->toolTip(), kLongTitle);
    QCOMPARE(box(2)->text(), shown);
}

void DlgLockWindowTest::multipleToExclude_clearsEveryTick()
{
    m_dlg = open(WINDOW_MODLE_ONLY_CHOSEN);
    QVERIFY(m_dlg->form()->btnInclude->isChecked());
    box(0)->setChecked(true);
    box(2)->setChecked(true);
    QCOMPARE(m_dlg->tickedIds(), (QList<int>{ 11, 13 }));
    // Created after the dialog has opened, so only signals caused by the clicks below are counted.
    QSignalSpy region(m_dlg.get(), &DlgLockWindow::showRegionBox);
    m_dlg->form()->btnExclude->click();
    QCOMPARE(m_dlg->mode(), int(WINDOW_MODLE_EXCLUDE_CHOSEN));
    QVERIFY(m_dlg->form()->btnExclude->isChecked());
    QVERIFY(!m_dlg->form()->btnInclude->isChecked());
    QVERIFY(m_dlg->tickedIds().isEmpty());
    for (int row = 0; row < 3; ++row)
        QVERIFY(!box(row)->isChecked());
    QCOMPARE(region.count(), 1);
    QCOMPARE(region.at(0).at(0).toBool(), true);
    // Back to one window: no region box.
    m_dlg->form()->btnSingle->click();
    QCOMPARE(region.last().at(0).toBool(), false);
    QCOMPARE(m_dlg->form()->listWdgWindow->selectionMode(), QAbstractItemView::SingleSelection);
}

void DlgLockWindowTest::ok_singleWithoutSelection_storesZero()
{
    m_dlg = open(WINDOW_MODLE_ONE);
    m_dlg->form()->btnRecord->click();
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    RecordParameter* p = RecordParameter::instance();
    QVERIFY(p->isWindowRecord());
    QCOMPARE(p->getWindowModle(), WINDOW_MODLE_ONE);
    // No selection is stored as a list holding one 0, not as an empty list.
    QCOMPARE(p->getWindowList(), QList<int>{ 0 });
}

void DlgLockWindowTest::ok_multiple_storesTickedInListOrder()
{
    m_dlg = open(WINDOW_MODLE_ONLY_CHOSEN);
    // Ticked from the bottom up on purpose: 13 is ticked before 11, yet the stored list is 11, 13,
    // so the order comes from the rows and not from the clicks.
    box(2)->setChecked(true);
    box(0)->setChecked(true);
    m_dlg->form()->btnRecord->click();
    RecordParameter* p = RecordParameter::instance();
    QVERIFY(p->isWindowRecord());
    QCOMPARE(p->getWindowModle(), WINDOW_MODLE_ONLY_CHOSEN);
    QCOMPARE(p->getWindowList(), (QList<int>{ 11, 13 }));
}

void DlgLockWindowTest::pages_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("page");
    // The two modes differ with nothing ticked: choosing no window shows the tip, while excluding
    // none still shows the preview.
    QTest::newRow("multiple, none ticked") << int(WINDOW_MODLE_ONLY_CHOSEN) << "pageTip";
    QTest::newRow("exclude, none ticked") << int(WINDOW_MODLE_EXCLUDE_CHOSEN) << "pageView";
}

void DlgLockWindowTest::pages()
{
    QFETCH(int, mode);
    QFETCH(QString, page);
    m_dlg = open(WindowModle(mode));
    QCOMPARE(m_dlg->form()->stackedWidget->currentWidget()->objectName(), page);
    // Checked first because last() on an empty list is not allowed. The engine is called even when
    // the tip page is in front.
    QVERIFY(!shows().isEmpty());
    const QVariantList last = shows().last();
    QCOMPARE(last.value(0).toInt(), mode);
    QCOMPARE(last.value(2).toInt(), 0); // an empty list, count 0
    // One tick shows the preview, drawn with that window.
    box(1)->setChecked(true);
    QCOMPARE(m_dlg->form()->stackedWidget->currentWidget(), m_dlg->form()->pageView);
    QCOMPARE(shows().last().value(0).toInt(), mode);
    QCOMPARE(shows().last().value(1).toList(), QVariantList{ 12u });
}

void DlgLockWindowTest::timer_redrawsOrRefills()
{
    m_dlg = open(WINDOW_MODLE_ONLY_CHOSEN);
    box(0)->setChecked(true);
    // Opening and ticking already made engine calls, so both counts are taken here and only the
    // differences are compared.
    const int finds = m_fake->callCount(QStringLiteral("scFindWindow"));
    const int drawn = shows().size();
    // The slot is called directly, which spares the test the timer's 2 second wait.
    m_dlg->onTimerOut(); // the ticked window is visible: redraw
    QCOMPARE(m_fake->callCount(QStringLiteral("scFindWindow")), finds);
    QCOMPARE(shows().size(), drawn + 1);
    QCOMPARE(shows().last().value(1).toList(), QVariantList{ 11u });

    // The ticked window went away: the list is filled again.
    m_fake->setWindows({ fakeWindow(12, QString(), QStringLiteral("Terminal")) });
    m_dlg->onTimerOut();
    QCOMPARE(m_fake->callCount(QStringLiteral("scFindWindow")), finds + 1);
    QCOMPARE(m_dlg->form()->listWdgWindow->count(), 1);
    // The refill must leave the timer running, or the list would stop following the windows.
    QVERIFY(m_dlg->refreshTimer()->isActive());
    QCOMPARE(m_dlg->refreshTimer()->interval(), 2000);
}

void DlgLockWindowTest::previousChoiceReturnsAfterRefill()
{
    m_dlg = open(WINDOW_MODLE_ONE);
    QListWidget* list = m_dlg->form()->listWdgWindow;
    list->setCurrentRow(1);
    QCOMPARE(m_dlg->selectedId(), 12);
    QCOMPARE(m_dlg->getWindowName(), QStringLiteral("Terminal"));
    // In the single mode, Show gets the engine's own WindowList_OneWindow, with the selected id as
    // a list of one.
    QCOMPARE(shows().last().value(0).toInt(), int(WindowList_OneWindow));
    QCOMPARE(shows().last().value(1).toList(), QVariantList{ 12u });
    m_dlg->form()->btnFrash->click();
    // The current item is fetched again after the refill, and the id is compared rather than the
    // row, since rows can move when windows come and go.
    QCOMPARE(list->currentItem()->data(Qt::UserRole).toInt(), 12);

    m_dlg->form()->btnExclude->click();
    box(2)->setChecked(true);
    // Refills the list directly, without a button. The tick on 13 has to return on its own row and
    // on no other.
    m_dlg->initWindowList();
    QVERIFY(box(2)->isChecked());
    QVERIFY(!box(0)->isChecked());
    QCOMPARE(m_dlg->tickedIds(), QList<int>{ 13 });
}

void DlgLockWindowTest::noCurrentItem_noEngineCall()
{
    m_dlg = open(WINDOW_MODLE_ONE);
    QVERIFY(!m_dlg->form()->listWdgWindow->currentItem());
    const int drawn = shows().size();
    m_dlg->onSelectChange();
    // Without a current item there is no id to draw, so the slot must not reach the engine;
    // selectedId then gives 0, the value OK stores.
    QCOMPARE(shows().size(), drawn);
    QCOMPARE(m_dlg->selectedId(), 0);
    QCOMPARE(m_dlg->form()->stackedWidget->currentWidget(), m_dlg->form()->pageView);
}

void DlgLockWindowTest::skin_reachesTheDialog_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("single window, tip page") << int(WINDOW_MODLE_ONE);
    QTest::newRow("multiple windows, ticks") << int(WINDOW_MODLE_ONLY_CHOSEN);
}

// The skin's rules reach the chooser: the chosen mode and OK in the skin's blue, the
// tip page on white with its picture, and every text whole (also at scale 2, where the
// case runs again); Qt's plain look has grey buttons on the dialog's grey.
void DlgLockWindowTest::skin_reachesTheDialog()
{
    QFETCH(int, mode);
    OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
    m_dlg = open(WindowModle(mode));
    // At its own size, as on a full-HD screen (the test's screen is smaller).
    m_dlg->resize(1232, 822);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    Ui_DlgLockWindow* ui = m_dlg->form();
    const QColor blue(0x2f, 0x7c, 0xf6);
    // The share of a widget's place in the dialog that shows a colour (with what its
    // parents paint under it). Most of a button is its fill; its words and edge are the rest.
    const auto share = [this](QWidget* w, const QColor& colour) {
        // Grabbed from the dialog and not from the widget alone, so a transparent widget shows its
        // parents' background. At scale 2 the image has four times the pixels, but the share is
        // taken of the image's own size and stays the same.
        const QImage img = m_dlg->grab(QRect(w->mapTo(m_dlg.get(), QPoint(0, 0)), w->size())).toImage();
        int n = 0;
        // Only exact matches count, so smoothed edges and letters don't: 2400 blue pixels in a 100
        // x 40 image give 0.6, which passes the 0.5 limit.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += QColor(img.pixel(x, y)) == colour;
        return double(n) / (img.width() * img.height());
    };
    QPushButton* chosen = mode == WINDOW_MODLE_ONE ? ui->btnSingle : ui->btnInclude;
    QVERIFY(chosen->isChecked());
    QVERIFY2(share(chosen, blue) > 0.5, qPrintable(QString::number(share(chosen, blue))));
    // Neither data row opens in the exclude mode, so this button serves as the one not chosen in
    // both.
    QVERIFY2(share(ui->btnExclude, blue) < 0.1, "a mode not chosen looks chosen");
    QVERIFY2(share(ui->btnRecord, blue) > 0.5, qPrintable(QString::number(share(ui->btnRecord, blue))));
    if (mode == WINDOW_MODLE_ONE) {
        QCOMPARE(ui->stackedWidget->currentWidget(), ui->pageTip);
        QVERIFY2(share(ui->frmTip, Qt::white) > 0.5, "the tip page is not on white");
        // The picture above the tip: more than a background and its edge.
        const QImage picture = ui->lblPic->grab().toImage();
        // Counts distinct colours; a missing picture would leave little more than a flat area and
        // fail the limit of 8.
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                colours.insert(picture.pixel(x, y));
        QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));
    }
    const QString shots = qEnvironmentVariable("WIDGET_SHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        // Mode and scale are part of the name, so the two rows and the run at scale 2 don't
        // overwrite each other's pictures.
        m_dlg->grab().save(QStringLiteral("%1/dlglockwindow_mode%2_x%3.png").arg(shots).arg(mode).arg(m_dlg->devicePixelRatioF()));
    }
    const QStringList cut = LabelFit::cutLabels(m_dlg.get()) + LabelFit::narrowButtons(m_dlg.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    m_dlg->hide();
    // The style sheet belongs to the application and outlives the dialog; clearing it gives later
    // tests the plain look again.
    qApp->setStyleSheet(QString());
}

QTEST_MAIN(DlgLockWindowTest)
#include "tst_dlglockwindow.moc"
