// ScreenRegion on the real engine and a private X server: the box appears at the region,
// a later region moves the same box without any callback, and a drag by the user reaches
// the hub as "hide the main window", then the new region.
#include "capture/devicemanager.h"
#include "capture/screenregion.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"

#include "engine/capengine.h"
#include "engine/region/cropboxoverlay.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

using capengine::CropBoxOverlay;

namespace {
// Finds the engine's boxes through Qt's own list of top-level widgets, which also holds hidden
// ones, so visibility is checked as well as type.
QList<CropBoxOverlay*> boxesOnScreen()
{
    QList<CropBoxOverlay*> result;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = dynamic_cast<CropBoxOverlay*>(w); box && box->isVisible())
            result << box;
    return result;
}

// Delivers the event straight to the overlay before returning, without moving the X pointer. The
// local position is worked out afresh from the overlay's current geometry, so it stays right if
// the box has moved since the previous event.
void sendMouse(CropBoxOverlay* overlay, QEvent::Type type, const QPoint& global)
{
    const QPoint local = global - overlay->geometry().topLeft();
    // Qt's held buttons describe the state after the event, so a release reports none, while a
    // move reports the left button here but names no button as its cause.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(overlay, &event);
}
}

class TestScreenRegionX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(scInitialize(), 0);
    }
    void cleanupTestCase()
    {
        ScreenRegion::release();
        QVERIFY(boxesOnScreen().isEmpty());
        RecordParameter::release();
        DeviceManager::release();
        SignalsTransfer::release();
        scUninitialize();
    }

    void boxShownMovedAndDragged()
    {
        QStringList events;
        SignalsTransfer* hub = SignalsTransfer::instance();
        connect(hub, &SignalsTransfer::toHideMainWindow, this, [&] { events << "hide"; });
        connect(hub, &SignalsTransfer::endSelectRegion, this, [&](QRect r) {
            events << QString("end %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        });

        ScreenRegion* region = ScreenRegion::instance();
        region->showRegionBox(QRect(100, 100, 401, 300));   // odd width: 400 wide
        QList<CropBoxOverlay*> boxes;
        // The assignment runs again on each retry, so boxes holds the list that satisfied the
        // check.
        QTRY_COMPARE_WITH_TIMEOUT((boxes = boxesOnScreen()).size(), 1, 5000);
        CropBoxOverlay* box = boxes.first();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->boxRect(), QRect(100, 100, 400, 300));

        region->showRegionBox(QRect(120, 90, 320, 240));
        QCOMPARE(boxesOnScreen(), QList<CropBoxOverlay*>{box});   // the same box
        QCOMPARE(box->boxRect(), QRect(120, 90, 320, 240));
        // Gives a posted callback time to arrive; without the wait the empty list would prove
        // nothing.
        QTest::qWait(100);
        QVERIFY(events.isEmpty());

        // Drag the frame by (30, 20).
        const QPoint start = box->geometry().topLeft() + box->handleCenter(0);
        // Positions are offsets from the start, not from the previous event: the moves to (15, 10)
        // and (30, 20) shift the box by (30, 20) in all.
        sendMouse(box, QEvent::MouseButtonPress, start);
        sendMouse(box, QEvent::MouseMove, start + QPoint(15, 10));
        sendMouse(box, QEvent::MouseMove, start + QPoint(30, 20));
        sendMouse(box, QEvent::MouseButtonRelease, start + QPoint(30, 20));
        // From (120, 90) the box lands at 150,110 with its size kept. The exact list also demands
        // a single end signal, although the pointer moved twice.
        QTRY_COMPARE_WITH_TIMEOUT(events, (QStringList{"hide", "end 150,110 320x240"}), 3000);
        QCOMPARE(region->resultRegion(), QRect(150, 110, 320, 240));

        region->hideRegionBox();
        // Checked without a retry, so hiding must take the box off the screen before the call
        // returns.
        QVERIFY(boxesOnScreen().isEmpty());
    }
};

QTEST_MAIN(TestScreenRegionX11)
#include "tst_screenregion_x11.moc"
