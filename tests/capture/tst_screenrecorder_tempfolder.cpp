// ScreenRecorder's temporary-folder check against the fake engine: the free-space
// thresholds (4 GB refuses, 8 GB warns with Continue), the warning box and its buttons,
// "Change path" through the folder panel, an unwritable choice, and a cancelled panel,
// which must lead back to the warning rather than to a "not writable" message.
#include "capturetestutil.h"

#include "capture/screenrecorder.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/utils.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovproductinfo.h"
#include "framework/ovtesthooks.h"

#include "filepanelanswers.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kOk = QMessageBox::Ok;          // "Change path"
constexpr int kCancel = QMessageBox::Cancel;  // "Continue" or "Cancel"
constexpr qint64 kPlenty = 20LL * 1024 * 1024 * 1024;

const QString k4GBText = QStringLiteral(
    "To avoid system error and get a smooth recording, you need to make sure the temporary disk space is no less "
    "than 4GB. Please free up more space or change the temporary path.");
const QString k8GBText = QStringLiteral(
    "To ensure a long-term recording and system running normally, you need to make sure the temporary disk space "
    "is no less than 8GB. Please free up more space or change the temporary path.");

QString notWritable(const QString& folder)
{
    return QStringLiteral("\"%1\" is not writable.").arg(folder);
}
} // namespace

class TestScreenRecorderTempFolder : public QObject
{
    Q_OBJECT

private:
    FakeEngine* m_fake = nullptr;
    QHash<QString, qint64> m_freeBytes;      // by folder; others get m_defaultFree
    qint64 m_defaultFree = kPlenty;
    QStringList m_panelAnswers;              // folders the panel picks; "" cancels
    QStringList m_panelTitles;
    QList<QStringList> m_boxButtonTexts;     // per box: default button first, then the others
    QTemporaryDir m_dir;

    QString root() const { return Utils::getRecorderTmpRoot(); }
    QString fileName() const { return QStringLiteral("/.") + OvProductInfo::instance()->productNativeName(); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_fake = new FakeEngine;
        scInitialize();
        m_freeBytes.clear();
        m_defaultFree = kPlenty;
        m_panelAnswers.clear();
        m_panelTitles.clear();
        m_boxButtonTexts.clear();

        m_fake->onCall("GetFileSystemFreeSize", [this](const QVariantList& args) {
            return QVariant(m_freeBytes.value(args.value(0).toString(), m_defaultFree));
        });
        answerFilePanelsFrom(m_panelAnswers, m_panelTitles);
        OvTest::setStrict(true);
        OvTest::setExecHandler([this](QDialog* dialog) -> std::optional<int> {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                QStringList texts;
                if (box->defaultButton())
                    texts << box->defaultButton()->text();
                for (QAbstractButton* b : box->buttons())
                    if (b != box->defaultButton())
                        texts << b->text();
                m_boxButtonTexts << texts;
            }
            return std::nullopt;
        });
    }
    void cleanup()
    {
        ScreenRecorder::release();
        QVERIFY2(m_fake->violations().isEmpty(), qPrintable(m_fake->violations().join("; ")));
        Utils::setFileDialogHook(nullptr);
        CaptureTest::releaseAppAndFakeEngine(m_fake);
    }

    // Free space on the temporary root against the two limits; an engine failure (-1)
    // counts as too little. answer: the button pressed when a warning shows.
    void thresholds_data()
    {
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("secondButton");
        QTest::addColumn<bool>("result");

        QTest::newRow("8 GiB exactly: no warning") << qint64(8589934592LL) << QString() << QString() << true;
        QTest::newRow("one byte under 8 GiB: Continue keeps the root")
            << qint64(8589934591LL) << k8GBText << QStringLiteral("Continue") << true;
        QTest::newRow("4 GiB exactly: the 8 GB warning") << qint64(4294967296LL) << k8GBText
                                                         << QStringLiteral("Continue") << true;
        QTest::newRow("one byte under 4 GiB: Cancel gives up")
            << qint64(4294967295LL) << k4GBText << QStringLiteral("Cancel") << false;
        QTest::newRow("a full disk") << qint64(0) << k4GBText << QStringLiteral("Cancel") << false;
        QTest::newRow("the engine cannot tell") << qint64(-1) << k4GBText << QStringLiteral("Cancel") << false;
    }
    void thresholds()
    {
        QFETCH(qint64, freeBytes);
        QFETCH(QString, warning);
        QFETCH(QString, secondButton);
        QFETCH(bool, result);
        m_defaultFree = freeBytes;
        OvTest::queueAnswers({kCancel});

        ScreenRecorder* recorder = ScreenRecorder::instance();
        QCOMPARE(recorder->checkTempfilePath(), result);
        QCOMPARE(recorder->getTmpFilePath(), result ? root() + fileName() : QString());
        // The root itself is measured, not the folder above it.
        QCOMPARE(m_fake->calls("GetFileSystemFreeSize").value(0).value(0).toString(), root());

        const QList<OvTest::ExecRecord> log = OvTest::execLog();
        if (warning.isEmpty()) {
            QVERIFY(log.isEmpty());
            return;
        }
        QCOMPARE(log.size(), 1);
        QVERIFY(log.at(0).answered);
        QCOMPARE(log.at(0).text, warning);
        QCOMPARE(log.at(0).title, OvProductInfo::instance()->productName());
        QCOMPARE(log.at(0).icon, 2);
        QCOMPARE(log.at(0).buttons, QList<int>({kOk, kCancel}));
        QCOMPARE(m_boxButtonTexts.value(0), QStringList({QStringLiteral("Change path"), secondButton}));
        QVERIFY(m_panelTitles.isEmpty());
    }

    // "Change path" picks a folder with room: it becomes the temporary folder.
    void changePathToAFolderWithRoom()
    {
        const QString other = m_dir.path() + "/elsewhere";
        QVERIFY(QDir().mkpath(other));
        m_freeBytes.insert(root(), 1000);
        m_panelAnswers << other;
        OvTest::queueAnswers({kOk});

        QVERIFY(ScreenRecorder::instance()->checkTempfilePath());
        QCOMPARE(ScreenRecorder::instance()->getTmpFilePath(), other + fileName());
        QCOMPARE(m_panelTitles, QStringList({QStringLiteral("Select Temporary Folder")}));
        QCOMPARE(OvTest::execLog().size(), 1);
    }

    // The chosen folder is checked like the root: low on space too, Continue keeps the
    // chosen folder, not the root.
    void chosenFolderIsCheckedAgain()
    {
        const QString other = m_dir.path() + "/small";
        QVERIFY(QDir().mkpath(other));
        m_freeBytes.insert(root(), 1000);
        m_freeBytes.insert(other, 5LL * 1024 * 1024 * 1024);
        m_panelAnswers << other;
        OvTest::queueAnswers({kOk, kCancel});

        QVERIFY(ScreenRecorder::instance()->checkTempfilePath());
        QCOMPARE(ScreenRecorder::instance()->getTmpFilePath(), other + fileName());
        const QList<OvTest::ExecRecord> log = OvTest::execLog();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0).text, k4GBText);
        QCOMPARE(log.at(1).text, k8GBText);
    }

    // Cancelling the panel is not an unwritable choice: the same warning comes back at
    // once, and giving up there ends the check.
    void cancelledPanelGoesBackToTheWarning()
    {
        m_freeBytes.insert(root(), 1000);
        m_panelAnswers << QString();
        OvTest::queueAnswers({kOk, kCancel});

        QVERIFY(!ScreenRecorder::instance()->checkTempfilePath());
        QCOMPARE(ScreenRecorder::instance()->getTmpFilePath(), QString());
        const QList<OvTest::ExecRecord> log = OvTest::execLog();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0).text, k4GBText);
        QCOMPARE(log.at(1).text, k4GBText);
        for (const OvTest::ExecRecord& run : log)
            QVERIFY(run.answered);
    }

    // An unwritable choice is named in an information box, then the warning returns.
    void unwritableChoiceIsReported()
    {
        const QString bad = QStringLiteral("/proc/ov-not-a-folder");
        m_freeBytes.insert(root(), 6LL * 1024 * 1024 * 1024);
        m_panelAnswers << bad;
        OvTest::queueAnswers({kOk, kOk, kCancel});

        // Continue in the repeated 8 GB warning keeps the root.
        QVERIFY(ScreenRecorder::instance()->checkTempfilePath());
        QCOMPARE(ScreenRecorder::instance()->getTmpFilePath(), root() + fileName());
        const QList<OvTest::ExecRecord> log = OvTest::execLog();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(0).text, k8GBText);
        QCOMPARE(log.at(1).text, notWritable(bad));
        QCOMPARE(log.at(1).icon, 1);
        QCOMPARE(log.at(1).title, OvProductInfo::instance()->productName());
        QCOMPARE(log.at(2).text, k8GBText);
    }

    // A temporary root that cannot be written: the warning names it, offers no Continue,
    // and no free space is asked for.
    void unwritableRoot()
    {
        const QString folder = root();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);   // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        OvTest::queueAnswers({kCancel});

        QVERIFY(!ScreenRecorder::instance()->checkTempfilePath());
        const QList<OvTest::ExecRecord> log = OvTest::execLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.at(0).text, notWritable(folder));
        QCOMPARE(m_boxButtonTexts.value(0), QStringList({QStringLiteral("Change path"), QStringLiteral("Cancel")}));
        QCOMPARE(m_fake->callCount("GetFileSystemFreeSize"), 0);
        QVERIFY(QFile::remove(folder));
    }

    // Closing the warning (Escape) is never "Change path".
    void closingTheWarningIsNotChangePath()
    {
        m_defaultFree = 1000;
        OvTest::setExecHandler([](QDialog* dialog) -> std::optional<int> {
            QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
            return std::nullopt;
        });
        OvTest::setStrict(false);
        QVERIFY(!ScreenRecorder::instance()->checkTempfilePath());
        QVERIFY(m_panelTitles.isEmpty());
    }
};

QTEST_MAIN(TestScreenRecorderTempFolder)
#include "tst_screenrecorder_tempfolder.moc"
