// ShowPicture against the fake engine, with a fixture folder of frames: the frame count
// (the folder's "." and ".." included), the interval, the overlay made once and then fed
// with SetPicture, gaps in the numbering, the end signal exactly once, an overlay the
// engine refuses, and a missing folder ending at once. The countdown is shortened.
#include "capture/showpicture.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovtesthooks.h"

#include "fakeenginecheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestShowPicture : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    QTemporaryDir* m_resources = nullptr;

    QString frames() const { return m_resources->path() + "/countdown"; }
    void makeFrames(const QList<int>& numbers)
    {
        QVERIFY(QDir().mkpath(frames()));
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int n : numbers)
            QVERIFY(image.save(QString("%1/%2.png").arg(frames()).arg(n)));
    }
    QStringList overlayCalls() const
    {
        QStringList result;
        for (const FakeCall& call : m_fake->calls()) {
            if (call.function == "ShowPictureOnScreen" || call.function.startsWith("CPictureObject::")) {
                const QString arg = call.args.value(0).toString();
                result << call.function + ' ' + (arg.startsWith(frames()) ? arg.mid(frames().size() + 1) : arg);
            }
        }
        return result;
    }

private slots:
    void init()
    {
        m_resources = new QTemporaryDir;
        OvTest::setResourcesPath(m_resources->path());
        ShowPicture::setTiming({300, 100, 10});
        m_fake = new FakeEngine;
        m_fake->setDisplays({{"Primary", CRect{0, 0, 1920, 1080}, 1.0}});
        scInitialize();
    }
    void cleanup()
    {
        verifyFakeEngineClean(m_fake);
        scUninitialize();
        delete m_fake;
        m_fake = nullptr;
        delete m_resources;
        m_resources = nullptr;
        OvTest::reset();
        ShowPicture::setTiming(ShowPicture::Timing());
    }

    void defaultTiming()
    {
        ShowPicture::setTiming(ShowPicture::Timing());
        makeFrames({1, 2, 3});
        ShowPicture countdown;
        QCOMPARE(countdown.frameFolder(), frames());
        QCOMPARE(countdown.frameCount(), 5);
        QCOMPARE(countdown.frameInterval(), 0);
        countdown.start();
        QCOMPARE(countdown.frameInterval(), 600);
    }

    void frameCountIncludesDotEntries_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("interval");   // of a 300 ms countdown
        QTest::newRow("three") << QList<int>{1, 2, 3} << 5 << 60;
        QTest::newRow("seven") << QList<int>{1, 2, 3, 4, 5, 6, 7} << 9 << 33;
        QTest::newRow("empty folder") << QList<int>() << 2 << 150;
    }
    void frameCountIncludesDotEntries()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(int, count);
        QFETCH(int, interval);
        makeFrames(numbers);
        ShowPicture countdown;
        QCOMPARE(countdown.frameCount(), count);
        countdown.start();
        QCOMPARE(countdown.frameInterval(), interval);
    }

    // The frames the application ships: numbered 1..n without gaps and nothing else in
    // the folder (every entry lengthens the countdown), each with its double-size variant
    // beside the folder, so that each numeral gets about a second.
    void shippedFrames()
    {
        OvTest::setResourcesPath(QString());
        ShowPicture::setTiming(ShowPicture::Timing());
        ShowPicture countdown;
        const QDir folder(countdown.frameFolder());
        QVERIFY2(folder.exists(), qPrintable(folder.path()));
        const QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const int pictures = int(entries.size());
        QVERIFY(pictures >= 3);
        QCOMPARE(countdown.frameCount(), pictures + 2);
        for (int n = 1; n <= pictures; ++n) {
            const QImage picture(folder.filePath(QString("%1.png").arg(n)));
            QVERIFY2(!picture.isNull(), qPrintable(QString("frame %1").arg(n)));
            QVERIFY(picture.hasAlphaChannel());
            QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);   // transparent around the numeral
            const QImage large(QString("%1@2x/%2@2x.png").arg(folder.path()).arg(n));
            QVERIFY2(!large.isNull(), qPrintable(QString("frame %1 @2x").arg(n)));
            QCOMPARE(large.size(), picture.size() * 2);
        }
        // The last picture stays three ticks: keep that near a second.
        const int interval = 3000 / countdown.frameCount();
        QVERIFY(3 * interval <= 1100);
    }

    // Tick by tick: one overlay, later frames through SetPicture, a missing number keeps
    // the picture, and the last tick hides and releases the overlay.
    void ticks()
    {
        makeFrames({1, 3, 4});   // 2 is missing; count 5
        ShowPicture countdown;
        QSignalSpy ended(&countdown, &ShowPicture::showPicEnd);
        countdown.onShowPicture();
        QCOMPARE(overlayCalls(), (QStringList{"ShowPictureOnScreen 1.png"}));
        countdown.onShowPicture();
        countdown.onShowPicture();
        countdown.onShowPicture();
        QCOMPARE(overlayCalls(), (QStringList{"ShowPictureOnScreen 1.png", "CPictureObject::SetPicture 3.png",
                                              "CPictureObject::SetPicture 4.png"}));
        QCOMPARE(m_fake->objects<FakePicture>().size(), 1);
        FakePicture* picture = m_fake->last<FakePicture>();
        QVERIFY(!picture->isReleased());
        countdown.onShowPicture();   // the fifth tick ends it
        QCOMPARE(overlayCalls().mid(3), (QStringList{"CPictureObject::Show false", "CPictureObject::Release "}));
        QVERIFY(picture->isReleased());
        QCOMPARE(ended.count(), 0);   // comes after the end delay
        QTRY_COMPARE(ended.count(), 1);
    }

    // The whole run on its timers: first frame one interval after start, never early;
    // the end signal once, after the last tick and the end delay.
    void timedRun()
    {
        makeFrames({1, 2, 3});
        ShowPicture countdown;
        QElapsedTimer clock;
        qint64 firstShown = -1;
        m_fake->onCall("ShowPictureOnScreen", [&](const QVariantList&) {
            firstShown = clock.elapsed();
            return QVariant(true);
        });
        qint64 endedAt = -1;
        int ends = 0;
        connect(&countdown, &ShowPicture::showPicEnd, this, [&] {
            endedAt = clock.elapsed();
            ++ends;
        });
        clock.start();
        countdown.start();
        countdown.start();   // a second start changes nothing
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 5000);
        QVERIFY2(firstShown >= 60, qPrintable(QString::number(firstShown)));
        QVERIFY2(endedAt >= 400, qPrintable(QString::number(endedAt)));
        QCOMPARE(overlayCalls(), (QStringList{"ShowPictureOnScreen 1.png", "CPictureObject::SetPicture 2.png",
                                              "CPictureObject::SetPicture 3.png", "CPictureObject::Show false",
                                              "CPictureObject::Release "}));
        QTest::qWait(300);
        QCOMPARE(ends, 1);
    }

    void missingFolderEndsAtOnce()
    {
        ShowPicture::setTiming({5000, 1000, 10});
        ShowPicture countdown;
        QCOMPARE(countdown.frameCount(), 0);
        QSignalSpy ended(&countdown, &ShowPicture::showPicEnd);
        QElapsedTimer clock;
        clock.start();
        countdown.start();
        QCOMPARE(ended.count(), 0);   // not inside start()
        QVERIFY(ended.wait(4000));
        QVERIFY(clock.elapsed() < 2500);   // well before a countdown's length
        QTest::qWait(50);
        QCOMPARE(ended.count(), 1);
        QVERIFY(overlayCalls().isEmpty());
    }

    // Without an overlay the countdown still runs to its end; each frame asks again.
    void refusedOverlayStillEnds()
    {
        makeFrames({1, 2, 3});
        m_fake->script("ShowPictureOnScreen", false);
        ShowPicture countdown;
        QSignalSpy ended(&countdown, &ShowPicture::showPicEnd);
        countdown.start();
        QVERIFY(ended.wait(3000));
        QCOMPARE(m_fake->callCount("ShowPictureOnScreen"), 3);
        QCOMPARE(m_fake->objects<FakePicture>().size(), 0);
    }

    // Destroyed while counting: the overlay goes with it, and no end signal follows.
    void destroyedMidway()
    {
        makeFrames({1, 2, 3});
        int ends = 0;
        auto* countdown = new ShowPicture;
        connect(countdown, &ShowPicture::showPicEnd, this, [&] { ++ends; });
        countdown->onShowPicture();
        countdown->start();
        QVERIFY(!m_fake->last<FakePicture>()->isReleased());
        delete countdown;
        QVERIFY(m_fake->last<FakePicture>()->isReleased());
        QTest::qWait(500);
        QCOMPARE(ends, 0);
    }
};

QTEST_MAIN(TestShowPicture)
#include "tst_showpicture.moc"
