// The settings store: every value type callers keep survives a later run (read
// through a fresh store on a copy of the file), writes are on disk at once and
// visible to other threads, and concurrent writers lose nothing.
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThread>
#include <QTime>
#include <QApplication>
#include <QTextStream>
#include <QtTest>

#include <sys/stat.h>

// Tests the settings store within this process, through copies of its file that stand for a later
// run, and together with child processes. freshFile() gives a test its own path, and
// readInLaterRun() copies the written files and points the store at the copy, so calls after it
// work on that copy. main() lets this one program act as the test, as a reader or as a writer,
// chosen by environment variables. The declaration here lets the check functions of
// roundTrip_data() travel through a test data column.
Q_DECLARE_METATYPE(std::function<bool(const QVariant&)>)

class TstOvSettings : public QObject
{
    Q_OBJECT

private:
    // Holds the files the tests make and is removed with the test object, after the last test.
    QTemporaryDir m_dir;
    // Shared by the helpers that make up file names and raised before each use, so no path they
    // give is used twice in a run.
    int m_fileNo = 0;

    // The first call gives s1/settings.ini. The folder is not created here: tests that write the
    // file themselves call mkpath first, the others leave it to the store. A folder for each file
    // also keeps the history files apart, since their names derive from the settings file.
    QString freshFile() { return m_dir.filePath(QStringLiteral("s%1/settings.ini").arg(++m_fileNo)); }

    // A later run: the file under a path this process never opened, so Qt's
    // per-path cache cannot hand back the written types.
    QVariant readInLaterRun(const QString& writtenFile, const QString& key, const QVariant& def = QVariant())
    {
        // With number 2 the pair is copy2.ini and copy2-history.ini, so the store finds the
        // history beside the copied settings.
        const QString copy = m_dir.filePath(QStringLiteral("copy%1.ini").arg(++m_fileNo));
        // The history's own file goes with it; either may be missing, not both.
        const QString history = historyFileOf(writtenFile);
        // Fails when there is nothing to copy or when a file that exists cannot be copied. The
        // text returned instead of a value then shows up in the failing check.
        if ((!QFile::exists(writtenFile) && !QFile::exists(history))
            || (QFile::exists(writtenFile) && !QFile::copy(writtenFile, copy))
            || (QFile::exists(history) && !QFile::copy(history, historyFileOf(copy))))
            return QStringLiteral("<copy failed>");
        // The store stays on the copy after the return; a test that wants the first file again has
        // to set it again.
        OvTest::setSettingsFile(copy);
        return OvSettings::instance()->applicationParam(key, def);
    }

    // Gives s1/settings-history.ini for s1/settings.ini. This must match the name the store uses,
    // or the tests would look for the history in the wrong place.
    static QString historyFileOf(const QString& settingsFile)
    {
        return QFileInfo(settingsFile).path() + QLatin1Char('/') + QFileInfo(settingsFile).completeBaseName()
               + QStringLiteral("-history.ini");
    }

    // Reads the bytes without QSettings, so neither its parsing nor its cache stands between the
    // test and the disk. A file that cannot be opened gives an empty array.
    static QByteArray rawText(const QString& file)
    {
        QFile raw(file);
        return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
    }

    // What tells a rewritten file from an untouched one: a save replaces it.
    static QPair<qint64, qint64> identity(const QString& file)
    {
        struct stat st {};
        // A missing file gets a pair that no real file has, so its creation counts as a change.
        if (::stat(QFile::encodeName(file).constData(), &st) != 0)
            return {-1, -1};
        // The time is joined into nanoseconds: 5 s and 7 ns give 5000000007. Present-day times are
        // near 1.8e18, which fits a qint64. The inode changes when a new file takes the place of
        // the old one, the time when the same file is written.
        return {qint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }

    // A copy of the file under a fresh path, read by nothing in this process yet.
    QString readBackCopy(const QString& file)
    {
        // Unlike readInLaterRun() this leaves the store on its own file and does not copy the
        // history.
        const QString copy = m_dir.filePath(QStringLiteral("raw%1.ini").arg(++m_fileNo));
        QFile::copy(file, copy);
        return copy;
    }

private slots:
    // A failed QVERIFY or QCOMPARE leaves the test function at once, so the hooks are reset here
    // and in cleanup() and not at the end of each test.
    void init() { OvTest::reset(); }
    void cleanup() { OvTest::reset(); }

    void defaultFile_isSettingsIniInAppConfigFolder()
    {
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                 + QStringLiteral("/settings.ini");
        QCOMPARE(OvSettings::instance()->fileName(), expected);
        // The sandbox's config home, never the user's.
        QVERIFY(expected.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));

        // A first set must create the file, and its folder if that is missing.
        OvSettings::instance()->setApplicationParam(QStringLiteral("Probe"), 7);
        QVERIFY(QFile::exists(expected));
    }

    // Each check runs twice, on the value read in the same run and on the one read from a copy.
    // The first may still have its type while the second may be text, so most checks convert the
    // value and do not ask for its type.
    void roundTrip_data()
    {
        using Check = std::function<bool(const QVariant&)>;
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Check>("check");

        QTest::newRow("int comes back as text") << "VideoFrameRate" << QVariant(30)
            << Check([](const QVariant& v) { return v.toInt() == 30; });
        // The number is far above 2147483647, the largest 32-bit value, so any narrowing on the
        // way would show.
        QTest::newRow("qint64 keeps all digits") << "pid" << QVariant(qint64(1234567890123LL))
            << Check([](const QVariant& v) { return v.toLongLong() == 1234567890123LL; });
        // isValid() is needed because a missing value also converts to false.
        QTest::newRow("bool false") << "TopMost" << QVariant(false)
            << Check([](const QVariant& v) { return v.isValid() && v.toBool() == false; });
        QTest::newRow("bool true") << "Video/MicEnable" << QVariant(true)
            << Check([](const QVariant& v) { return v.toBool(); });
        // The comma separates list items in the ini format and the accent is not ASCII; the text
        // must come back whole and as one string.
        QTest::newRow("string") << "Path/VideoFolder" << QVariant(QStringLiteral("/home/u/Vidéos, 1"))
            << Check([](const QVariant& v) { return v.toString() == QStringLiteral("/home/u/Vidéos, 1"); });
        // The type is checked as well, since QVariant does not turn text into a rectangle: it has
        // to come back as a QRect.
        QTest::newRow("QRect") << "VideoLast/VideoRect" << QVariant(QRect(10, 20, 300, 200))
            << Check([](const QVariant& v) { return v.typeId() == QMetaType::QRect && v.toRect() == QRect(10, 20, 300, 200); });
        // The negative coordinate must keep its sign.
        QTest::newRow("QPoint") << "CameraPos" << QVariant(QPoint(-40, 75))
            << Check([](const QVariant& v) { return v.toPoint() == QPoint(-40, 75); });
        QTest::newRow("QSize") << "CameraSize" << QVariant(QSize(320, 240))
            << Check([](const QVariant& v) { return v.toSize() == QSize(320, 240); });
        QTest::newRow("QTime") << "TimerDuration" << QVariant(QTime(1, 2, 3))
            << Check([](const QVariant& v) { return v.toTime() == QTime(1, 2, 3); });
        // Callers may read a colour as QColor or as its name, so both ways must give the same one.
        QTest::newRow("QColor opaque") << "MouseOpt/ColorNormal" << QVariant(QColor(0xd9, 0x25, 0x2b))
            << Check([](const QVariant& v) {
                   return v.value<QColor>() == QColor(0xd9, 0x25, 0x2b) && QColor(v.toString()) == QColor(0xd9, 0x25, 0x2b);
               });
        QTest::newRow("QColor with alpha") << "MouseOpt/ColorHighLight" << QVariant(QColor(1, 2, 3, 128))
            << Check([](const QVariant& v) {
                   // The name puts alpha first: 128 is 80 in hex, followed by 01, 02 and 03. A
                   // name without alpha would come back opaque.
                   return v.value<QColor>() == QColor(1, 2, 3, 128) && v.toString() == QStringLiteral("#80010203")
                          && QColor(v.toString()) == QColor(1, 2, 3, 128);
               });
        // The checks below capture these lists by value, because they run after this function has
        // returned.
        const QStringList entryA{ QStringLiteral("/v/a.mp4"), QStringLiteral("12") };
        // A comma inside an item and an empty last item are the cases in which a list joined by
        // commas would split wrongly or lose an entry.
        const QStringList entryB{ QStringLiteral("/v/b, c.mov"), QStringLiteral("") };
        QTest::newRow("QVariantList of QStringList") << "Path/SavefilesHistroy"
            << QVariant(QVariantList{ entryA, entryB })
            << Check([entryA, entryB](const QVariant& v) {
                   const QVariantList list = v.toList();
                   return list.size() == 2 && list[0].toStringList() == entryA && list[1].toStringList() == entryB;
               });
        // The same two entries as in the row above, but held in the variant as a typed list, which
        // needs a conversion of its own.
        QTest::newRow("QList<QStringList>") << "History2"
            << QVariant::fromValue(QList<QStringList>{ entryA, entryB })
            << Check([entryA, entryB](const QVariant& v) {
                   return v.value<QList<QStringList>>() == QList<QStringList>{ entryA, entryB };
               });
        // The ini format does not tell a list of one item from plain text; toStringList() makes a
        // one-item list of either, so callers should read it that way.
        QTest::newRow("one-item QStringList comes back as text") << "OneItem"
            << QVariant(QStringList{ QStringLiteral("only") })
            << Check([](const QVariant& v) { return v.toStringList() == QStringList{ QStringLiteral("only") }; });
        QTest::newRow("empty list is stored, not the default") << "Empty" << QVariant(QVariantList())
            << Check([](const QVariant& v) {
                   // Text also converts to an empty list, so the first condition alone would
                   // accept the default; the second one rules it out.
                   return v.toList().isEmpty() && v.toString() != QStringLiteral("default");
               });
    }

    void roundTrip()
    {
        using Check = std::function<bool(const QVariant&)>;
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(Check, check);

        const QString file = freshFile();
        OvTest::setSettingsFile(file);
        OvSettings::instance()->setApplicationParam(key, value);
        // A loss within the run is reported apart from one that happens on the way through the
        // file.
        QVERIFY2(check(OvSettings::instance()->applicationParam(key)), "lost within the run");

        // The default is a text that no row stores, so a lost key shows as "default" in the
        // message.
        const QVariant later = readInLaterRun(file, key, QStringLiteral("default"));
        QVERIFY2(check(later), qPrintable(QStringLiteral("read back as %1 (%2)")
                                              .arg(later.toString(), QString::fromLatin1(later.typeName()))));
    }

    // A process that never touched the type itself: only the store's own
    // registration lets it read the history list back.
    void listOfStringLists_survivesAFreshProcess()
    {
        const QString file = freshFile();
        OvTest::setSettingsFile(file);
        // Differs from the roundTrip rows in who reads it: there this process has already used the
        // type, here the child starts without it.
        const QList<QStringList> history{ { QStringLiteral("/v/a.mp4"), QStringLiteral("3") },
                                          { QStringLiteral("/v/b.mp4"), QStringLiteral("4") } };
        OvSettings::instance()->setApplicationParam(QStringLiteral("Path/SavefilesHistroy"), QVariant::fromValue(history));

        QProcess reader;
        // The child gets a copy of the whole environment with two variables added, so it runs
        // under the same settings as this process.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OV_READ_SETTINGS_FILE"), file);
        env.insert(QStringLiteral("OV_READ_SETTINGS_KEY"), QStringLiteral("Path/SavefilesHistroy"));
        // The child is this same program; with these variables set, main() goes to
        // readOneSetting() and runs no tests, so it does not start children of its own.
        reader.setProcessEnvironment(env);
        reader.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        // The parts are the validity, the number of entries, the first item of the first entry and
        // the second item of the second: /v/a.mp4 and 4.
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(),
                 QStringLiteral("valid 2 /v/a.mp4 4"));
    }

    // The history lives in a file of its own: a small setting stored at start-up (the
    // instance's pid) neither parses nor rewrites it, and a history an earlier version
    // kept in the settings file moves there, whole, at the first read.
    void history_keptBesideTheSettings_movedThereFromThem()
    {
        const QString file = freshFile();
        const QString historyFile = historyFileOf(file);
        // The file is written before the store has seen this path, so the folder has to be made
        // here.
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        const QVariantList history{QStringList{"a.mp4", "/v/a.mp4", "1", "1920*1080", "00:00:05", "1 MB"},
                                   QStringList{"b.png", "/v/b.png", "0"}};
        {
            // The inner block ends this object before the store opens the file, and its destructor
            // writes the values out.
            QSettings earlier(file, QSettings::IniFormat);
            earlier.setValue(QStringLiteral("Path/SavefilesHistroy"), history);
            earlier.setValue(QStringLiteral("Framework/Skin"), QStringLiteral("Elegance"));
        }
        OvTest::setSettingsFile(file);
        // Asks for a different key on purpose: any first read must move the history, not only a
        // read of the history itself.
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Framework/Skin")).toString(),
                 QStringLiteral("Elegance"));
        // The history must be gone from the settings file while the other key stays, so it is a
        // move and not a copy.
        QVERIFY2(!rawText(file).contains("SavefilesHistroy"), rawText(file).constData());
        QVERIFY(rawText(file).contains("Skin=Elegance"));
        QVERIFY(rawText(historyFile).contains("SavefilesHistroy"));
        // The moved list is compared whole, with entries of six and of three items.
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Path/SavefilesHistroy")).toList(), history);

        // Taken after the move, which itself writes the history file.
        const auto before = identity(historyFile);
        OvSettings::instance()->setApplicationParam(QStringLiteral("pid"), 12345);
        QVERIFY(rawText(file).contains("pid=12345"));
        QCOMPARE(identity(historyFile), before);

        // A history stored now goes to its own file only, and a later run reads it whole.
        const QVariantList longer = QVariantList{QStringList{"c.mp3", "/v/c.mp3", "2"}} + history;
        // Taken after pid was stored, so the comparison below covers the history write alone.
        const auto settingsBefore = identity(file);
        OvSettings::instance()->setApplicationParam(QStringLiteral("Path/SavefilesHistroy"), longer);
        QCOMPARE(identity(file), settingsBefore);
        QVERIFY(identity(historyFile) != before);
        QCOMPARE(readInLaterRun(file, QStringLiteral("Path/SavefilesHistroy")).toList(), longer);
    }

    void absentKey_givesDefaultUnchanged()
    {
        OvTest::setSettingsFile(freshFile());
        // The default comes back with its own type, as a QPoint and not as text.
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Nope"), QPoint(3, 4)), QVariant(QPoint(3, 4)));
        QVERIFY(!OvSettings::instance()->applicationParam(QStringLiteral("Nope")).isValid());
        // An empty key is never stored and reads as the default.
        OvSettings::instance()->setApplicationParam(QString(), 5);
        // The 5 given under the empty key would show here if it had been kept; the 9 is the
        // default of this call.
        QCOMPARE(OvSettings::instance()->applicationParam(QString(), 9).toInt(), 9);
    }

    // The two keys differ only in case and hold opposite values, so a store that merged them would
    // fail one of the two reads.
    void keysAreCaseSensitiveAndByteExact()
    {
        const QString file = freshFile();
        OvTest::setSettingsFile(file);
        OvSettings::instance()->setApplicationParam(QStringLiteral("CloseWhenClos"), true);
        OvSettings::instance()->setApplicationParam(QStringLiteral("closewhenclos"), false);
        // Both reads copy from the first file, so moving the store to a copy here does not disturb
        // the next line.
        QCOMPARE(readInLaterRun(file, QStringLiteral("CloseWhenClos")).toBool(), true);
        QCOMPARE(readInLaterRun(file, QStringLiteral("closewhenclos")).toBool(), false);
    }

    void set_isOnDiskBeforeReturning()
    {
        const QString file = freshFile();
        OvTest::setSettingsFile(file);
        OvSettings::instance()->setApplicationParam(QStringLiteral("Watermark/LastSelection"), QStringLiteral("logo-7"));

        // Opened straight after the set, with no event loop turn and no sync in between, so a
        // delayed write would be missed. The part of the key before the slash becomes the section,
        // the rest the name in it.
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray text = raw.readAll();
        QVERIFY2(text.contains("[Watermark]") && text.contains("LastSelection=logo-7"), text.constData());
    }

    // Another process's change, written whole or edited in place, is seen by
    // the next get; this process's own values survive it.
    void changeByAnotherProcess_isSeenAtTheNextGet()
    {
        const QString file = freshFile();
        OvTest::setSettingsFile(file);
        OvSettings* store = OvSettings::instance();
        store->setApplicationParam(QStringLiteral("Mine"), 1);
        // This read makes the store take in the file without the key, so the later one shows that
        // it noticed the change.
        QCOMPARE(store->applicationParam(QStringLiteral("Theirs"), -1).toInt(), -1);

        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OV_WRITE_SETTINGS_FILE"), file);
        env.insert(QStringLiteral("OV_WRITE_SETTINGS_KEY"), QStringLiteral("Theirs"));
        // With these variables main() goes to writeOneSetting(), which stores 42 under the given
        // key.
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(store->applicationParam(QStringLiteral("Theirs"), -1).toInt(), 42);
        // The child wrote the file as well, so its save must have kept the key it did not set.
        QCOMPARE(store->applicationParam(QStringLiteral("Mine"), -1).toInt(), 1);

        // An edit in place, same size and inode (a later millisecond: the
        // file's time is what tells the two texts apart).
        QTest::qWait(20);
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QByteArray text = raw.readAll();
        raw.close();
        QVERIFY(text.contains("Theirs=42"));
        // Both texts have nine characters, so the size of the file does not change.
        text.replace("Theirs=42", "Theirs=43");
        // Truncating and writing keeps the inode, where a save would put a new file in place.
        QVERIFY(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
        raw.write(text);
        raw.close();
        QCOMPARE(store->applicationParam(QStringLiteral("Theirs"), -1).toInt(), 43);

        // A set merges with the other process's keys instead of dropping them.
        store->setApplicationParam(QStringLiteral("Mine"), 2);
        // Opened through a copy, because Qt could answer for the store's own path from its cache
        // in this process.
        QSettings later(readBackCopy(file), QSettings::IniFormat);
        // 43 and not 42: the set must start from the text last edited on disk, not from an older
        // state in memory.
        QCOMPARE(later.value(QStringLiteral("Theirs")).toInt(), 43);
        QCOMPARE(later.value(QStringLiteral("Mine")).toInt(), 2);
    }

    // Gets are served from memory: a large file is parsed once, not per call.
    void getsOfALargeFile_doNotParseItEachTime()
    {
        const QString file = freshFile();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        {
            QFile raw(file);
            QVERIFY(raw.open(QIODevice::WriteOnly));
            // Keys of the [General] section are addressed without a group, so this one is read as
            // plain "Wanted".
            raw.write("[General]\nWanted=7\n");
            // 400 bytes in each of 50000 lines make the 20 MB.
            const QByteArray filler(400, 'x');
            for (int i = 0; i < 50000; ++i) // 20 MB, beyond what Qt's own file cache keeps
                raw.write("k" + QByteArray::number(i) + "=" + filler + "\n");
        }
        OvTest::setSettingsFile(file);
        // The first get has to parse the file, so its time is the measure for the later ones and
        // the test depends less on the speed of the machine.
        QElapsedTimer first;
        first.start();
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Wanted")).toInt(), 7);
        const qint64 parseMs = first.elapsed();
        // With a first get of 400 ms the limit is 2 * 400 + 50 = 850 ms, while parsing on each of
        // the 20 gets would take about 8000 ms. The extra 50 ms allow for noise when the first get
        // is quick.
        QElapsedTimer many;
        many.start();
        for (int i = 0; i < 20; ++i)
            QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Wanted")).toInt(), 7);
        // 20 parses would take 20 times the first get; memory answers in far
        // less than the time of two.
        QVERIFY2(many.elapsed() < 2 * parseMs + 50,
                 qPrintable(QStringLiteral("first get %1 ms, 20 more %2 ms").arg(parseMs).arg(many.elapsed())));
    }

    // Reading a long history (seconds of parsing) on a worker thread holds up no
    // other setting: the history has a lock of its own.
    void longHistoryRead_holdsUpNoOtherSetting()
    {
        // Two threads use the store here: one reads the long history while this one reads and
        // writes a small setting.
        const QString file = freshFile();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        {
            const QString written = m_dir.filePath(QStringLiteral("long%1.ini").arg(++m_fileNo));
            QSettings history(written, QSettings::IniFormat);
            QVariantList list;
            for (int i = 0; i < 50000; ++i) {
                // The number is padded to six digits: 42 gives Video_000042.mp4.
                const QString name = QStringLiteral("Video_%1.mp4").arg(i, 6, 10, QLatin1Char('0'));
                list.append(QStringList{name, QStringLiteral("/home/u/Videos/") + name, QStringLiteral("1"),
                                        QStringLiteral("1920*1080"), QStringLiteral("00:01:00"),
                                        QStringLiteral("12.5 MB")});
            }
            history.setValue(QStringLiteral("Path/SavefilesHistroy"), list);
            // The object is still alive when the file is copied, so the values must be written out
            // first.
            history.sync();
            // Under a path this process never read, so it is parsed from the disk.
            QVERIFY(QFile::copy(written, historyFileOf(file)));
        }
        OvTest::setSettingsFile(file);
        // Done before the reader starts, so the cost of first opening the settings file does not
        // enter the measured time.
        OvSettings::instance()->setApplicationParam(QStringLiteral("Wanted"), 7);

        // Released by the reader just before its read, so the calls below start when that thread
        // is running and not while it is still being created.
        QSemaphore started;
        // The reader writes this and entries; this thread looks at them only after wait() has
        // returned, so they need no lock.
        qint64 readerMs = 0;
        int entries = 0;
        QThread* reader = QThread::create([&] {
            QElapsedTimer clock;
            clock.start();
            started.release();
            entries = OvSettings::instance()->applicationParam(QStringLiteral("Path/SavefilesHistroy")).toList().size();
            readerMs = clock.elapsed();
        });
        reader->start();
        started.acquire();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Wanted")).toInt(), 7);
        OvSettings::instance()->setApplicationParam(QStringLiteral("Wanted"), 8);
        // Taken before the wait, which would add the rest of the reader's time.
        const qint64 mainMs = clock.elapsed();
        QVERIFY(reader->wait(120000));
        // The thread has finished by now; deleting a QThread that still runs ends the program.
        delete reader;
        // Confirms that the read covered the whole list, without which its time would mean
        // nothing.
        QCOMPARE(entries, 50000);
        // Behind the reader's lock, the get and set would end with its read.
        QVERIFY2(mainMs < readerMs / 2,
                 qPrintable(QStringLiteral("get and set %1 ms, history read %2 ms").arg(mainMs).arg(readerMs)));
        QCOMPARE(readInLaterRun(file, QStringLiteral("Wanted")).toInt(), 8);
    }

    void set_isVisibleToAnotherThread()
    {
        OvTest::setSettingsFile(freshFile());
        OvSettings::instance()->setApplicationParam(QStringLiteral("outputVideo"), QStringLiteral("/tmp/a.mov"));
        QString seen;
        // The thread writes to seen by reference, which is fine because wait() returns before the
        // variable is read or goes away.
        QThread* reader = QThread::create([&seen] {
            seen = OvSettings::instance()->applicationParam(QStringLiteral("outputVideo")).toString();
        });
        reader->start();
        QVERIFY(reader->wait(10000));
        delete reader;
        QCOMPARE(seen, QStringLiteral("/tmp/a.mov"));

        // And a writer thread's value is seen here at once.
        QThread* writer = QThread::create([] {
            OvSettings::instance()->setApplicationParam(QStringLiteral("Path/VideoFolder"), QStringLiteral("/data/v"));
        });
        writer->start();
        QVERIFY(writer->wait(10000));
        delete writer;
        QCOMPARE(OvSettings::instance()->applicationParam(QStringLiteral("Path/VideoFolder")).toString(),
                 QStringLiteral("/data/v"));
    }

    // Three threads take part, this one included, with 150 sets each. Every set saves the file, so
    // one that saved from an old state would drop keys the others had just added.
    void twoThreadsWritingAtOnce_loseNoKey()
    {
        const QString file = freshFile();
        OvTest::setSettingsFile(file);
        constexpr int kKeys = 150;
        // kKeys is a constant expression, so the lambda can use it without a capture.
        auto writeMany = [](const QString& prefix) {
            for (int i = 0; i < kKeys; ++i)
                OvSettings::instance()->setApplicationParam(QStringLiteral("%1/k%2").arg(prefix).arg(i), i);
        };
        // Each writer has its own prefix and no key is set twice, so a wrong count can only mean a
        // lost or damaged key.
        QThread* a = QThread::create(writeMany, QStringLiteral("A"));
        QThread* b = QThread::create(writeMany, QStringLiteral("B"));
        a->start();
        b->start();
        writeMany(QStringLiteral("Main"));
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        delete a;
        delete b;

        const QString copy = m_dir.filePath(QStringLiteral("threads-copy.ini"));
        QVERIFY(QFile::copy(file, copy));
        // Read with plain QSettings from a copy, so the result shows what is on disk and not what
        // the store has in memory.
        QSettings later(copy, QSettings::IniFormat);
        for (const char* prefix : { "A", "B", "Main" }) {
            later.beginGroup(QLatin1String(prefix));
            QCOMPARE(later.childKeys().size(), kKeys);
            // The last key is k149 with the value 149.
            QCOMPARE(later.value(QStringLiteral("k%1").arg(kKeys - 1)).toInt(), kKeys - 1);
            // Without this the next group would be looked up inside the current one, as A/B.
            later.endGroup();
        }
    }

    void frameworkKeys_defaultsAndStorage()
    {
        const QString file = freshFile();
        OvTest::setSettingsFile(file);
        OvSettings* s = OvSettings::instance();
        // Nothing is stored yet, so the language and skin calls return the caller's default, while
        // the two update settings have defaults of their own.
        QCOMPARE(s->currentLanguage(QStringLiteral("fr")), QStringLiteral("fr"));
        QCOMPARE(s->currentSkin(QStringLiteral("Elegance")), QStringLiteral("Elegance"));
        QCOMPARE(s->appAutoUpdateEnabled(), true);
        QCOMPARE(s->updateMode(), 1);

        // The values differ from the defaults checked above, so one that was not saved would show
        // after the switch to the copy.
        s->setAppAutoUpdateEnabled(false);
        s->setUpdateMode(3);
        s->setApplicationParam(QStringLiteral("Framework/Language"), QStringLiteral("de"));
        s->setApplicationParam(QStringLiteral("Framework/Skin"), QStringLiteral("Classic"));

        const QString copy = m_dir.filePath(QStringLiteral("fw-copy.ini"));
        QVERIFY(QFile::copy(file, copy));
        OvTest::setSettingsFile(copy);
        // The pointer taken before the switch is still used, so the store object must outlive a
        // change of file.
        QCOMPARE(s->appAutoUpdateEnabled(), false);
        QCOMPARE(s->updateMode(), 3);
        QCOMPARE(s->currentLanguage(QStringLiteral("en")), QStringLiteral("de"));
        QCOMPARE(s->currentSkin(QStringLiteral("Elegance")), QStringLiteral("Classic"));
        // Reads the keys by name, which ties the getters to the names in the file; renaming one
        // would lose what users have already stored.
        QSettings raw(copy, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Framework/AutoUpdate")).toBool(), false);
        QCOMPARE(raw.value(QStringLiteral("Framework/UpdateMode")).toInt(), 3);
    }

    void logPaths_keepOrderAndDuplicates()
    {
        OvSettings* s = OvSettings::instance();
        // The list may already hold paths when this test starts, so only what is added after this
        // point is compared.
        const int before = s->logPaths().size();
        s->appendLogPath(QStringLiteral("/a/qz.log"));
        s->appendLogPath(QStringLiteral("/docs/Log Files/"));
        s->appendLogPath(QStringLiteral("/a/qz.log"));
        // The path added twice must show up twice, and the one ending in a slash must stay as it
        // was given.
        QCOMPARE(s->logPaths().mid(before),
                 (QStringList{ QStringLiteral("/a/qz.log"), QStringLiteral("/docs/Log Files/"), QStringLiteral("/a/qz.log") }));
    }
};

// Started as a reader: prints what a fresh process reads for one key.
static int readOneSetting(int argc, char** argv)
{
    // No window is needed, so the plain application object is enough for both child roles.
    QCoreApplication app(argc, argv);
    OvTest::setSettingsFile(qEnvironmentVariable("OV_READ_SETTINGS_FILE"));
    const QVariant v = OvSettings::instance()->applicationParam(qEnvironmentVariable("OV_READ_SETTINGS_KEY"));
    // Gives an empty list if the stored value cannot be converted, so the parent then sees a size
    // of 0.
    const QList<QStringList> list = v.value<QList<QStringList>>();
    QTextStream out(stdout);
    out << (v.isValid() ? "valid" : "invalid") << ' ' << list.size();
    // The items are printed for a list of two entries only; value() gives an empty text where an
    // entry is too short, instead of failing.
    if (list.size() == 2)
        out << ' ' << list[0].value(0) << ' ' << list[1].value(1);
    // Also flushes the stream, so the line is out before the process ends.
    out << Qt::endl;
    return 0;
}

// Another process storing 42 under one key.
static int writeOneSetting(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    OvTest::setSettingsFile(qEnvironmentVariable("OV_WRITE_SETTINGS_FILE"));
    // The value is on disk when the call returns, so the process can end without running an event
    // loop.
    OvSettings::instance()->setApplicationParam(qEnvironmentVariable("OV_WRITE_SETTINGS_KEY"), 42);
    return 0;
}

// The child roles are decided before any application object is made, since a process can have only
// one and the children need a smaller kind. If both variables were set, reading would win.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("OV_READ_SETTINGS_FILE"))
        return readOneSetting(argc, argv);
    if (qEnvironmentVariableIsSet("OV_WRITE_SETTINGS_FILE"))
        return writeOneSetting(argc, argv);
    QApplication app(argc, argv);
    TstOvSettings tc;
    // Tells Qt Test where the source file is, as QTEST_MAIN would; that macro is not used because
    // main() has the child roles to handle.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_ovsettings.moc"
