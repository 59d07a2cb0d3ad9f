// The system-sound dialog against the fake engine and stand-in scripts: which
// page, status and buttons each mode shows for a working and a missing source,
// how the install status decides between an immediate and a delayed re-check,
// and what an uninstall reports.
#include "capture/audiodrivermanager.h"
#include "capture/devicemanager.h"
#include "core/signalstransfer.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovtesthooks.h"
#include "labelfit.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kMissing = 1;   // any non-zero CheckVirtualAudioDriver answer

// Reads the dialog's widgets by their form names.
struct View {
    AudioDriverManager* d;
    QString page() const { return d->findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName(); }
    QLabel* label(const char* name) const { return d->findChild<QLabel*>(name); }
    QPushButton* button(const char* name) const { return d->findChild<QPushButton*>(name); }
    QString status() const { return label("lblStatus")->text(); }
    bool shown(QWidget* w) const { return !w->isHidden(); }
    bool installShown() const { return shown(button("btnInstall")); }
    bool cancelShown() const { return shown(button("btnCancel")); }
    bool uninstallShown() const { return shown(label("lblUninstall")); }
};

} // namespace

class TestAudioDriverManager : public QObject {
    Q_OBJECT
private:
    FakeEngine* m_fake = nullptr;
    QTemporaryDir m_scripts;

    // Stand-in scripts: each appends its name to a run log, writes the given
    // lines to its standard error, and ends with the given exit code.
    void writeScript(const QString& name, int exitCode, const QString& errorLines = QString())
    {
        QFile f(m_scripts.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho %1 >> \"%2\"\nprintf '%4' >&2\nexit %3\n")
                    .arg(name, runLog())
                    .arg(exitCode)
                    .arg(errorLines)
                    .toUtf8());
    }
    QString runLog() const { return m_scripts.filePath("runs.log"); }
    QStringList runs() const
    {
        QFile f(runLog());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void setWorking(bool working) { m_fake->script("CheckVirtualAudioDriver", working ? 0 : kMissing); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_scripts.isValid());
        OvTest::setResourcesPath(m_scripts.path());
    }
    void init()
    {
        m_fake = new FakeEngine;
        QFile::remove(runLog());
    }
    void cleanup()
    {
        DeviceManager::release();
        delete m_fake;
        m_fake = nullptr;
    }

    void pagesAndButtons_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("working");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("install");
        QTest::addColumn<bool>("uninstall");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("guide, working") << 0 << true << "pageWarning" << "Working" << false << true << true << "Cancel";
        QTest::newRow("guide, missing") << 0 << false << "pageWarning" << "Invalid" << true << false << false << "Cancel";
        QTest::newRow("status, working") << 1 << true << "pageChecking" << "Working" << false << true << true << "OK";
        QTest::newRow("status, missing") << 1 << false << "pageChecking" << "Invalid" << true << false << false << "OK";
        QTest::newRow("other mode is the status page") << 7 << true << "pageChecking" << "Working" << false << true << true << "OK";
    }
    void pagesAndButtons()
    {
        QFETCH(int, mode);
        QFETCH(bool, working);
        setWorking(working);
        AudioDriverManager dialog(nullptr, mode);
        View v{&dialog};
        QTEST(v.page(), "page");
        QTEST(v.status(), "status");
        QTEST(v.installShown(), "install");
        QTEST(v.uninstallShown(), "uninstall");
        QTEST(v.shown(v.label("lblWarning")), "warning");
        QTEST(v.button("btnCancel")->text(), "cancel");
        QVERIFY(v.cancelShown());
        QCOMPARE(v.label("lbl8")->text(), QString("Installation failed! Try to reinstall the audio plug-in."));
        QCOMPARE(dialog.windowTitle(), QString("Screen Recorder"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(runs().isEmpty());   // showing the dialog never runs a script
    }

    // The script ended with exit code 1 (status 256): nothing more will come,
    // so the dialog tells at once why, in the script's own last words (its
    // name before them dropped), and keeps Install for another try. A script
    // that gave no reason (a dismissed password prompt) leaves the failure
    // text alone; one that did help after all shows the status.
    void installFailingAtOnceShowsTheReason_data()
    {
        QTest::addColumn<QString>("errorLines");
        QTest::addColumn<bool>("worksAfterwards");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("failureText");
        const QString failed = "Installation failed! Try to reinstall the audio plug-in.";
        QTest::newRow("package named")
            << "starting\\ninstall_AudioDriver.sh: No sound server is installed. Install the package pulseaudio.\\n\\n"
            << false << "pageError" << failed + "\n\nNo sound server is installed. Install the package pulseaudio.";
        QTest::newRow("markup shown as text") << "a <b>bold</b> & odd reason\\n" << false << "pageError"
                                              << failed + "\n\na <b>bold</b> & odd reason";
        QTest::newRow("no reason") << "" << false << "pageError" << failed;
        QTest::newRow("working after all") << "late\\n" << true << "pageChecking" << failed;
    }
    void installFailingAtOnceShowsTheReason()
    {
        QFETCH(QString, errorLines);
        QFETCH(bool, worksAfterwards);
        writeScript("install_AudioDriver.sh", 1, errorLines);
        setWorking(false);
        AudioDriverManager dialog(nullptr, 0);
        dialog.setRecheckDelays(60000, 60000);
        View v{&dialog};
        setWorking(worksAfterwards);
        v.button("btnInstall")->click();
        QCOMPARE(runs(), QStringList{"install_AudioDriver.sh"});
        QTEST(v.page(), "page");
        QTEST(v.label("lbl8")->text(), "failureText");
        QCOMPARE(v.label("lbl8")->textFormat(), worksAfterwards ? Qt::AutoText : Qt::PlainText);
        QCOMPARE(v.status(), worksAfterwards ? QString("Working") : QString("Invalid"));
        QCOMPARE(v.installShown(), !worksAfterwards);
        if (!worksAfterwards)
            QCOMPARE(v.button("btnInstall")->text(), QString("Re-Install"));
        QVERIFY(v.cancelShown());

        // Install on the error page tries again.
        if (!worksAfterwards) {
            writeScript("install_AudioDriver.sh", 0);
            dialog.setRecheckDelays(10, 60000);
            setWorking(true);
            v.button("btnInstall")->click();
            QCOMPARE(runs().size(), 2);
            QTRY_COMPARE(v.status(), QString("Working"));
            QCOMPARE(v.page(), QString("pageChecking"));
        }
    }

    // With the skin, every page shows its texts whole beside the picture, the
    // error page with the longest reason the install script gives; the
    // dialog keeps its width and grows no more than the texts need.
    // OV_SHOT_DIR keeps a picture of each page to look at.
    void pagesShowWholeWithThePicture()
    {
        writeScript("install_AudioDriver.sh", 1,
                    "install_AudioDriver.sh: The sound server cannot be reached because its control tool pactl is "
                    "missing. Install the package pulseaudio-utils, then try again.\\n");
        OvResourceMgr::setCurrentSkin("Elegance");
        setWorking(false);
        AudioDriverManager dialog(nullptr, 0);
        dialog.setRecheckDelays(60000, 60000);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        View v{&dialog};
        auto check = [&](const QString& page) {
            QCoreApplication::processEvents();   // the layout follows the new texts
            QCOMPARE(v.page(), page);
            // Its own width; taller only where the texts need it.
            QCOMPARE(dialog.width(), 489);
            QVERIFY(dialog.height() >= 150 && dialog.height() <= 240);
            const QString shots = qEnvironmentVariable("OV_SHOT_DIR");
            if (!shots.isEmpty())
                dialog.grab().save(QString("%1/audiodriver_%2.png").arg(shots, page));
            const QStringList cut = LabelFit::cutLabels(&dialog) + LabelFit::narrowButtons(&dialog);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
            QVERIFY2(LabelFit::bluePixels(v.label("lblImage")) > 500, "no picture");
        };
        check("pageWarning");
        v.button("btnInstall")->click();
        QTRY_VERIFY(v.installShown());
        check("pageError");
        QVERIFY(v.label("lbl8")->text().contains("pulseaudio-utils"));
        dialog.findChild<QStackedWidget*>("stackedWidget")->setCurrentWidget(dialog.findChild<QWidget*>("pageChecking"));
        setWorking(true);
        dialog.checkStatus();
        check("pageChecking");
        qApp->setStyleSheet(QString());
    }

    // Status 0: the sound server may still be coming up, so the dialog waits
    // before it tests again; until then the bottom row offers no way out.
    void installSucceedingRechecksAfterTheDelay_data()
    {
        QTest::addColumn<bool>("worksAfterwards");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("install");
        QTest::addColumn<QString>("installText");
        QTest::newRow("now working") << true << "pageChecking" << "Working" << false << "Install";
        QTest::newRow("still missing") << false << "pageError" << "Installing..." << true << "Re-Install";
    }
    void installSucceedingRechecksAfterTheDelay()
    {
        QFETCH(bool, worksAfterwards);
        writeScript("install_AudioDriver.sh", 0);
        setWorking(false);
        AudioDriverManager dialog(nullptr, 0);
        dialog.setRecheckDelays(300, 60000);
        View v{&dialog};
        QElapsedTimer clock;
        clock.start();
        v.button("btnInstall")->click();
        QCOMPARE(runs(), QStringList{"install_AudioDriver.sh"});
        QCOMPARE(v.page(), QString("pageChecking"));
        QCOMPARE(v.status(), QString("Installing..."));
        QVERIFY(!v.installShown());
        QVERIFY(!v.cancelShown());

        setWorking(worksAfterwards);
        QTest::qWait(100);
        QVERIFY2(!v.cancelShown(), "re-checked before the delay");
        QTRY_VERIFY(v.cancelShown());
        QVERIFY(clock.elapsed() >= 300);
        QTEST(v.page(), "page");
        QTEST(v.status(), "status");
        QTEST(v.installShown(), "install");
        QTEST(v.button("btnInstall")->text(), "installText");
        if (worksAfterwards)
            QCOMPARE(v.button("btnCancel")->text(), QString("OK"));
    }

    // "Re-Install" on the error page runs the script again.
    void reinstallRunsTheScriptAgain()
    {
        writeScript("install_AudioDriver.sh", 0);
        setWorking(false);
        AudioDriverManager dialog(nullptr, 0);
        dialog.setRecheckDelays(10, 60000);
        View v{&dialog};
        v.button("btnInstall")->click();
        QTRY_COMPARE(v.page(), QString("pageError"));
        setWorking(true);
        v.button("btnInstall")->click();
        QCOMPARE(runs().size(), 2);
        QTRY_COMPARE(v.status(), QString("Working"));
        QCOMPARE(v.page(), QString("pageChecking"));
    }

    void defaultDelaysAreEightAndOneAndAHalfSeconds()
    {
        QCOMPARE(AudioDriverManager::kInstallRecheckMs, 8000);
        QCOMPARE(AudioDriverManager::kUninstallRecheckMs, 1500);
    }

    // Clicking the link runs the uninstall script; the hub hears of it only
    // when the source is gone afterwards. The status is shown again later.
    void uninstall_data()
    {
        QTest::addColumn<bool>("worksAfterwards");
        QTest::addColumn<int>("signals");
        QTest::addColumn<QString>("finalStatus");
        QTest::newRow("source stays (the real script changes nothing)") << true << 0 << "Working";
        QTest::newRow("source gone") << false << 1 << "Invalid";
    }
    void uninstall()
    {
        QFETCH(bool, worksAfterwards);
        writeScript("uninstall_AudioDriver.sh", 0);
        setWorking(true);
        QSignalSpy spy(SignalsTransfer::instance(), &SignalsTransfer::uninstallAudioDeiver);
        AudioDriverManager dialog(nullptr, 1);
        dialog.setRecheckDelays(60000, 200);
        View v{&dialog};
        QVERIFY(v.uninstallShown());

        m_fake->clearScript("CheckVirtualAudioDriver");
        m_fake->onCall("CheckVirtualAudioDriver", [this, worksAfterwards](const QVariantList&) -> QVariant {
            return runs().isEmpty() || worksAfterwards ? 0 : kMissing;
        });
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v.label("lblUninstall"), &release);

        QCOMPARE(runs(), QStringList{"uninstall_AudioDriver.sh"});
        QCOMPARE(v.status(), QString("Uninstalling..."));
        QVERIFY(!v.uninstallShown());
        QVERIFY(!v.cancelShown());
        QTEST(int(spy.count()), "signals");

        QTRY_VERIFY(v.cancelShown());
        QTEST(v.status(), "finalStatus");
        QCOMPARE(v.uninstallShown(), worksAfterwards);
        QCOMPARE(v.installShown(), !worksAfterwards);
    }

    // Closing the dialog while a re-check waits must not leave a timer that
    // fires into a deleted dialog.
    void pendingRecheckDiesWithTheDialog()
    {
        writeScript("install_AudioDriver.sh", 0);
        setWorking(false);
        {
            AudioDriverManager dialog(nullptr, 0);
            dialog.setRecheckDelays(50, 50);
            dialog.findChild<QPushButton*>("btnInstall")->click();
        }
        const int before = m_fake->callCount("CheckVirtualAudioDriver");
        QTest::qWait(150);
        QCOMPARE(m_fake->callCount("CheckVirtualAudioDriver"), before);
    }

    // Cancel accepts: the caller tests the source itself afterwards.
    void cancelAccepts()
    {
        setWorking(false);
        AudioDriverManager dialog(nullptr, 0);
        OvTest::setExecHandler([](QDialog* d) -> std::optional<int> {
            d->findChild<QPushButton*>("btnCancel")->click();
            return std::nullopt;
        });
        OvTest::setStrict(true);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        OvTest::reset();
        OvTest::setResourcesPath(m_scripts.path());
    }
};

QTEST_MAIN(TestAudioDriverManager)
#include "tst_audiodrivermanager.moc"
