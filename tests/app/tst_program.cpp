// The real program on a real X server: the launcher starts the library, the
// window appears under the window manager, and closing it ends the program
// with exit code 0 after writing its log.
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool waitFor(const std::function<bool()>& condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QTest::qWait(50);
    }
    return condition();
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void startsShowsAndEndsWhenClosed()
    {
        QVERIFY2(!qEnvironmentVariable("DISPLAY").isEmpty(), "needs the X server of the test script");
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");   // the launcher picks xcb itself
        app.setProcessEnvironment(env);
        app.start(QCoreApplication::applicationDirPath() + "/ScreenRecorder", {});
        QVERIFY(app.waitForStarted());

        const auto windowListed = [] {
            return run("wmctrl", {"-l"}).contains("Screen Recorder");
        };
        QVERIFY2(waitFor(windowListed, 20000), "the window never appeared");
        QCOMPARE(app.state(), QProcess::Running);

        // Close it the way a user does: the window manager asks the window.
        run("wmctrl", {"-c", "Screen Recorder"});
        QVERIFY2(app.waitForFinished(15000), "closing the window did not end the program");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        QFile log(qEnvironmentVariable("XDG_DATA_HOME") + "/ScreenRecorder/ScreenRecorder/qz.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("[MAIN] version "));
        QVERIFY(text.contains("[MAIN] Qt version Qt6"));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
