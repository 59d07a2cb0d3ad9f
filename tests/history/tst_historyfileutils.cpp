// The history store: newest first, duplicates kept, removal and renaming touch only
// the first exact match, malformed or damaged stored values never crash and never
// hide the good entries, the list survives a restart, and adds from the save worker's
// thread and the GUI thread at once lose nothing.
#include "history/historyfileutils.h"

#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include <QCoreApplication>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Must match the key the history store uses letter for letter, including its spelling; otherwise
// the tests would look at another value.
const QString kKey = QStringLiteral("Path/SavefilesHistroy");

// Shows the elements as they are stored, including malformed ones that savefileHistroy() leaves
// out. A stored value that can't be turned into a list gives an empty one.
QVariantList rawList()
{
    return OvSettings::instance()->applicationParam(kKey).toList();
}

// Goes through the public reader, so it lists readable entries only, in the order a caller sees
// them.
QStringList paths()
{
    QStringList result;
    for (const HistoryFileUtils::HistoryFile& file : HistoryFileUtils::savefileHistroy())
        result.append(file.path);
    return result;
}

// Builds the full form of six strings: name, path, type, resolution, duration, size. The size
// often serves as a mark, such as "newer" and "older", to tell apart two entries with the same
// path.
QStringList entry(const QString& path, const QString& type = QStringLiteral("1"), const QString& size = QString())
{
    return { HistoryFileUtils::getHistoryDefaultName(path), path, type, QStringLiteral("640*480"),
             QStringLiteral("00:00:10"), size };
}

} // namespace

class TstHistoryFileUtils : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Counted up by init() and restart() alike, so no two files in the shared folder have the same
    // name: s1.ini, then later2.ini after a restart, then s3.ini for the next test.
    int m_fileNo = 0;
    // The settings file in use now. Tests that damage the stored value write to this path, or to
    // the history file beside it.
    QString m_file;

    // Writes the value directly, past the checks of HistoryFileUtils, which is how the tests
    // create old, malformed or duplicate entries.
    void store(const QVariant& value) { OvSettings::instance()->setApplicationParam(kKey, value); }

    // A later run reads a copy of the file in a fresh store.
    void restart()
    {
        const QString copy = m_dir.filePath(QStringLiteral("later%1.ini").arg(++m_fileNo));
        // The history has a file of its own beside the settings (which may not exist).
        const auto historyOf = [](const QString& file) { return file.chopped(4) + QStringLiteral("-history.ini"); };
        // At least one of the two files must be there; otherwise nothing was written and the
        // restart would prove nothing.
        QVERIFY(QFile::exists(m_file) || QFile::exists(historyOf(m_file)));
        if (QFile::exists(m_file))
            QVERIFY(QFile::copy(m_file, copy));
        // Cutting off ".ini" gives the partner's name, so later2.ini goes with later2-history.ini.
        // Both have to be copied under the new name for the store to find them together.
        if (QFile::exists(historyOf(m_file)))
            QVERIFY(QFile::copy(historyOf(m_file), historyOf(copy)));
        // A second restart in the same test must copy from here, so that it carries along what was
        // added since the first one.
        m_file = copy;
        OvTest::setSettingsFile(copy);
    }

private slots:
    void init()
    {
        // Every test, and every data row, begins with a file name that has not been used, so no
        // history is carried over.
        OvTest::reset();
        m_file = m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_fileNo));
        OvTest::setSettingsFile(m_file);
    }

    void cleanup() { OvTest::reset(); }

    void emptyStore_readsEmpty_andFirstAddStoresSixStrings()
    {
        QVERIFY(HistoryFileUtils::savefileHistroy().isEmpty());

        HistoryFileUtils::addSavefileHistroy(QStringLiteral("/home/u/Videos/clip.mp4"), 2, QStringLiteral("r"),
                                             QStringLiteral("d"), QStringLiteral("s"));
        // Checks the stored form itself: the name is taken from the path, and the type 2 is kept
        // as the text "2".
        const QVariantList raw = rawList();
        QCOMPARE(raw.size(), 1);
        QCOMPARE(raw.first().toStringList(),
                 (QStringList{ "clip.mp4", "/home/u/Videos/clip.mp4", "2", "r", "d", "s" }));
    }

    void adds_areNewestFirst_duplicatesKept_andSurviveRestart()
    {
        HistoryFileUtils::addSavefileHistroy(QStringLiteral("/v/a.mp4"), 1, QStringLiteral("1280*720"),
                                             QStringLiteral("00:00:03"), QStringLiteral("1.00MB"));
        restart(); // a single entry must survive on its own
        QCOMPARE(paths(), QStringList{ "/v/a.mp4" });

        HistoryFileUtils::addSavefileHistroy(QStringLiteral("/p/b.png"), 0, QString(), QString(), QStringLiteral("9KB"));
        // Same path as the first entry, but another type and size. It must become an entry of its
        // own and not replace the old one.
        HistoryFileUtils::addSavefileHistroy(QStringLiteral("/v/a.mp4"), 2, QString(), QStringLiteral("00:01:00"),
                                             QStringLiteral("2KB"));
        restart();

        const QList<HistoryFileUtils::HistoryFile> files = HistoryFileUtils::savefileHistroy();
        QCOMPARE(files.size(), 3);
        // The last add comes first and the first add last. Indexes 0 and 2 share a path, so type
        // and size tell which is which.
        QCOMPARE(files.at(0).path, QStringLiteral("/v/a.mp4"));
        QCOMPARE(files.at(0).type, 2);
        QCOMPARE(files.at(0).size, QStringLiteral("2KB"));
        QCOMPARE(files.at(1).name, QStringLiteral("b.png"));
        QCOMPARE(files.at(1).type, 0);
        QCOMPARE(files.at(2).name, QStringLiteral("a.mp4"));
        QCOMPARE(files.at(2).resolution, QStringLiteral("1280*720"));
        QCOMPARE(files.at(2).duration, QStringLiteral("00:00:03"));
        QCOMPARE(files.at(2).size, QStringLiteral("1.00MB"));
    }

    void remove_takesOnlyTheFirstExactMatch()
    {
        // The same path stands at both ends of the list, so a removal that took every match, or
        // the last one, would be noticed.
        store(QVariantList{ entry("/v/x.mp4", "1", "newer"), entry("/v/y.mp4"), entry("/v/x.mp4", "1", "older") });

        HistoryFileUtils::removeSavefileFromHistory(QStringLiteral("/v/x.mp4"));
        const QList<HistoryFileUtils::HistoryFile> files = HistoryFileUtils::savefileHistroy();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).path, QStringLiteral("/v/y.mp4"));
        QCOMPARE(files.at(1).path, QStringLiteral("/v/x.mp4"));
        QCOMPARE(files.at(1).size, QStringLiteral("older"));

        // Letter case matters; the list is written back unchanged.
        HistoryFileUtils::removeSavefileFromHistory(QStringLiteral("/V/Y.mp4"));
        // A path that is merely the beginning of a stored one does not count as a match either.
        HistoryFileUtils::removeSavefileFromHistory(QStringLiteral("/v/y.mp"));
        QCOMPARE(paths(), (QStringList{ "/v/y.mp4", "/v/x.mp4" }));
    }

    void update_renamesOnlyTheFirstExactMatch()
    {
        store(QVariantList{ entry("/v/x.mp4", "1", "newer"), entry("/v/x.mp4", "1", "older") });

        // Only the name and the path change; type, resolution, duration and size stay, even though
        // the new path has another extension.
        HistoryFileUtils::updateSavefileHistory(QStringLiteral("/v/x.mp4"), QStringLiteral("/w/renamed clip.mov"));
        const QVariantList raw = rawList();
        QCOMPARE(raw.at(0).toStringList(),
                 (QStringList{ "renamed clip.mov", "/w/renamed clip.mov", "1", "640*480", "00:00:10", "newer" }));
        QCOMPARE(raw.at(1).toStringList(), entry("/v/x.mp4", "1", "older"));

        // Differs from the remaining old entry in letter case alone, so nothing may be renamed.
        HistoryFileUtils::updateSavefileHistory(QStringLiteral("/V/X.MP4"), QStringLiteral("/elsewhere.mov"));
        QCOMPARE(paths(), (QStringList{ "/w/renamed clip.mov", "/v/x.mp4" }));
    }

    void threeStringEntries_areReadAndKeepTheirLength()
    {
        // The short form holds name, path and type. It is valid, and the three missing fields read
        // as empty.
        store(QVariantList{ QStringList{ "old.mov", "/v/old.mov", "1" } });

        const QList<HistoryFileUtils::HistoryFile> files = HistoryFileUtils::savefileHistroy();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).name, QStringLiteral("old.mov"));
        QCOMPARE(files.at(0).type, 1);
        QVERIFY(files.at(0).resolution.isEmpty() && files.at(0).duration.isEmpty() && files.at(0).size.isEmpty());

        // The rename must write back three strings; filling the entry up to six would change its
        // stored form.
        HistoryFileUtils::updateSavefileHistory(QStringLiteral("/v/old.mov"), QStringLiteral("/v/new.mov"));
        QCOMPARE(rawList().at(0).toStringList(), (QStringList{ "new.mov", "/v/new.mov", "1" }));
    }

    void typeText_notANumberReadsAsImage()
    {
        // A text that is no number reads as type 0, and the entry is still listed. The second
        // entry shows that a proper number is not affected.
        store(QVariantList{ entry("/v/a.mp4", "video"), entry("/v/b.mp4", "2") });
        const QList<HistoryFileUtils::HistoryFile> files = HistoryFileUtils::savefileHistroy();
        QCOMPARE(files.at(0).type, 0);
        QCOMPARE(files.at(1).type, 2);
    }

    void malformedElements_areHiddenButSurviveChanges()
    {
        // An entry has either three or six strings. Four and seven lie just beside the six, so a
        // check for a minimum length alone would let the longer one through.
        const QStringList four{ "a", "/v/bad4.mp4", "1", "x" };
        const QStringList seven{ "a", "/v/bad7.mp4", "1", "x", "y", "z", "w" };
        // Mixes two good entries with wrong lengths and with values that are not string lists at
        // all. The good ones stand between the others, so reading must skip and go on, not stop.
        const QVariantList stored{ four, entry("/v/good.mp4"), QVariant(42), seven, QVariant(QRect(1, 2, 3, 4)),
                                   entry("/v/other.mp4") };
        store(stored);

        QCOMPARE(paths(), (QStringList{ "/v/good.mp4", "/v/other.mp4" }));

        // Removing or renaming the path a malformed element names leaves it alone.
        HistoryFileUtils::removeSavefileFromHistory(QStringLiteral("/v/bad4.mp4"));
        HistoryFileUtils::updateSavefileHistory(QStringLiteral("/v/bad7.mp4"), QStringLiteral("/v/z.mp4"));
        // Compares the complete list, so even a change of order or of an element's type would
        // fail.
        QCOMPARE(rawList(), stored);

        HistoryFileUtils::removeSavefileFromHistory(QStringLiteral("/v/good.mp4"));
        HistoryFileUtils::updateSavefileHistory(QStringLiteral("/v/other.mp4"), QStringLiteral("/v/moved.mp4"));
        // One of six elements was removed, so five remain. The number 42 moves up from index 2 to
        // 1, and the rest keep their order and their values.
        const QVariantList after = rawList();
        QCOMPARE(after.size(), 5);
        QCOMPARE(after.at(0).toStringList(), four);
        QCOMPARE(after.at(1).toInt(), 42);
        QCOMPARE(after.at(2).toStringList(), seven);
        QCOMPARE(after.at(3).toRect(), QRect(1, 2, 3, 4));
        QCOMPARE(after.at(4).toStringList().value(1), QStringLiteral("/v/moved.mp4"));
    }

    void damagedStoredValue_readsEmpty_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("kept"); // elements of the stored value that stay beside a new entry
        QTest::newRow("plain text") << QByteArray("[Path]\nSavefilesHistroy=garbage\n") << 0;
        // Six characters are chosen on purpose: a text taken apart into characters would have just
        // the length of a full entry.
        QTest::newRow("six characters") << QByteArray("[Path]\nSavefilesHistroy=abcdef\n") << 0;
        QTest::newRow("a number") << QByteArray("[Path]\nSavefilesHistroy=17\n") << 0;
        QTest::newRow("a broken variant") << QByteArray("[Path]\nSavefilesHistroy=@Variant(\\0\\0\\0\\x7f\\0\\0)\n") << 0;
        QTest::newRow("a rectangle") << QByteArray("[Path]\nSavefilesHistroy=@Rect(1 2 3 4)\n") << 0;
        // A list, but of texts rather than string lists: malformed elements, kept as they are.
        QTest::newRow("a flat list of texts") << QByteArray("[Path]\nSavefilesHistroy=a, /v/a.mp4, 1\n") << 3;
    }

    void damagedStoredValue_readsEmpty()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, kept);
        // Written before the first history call of the test, so the store meets the damage when it
        // first reads.
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();

        // Holds for the flat list too: its three texts are elements of a list, but none of them is
        // an entry.
        QVERIFY(HistoryFileUtils::savefileHistroy().isEmpty());
        // The next save starts a clean list rather than splitting the damage into
        // single characters around it.
        HistoryFileUtils::addSavefileHistroy(QStringLiteral("/v/new.mp4"), 1, QString(), QString(), QString());
        QCOMPARE(paths(), QStringList{ "/v/new.mp4" });
        // The flat list ends with 1 + 3 = 4 elements, the new entry and its three old texts. In
        // the other rows the new entry stands alone.
        QCOMPARE(rawList().size(), 1 + kept);
        restart();
        // The repaired value must also be readable from disk, not just from the store that wrote
        // it.
        QCOMPARE(paths(), QStringList{ "/v/new.mp4" });
    }

    // Qt reads a stored list by reserving room for as many elements as its count says:
    // a forged count asked for 37 GB at once. A file holding a count larger than the
    // bytes after it could hold (or lists nested past any reader's stack) is set aside
    // whole, kept beside under ".damaged", before Qt reads it: the history reads empty,
    // and the next save starts a new one.
    void forgedCounts_setTheFileAside_data()
    {
        QTest::addColumn<QString>("where");      // "settings" or "history": the file holding it
        QTest::addColumn<QByteArray>("value");   // as it stands after "SavefilesHistroy="
        QTest::addColumn<bool>("forged");
        const QByteArray good = R"(@Variant(\0\0\0\v\0\0\0\x2\0\0\0\x2\0\x61\0\0\0\x2\0\x62))";
        const QByteArray stringList = R"(@Variant(\0\0\0\v\x7f\xff\xff\xff\0\0\0\x2\0\x61))";
        const QByteArray list = R"(@Variant(\0\0\0\t\xff\xff\xff\xf0\0\0\0\n\0\0\0\0))";
        const QByteArray named = R"(@Variant(\0\0\0\x7f\0\0\0\x13QList<QStringList>\0\x7f\xff\xff\xff))";
        const QByteArray inner = R"(@Variant(\0\0\0\t\0\0\0\x1\0\0\0\v\x10\0\0\0\0\0\0\x2\0\x61))";
        // Built in a loop, one more level with each turn. A reader that calls itself for every
        // level would run out of stack on this value.
        QByteArray deep = R"(@Variant()";
        for (int i = 0; i < 200000; ++i)
            deep += R"(\0\0\0\t\0\0\0\x1)";
        deep += R"(\0\0\0\n\0\0\0\0))";
        // Each of the six values is tried in both files, which gives twelve rows; the row name
        // begins with the file that holds the value.
        for (const QString where : { QStringLiteral("settings"), QStringLiteral("history") }) {
            const QByteArray w = where.toLatin1() + ": ";
            // The one value that is not forged. It guards against a check so strict that it would
            // set aside good files.
            QTest::newRow(w + "string list count fits") << where << good + ", " + good << false;
            QTest::newRow(w + "string list count forged") << where << good + ", " + stringList << true;
            QTest::newRow(w + "list count forged") << where << list << true;
            QTest::newRow(w + "list of string lists count forged") << where << named << true;
            QTest::newRow(w + "forged inside a list") << where << inner << true;
            QTest::newRow(w + "200000 nested lists") << where << deep << true;
        }
    }

    void forgedCounts_setTheFileAside()
    {
        QFETCH(QString, where);
        QFETCH(QByteArray, value);
        QFETCH(bool, forged);
        // For the history row this is the file beside the settings: s1.ini gives s1-history.ini.
        const QString path = where == "settings" ? m_file : m_file.chopped(4) + QStringLiteral("-history.ini");
        const QByteArray ini = "[Path]\nSavefilesHistroy=" + value + "\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();

        // Reading comes first because it is what sets the file aside; the checks below look at its
        // result.
        const QList<HistoryFileUtils::HistoryFile> read = HistoryFileUtils::savefileHistroy();
        // Works in both directions: a forged file must have been moved, and a good one must have
        // stayed.
        QCOMPARE(QFile::exists(path + ".damaged"), forged);
        if (!forged) {
            QCOMPARE(rawList().size(), 2);   // two elements of two strings: malformed, kept
            return;
        }
        QVERIFY(read.isEmpty());
        QFile aside(path + ".damaged");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The copy must equal the written bytes exactly, so the old content can still be examined
        // or recovered.
        QCOMPARE(aside.readAll(), ini);   // nothing of it lost
        // Adding must work right after the file was set aside, and the restart then shows that the
        // new list reached the disk.
        HistoryFileUtils::addSavefileHistroy(QStringLiteral("/v/new.mp4"), 1, QString(), QString(), QString());
        QCOMPARE(paths(), QStringList{ "/v/new.mp4" });
        restart();
        QCOMPARE(paths(), QStringList{ "/v/new.mp4" });
    }

    void historyDefaultName_isTheLastComponent_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("deep") << "/a/b/c/clip.mp4" << "clip.mp4";
        QTest::newRow("no folder") << "clip.mp4" << "clip.mp4";
        // Only the folders are cut off: a further dot inside the name and the extension both stay.
        QTest::newRow("two dots") << "/v/Video_24-01-02_03-04-05.final.mov" << "Video_24-01-02_03-04-05.final.mov";
        QTest::newRow("blank in name") << "/v/my clip.m4a" << "my clip.m4a";
    }

    void historyDefaultName_isTheLastComponent()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(HistoryFileUtils::getHistoryDefaultName(path), name);
    }

    // The save worker adds while the GUI thread adds and removes: every change is a
    // whole read-modify-write, so none may undo another.
    void concurrentChanges_loseNothing()
    {
        // Being constexpr, it can be used in the worker's lambda without a capture.
        constexpr int kEach = 150;
        // Entries for the GUI thread to remove, so that removals as well as adds run against the
        // worker.
        store(QVariantList{ entry("/v/remove-me-0.mp4"), entry("/v/remove-me-1.mp4"), entry("/v/remove-me-2.mp4") });

        // The caller owns the thread that create() returns; it is deleted below, after it has
        // ended.
        QThread* worker = QThread::create([] {
            for (int i = 0; i < kEach; ++i)
                HistoryFileUtils::addSavefileHistroy(QStringLiteral("/worker/%1.mp4").arg(i), 1, QString(), QString(),
                                                     QString());
        });
        worker->start();
        for (int i = 0; i < kEach; ++i) {
            HistoryFileUtils::addSavefileHistroy(QStringLiteral("/gui/%1.png").arg(i), 0, QString(), QString(),
                                                 QString());
            // Each of the first three turns removes one of the prepared entries, while the worker
            // may still be adding.
            if (i < 3)
                HistoryFileUtils::removeSavefileFromHistory(QStringLiteral("/v/remove-me-%1.mp4").arg(i));
        }
        // The list may be read only after the worker has finished, and a QThread must not be
        // deleted while it runs.
        QVERIFY(worker->wait(60000));
        delete worker;

        const QStringList all = paths();
        // 3 prepared entries and 2 * 150 added ones, less the 3 removed, leave 300. A lost add
        // makes the list shorter, an undone removal makes it longer.
        QCOMPARE(all.size(), 2 * kEach);
        for (int i = 0; i < kEach; ++i) {
            // The count alone could hide one lost entry behind one doubled entry, so each path is
            // looked up too.
            QVERIFY(all.contains(QStringLiteral("/worker/%1.mp4").arg(i)));
            QVERIFY(all.contains(QStringLiteral("/gui/%1.png").arg(i)));
        }
        // Each side's entries stay newest first among themselves.
        QVERIFY(all.indexOf(QStringLiteral("/worker/149.mp4")) < all.indexOf(QStringLiteral("/worker/0.mp4")));
        // How the two threads interleave differs from run to run, so the order is compared within
        // each side and not between them.
        QVERIFY(all.indexOf(QStringLiteral("/gui/149.png")) < all.indexOf(QStringLiteral("/gui/0.png")));
    }
};

// Runs with a plain QCoreApplication: nothing here needs a window, so no display is required.
QTEST_GUILESS_MAIN(TstHistoryFileUtils)
#include "tst_historyfileutils.moc"
