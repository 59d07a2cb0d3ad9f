// Device pixels (what the X server reports for windows) against the interface's units
// (Qt's device-independent pixels) on a screen of scale 2: window rectangles and
// preview areas would be twice too large or misplaced without the conversion.
#include "engine/region/currentdisplay.h"

#include <QGuiApplication>
#include <QScreen>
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
