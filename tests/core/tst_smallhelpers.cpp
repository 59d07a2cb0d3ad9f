// The small helpers: file-path queries, centring one widget over another
// (integer halves truncated, optional growth to the size hint, nothing for a
// null widget), and the in-memory usage counters.
#include "core/datacollect.h"
#include "core/filesystemutils.h"
#include "core/uihelper.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

// Qt Test runs the private slots in declaration order and calls fileSystem() once per row of
// fileSystem_data(). The centring tests need the application object that QTEST_MAIN creates, as
// they build real widgets.
class TstSmallHelpers : public QObject
{
    Q_OBJECT

private slots:
    void fileSystem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("bare name") << QStringLiteral("clip.mp4") << QStringLiteral(".");
        QTest::newRow("absolute") << QStringLiteral("/a/b/clip.mp4") << QStringLiteral("/a/b");
        // The text after the last slash is empty here, so the path already names the folder and
        // just loses its slash.
        QTest::newRow("folder with slash") << QStringLiteral("/a/b/") << QStringLiteral("/a/b");
        QTest::newRow("root file") << QStringLiteral("/clip.mp4") << QStringLiteral("/");
    }
    void fileSystem()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(FileSystemUtils::filePath(path), folder);
    }

    void fileSystem_exists()
    {
        QTemporaryDir tmp;
        QVERIFY(FileSystemUtils::exists(tmp.path()));
        QFile f(tmp.filePath(QStringLiteral("a.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(FileSystemUtils::exists(f.fileName()));
        QVERIFY(!FileSystemUtils::exists(tmp.filePath(QStringLiteral("b.txt"))));
        QVERIFY(!FileSystemUtils::exists(QString()));
    }

    void centre_nullDoesNothing()
    {
        QWidget w;
        w.setGeometry(10, 10, 300, 200);
        UIHelper::moveParentWidgetCenter(&w, nullptr, true);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.geometry(), QRect(10, 10, 300, 200));
        // Reaching the end of the test without a crash is the check for a null widget.
        UIHelper::moveParentWidgetCenter(nullptr, &w, false);
    }

    void centre_truncatedHalves()
    {
        QWidget over;
        // The right edge is 100 + 801 - 1 = 900, so the centre is x (100 + 900) / 2 = 500 and
        // likewise y 400. The widget's halves are (300 - 1) / 2 = 149 and (200 - 1) / 2 = 99,
        // giving 500 - 149 = 351 and 400 - 99 = 301.
        over.setGeometry(100, 100, 801, 601);
        QWidget w;
        w.resize(300, 200);
        UIHelper::moveParentWidgetCenter(&w, &over, false);
        QVERIFY(w.isVisible());
        // The window is placed by its position (frame included), as move() does.
        QCOMPARE(w.pos(), QPoint(351, 301));
        QCOMPARE(w.size(), QSize(300, 200));
    }

    void centre_growsToSizeHint()
    {
        QWidget over;
        over.setGeometry(0, 0, 1000, 1000);
        QWidget w;
        auto* layout = new QVBoxLayout(&w);
        auto* tall = new QWidget;
        tall->setMinimumHeight(400);
        layout->addWidget(tall);
        w.resize(300, 100);
        UIHelper::moveParentWidgetCenter(&w, &over, true);
        QCOMPARE(w.width(), 300);
        // Layout margins depend on the style, so the exact height is read back rather than
        // assumed.
        QVERIFY(w.height() >= 400);
        const int h = w.height();
        QCOMPARE(w.pos().y(), (0 + 999) / 2 - (h - 1) / 2);

        // Never shrinks: a widget taller than its hint keeps its height.
        QWidget big;
        big.resize(300, 700);
        UIHelper::moveParentWidgetCenter(&big, &over, true);
        QCOMPARE(big.height(), 700);
    }

    void counters()
    {
        DataCollect* d = DataCollect::instanse();
        QCOMPARE(DataCollect::instanse(), d);
        d->incFullScreenCnt();
        d->incFullScreenCnt();
        d->incCustomCnt();
        d->incContinueCnt();
        d->incMouseCnt();
        d->incDurationCnt();
        d->incWebcamCnt();
        d->incWebcamCnt();
        d->incWebcamCnt();
        // The counts 2 and 3 stand out from the ones, so an increment that reached the wrong
        // counter would show up here.
        QCOMPARE(d->fullScreenCnt(), 2);
        QCOMPARE(d->customCnt(), 1);
        QCOMPARE(d->continueCnt(), 1);
        QCOMPARE(d->mouseCnt(), 1);
        QCOMPARE(d->durationCnt(), 1);
        QCOMPARE(d->webcamCnt(), 3);
        DataCollect::release();
        // After a release the counts start again from 0. The instance is fetched anew, as the old
        // pointer must not be used any more.
        QCOMPARE(DataCollect::instanse()->fullScreenCnt(), 0);
        DataCollect::release();
    }
};

QTEST_MAIN(TstSmallHelpers)
#include "tst_smallhelpers.moc"
