// The floating recording panel offscreen, its position fed directly and the pointer
// placed with QCursor: dragged 13 pixels past the left edge it docks (12 is not enough),
// likewise at the other three edges; it does not slide out while one of its four menus
// is open; the slides go to and from where the drag that docked it ended, with the edge
// picture shown meanwhile; the ON and OFF buttons announce the inverted state; the
// display and webcam menus hold "OFF" and one entry per device.
#include "mainwindow/fffloatwindow.h"

#include "core/utils.h"
#include "snapshot/dlgpainttoscreen.h"

#include "../widgets/widgettestutil.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovtesthooks.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button)
{
    const QPointF local(5, 5);
    QMouseEvent event(type, local, w->mapToGlobal(local), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// The user drags the panel by its body to `to` and lets go: the pointer stays on the
// panel all the while (and after: the caller moves it away).
void dragTo(FfFloatWindow* panel, const QPoint& to)
{
    QCursor::setPos(panel->geometry().center());
    QTest::qWait(120);   // a tick with the pointer on the panel
    mouse(panel, QEvent::MouseButtonPress, Qt::LeftButton);
    panel->move(to);
    QCursor::setPos(QRect(to, panel->size()).center());
    QTRY_COMPARE(panel->pos(), to);
    QTest::qWait(120);
    mouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton);
}

QPoint farAway()
{
    return Utils::screenGeometry().center();
}

} // namespace

class FfFloatWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_fake = new FakeEngine;
        m_fake->setDisplays({{"Primary", CRect{0, 0, 800, 600}, 1.0}, {"Second", CRect{800, 0, 1600, 600}, 1.0}});
        m_fake->setCameras({{"Test Camera", "cam-0"}, {"Other Camera", "cam-1"}});
        WidgetTest::applyDefaultSkin();
    }
    void cleanupTestCase() { delete m_fake; }
    void init()
    {
        m_panel = new FfFloatWindow;
        m_panel->move(200, 200);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QCursor::setPos(farAway());
        QTest::qWait(150);   // a few ticks: the free panel stays where it is
        QCOMPARE(m_panel->pos(), QPoint(200, 200));
    }
    void cleanup()
    {
        delete m_panel;
        m_panel = nullptr;
    }

    // Past the left edge by 13 it docks, by 12 not; likewise 15 past the right, 12 past
    // the top and 12 past the bottom (each row: the first position that docks, and one
    // pixel short of it).
    void docking_atEachEdge_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<bool>("docks");
        for (const char* edge : {"left", "right", "top", "bottom"}) {
            QTest::addRow("%s", edge) << QString::fromLatin1(edge) << true;
            QTest::addRow("%s, a pixel short", edge) << QString::fromLatin1(edge) << false;
        }
    }
    void docking_atEachEdge()
    {
        QFETCH(QString, edge);
        QFETCH(bool, docks);
        const QRect screen = Utils::screenGeometry();
        const QSize size = m_panel->size();
        const int shortBy = docks ? 0 : 1;
        QPoint at;
        QPoint hidden;
        if (edge == "left") {
            at = QPoint(-13 + shortBy, 100);   // left edge at -13
            hidden = QPoint(at.x() - size.width(), 100);
        } else if (edge == "right") {
            at = QPoint(screen.right() + 15 - size.width() + 1 - shortBy, 100);   // right edge at S.right + 15
            hidden = QPoint(at.x() + size.width(), 100);
        } else if (edge == "top") {
            at = QPoint(100, -12 + shortBy);   // top edge at -12
            hidden = QPoint(100, at.y() - size.height());
        } else {
            at = QPoint(100, screen.bottom() + 12 - size.height() + 1 - shortBy);   // bottom at S.bottom + 12
            hidden = QPoint(100, at.y() + size.height());
        }
        dragTo(m_panel, at);
        QCursor::setPos(farAway());
        if (!docks) {
            QTest::qWait(300);
            QCOMPARE(m_panel->pos(), at);
            QVERIFY(!m_panel->edgePicture()->isVisible());
            return;
        }
        QTRY_COMPARE(m_panel->pos(), hidden);
        QCOMPARE(m_panel->restingPosition(), at);
        QTRY_VERIFY(m_panel->edgePicture()->isVisible());
    }

    // Out and back: to where the drag ended, the edge picture only while it is out.
    void slides_toAndFromTheRestingPosition()
    {
        dragTo(m_panel, QPoint(-40, 150));
        QCursor::setPos(farAway());
        QTRY_COMPARE(m_panel->pos(), QPoint(-40 - m_panel->width(), 150));
        DlgPaintToScreen* picture = m_panel->edgePicture();
        QTRY_VERIFY(picture->isVisible());
        QVERIFY2(picture->geometry().left() < 0 && picture->geometry().right() > 0,
                 "the picture sits on the left edge");
        QCOMPARE(picture->geometry().top(), 150 + m_panel->property("hoverImgOffsetY").toInt());
        // The pointer on the picture, which lies within the panel's place once it is back.
        QCursor::setPos(picture->geometry().center());
        QVERIFY(QRect(QPoint(-40, 150), m_panel->size()).contains(QCursor::pos()));
        QTRY_COMPARE(m_panel->pos(), QPoint(-40, 150));
        QTRY_VERIFY(!picture->isVisible());
        QVERIFY(m_panel->isDocked());
        // And out again when the pointer leaves.
        QCursor::setPos(farAway());
        QTRY_COMPARE(m_panel->pos(), QPoint(-40 - m_panel->width(), 150));
    }

    void openMenu_keepsThePanelIn_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::newRow("right-click") << "context";
        QTest::newRow("presets") << "presets";
        QTest::newRow("display") << "display";
        QTest::newRow("webcam") << "webcam";
    }
    void openMenu_keepsThePanelIn()
    {
        QFETCH(QString, menu);
        QMenu presets;
        presets.addAction(QStringLiteral("Preset"));
        m_panel->form()->btnPersetMenu->setMenu(&presets);
        QMenu* open = menu == "context" ? m_panel->contextMenu()
            : menu == "presets"         ? &presets
            : menu == "display"         ? m_panel->moniterMenu()
                                        : m_panel->cameraMenu();
        const QPoint at(-30, 100);
        dragTo(m_panel, at);
        open->popup(QPoint(400, 300));
        QTRY_VERIFY(open->isVisible());
        QCursor::setPos(farAway());
        QTest::qWait(300);
        QCOMPARE(m_panel->pos(), at);
        open->hide();
        QTRY_COMPARE(m_panel->pos(), QPoint(at.x() - m_panel->width(), at.y()));
    }

    void onOffButtons_announceTheNewState()
    {
        Ui_FfFloatWindow* ui = m_panel->form();
        QSignalSpy speaker(m_panel, &FfFloatWindow::speakerChanged);
        QSignalSpy microphone(m_panel, &FfFloatWindow::microphonerChanged);
        QVERIFY(ui->btnSpeaker->isVisible() && !ui->btnSpeakerOff->isVisible());
        ui->btnSpeaker->click();
        QVERIFY(!ui->btnSpeaker->isVisible() && ui->btnSpeakerOff->isVisible());
        ui->btnSpeakerOff->click();
        ui->btnMicrophone->click();
        ui->btnMicrophoneOff->click();
        QCOMPARE(speaker.count(), 2);
        QCOMPARE(speaker.at(0).at(0).toBool(), false);
        QCOMPARE(speaker.at(1).at(0).toBool(), true);
        QCOMPARE(microphone.count(), 2);
        QCOMPARE(microphone.at(0).at(0).toBool(), false);
        QCOMPARE(microphone.at(1).at(0).toBool(), true);
    }

    void deviceMenus_offAndOneEntryPerDevice_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::newRow("display") << false;
        QTest::newRow("webcam") << true;
    }
    void deviceMenus_offAndOneEntryPerDevice()
    {
        QFETCH(bool, camera);
        QMenu* menu = camera ? m_panel->cameraMenu() : m_panel->moniterMenu();
        QToolButton* owner = camera ? m_panel->form()->btnCamera : m_panel->form()->btnMoniter;
        QSignalSpy switched(m_panel, camera ? &FfFloatWindow::switchOffCamera : &FfFloatWindow::switchOffMoniter);
        QSignalSpy changed(m_panel, camera ? &FfFloatWindow::changeCamera : &FfFloatWindow::changeMoniter);
        QVERIFY(owner->isChecked());
        menu->popup(QPoint(300, 300));
        QTRY_VERIFY(menu->isVisible());
        const QList<QRadioButton*> entries = camera ? m_panel->cameraEntries() : m_panel->moniterEntries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0)->text(), QStringLiteral("OFF"));
        QCOMPARE(entries.at(0)->property("Index").toInt(), -1);
        QCOMPARE(entries.at(1)->text(), camera ? QStringLiteral("Test Camera") : QStringLiteral("Primary"));
        QCOMPARE(entries.at(2)->text(), camera ? QStringLiteral("Other Camera") : QStringLiteral("Second"));
        QCOMPARE(entries.at(2)->property("Index").toInt(), 1);
        QVERIFY(entries.at(1)->isChecked());   // the one in use

        entries.at(0)->click();
        QVERIFY(!owner->isChecked());
        QCOMPARE(switched.count(), 1);
        QCOMPARE(switched.at(0).at(0).toBool(), false);
        QCOMPARE(changed.count(), 0);
        QTRY_VERIFY(!menu->isVisible());

        menu->popup(QPoint(300, 300));
        QTRY_VERIFY(menu->isVisible());
        (camera ? m_panel->cameraEntries() : m_panel->moniterEntries()).at(2)->click();
        QVERIFY(owner->isChecked());
        QCOMPARE(switched.count(), 2);
        QCOMPARE(switched.at(1).at(0).toBool(), true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
    }

    void buttonsAndContextMenu_emitTheirSignals()
    {
        Ui_FfFloatWindow* ui = m_panel->form();
        QSignalSpy start(m_panel, &FfFloatWindow::start);
        QSignalSpy showMain(m_panel, &FfFloatWindow::showMain);
        QSignalSpy options(m_panel, &FfFloatWindow::showOptions);
        QSignalSpy snapshot(m_panel, &FfFloatWindow::snapshot);
        QSignalSpy task(m_panel, &FfFloatWindow::taskTriggered);
        ui->btnStart->click();
        ui->btnOptions->click();
        ui->btnSnapshot->click();
        const QList<QAction*> actions = m_panel->contextMenu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Task schedule"));
        actions.at(2)->trigger();
        QCOMPARE(start.count(), 1);
        QCOMPARE(options.count(), 1);
        QCOMPARE(snapshot.count(), 1);
        QCOMPARE(task.count(), 1);
        m_panel->setCanStart(false);
        QVERIFY(!ui->btnStart->isEnabled());
        QVERIFY(!actions.at(0)->isEnabled());
        ui->btnbackToMainWin->click();   // hides the panel, then asks for the main window
        QCOMPARE(showMain.count(), 1);
        QVERIFY(!m_panel->isVisible());
        QVERIFY(!m_panel->edgePicture());
    }

    void looksRight()
    {
        WidgetTest::shot(m_panel, QStringLiteral("fffloatwindow"));
        for (QToolButton* b : m_panel->findChildren<QToolButton*>()) {
            if (b->isVisible())
                QVERIFY2(b->width() > 10 && b->height() > 10, qPrintable(b->objectName()));
        }
    }

private:
    FakeEngine* m_fake = nullptr;
    FfFloatWindow* m_panel = nullptr;
};

QTEST_MAIN(FfFloatWindowTest)
#include "tst_fffloatwindow.moc"
