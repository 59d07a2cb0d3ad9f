// The system-sound dialog with the real engine and the real scripts, on a
// private sound server. Built twice: without a running server (the install
// script must start one, and the dialog then shows "Working"), and with one
// already running (OV_SERVER_RUNNING: install and uninstall change nothing).
#include "capture/audiodrivermanager.h"
#include "capture/devicemanager.h"
#include "core/signalstransfer.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString pactl(const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start("pactl", args);
    p.waitForFinished(10000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool serverAnswers()
{
    int code = -1;
    pactl({"info"}, &code);
    return code == 0;
}

#ifdef OV_SERVER_RUNNING
// What a script must never change: the loaded modules, the outputs and
// sources, and the default output.
QString soundSetup()
{
    return pactl({"list", "short", "modules"}) + pactl({"list", "short", "sinks"})
           + pactl({"list", "short", "sources"}) + pactl({"get-default-sink"});
}
#endif

QString statusOf(AudioDriverManager& d)
{
    return d.findChild<QLabel*>("lblStatus")->text();
}

} // namespace

class TestAudioDriverManagerReal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A client library that starts a server on its own would make the
        // first case pass without the script doing anything.
        const QString conf = qEnvironmentVariable("XDG_CONFIG_HOME") + "/ovtest-client.conf";
        QFile f(conf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("autospawn = no\n");
        f.close();
        qputenv("PULSE_CLIENTCONFIG", conf.toLocal8Bit());
    }

    void cleanupTestCase()
    {
        DeviceManager::release();
#ifndef OV_SERVER_RUNNING
        // The server the script started lives in this test's runtime folder;
        // end it so nothing outlives the test.
        QProcess::execute("pulseaudio", {"--kill"});
        QTRY_VERIFY(!serverAnswers());
#endif
    }

#ifndef OV_SERVER_RUNNING
    // Without the sound server's control tool the script cannot help: the
    // error page names the package to install, and Install stays for a retry.
    void withoutPactlTheErrorPageNamesThePackage()
    {
        QTemporaryDir emptyPath;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", emptyPath.path().toLocal8Bit());
        AudioDriverManager dialog(nullptr, 0);
        dialog.setRecheckDelays(60000, 60000);
        dialog.findChild<QPushButton*>("btnInstall")->click();
        qputenv("PATH", path);

        QCOMPARE(dialog.findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName(),
                 QString("pageError"));
        const QString text = dialog.findChild<QLabel*>("lbl8")->text();
        QVERIFY2(text.startsWith("Installation failed! Try to reinstall the audio plug-in.\n\n"), qPrintable(text));
        QVERIFY2(text.contains("pactl is missing. Install the package pulseaudio-utils"), qPrintable(text));
        QVERIFY2(!text.contains("install_AudioDriver.sh"), qPrintable(text));
        QPushButton* install = dialog.findChild<QPushButton*>("btnInstall");
        QVERIFY(!install->isHidden());
        QCOMPARE(install->text(), QString("Re-Install"));
        QVERIFY(!dialog.findChild<QPushButton*>("btnCancel")->isHidden());
        QVERIFY(!serverAnswers());
    }

    void installStartsTheSoundServer()
    {
        QVERIFY2(!serverAnswers(), "the test must start without a sound server");
        AudioDriverManager dialog(nullptr, 1);
        dialog.setRecheckDelays(3000, 1500);
        QCOMPARE(statusOf(dialog), QString("Invalid"));

        dialog.findChild<QPushButton*>("btnInstall")->click();
        QVERIFY(serverAnswers());
        // Status 0: the delayed re-check sees the engine reach the new server.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.findChild<QPushButton*>("btnCancel")->isHidden(), 20000);
        QCOMPARE(statusOf(dialog), QString("Working"));
        QCOMPARE(dialog.findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName(),
                 QString("pageChecking"));
        QCOMPARE(dialog.findChild<QPushButton*>("btnCancel")->text(), QString("OK"));
        QVERIFY(DeviceManager::instance()->checkVirtualAudioDriver());
        QVERIFY(!pactl({"list", "short", "modules"}).contains("module-loopback"));
    }
#else
    void installAndUninstallChangeNothing()
    {
        QVERIFY(serverAnswers());
        const QString before = soundSetup();
        QSignalSpy uninstalled(SignalsTransfer::instance(), &SignalsTransfer::uninstallAudioDeiver);

        AudioDriverManager dialog(nullptr, 1);
        dialog.setRecheckDelays(200, 200);
        QCOMPARE(statusOf(dialog), QString("Working"));
        QVERIFY(dialog.findChild<QPushButton*>("btnInstall")->isHidden());

        dialog.findChild<QPushButton*>("btnInstall")->click();
        QTRY_VERIFY(!dialog.findChild<QPushButton*>("btnCancel")->isHidden());
        QCOMPARE(statusOf(dialog), QString("Working"));
        QCOMPARE(soundSetup(), before);

        QLabel* link = dialog.findChild<QLabel*>("lblUninstall");
        link->show();
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(link, &release);
        QCOMPARE(uninstalled.count(), 0);
        QTRY_VERIFY(!dialog.findChild<QPushButton*>("btnCancel")->isHidden());
        QCOMPARE(statusOf(dialog), QString("Working"));
        QVERIFY(!link->isHidden());
        QCOMPARE(soundSetup(), before);
    }
#endif
};

QTEST_MAIN(TestAudioDriverManagerReal)
#include "tst_audiodrivermanager_real.moc"
