// The logger: buffering before the file is known, line format, level filter,
// whole lines under concurrency, rotation and the stderr fallback.
#include "logging/ovlog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Captures are 1 the level (I, E or a bare number), 2 the module between the brackets and 3 the
// text, so a line ending " I [MAIN] hello" gives I, MAIN and hello. The dot does not match a
// newline, so a message with an inner newline has to be checked another way.
const QRegularExpression kLine(
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\d+:\\d+ (I|E|\\d+) \\[([^\\]]*)\\] (.*)$"));

// Gives an empty list when the file can't be opened, so callers compare the size before they
// index. A file ending in a newline splits into one empty piece too many, which is dropped:
// "a\nb\n" gives 2 lines. Just that one is dropped, so a stray blank line still counts.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// The logger's state is shared by the whole process, so the tests depend on a reset between them.
// Most follow one path: log or not before SetLogfile, point the logger at a file in a temporary
// folder, log, and read the file back at once, which requires a line to be in the file when Log
// returns.
class TestOvLog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so no buffered line, level
    // or file carries over.
    void init() { LogResetForTest(); }
    void cleanupTestCase() { LogResetForTest(); }

    void linesBeforeSetLogfileReachTheFile()
    {
        Log("MAIN", 1, "config font not exit, use sys font!!!");
        Log("Framework", 2, "%s", "early failure");
        QTemporaryDir dir;
        // Neither folder exists yet, so the test passes only if SetLogfile creates the missing
        // parents.
        const QString path = dir.filePath("nested/folder/qz.log");
        SetLogfile(QFile::encodeName(path).constData());
        Log("MAIN", 1, "version %s-%s", "1.0", "2.0");

        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 3);
        const auto first = kLine.match(lines[0]);
        QVERIFY2(first.hasMatch(), qPrintable(lines[0]));
        QCOMPARE(first.captured(1), QStringLiteral("I"));
        QCOMPARE(first.captured(2), QStringLiteral("MAIN"));
        QCOMPARE(first.captured(3), QStringLiteral("config font not exit, use sys font!!!"));
        QCOMPARE(kLine.match(lines[1]).captured(1), QStringLiteral("E"));
        QCOMPARE(kLine.match(lines[2]).captured(3), QStringLiteral("version 1.0-2.0"));
    }

    // The texts go in as the argument of "%s", so percent signs in them must not be formatted a
    // second time.
    void textIsWrittenAsGiven_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::newRow("percent through %s stays") << QStringLiteral("count %d and %1 kept");
        QTest::newRow("one trailing newline dropped") << QStringLiteral("ends here");
        QTest::newRow("inner newline kept") << QStringLiteral("two\nparts");
        QTest::newRow("long text") << QString(5000, QLatin1Char('x'));
    }
    void textIsWrittenAsGiven()
    {
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("qz.log");
        SetLogfile(QFile::encodeName(path).constData());
        // The row is picked by its name: renamed in the table alone, it would pass without ever
        // logging a trailing newline.
        const QByteArray text = (QString(QTest::currentDataTag()) == "one trailing newline dropped")
            ? expected.toUtf8() + "\n" : expected.toUtf8();
        Log("Framework", 1, "%s", text.constData());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString all = QString::fromUtf8(f.readAll());
        // Checked on the raw file because one row spans two lines. The "] " in front shows that
        // nothing is cut from the start, and a trailing newline that was kept would end the file
        // with two and fail.
        QVERIFY(all.endsWith("] " + expected + "\n"));
    }

    void nullModuleAndNullFormat()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("qz.log");
        SetLogfile(QFile::encodeName(path).constData());
        Log(nullptr, 1, "no module");
        // A null format must write nothing, hence the single line expected below.
        Log("MAIN", 1, nullptr);
        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(kLine.match(lines[0]).captured(2), QStringLiteral("(null)"));
    }

    void levelFilter()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("qz.log");
        SetLogfile(QFile::encodeName(path).constData());
        // The threshold is inclusive: level 2 passes at 2, and level 0 is dropped at 1.
        SetLogLevel(2);
        Log("A", 1, "progress dropped");
        Log("A", 2, "failure kept");
        SetLogLevel(1);
        Log("A", 1, "progress kept");
        Log("A", 0, "below one dropped");
        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].endsWith("failure kept"));
        QVERIFY(lines[1].endsWith("progress kept"));
    }

    void bufferKeepsTheNewestLinesWithAMarker()
    {
        for (int i = 0; i < 2100; ++i)
            Log("B", 1, "line %d", i);
        QTemporaryDir dir;
        const QString path = dir.filePath("qz.log");
        SetLogfile(QFile::encodeName(path).constData());
        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 2001);
        QVERIFY2(lines[0].contains("100 earlier lines dropped"), qPrintable(lines[0]));
        QVERIFY(lines[1].endsWith("line 100"));
        QVERIFY(lines.last().endsWith("line 2099"));
    }

    // Lines from many threads must each arrive whole: a torn line would break
    // the format or mix the writer's tag with another's text.
    void threadsNeverMixWithinALine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("qz.log");
        Log("T", 1, "before file");   // exercise the buffered path under the same lock
        SetLogfile(QFile::encodeName(path).constData());
        constexpr int kThreads = 8;
        constexpr int kLines = 1500;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                // Letter and length both depend on the thread: thread 3 writes 311 times "d". A
                // piece of another thread's line therefore shows up as a wrong letter or length.
                const std::string filler(200 + t * 37, char('a' + t));
                for (int i = 0; i < kLines; ++i)
                    Log("T", 1, "thread=%d seq=%d %s", t, i, filler.c_str());
            });
        }
        for (auto& th : threads)
            th.join();

        const QStringList lines = readLines(path);
        // The extra line is the one buffered before the file was set; the loop below skips it by
        // starting at 1.
        QCOMPARE(lines.size(), kThreads * kLines + 1);
        const QRegularExpression body(QStringLiteral("^thread=(\\d) seq=(\\d+) ([a-z]+)$"));
        // The sequence number expected next from each thread. Threads may interleave freely, but a
        // lost, repeated or reordered line breaks its own thread's count.
        std::vector<int> next(kThreads, 0);
        for (int i = 1; i < lines.size(); ++i) {
            const auto m = kLine.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i].left(120)));
            const auto b = body.match(m.captured(3));
            QVERIFY2(b.hasMatch(), qPrintable(lines[i].left(120)));
            const int t = b.captured(1).toInt();
            QCOMPARE(b.captured(2).toInt(), next[t]++);   // each thread's order kept
            QCOMPARE(b.captured(3), QString(200 + t * 37, QChar('a' + t)));
        }
    }

    void bigFileIsRotatedOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("qz.log");
        {
            // The inner block closes the file before the logger gets it. Resizing gives the 11 MiB
            // without writing them.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(11 * 1024 * 1024));
        }
        SetLogfile(QFile::encodeName(path).constData());
        Log("R", 1, "fresh");
        QCOMPARE(QFileInfo(path + ".1").size(), qint64(11 * 1024 * 1024));
        QCOMPARE(readLines(path).size(), 1);

        // A small file is appended to, not rotated.
        LogResetForTest();
        // After the reset the file is opened anew, now holding one short line, so the second line
        // must join it.
        SetLogfile(QFile::encodeName(path).constData());
        Log("R", 1, "appended");
        QCOMPARE(readLines(path).size(), 2);
    }

    void unopenableFileFallsBackToStderr()
    {
        QTemporaryDir dir;
        // A path below a regular file can't be opened whatever the user's rights, so this fails
        // for root too.
        const QString blocker = dir.filePath("afile");
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString errPath = dir.filePath("stderr.txt");

        // Descriptor 2 itself is redirected, which catches output however it is written. No check
        // stands between here and the restore, since a failing one returns from the test and would
        // leave stderr redirected.
        const int saved = ::dup(STDERR_FILENO);
        const int errFd = ::open(QFile::encodeName(errPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(errFd, STDERR_FILENO);
        Log("S", 1, "buffered first");
        SetLogfile(QFile::encodeName(blocker + "/qz.log").constData());   // parent is a file
        Log("S", 2, "after failure");
        ::dup2(saved, STDERR_FILENO);
        ::close(errFd);
        ::close(saved);

        const QStringList lines = readLines(errPath);
        // Exactly one: the buffered line must come out when the open fails, and not again with the
        // next message.
        QVERIFY(lines.filter("buffered first").size() == 1);
        QVERIFY(lines.filter("after failure").size() == 1);

        // A later good file takes over again.
        const QString good = dir.filePath("good.log");
        SetLogfile(QFile::encodeName(good).constData());
        Log("S", 1, "back in a file");
        // One line only, so what already went to stderr is not repeated in the new file.
        QCOMPARE(readLines(good).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOvLog)
#include "tst_ovlog.moc"
