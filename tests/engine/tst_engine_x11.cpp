// The real engine on an X server (private Xvfb): it starts, a second start is a no-op,
// it stops, factories give empty handles again after the stop, and it starts again.
#include "enginetestutil.h"

#include "engine/capengine.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtTest>

class TestEngineX11 : public QObject
{
    Q_OBJECT
private slots:
    void startStopStartAgain()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(scInitialize(), 0);
        QVERIFY(readEngineLog().contains("engine ready"));

        // Idempotent: no second start, so the log is not shifted again.
        const QString logAfterStart = readEngineLog();
        QCOMPARE(scInitialize(), 0);
        QVERIFY(readEngineLog().startsWith(logAfterStart));
        QVERIFY(readEngineLog(1).isEmpty());

        scUninitialize();
        QVERIFY(readEngineLog().contains("engine stopped"));
        QWidget view;
        QCOMPARE(factoriesGivingObjects(&view), QStringList());
        QCOMPARE(scFindWindow(kWindowsOfOthersShown)->Count(), 0);

        QCOMPARE(scInitialize(), 0);
        QVERIFY(readEngineLog(1).contains("engine stopped"));
        QVERIFY(readEngineLog().contains("engine ready"));
        scUninitialize();
    }
};

QTEST_MAIN(TestEngineX11)
#include "tst_engine_x11.moc"
