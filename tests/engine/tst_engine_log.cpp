// The engine log: Documents/Log Files/Zizidezeve0.txt, shifted to Zizidezeve1..9 at each
// scInitialize with the oldest dropped; lines written before the start are kept; lines
// from many threads stay whole; "not available" is said once per log file.
#include "enginetestutil.h"

#include "engine/capengine.h"
#include "engine/core/enginelog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

// A QVERIFY in a helper returns only from the helper. A failure to open is recorded, but the
// calling test runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// The marker keeps a missing file apart from an empty one, which would also read as no bytes.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// The log is static state shared by all tests of the process, so each test relies on init() for a
// fresh start.
class TestEngineLog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function. It clears both the log's memory and its folder,
    // as files left by one test would be shifted into the next one's series.
    void init()
    {
        capengine::EngineLog::resetForTest();
        QDir(capengine::EngineLog::folder()).removeRecursively();
    }

    void logLivesInDocumentsLogFiles()
    {
        // The feedback form collects exactly these names from this folder.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Checked first, so that the paths compared below are known to lie under the home folder
        // in use.
        QVERIFY(documents.startsWith(QDir::homePath()));
        QCOMPARE(capengine::EngineLog::filePath(0), documents + "/Log Files/Zizidezeve0.txt");
        QCOMPARE(capengine::EngineLog::filePath(9), documents + "/Log Files/Zizidezeve9.txt");
        scInitialize();   // fails offscreen, but starts its log
        QVERIFY(QFile::exists(capengine::EngineLog::filePath(0)));
        QVERIFY(readEngineLog().contains("starting the engine"));
    }

    void eachStartShiftsTheOlderFilesAndDropsTheOldest()
    {
        QDir().mkpath(capengine::EngineLog::folder());
        // Fills every slot, so the shift has no free place and must drop one file.
        for (int i = 0; i < capengine::EngineLog::kKeptFiles; ++i)
            writeFile(capengine::EngineLog::filePath(i), "old" + QByteArray::number(i));

        scInitialize();

        // Each file moves up by one: old0 ends in file 1 and old3 in file 4. The content of the
        // last slot is gone.
        for (int i = 1; i < capengine::EngineLog::kKeptFiles; ++i)
            QCOMPARE(contentOf(capengine::EngineLog::filePath(i)), "old" + QByteArray::number(i - 1));
        // Slot 0 must hold the new run's log and not a leftover copy of the old one.
        QVERIFY(!contentOf(capengine::EngineLog::filePath(0)).startsWith("old"));
        const QStringList names = QDir(capengine::EngineLog::folder()).entryList(QDir::Files);
        QCOMPARE(names.size(), capengine::EngineLog::kKeptFiles);
        QVERIFY(!names.contains("Zizidezeve10.txt"));
    }

    void gapsInTheSeriesAreKept()
    {
        QDir().mkpath(capengine::EngineLog::folder());
        writeFile(capengine::EngineLog::filePath(0), "newest");
        writeFile(capengine::EngineLog::filePath(3), "older");
        scInitialize();
        QCOMPARE(contentOf(capengine::EngineLog::filePath(1)), QByteArray("newest"));
        QCOMPARE(contentOf(capengine::EngineLog::filePath(4)), QByteArray("older"));
        // Files 0 and 3 move to 1 and 4 without closing up, so the hole between them remains and
        // slot 3 is left empty.
        QVERIFY(!QFile::exists(capengine::EngineLog::filePath(2)));
        QVERIFY(!QFile::exists(capengine::EngineLog::filePath(3)));
    }

    void linesBeforeTheStartReachTheNewFile()
    {
        // No file is open yet, so the line has to be held back and written out by open().
        capengine::EngineLog::write(1, "devices", "queried before the start: %d displays", 2);
        capengine::EngineLog::open();
        const QString log = readEngineLog();
        QVERIFY2(log.contains("devices: queried before the start: 2 displays"), qPrintable(log));
    }

    void linesFromManyThreadsStayWhole()
    {
        capengine::EngineLog::open();
        constexpr int kThreads = 8;
        constexpr int kLines = 400;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value, because the loop changes it while the threads run.
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                    capengine::EngineLog::write(2, "mediainfo", "thread %d line %d %s", t, i,
                                                "with a\nnewline inside");
            });
        }
        for (std::thread& thread : threads)
            thread.join();

        // Matches a whole line from start to end, so two mixed lines fail. The newline sent inside
        // the text must arrive as a space, or one entry would take two lines.
        const QRegularExpression line(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[\\d+:\\d+\\] 2 mediainfo: "
            "thread \\d line \\d+ with a newline inside$"));
        QStringList lines = readEngineLog().split('\n', Qt::SkipEmptyParts);
        // Drops lines the log writes for itself. What remains must be 8 * 400 = 3200 lines, so
        // none may be lost either.
        lines = lines.filter("mediainfo:");
        QCOMPARE(lines.size(), kThreads * kLines);
        for (const QString& l : lines)
            QVERIFY2(line.match(l).hasMatch(), qPrintable(l));
    }

    void notAvailableIsLoggedOncePerLogFile()
    {
        capengine::EngineLog::open();
        capengine::EngineLog::notAvailable("GetDisplayCount");
        capengine::EngineLog::notAvailable("GetDisplayCount");
        QCOMPARE(readEngineLog().count("GetDisplayCount: not available"), 1);
        capengine::EngineLog::open();   // a new engine run says it again
        capengine::EngineLog::notAvailable("GetDisplayCount");
        // The second open() moved the earlier file aside, so this counts the new file only. A 0
        // would mean that the memory of what was said had outlived the old file.
        QCOMPARE(readEngineLog().count("GetDisplayCount: not available"), 1);
    }
};

QTEST_MAIN(TestEngineLog)
#include "tst_engine_log.moc"
