// The window chooser against the real engine on a private X server with a window
// manager: two windows of other processes, each of its own solid colour, are listed
// under their titles, and the preview paints what the ticks choose (Multiple: the
// ticked window; Exclude: every window but the ticked one). In Single Window mode the
// chosen window stays shown after Refresh.
#include "mainwindow/dlglockwindow.h"

#include "../engine/region/helperwindow.h"

#include "capture/windowlistmanger.h"
#include "core/recordparameter.h"
#include "engine/capengine.h"
#include "framework/ovtesthooks.h"
#include "widgets/nsimageviewwidget.h"

#include "childtestmain.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QtTest>

namespace {

const QColor kRed(220, 30, 40);
const QColor kBlue(30, 70, 220);

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

// How many pixels of the picture have (about) the colour.
int pixelsOf(const QImage& picture, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += near(picture.pixelColor(x, y), colour) ? 1 : 0;
    return count;
}

} // namespace

class DlgLockWindowX11Test : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void bothListedUnderTheirTitles();
    void previewPaintsWhatTheTicksChoose_data();
    void previewPaintsWhatTheTicksChoose();
    void singleWindow_staysShownAfterRefresh();

private:
    QListWidgetItem* itemOf(uint32_t id) const;
    QImage view() const { return m_dlg->form()->imageViewWidget->grab().toImage(); }

    std::unique_ptr<HelperWindow> m_red;
    std::unique_ptr<HelperWindow> m_blue;
    uint32_t m_redId = 0;
    uint32_t m_blueId = 0;
    std::unique_ptr<DlgLockWindow> m_dlg;
};

void DlgLockWindowX11Test::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(scInitialize(), 0);
    m_red = std::make_unique<HelperWindow>(QStringLiteral("Red helper"), QRect(60, 80, 360, 260), kRed);
    m_blue = std::make_unique<HelperWindow>(QStringLiteral("Blue helper"), QRect(700, 300, 420, 300), kBlue);
    m_redId = m_red->waitReady();
    m_blueId = m_blue->waitReady();
    QVERIFY(m_redId != 0);
    QVERIFY(m_blueId != 0);
    QTRY_VERIFY_WITH_TIMEOUT(WindowListManger::instance()->chechWindowVisible({ int(m_redId), int(m_blueId) }, false),
                             5000);
}

void DlgLockWindowX11Test::cleanupTestCase()
{
    m_red.reset();
    m_blue.reset();
    WindowListManger::release();
    scUninitialize();
}

void DlgLockWindowX11Test::init()
{
    OvTest::reset();
}

void DlgLockWindowX11Test::cleanup()
{
    m_dlg.reset();
}

QListWidgetItem* DlgLockWindowX11Test::itemOf(uint32_t id) const
{
    QListWidget* list = m_dlg->form()->listWdgWindow;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toUInt() == id)
            return list->item(row);
    return nullptr;
}

void DlgLockWindowX11Test::bothListedUnderTheirTitles()
{
    RecordParameter::instance()->setWindowModle(WINDOW_MODLE_ONE);
    m_dlg = std::make_unique<DlgLockWindow>();
    m_dlg->initModeSelected();
    QListWidgetItem* red = itemOf(m_redId);
    QListWidgetItem* blue = itemOf(m_blueId);
    QVERIFY(red);
    QVERIFY(blue);
    QCOMPARE(red->text(), QStringLiteral("Red helper"));
    QCOMPARE(blue->text(), QStringLiteral("Blue helper"));
    // The chooser never offers itself.
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    m_dlg->initWindowList();
    QVERIFY(!itemOf(uint32_t(m_dlg->winId())));
    // The form is taller than this screen: it is fitted, so OK and Cancel stay reachable.
    const QRect screen = m_dlg->screen()->availableGeometry();
    QVERIFY(screen.height() < 822);
    for (QPushButton* button : { m_dlg->form()->btnRecord, m_dlg->form()->btnCancel }) {
        QVERIFY(button->isVisible());
        const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(screen.contains(place), qPrintable(button->objectName()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(screen.contains(m_dlg->frameGeometry()), 3000);
}

void DlgLockWindowX11Test::previewPaintsWhatTheTicksChoose_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("tickRed");
    QTest::addColumn<bool>("redShown");
    QTest::addColumn<bool>("blueShown");
    QTest::newRow("multiple, red ticked") << int(WINDOW_MODLE_ONLY_CHOSEN) << true << true << false;
    QTest::newRow("multiple, blue ticked") << int(WINDOW_MODLE_ONLY_CHOSEN) << false << false << true;
    QTest::newRow("exclude, red ticked") << int(WINDOW_MODLE_EXCLUDE_CHOSEN) << true << false << true;
    QTest::newRow("exclude, blue ticked") << int(WINDOW_MODLE_EXCLUDE_CHOSEN) << false << true << false;
}

void DlgLockWindowX11Test::previewPaintsWhatTheTicksChoose()
{
    QFETCH(int, mode);
    QFETCH(bool, tickRed);
    QFETCH(bool, redShown);
    QFETCH(bool, blueShown);

    // Through the mode buttons, as a user gets there.
    RecordParameter::instance()->setWindowModle(WINDOW_MODLE_ONE);
    m_dlg = std::make_unique<DlgLockWindow>();
    m_dlg->initModeSelected();
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    (mode == WINDOW_MODLE_ONLY_CHOSEN ? m_dlg->form()->btnInclude : m_dlg->form()->btnExclude)->click();
    QCOMPARE(m_dlg->mode(), mode);

    QListWidgetItem* item = itemOf(tickRed ? m_redId : m_blueId);
    QVERIFY(item);
    auto* box = qobject_cast<QCheckBox*>(m_dlg->form()->listWdgWindow->itemWidget(item));
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(box->isChecked());
    QCOMPARE(m_dlg->tickedIds(), QList<int>{ int(tickRed ? m_redId : m_blueId) });
    QCOMPARE(m_dlg->form()->stackedWidget->currentWidget(), m_dlg->form()->pageView);

    // A shown window covers thousands of pixels even scaled down; a hidden one none.
    const auto painted = [&] {
        const QImage picture = view();
        return (pixelsOf(picture, kRed) > 1000) == redShown && (pixelsOf(picture, kBlue) > 1000) == blueShown;
    };
    QTRY_VERIFY_WITH_TIMEOUT(painted(), 5000);
    const QImage picture = view();
    QCOMPARE(pixelsOf(picture, redShown ? kBlue : kRed), 0);

    // The refresh timer keeps the same picture while the windows stay.
    m_dlg->onTimerOut();
    QVERIFY(painted());
}

void DlgLockWindowX11Test::singleWindow_staysShownAfterRefresh()
{
    RecordParameter::instance()->setWindowModle(WINDOW_MODLE_ONE);
    m_dlg = std::make_unique<DlgLockWindow>();
    m_dlg->initModeSelected();
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    QListWidgetItem* blue = itemOf(m_blueId);
    QVERIFY(blue);
    QListWidget* list = m_dlg->form()->listWdgWindow;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(blue).center());
    QCOMPARE(m_dlg->form()->stackedWidget->currentWidget(), m_dlg->form()->pageView);
    const auto blueShown = [&] {
        const QImage picture = view();
        return pixelsOf(picture, kBlue) > 1000 && pixelsOf(picture, kRed) == 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(blueShown(), 5000);

    // Refresh rebuilds the list: the chosen window is chosen again, and shown.
    m_dlg->form()->btnFrash->click();
    QVERIFY(itemOf(m_blueId));
    QCOMPARE(list->currentItem(), itemOf(m_blueId));
    QCOMPARE(m_dlg->form()->stackedWidget->currentWidget(), m_dlg->form()->pageView);
    QTRY_VERIFY_WITH_TIMEOUT(blueShown(), 5000);
}

OV_TEST_MAIN_WITH_CHILD(DlgLockWindowX11Test, "--helper-window", 2, runHelperWindow)

#include "tst_dlglockwindow_x11.moc"
