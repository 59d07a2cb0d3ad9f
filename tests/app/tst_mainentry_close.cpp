// Closing the main window through main_entry in a child process, under a tray host:
// the stored close choice hides the window to the tray ("Minimize to system tray") or
// ends the program ("Exit program"); the tray's Exit and the application menu's Quit end
// it whatever the choice; and where there is no tray closing always ends it.
#include "mainentrychild.h"

#include <QDir>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QtTest>

namespace {

void storeCloseChoice(bool exitProgram)
{
    QDir().mkpath(configDir());
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setValue("CloseWhenClos", exitProgram);
    s.sync();
}

QString readState(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

void touch(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
}

} // namespace

class TestMainEntryClose : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "needs the tray host of the test script");
    }
    void init() { QFile::remove(settingsFile()); }

    void closing_followsTheStoredChoice_data()
    {
        QTest::addColumn<bool>("exitProgram");
        QTest::addColumn<QString>("thenQuitBy");   // after a close to the tray
        QTest::newRow("Exit program: the close quits") << true << "";
        QTest::newRow("Minimize to system tray, then the tray's Exit") << false << "tray";
        QTest::newRow("Minimize to system tray, then the menu's Quit") << false << "menu";
    }
    void closing_followsTheStoredChoice()
    {
        QFETCH(bool, exitProgram);
        QFETCH(QString, thenQuitBy);
        storeCloseChoice(exitProgram);
        QTemporaryDir dir;
        const QString windowState = dir.filePath("window.state");
        const QString trayState = dir.filePath("tray.state");
        const QString trayExit = dir.filePath("tray.exit");
        const QString menuQuit = dir.filePath("menu.quit");
        Child child(dir, "close", {{"OVTEST_STATE_FILE", windowState}, {"OVTEST_TRAY_STATE_FILE", trayState},
                                   {"OVTEST_TRAY_EXIT_FILE", trayExit}, {"OVTEST_MENU_QUIT_FILE", menuQuit}});
        QVERIFY(child.waitReady());
        QTRY_COMPARE_WITH_TIMEOUT(readState(trayState), QString("shown=1"), 10000);
        child.askToQuit(); // the window's close, as its close button does
        if (exitProgram) {
            QVERIFY2(child.process.waitForFinished(10000), "the close did not end the program");
            QCOMPARE(child.finish().value("exitCode").toInt(), 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(readState(windowState).startsWith("visible=0"), 10000);
        QFile::remove(child.quit); // closed once is enough
        // Hidden, not ended: the program runs on with its tray item.
        QVERIFY(!child.process.waitForFinished(1500));
        QCOMPARE(readState(trayState), QString("shown=1"));
        touch(thenQuitBy == QLatin1String("tray") ? trayExit : menuQuit);
        QVERIFY2(child.process.waitForFinished(10000), "the program did not end");
        QCOMPARE(child.finish().value("exitCode").toInt(), 0);
    }

    // Without a tray nothing but a second start could bring a hidden window back.
    void closing_withoutTray_quits()
    {
        storeCloseChoice(false);
        QTemporaryDir dir;
        Child child(dir, "notray", {{"QT_QPA_PLATFORM", "offscreen"}});
        QVERIFY(child.waitReady());
        child.askToQuit();
        QVERIFY2(child.process.waitForFinished(10000), "the close did not end the program");
        QCOMPARE(child.finish().value("exitCode").toInt(), 0);
    }
};

QTEST_MAIN(TestMainEntryClose)
#include "tst_mainentry_close.moc"
