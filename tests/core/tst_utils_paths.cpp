// Folders and disk space: the output folders with their defaults and the fallback
// from a folder that cannot be written, the temporary root, the free-space and size
// queries through the engine, the volume comparison that picks move or copy, and the
// size units shown to the user.
#include "core/utils.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Builds the expected default from the product's company name, so the tests hold for another
// product file too.
QString defaultVideoFolder()
{
    return documents() + QLatin1Char('/') + OvProductInfo::instance()->companyFullName();
}

// Gives the device number of the file system that holds the path, or -1 if the path cannot be
// examined. It lets the volume test choose its folders without asking the code under test.
dev_t deviceOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return dev_t(-1);
    return st.st_dev;
}

} // namespace

// Before each test and each data row, init() provides an unused settings file, an absent documents
// folder and a new fake engine. What a test stores or creates through Utils therefore starts from
// nothing. Expected folders are worked out from QStandardPaths and the product data, then compared
// with the answers of Utils and with what is really on disk.
class TstUtilsPaths : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the settings files and the folders made by several
    // tests gather here.
    QTemporaryDir m_dir;
    // Raised before use, so the files are s1.ini, s2.ini and so on, and no test reads the settings
    // of an earlier one.
    int m_fileNo = 0;
    // Held by pointer so that init() and cleanup() can give every test its own engine with no
    // scripted answers or recorded calls left over.
    std::unique_ptr<FakeEngine> m_fake;

private slots:
    void init()
    {
        OvTest::reset();
        // Set after the reset, which clears the hooks of the test before.
        OvTest::setSettingsFile(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_fileNo)));
        // Deletes the whole documents folder, so that a default folder found later was really made
        // by the call under test. Run these tests only with HOME pointing to a scratch folder.
        QDir(documents()).removeRecursively();
        m_fake = std::make_unique<FakeEngine>();
    }

    void cleanup()
    {
        // Taken down in the reverse order of init(): first the engine, then the hooks.
        m_fake.reset();
        OvTest::reset();
    }

    void sandbox_isNotTheUsersHome()
    {
        // The documents folder must follow HOME, as this is what keeps the deletion in init()
        // inside the folder chosen for the run.
        QVERIFY(documents().startsWith(qEnvironmentVariable("HOME")));
        QVERIFY(!OvProductInfo::instance()->companyFullName().isEmpty());
    }

    void outputFolder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<QVariant>("stored");   // invalid: nothing stored
        QTest::addColumn<bool>("usable");       // whether the stored folder can be created
        QTest::addColumn<QString>("expected");  // "<default>" or a path under the test folder

        // The same five cases are run for both folder kinds. The tag in front keeps the row names
        // distinct.
        for (bool snapshot : { false, true }) {
            const QString key = snapshot ? QStringLiteral("Path/ScreenshotsFolder") : QStringLiteral("Path/VideoFolder");
            const QByteArray tag = snapshot ? "screenshots: " : "videos: ";
            QTest::newRow(tag + "nothing stored") << key << snapshot << QVariant() << true << "<default>";
            // An empty stored text leads to the default folder, just like no entry, but the entry
            // itself must stay in the settings.
            QTest::newRow(tag + "stored empty") << key << snapshot << QVariant(QString()) << true << "<default>";
            // Both missing levels, "new" and "deeper", are created by the getter.
            QTest::newRow(tag + "stored, missing, created") << key << snapshot << QVariant(QStringLiteral("<dir>/new/deeper"))
                                                            << true << "<dir>/new/deeper";
            QTest::newRow(tag + "stored, existing") << key << snapshot << QVariant(QStringLiteral("<dir>"))
                                                    << true << "<dir>";
            // "<dir>/file" is a plain file: nothing can be created below it.
            QTest::newRow(tag + "stored, cannot be created") << key << snapshot
                                                             << QVariant(QStringLiteral("<dir>/file/videos"))
                                                             << false << "<dir>/file/videos";
        }
    }

    void outputFolder()
    {
        QFETCH(QString, key);
        QFETCH(bool, snapshot);
        QFETCH(QVariant, stored);
        QFETCH(bool, usable);
        QFETCH(QString, expected);

        QTemporaryDir base;
        // A plain file in the middle of a path stops mkdir for every user, root included, which
        // taking away write permission would not.
        QFile blocker(base.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The rows are built before this folder exists, so they carry "<dir>", which is replaced
        // by the real path here.
        const auto expand = [&base](QString text) { return text.replace(QLatin1String("<dir>"), base.path()); };
        const QString defaultFolder = snapshot ? defaultVideoFolder() + QStringLiteral("/Snapshot") : defaultVideoFolder();
        // An invalid variant leaves the key unset, which differs from storing an empty text.
        if (stored.isValid())
            OvSettings::instance()->setApplicationParam(key, expand(stored.toString()));
        const QString storedFolder = expand(stored.toString());

        const QString folder = snapshot ? Utils::getSnapshotPath() : Utils::getVideoOutputPath();
        const QString want = expected == QLatin1String("<default>") ? defaultFolder : expand(expected);
        QCOMPARE(folder, want);
        // In the row that cannot be created, the getter still returns the stored path although no
        // folder is there.
        QCOMPARE(QFileInfo(folder).isDir(), usable);
        // The default folder is made even when a stored folder is the one returned.
        QVERIFY(QFileInfo(defaultFolder).isDir());
        // A second get gives the same answer: nothing was rewritten or moved.
        QCOMPARE(snapshot ? Utils::getSnapshotPath() : Utils::getVideoOutputPath(), want);
        // The getter never overwrites the user's choice.
        QCOMPARE(OvSettings::instance()->applicationParam(key, QStringLiteral("<absent>")).toString(),
                 stored.isValid() ? storedFolder : QStringLiteral("<absent>"));
    }

    // Saving into an unusable folder must fail where the user can see it,
    // never move the output to the default folder behind their back.
    void outputFolder_unusableFolder_isKeptForTheWriterToReport()
    {
        QTemporaryDir base;
        QFile blocker(base.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString video = base.filePath(QStringLiteral("file/v"));
        const QString shots = base.filePath(QStringLiteral("file/s"));
        Utils::setVideoOutputPath(video);
        Utils::setSnapshotPath(shots);
        // The second round would notice a first call that had replaced the stored folder by the
        // default.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(Utils::getVideoOutputPath(), video);
            QCOMPARE(Utils::getSnapshotPath(), shots);
        }
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Path/VideoFolder")).toString(), video);
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Path/ScreenshotsFolder")).toString(), shots);
        QFile out(Utils::getVideoOutputPath() + QStringLiteral("/clip.mp4"));
        // Opening fails because "file" in the path is not a folder. This is the error the writer
        // gets to report.
        QVERIFY(!out.open(QIODevice::WriteOnly));
    }

    void outputFolder_writableFolder_isReturned()
    {
        QTemporaryDir base;
        Utils::setVideoOutputPath(base.path());
        QCOMPARE(Utils::getVideoOutputPath(), base.path());
    }

    void setters_storeTheTextOnly()
    {
        const QString video = m_dir.filePath(QStringLiteral("later/videos"));
        const QString shots = m_dir.filePath(QStringLiteral("later/shots"));
        Utils::setVideoOutputPath(video);
        Utils::setSnapshotPath(shots);
        // Storing a path creates nothing on disk; that is left to the getters.
        QVERIFY(!QFileInfo::exists(video));
        QVERIFY(!QFileInfo::exists(shots));
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Path/VideoFolder")).toString(), video);
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Path/ScreenshotsFolder")).toString(), shots);

        // The getOriginal functions answer with the defaults even though other folders have just
        // been stored.
        QCOMPARE(Utils::getOriginalVideoOutputPath(), defaultVideoFolder());
        QCOMPARE(Utils::getOriginalSnapshotPath(), defaultVideoFolder() + QStringLiteral("/Snapshot"));
        QVERIFY(QFileInfo(Utils::getOriginalSnapshotPath()).isDir());
    }

    void appDataAndLog()
    {
        const QString data = Utils::getAppDataLocation();
        QVERIFY(QFileInfo(data).isDir());
        QVERIFY(!data.contains(QLatin1Char('\\')));
        QCOMPARE(data, Utils::appDataLocation());
        QVERIFY(data.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        QCOMPARE(Utils::getAppLogPath(), data + QStringLiteral("/qz.log"));
        // The temporary root is chosen in the application data folder, not in the system's
        // temporary folder.
        QCOMPARE(Utils::selectRecorderTmpRoot(), data);
    }

    void tempRoot_createdAndRemovedWithItsContents()
    {
        const QString root = Utils::getRecorderTmpRoot();
        QVERIFY(root.endsWith(QStringLiteral("/Roruzi Duriveda")));
        QVERIFY(QFileInfo(root).isDir());
        QCOMPARE(Utils::getOriginalRecorderTmpPath(), root);

        QVERIFY(QDir(root).mkpath(QStringLiteral("sub")));
        // The file is hidden and lies one level down, so a removal that listed only visible or
        // top-level entries would leave it behind.
        QFile file(root + QStringLiteral("/sub/.recording.mov"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
        file.close();

        Utils::removeTempRoot();
        QVERIFY(!QFileInfo::exists(root));
        // With nothing there, nothing is left behind either.
        Utils::removeTempRoot();
        QVERIFY(!QFileInfo::exists(root));
        // The getter makes the root again after it has been removed, so callers need not create
        // it.
        QVERIFY(QFileInfo(Utils::getRecorderTmpRoot()).isDir());
    }

    void fileSuffixAndTempPath()
    {
        // Before a suffix has been set the answer is an empty string.
        QCOMPARE(Utils::getFileSuffix(), QString());
        Utils::setFileSuffix(QStringLiteral("mov"));
        QCOMPARE(Utils::getFileSuffix(), QStringLiteral("mov"));
        Utils::setTempFilePath(QStringLiteral("/tmp/x"));
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("TempPath")).toString(), QStringLiteral("/tmp/x"));
    }

    void freeDiskSize_data()
    {
        QTest::addColumn<QVariant>("engineAnswer");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("ok");
        QTest::newRow("engine failure") << QVariant(qint64(-1)) << qint64(0) << false;
        // Every negative answer means failure, not just -1, and the size is then reported as 0.
        QTest::newRow("any negative answer") << QVariant(qint64(-28)) << qint64(0) << false;
        // A full volume also gives 0, so the flag is what tells it from a failure.
        QTest::newRow("empty volume") << QVariant(qint64(0)) << qint64(0) << true;
        // 5 << 40 is 5497558138880 bytes, far beyond 32 bits. The 5 is widened to qint64 before
        // the shift, as an int would overflow.
        QTest::newRow("large volume") << QVariant(qint64(5) << 40) << (qint64(5) << 40) << true;
    }

    void freeDiskSize()
    {
        QFETCH(QVariant, engineAnswer);
        QFETCH(qint64, expected);
        QFETCH(bool, ok);
        m_fake->script(QStringLiteral("GetFileSystemFreeSize"), engineAnswer);

        const QString folder = m_dir.filePath(QStringLiteral("free/space"));
        // Starts as the opposite of the expected flag, so a call that does not write it is
        // noticed.
        bool answered = !ok;
        QCOMPARE(Utils::freeDiskSize(folder + QStringLiteral("/Video_1.mp4"), answered), expected);
        QCOMPARE(answered, ok);
        // The engine is asked about the folder, which is made first.
        QVERIFY(QFileInfo(folder).isDir());
        // The file name has been cut off: for ".../free/space/Video_1.mp4" the engine is given
        // ".../free/space".
        QCOMPARE(m_fake->calls(QStringLiteral("GetFileSystemFreeSize")).last().value(0).toString(), folder);
    }

    void getFileSize_asksTheEngine()
    {
        // The size is larger than 32 bits can hold, so a narrowing on the way would change it.
        m_fake->script(QStringLiteral("GetFileSize"), QVariant(qint64(123456789012LL)));
        // The blank and the non-ASCII letters must reach the engine unchanged. The file need not
        // exist, as the fake answers for it.
        const QString path = QStringLiteral("/tmp/Ünïcode dir/rec.mov");
        QCOMPARE(Utils::getFileSize(path), qint64(123456789012LL));
        QCOMPARE(m_fake->calls(QStringLiteral("GetFileSize")).last().value(0).toString(), path);
    }

    void isSameStorage_sameVolume()
    {
        const QString source = m_dir.filePath(QStringLiteral("source.mov"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString target = m_dir.filePath(QStringLiteral("out/videos"));
        QVERIFY(Utils::isSameStorage(source, target));
        QVERIFY(QFileInfo(target).isDir()); // made before it is compared
        // A source that does not exist gives false, although its path lies below the same test
        // folder.
        QVERIFY(!Utils::isSameStorage(m_dir.filePath(QStringLiteral("no/such/file.mov")), target));
    }

    // Labels are empty on most Linux volumes; two different volumes must still differ.
    void isSameStorage_otherVolume()
    {
        const QString here = m_dir.path();
        QString other;
        for (const QString& candidate : { QStringLiteral("/dev/shm"), QStringLiteral("/proc"), QStringLiteral("/sys"),
                                          QStringLiteral("/run"), QStringLiteral("/dev") }) {
            // A candidate must differ both in device number and in mount root, and Qt must know
            // its volume. This way the choice is right whichever of the two the comparison uses.
            if (QFileInfo(candidate).isDir() && deviceOf(candidate) != deviceOf(here)
                && QStorageInfo(candidate).isValid()
                && QStorageInfo(candidate).rootPath() != QStorageInfo(here).rootPath()) {
                other = candidate;
                break;
            }
        }
        if (other.isEmpty())
            QSKIP("no second mounted volume to compare with");
        QVERIFY2(!Utils::isSameStorage(here, other), qPrintable(other));
        // Asked in both orders, since the answer may not depend on which side is the source. The
        // last check shows that the other volume does match itself.
        QVERIFY(!Utils::isSameStorage(other, here));
        QVERIFY(Utils::isSameStorage(other, other));
    }

    void getUtilOfSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("value");
        QTest::newRow("zero") << qint64(0) << "KB" << 0.0;
        // Negative sizes stay in KB: -2048 / 1024 = -2.
        QTest::newRow("negative") << qint64(-2048) << "KB" << -2.0;
        QTest::newRow("512 bytes") << qint64(512) << "KB" << 0.5;
        // A unit is left only above 1024 of it. Exactly 1048576 bytes are still 1024 KB, and one
        // byte more is about 1.000001 MB.
        QTest::newRow("exactly 1 MiB") << qint64(1048576) << "KB" << 1024.0;
        QTest::newRow("1 MiB + 1") << qint64(1048577) << "MB" << 1048577.0 / 1048576.0;
        // The same rule one step up: 1073741824 bytes are 1024 MB, and the next byte moves on to
        // GB.
        QTest::newRow("exactly 1 GiB") << qint64(1073741824) << "MB" << 1024.0;
        QTest::newRow("1 GiB + 1") << qint64(1073741825) << "GB" << 1073741825.0 / 1073741824.0;
        QTest::newRow("5 GiB") << (qint64(5) << 30) << "GB" << 5.0;
    }

    void getUtilOfSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, unit);
        QFETCH(double, value);
        // No row expects -99, so a call that leaves the value unwritten fails.
        double shown = -99;
        QCOMPARE(Utils::getUtilOfSize(bytes, shown), unit);
        QCOMPARE(shown, value);
    }

    void toDoubleNumber_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("7") << 7 << "07";
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("12") << 12 << "12";
        // The sign counts towards the width of two, so "-3" gets no zero.
        QTest::newRow("-3") << -3 << "-3";
        // Two is the least width, not the greatest: longer numbers are not cut.
        QTest::newRow("100") << 100 << "100";
    }

    void toDoubleNumber()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(Utils::toDoubleNumber(n), text);
    }

    void secondsSinceEpoch()
    {
        // A leap day two seconds before midnight, in local time, so a slip in the day or the zone
        // would change the result.
        const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58));
        const qint64 secs = Utils::toSecsSinceEpoch(when);
        QCOMPARE(secs, when.toSecsSinceEpoch());
        // The way back takes an unsigned value. The seconds for 2024 are about 1.7 billion and fit
        // into its 32 bits.
        QCOMPARE(Utils::fromSecsSinceEpoch(unsigned(secs)), when);
        // Compared as seconds and not as a date, because the local date of second 0 depends on the
        // time zone.
        QCOMPARE(Utils::fromSecsSinceEpoch(0u).toSecsSinceEpoch(), qint64(0));
    }
};

QTEST_MAIN(TstUtilsPaths)
#include "tst_utils_paths.moc"
