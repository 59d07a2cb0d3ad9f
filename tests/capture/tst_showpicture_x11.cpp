// The countdown with the frames the application ships, on the real engine and a private
// X server: the picture overlay is on screen, centred and at the pictures' size, while
// the countdown runs, and gone when showPicEnd() arrives. The countdown is shortened.
#include "capture/showpicture.h"

#include "engine/capengine.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {
// The visible top-level windows other than the ones the test made.
QList<QWidget*> visibleOverlays()
{
    QList<QWidget*> result;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            result << w;
    return result;
}
}

class TestShowPictureX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(scInitialize(), 0);
    }
    void cleanupTestCase() { scUninitialize(); }

    void shippedCountdownOnScreen()
    {
        ShowPicture::setTiming({900, 100, 10});
        ShowPicture countdown;
        QVERIFY(countdown.frameCount() > 2);
        const QSize pictureSize = QImage(countdown.frameFolder() + "/1.png").size();
        QVERIFY(!pictureSize.isEmpty());

        QRect seen;
        int samplesWithOverlay = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            const QList<QWidget*> overlays = visibleOverlays();
            if (!overlays.isEmpty()) {
                ++samplesWithOverlay;
                seen = overlays.first()->geometry();
            }
        });
        bool overlayAtEnd = true;
        int ends = 0;
        connect(&countdown, &ShowPicture::showPicEnd, this, [&] {
            overlayAtEnd = !visibleOverlays().isEmpty();
            ++ends;
        });
        QVERIFY(visibleOverlays().isEmpty());
        sampler.start(20);
        countdown.start();
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 5000);
        sampler.stop();

        QVERIFY(samplesWithOverlay > 0);
        QCOMPARE(seen.size(), pictureSize);
        QCOMPARE(seen.center(), QGuiApplication::primaryScreen()->geometry().center());
        QVERIFY(!overlayAtEnd);
        QTest::qWait(200);
        QCOMPARE(ends, 1);
    }
};

QTEST_MAIN(TestShowPictureX11)
#include "tst_showpicture_x11.moc"
