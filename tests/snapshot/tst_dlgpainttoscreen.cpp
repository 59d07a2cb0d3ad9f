// The pinned picture window: its size follows the picture plus the frame margin, the
// picture is scaled into the paint area whatever its size, the frame picture is drawn
// only once set, the close button shows on mouse entry unless switched off, and a drag
// on the picture moves the window (it has no title bar to drag).
#include "snapshot/dlgpainttoscreen.h"

#include <QEnterEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// Left half red, right half blue.
QImage twoHalves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixelColor(x, y, Qt::blue);
    return image;
}

void enter(QWidget* w)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(w, &event);
}

// A mouse event at a point of the screen, delivered to w as the window system would.
void mouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

void leave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

class DlgPaintToScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void setImg_sizesWindow_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("window");
        QTest::newRow("200 x 100") << QSize(200, 100) << QSize(218, 118);
        QTest::newRow("640 x 480") << QSize(640, 480) << QSize(658, 498);
    }
    void setImg_sizesWindow()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, window);
        DlgPaintToScreen dialog;
        dialog.setImg(twoHalves(picture));
        QCOMPARE(dialog.size(), window);
        QCOMPARE(dialog.form()->frmPaint->baseSize(), picture);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.form()->frmPaint->size(), picture);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("DlgPaintToScreen"));
    }

    void picture_scaledIntoPaintArea()
    {
        DlgPaintToScreen dialog;
        dialog.setImg(twoHalves(QSize(20, 10)));   // much smaller than the window below
        dialog.resize(418, 218);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QFrame* paint = dialog.form()->frmPaint;
        QCOMPARE(paint->size(), QSize(400, 200));
        const QImage shot = paint->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() / 4, shot.height() / 2), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(shot.width() * 3 / 4, shot.height() / 2), QColor(Qt::blue));
        QCOMPARE(shot.pixelColor(3 * shot.width() / 4, shot.height() - 60), QColor(Qt::blue));
    }

    void frameImage_drawnOnlyOnceSet()
    {
        DlgPaintToScreen dialog;
        dialog.setImg(twoHalves(QSize(200, 100)));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().toImage().pixelColor(2, 2) != QColor(Qt::green));
        QImage frame(10, 10, QImage::Format_RGB32);
        frame.fill(Qt::green);
        dialog.setShadowImg(frame);
        const QImage shot = dialog.grab().toImage();
        QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::green));
        QCOMPARE(shot.pixelColor(shot.width() - 3, shot.height() - 3), QColor(Qt::green));
        QCOMPARE(shot.pixelColor(20, 50), QColor(Qt::red));   // the picture over it
    }

    void closeButton_onEntryOnly()
    {
        DlgPaintToScreen dialog;
        dialog.setImg(twoHalves(QSize(200, 100)));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QToolButton* close = dialog.form()->btnClose;
        QVERIFY(close->isHidden());
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));
        enter(&dialog);
        QVERIFY(!close->isHidden());
        leave(&dialog);
        QVERIFY(close->isHidden());
        enter(&dialog);
        QSignalSpy finished(&dialog, &QDialog::finished);
        close->click();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    }

    void drag_movesTheWindowAndReleaseEndsIt()
    {
        DlgPaintToScreen dialog;
        dialog.setImg(twoHalves(QSize(200, 100)));
        dialog.move(100, 80);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint start = dialog.pos();
        QWidget* picture = dialog.form()->frmPaint;
        const QPoint press = picture->mapToGlobal(QPoint(50, 40));
        // The picture's frame leaves presses to the window, as a real press would go.
        mouse(picture, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        mouse(picture, QEvent::MouseMove, press + QPoint(10, 5), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(dialog.pos(), start + QPoint(10, 5));
        // Every move is measured from the press, wherever the window is by then.
        mouse(&dialog, QEvent::MouseMove, press + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(dialog.pos(), start + QPoint(40, 30));
        mouse(&dialog, QEvent::MouseButtonRelease, press + QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
        mouse(&dialog, QEvent::MouseMove, press + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
        QCOMPARE(dialog.pos(), start + QPoint(40, 30));   // released: the mouse alone moves nothing
        // The right button does not drag.
        const QPoint again = picture->mapToGlobal(QPoint(50, 40));
        mouse(&dialog, QEvent::MouseButtonPress, again, Qt::RightButton, Qt::RightButton);
        mouse(&dialog, QEvent::MouseMove, again + QPoint(30, 20), Qt::NoButton, Qt::RightButton);
        QCOMPARE(dialog.pos(), start + QPoint(40, 30));
        QVERIFY(dialog.isVisible());
    }

    void closeButton_neverWhenSwitchedOff()
    {
        DlgPaintToScreen dialog;
        dialog.setShowClose(false);
        dialog.setImg(twoHalves(QSize(200, 100)));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        enter(&dialog);
        QVERIFY(dialog.form()->btnClose->isHidden());
    }
};

QTEST_MAIN(DlgPaintToScreenTest)
#include "tst_dlgpainttoscreen.moc"
