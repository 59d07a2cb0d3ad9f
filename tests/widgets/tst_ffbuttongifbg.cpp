// The record button: the skin's still and animated pictures, the round hover
// area (radius from the picture when unset), release to click, and a
// disabled button that neither animates nor clicks.
#include "widgets/ffbuttongifbg.h"

#include "widgettestutil.h"

#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Drives a picture button through synthetic mouse, leave and focus events and checks its hover
// flag, the movie's state and what the label shows. Mouse events go to the button's inner label,
// so positions are in the label's coordinates, not the button's. The skin is applied once before
// the tests; a test then uses either the skin's pictures or generated ones from the shared
// temporary directory.
class FfButtonGifBgTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void skinPictures_centredLabel();
    void hoverArea_radiusFromPicture_data();
    void hoverArea_radiusFromPicture();
    void release_clicksAndStops();
    void leaveAndFocusOut_returnToStill();
    void disabled_neitherAnimatesNorClicks();

private:
    // The size is the whole file name, so two calls with the same size write the same file and
    // return the same path, such as pic_80x60.png.
    QString makePicture(int w, int h)
    {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(Qt::red);
        const QString path = m_dir.filePath(QStringLiteral("pic_%1x%2.png").arg(w).arg(h));
        img.save(path);
        return path;
    }
    // Delivery is synchronous: the handlers have run by the time this returns, so callers can
    // check state at once and the event can live on the stack.
    static void send(QWidget* to, QEvent::Type type, QPoint pos)
    {
        QMouseEvent e(type, pos, to->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &e);
    }

    QTemporaryDir m_dir;
};

void FfButtonGifBgTest::initTestCase()
{
    WidgetTest::applyDefaultSkin();
    // makePicture() ignores the result of saving, so an unusable directory has to stop the run
    // here.
    QVERIFY(m_dir.isValid());
}

void FfButtonGifBgTest::skinPictures_centredLabel()
{
    QWidget host;
    auto* button = new FfButtonGifBg(&host);
    button->resize(100, 90);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(button->gifBg(), QStringLiteral(":/skins/Elegance/rec_hover.gif"));
    QCOMPARE(button->normalIcon(), QStringLiteral(":/skins/Elegance/rec_normal.png"));
    QVERIFY(button->movie()->isValid());
    QVERIFY(button->movie()->frameCount() > 1);
    QVERIFY(!button->label()->pixmap().isNull());
    QCOMPARE(button->label()->size(), QSize(80, 80));
    // Centred: (100 - 80) / 2 = 10 across and (90 - 80) / 2 = 5 down.
    QCOMPARE(button->label()->pos(), QPoint(10, 5));
    WidgetTest::shot(button, QStringLiteral("recbutton_still"));
    send(button->label(), QEvent::MouseMove, QPoint(40, 40));
    QVERIFY(button->isHovered());
    // Runs the event loop for a while, so the movie can advance before the picture is taken.
    QTest::qWait(150);
    WidgetTest::shot(button, QStringLiteral("recbutton_hover"));
}

void FfButtonGifBgTest::hoverArea_radiusFromPicture_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("hover");
    // 80 x 60 picture: centre (40, 30), radius min(80, 60) / 2 = 30.
    QTest::newRow("centre") << QPoint(40, 30) << true;
    // A distance equal to the radius still counts as inside: 70 - 40 = 30.
    QTest::newRow("30 to the right") << QPoint(70, 30) << true;
    QTest::newRow("31 to the right") << QPoint(71, 30) << false;
    QTest::newRow("30 down") << QPoint(40, 60) << true;
    QTest::newRow("corner") << QPoint(2, 2) << false;
    QTest::newRow("21,21 (29.7)") << QPoint(61, 51) << true;
    QTest::newRow("22,22 (31.1)") << QPoint(62, 52) << false;
}

void FfButtonGifBgTest::hoverArea_radiusFromPicture()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, hover);
    FfButtonGifBg button;
    // A widget's own sheet outranks the application's, so polishing cannot bring in another radius
    // from the skin.
    button.setStyleSheet(QStringLiteral("FfButtonGifBg { qproperty-radius: 0; }"));
    button.resize(100, 100);
    button.setGifBg(makePicture(80, 60));
    button.setNormalIcon(makePicture(80, 60));
    button.setRadius(0);
    QCOMPARE(button.label()->size(), QSize(80, 60));
    send(button.label(), QEvent::MouseMove, pos);
    // Read after the move, and expected for positions outside the circle too: the derived radius
    // replaces the 0 whether or not the hover starts.
    QCOMPARE(button.radius(), 30);
    QCOMPARE(button.isHovered(), hover);
    // The label holds the movie exactly when hovered, so a miss must leave the still picture in
    // place.
    QCOMPARE(button.label()->movie() == button.movie(), hover);
}

void FfButtonGifBgTest::release_clicksAndStops()
{
    QWidget host;
    auto* button = new FfButtonGifBg(&host);
    button->resize(100, 100);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QSignalSpy spy(button, &FfButtonGifBg::clicked);
    send(button->label(), QEvent::MouseMove, QPoint(40, 40));
    QVERIFY(button->isHovered());
    QCOMPARE(button->movie()->state(), QMovie::Running);
    // No press comes first; the release alone is enough to click.
    send(button->label(), QEvent::MouseButtonRelease, QPoint(40, 40));
    QCOMPARE(spy.size(), 1);
    QVERIFY(!button->isHovered());
    QCOMPARE(button->movie()->state(), QMovie::NotRunning);
    QVERIFY(!button->label()->movie());
    QVERIFY(!button->label()->pixmap().isNull());

    // Outside the round part a release still clicks.
    send(button->label(), QEvent::MouseButtonRelease, QPoint(1, 1));
    // The spy keeps counting, so this is the first click plus one more.
    QCOMPARE(spy.size(), 2);
}

void FfButtonGifBgTest::leaveAndFocusOut_returnToStill()
{
    FfButtonGifBg button;
    button.resize(100, 100);
    // The button is never shown here, so polishing has to be forced.
    button.ensurePolished(); // the skin's pictures
    send(button.label(), QEvent::MouseMove, QPoint(40, 40));
    QVERIFY(button.isHovered());
    // Leave is sent to the label, while the focus event below goes to the button itself.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button.label(), &leave);
    QVERIFY(!button.isHovered());
    QCOMPARE(button.movie()->state(), QMovie::NotRunning);

    // Hover has to start again, or the focus-out checks would pass on the state the leave left
    // behind.
    send(button.label(), QEvent::MouseMove, QPoint(40, 40));
    QVERIFY(button.isHovered());
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&button, &out);
    QVERIFY(!button.isHovered());
    QCOMPARE(button.movie()->state(), QMovie::NotRunning);
}

void FfButtonGifBgTest::disabled_neitherAnimatesNorClicks()
{
    FfButtonGifBg button;
    button.resize(100, 100);
    button.ensurePolished();
    // Shows that the skin's picture is loaded, so the checks below cannot pass merely because
    // there is nothing to hover.
    QCOMPARE(button.label()->size(), QSize(80, 80));
    button.setEnabled(false);
    QSignalSpy spy(&button, &FfButtonGifBg::clicked);
    send(button.label(), QEvent::MouseMove, QPoint(40, 40));
    QVERIFY(!button.isHovered());
    QCOMPARE(button.movie()->state(), QMovie::NotRunning);
    send(button.label(), QEvent::MouseButtonRelease, QPoint(40, 40));
    QCOMPARE(spy.size(), 0);
}

// Supplies the application object that widgets need, then runs the private slots, with
// initTestCase() first and each _data slot before its test.
QTEST_MAIN(FfButtonGifBgTest)
#include "tst_ffbuttongifbg.moc"
