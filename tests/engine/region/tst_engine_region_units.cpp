// Device pixels (what the X server reports for windows) against the interface's units
// (Qt's device-independent pixels) on a screen of scale 2: window rectangles and
// preview areas would be twice too large or misplaced without the conversion.
#include "engine/countdown/pictureobject.h"
#include "engine/region/currentdisplay.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using capengine::CurrentDisplay;

class TestEngineRegionUnits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0); }

    void conversion_data()
    {
        QTest::addColumn<QRect>("native");
        QTest::addColumn<QRect>("units");
        QTest::newRow("origin") << QRect(0, 0, 800, 600) << QRect(0, 0, 400, 300);
        QTest::newRow("inside") << QRect(100, 50, 200, 100) << QRect(50, 25, 100, 50);
        QTest::newRow("odd sizes round") << QRect(101, 51, 201, 99) << QRect(51, 26, 101, 50);
    }
    void conversion()
    {
        QFETCH(QRect, native);
        QFETCH(QRect, units);
        QCOMPARE(CurrentDisplay::toUnits(native), units);
        if (native.width() % 2 == 0 && native.x() % 2 == 0)
            QCOMPARE(CurrentDisplay::toNative(units), native);
    }

    // Display rectangles (right and bottom exclusive) become QRects in units, truncated.
    void toScreen_truncatesLikeTheRectRule()
    {
        QCOMPARE(CurrentDisplay::geometry(), QGuiApplication::primaryScreen()->geometry());
        QCOMPARE(CurrentDisplay::toScreen(5.9, 5.9, 16.6, 26.1), QRect(5, 5, 10, 20));
        QCOMPARE(CurrentDisplay::toScreen(0, 0, 400, 300), QRect(0, 0, 400, 300));
    }

    // Pictures for the countdown overlay: the double-size twin on a screen of scale 2
    // (drawn at the size of the plain one), the plain picture otherwise or without twin.
    void screenPictures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QColor>("color");   // invalid: no picture
        QTest::addColumn<qreal>("pictureRatio");
        QTest::newRow("scale 1") << "countdown/1.png" << 1.0 << QColor(Qt::red) << 1.0;
        QTest::newRow("scale 2, twin folder") << "countdown/1.png" << 2.0 << QColor(Qt::blue) << 2.0;
        QTest::newRow("scale 2, twin beside") << "marks/a.png" << 2.0 << QColor(Qt::green) << 2.0;
        QTest::newRow("scale 2, no twin") << "plain/b.png" << 2.0 << QColor(Qt::red) << 1.0;
        QTest::newRow("missing") << "countdown/9.png" << 2.0 << QColor() << 0.0;
    }
    void screenPictures()
    {
        QFETCH(QString, file);
        QFETCH(qreal, ratio);
        QFETCH(QColor, color);
        QFETCH(qreal, pictureRatio);
        QTemporaryDir dir;
        const auto write = [&](const QString& name, int size, QColor fill) {
            QDir(dir.path()).mkpath(QFileInfo(name).path());
            QImage image(size, size, QImage::Format_ARGB32);
            image.fill(fill);
            return image.save(dir.filePath(name));
        };
        QVERIFY(write("countdown/1.png", 10, Qt::red) && write("countdown@2x/1.png", 20, Qt::blue));
        QVERIFY(write("marks/a.png", 10, Qt::red) && write("marks/a@2x.png", 20, Qt::green));
        QVERIFY(write("plain/b.png", 10, Qt::red));

        const QPixmap picture = capengine::loadScreenPicture(dir.filePath(file), ratio);
        if (!color.isValid()) {
            QVERIFY(picture.isNull());
            return;
        }
        QCOMPARE(picture.toImage().pixelColor(0, 0), color);
        QCOMPARE(picture.devicePixelRatio(), pictureRatio);
        QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(10, 10));
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QGuiApplication app(argc, argv);
    TestEngineRegionUnits test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine_region_units.moc"
