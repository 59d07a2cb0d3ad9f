// Media, codec, hash, process and product helpers of Utils against the fake
// engine: the container asked for each format, the codec list mapping, the
// GIF-or-media choice by suffix, the frame colours, MD5 checks and listing
// parsing, running a helper program (a time-out is a failure), the process
// check of the single-instance guard, and the brand tables.
#include "core/utils.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovtesthooks.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

using CodecMap = QMap<RP_CodecType, QString>;
// The alias is needed because the comma in QMap<RP_CodecType, QString> would split the macro
// argument in two. The declaration lets the map be a test-data column.
Q_DECLARE_METATYPE(CodecMap)

namespace {

// The state letter of /proc/<pid>/stat ('R', 'S', 'Z', ...), or 0.
char procState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The stat file is gone once the process has been reaped, so 0 also means that there is no
    // such process.
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself hold blanks or ')', so the search runs
    // from the end. In "12 (a) b) Z 1" the last ')' is followed by a blank and then the state,
    // hence close + 2.
    const int close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

} // namespace

// The engine tests share one pattern: build a FakeEngine, script its answer under the name of the
// engine call, call Utils, then compare the result or the recorded calls. The fake must exist
// before Utils is called. The other tests work on real files, processes and product data, and
// cleanup() undoes the hooks they set.
class TstUtilsMedia : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of this object and removed with it. The product copy and the hash sample
    // are written here under fixed names, so each use replaces the former content.
    QTemporaryDir m_tmp;

    // Takes the built-in product data, replaces just the brand and points the product hook at the
    // copy, so the other product values stay as they are. A failed QVERIFY here returns from this
    // helper, not from the test that called it.
    void useBrand(const QString& brand)
    {
        QFile in(QStringLiteral(":/product/product.json"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QJsonObject product = QJsonDocument::fromJson(in.readAll()).object();
        product.insert(QStringLiteral("brand"), brand);
        const QString path = m_tmp.filePath(QStringLiteral("product.json"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(product).toJson());
        // Closing writes out the buffered bytes, which must be in the file before its path is
        // handed over.
        out.close();
        OvTest::setProductFile(path);
    }

private slots:
    // Runs after each test and each data row, also after a failed one. Without it a brand or the
    // 300 ms wait of the time-out row would carry over into later tests.
    void cleanup()
    {
        OvTest::reset();
        Utils::setExecuteTimeoutForTest(0);
    }

    // ---- codecs ----

    void supportType_asksContainer_data()
    {
        // The enum values travel as int, which needs no metatype declaration, and are cast back in
        // the test.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("container");
        QTest::newRow("MP4") << int(RP_FMT_MP4) << 0;
        QTest::newRow("MOV") << int(RP_FMT_MOV) << 1;
        QTest::newRow("M4V") << int(RP_FMT_M4V) << 2;
        QTest::newRow("GIF") << int(RP_FMT_GIF) << 3;
        QTest::newRow("audio format M4A asks MP4") << int(RP_FMT_M4A) << 0;
        // A number outside the named formats of this table falls back to container 0, just as the
        // audio format does.
        QTest::newRow("16 asks MP4") << 16 << 0;
    }
    void supportType_asksContainer()
    {
        QFETCH(int, format);
        QFETCH(int, container);
        FakeEngine fake;
        // Codecs are set up for the expected container, and the recorded call below then proves
        // which one was asked for.
        fake.setFormatCodecs(OutputVideoFileType(container), {1}, {1});
        QVERIFY(Utils::suportVidoeType(RP_Format(format)));
        // calls() holds one argument list per call, so this reads the first argument of the first
        // call.
        QCOMPARE(fake.calls(QStringLiteral("GetAVFormatCodecs")).value(0).value(0).toInt(), container);
    }

    void supportType_emptyOrNull()
    {
        FakeEngine fake;
        // An entry in the second list does not help: with the first list empty the format counts
        // as unsupported.
        fake.setFormatCodecs(OutputVideo_MOV, {}, {1});
        QVERIFY(!Utils::suportVidoeType(RP_FMT_MOV));
        // An invalid QVariant plays an engine that gives no answer. That must read as unsupported
        // and as an empty map.
        fake.script(QStringLiteral("GetAVFormatCodecs"), QVariant());
        QVERIFY(!Utils::suportVidoeType(RP_FMT_MP4));
        QVERIFY(Utils::getSupportCodecs(RP_FMT_MP4).isEmpty());
    }

    void supportCodecs_mapping_data()
    {
        QTest::addColumn<QList<int>>("engine");
        QTest::addColumn<CodecMap>("expected");
        // The 7 has no mapping and is passed over, while reading goes on to the 3 behind it.
        QTest::newRow("unknown code skipped")
            << QList<int>{1, 7, 3}
            << CodecMap{{RP_CODEC_H264, QStringLiteral("H.264")}, {RP_CODEC_PRORES422, QStringLiteral("Apple ProRes 422")}};
        QTest::newRow("all five")
            << QList<int>{1, 2, 3, 4, 5}
            << CodecMap{{RP_CODEC_H264, QStringLiteral("H.264")},
                        {RP_CODEC_HEVC, QStringLiteral("HEVC")},
                        {RP_CODEC_PRORES422, QStringLiteral("Apple ProRes 422")},
                        {RP_CODEC_PRORES4444, QStringLiteral("Apple ProRes 4444")},
                        {RP_CODEC_GIF, QStringLiteral("GIF")}};
        // Unlike an unknown code, a 0 ends the list: 2 is mapped, and the 1 after the 0 is not
        // looked at.
        QTest::newRow("list ends at 0") << QList<int>{2, 0, 1} << CodecMap{{RP_CODEC_HEVC, QStringLiteral("HEVC")}};
        QTest::newRow("empty") << QList<int>{} << CodecMap{};
    }
    void supportCodecs_mapping()
    {
        QFETCH(QList<int>, engine);
        QFETCH(CodecMap, expected);
        FakeEngine fake;
        // The braces zero the struct, so a short list is ended by the 0 that follows its last
        // code.
        AVFormatCodecs codecs{};
        // The second bound keeps the copy within the first 8 entries, however long a row's list
        // is.
        for (int i = 0; i < engine.size() && i < 8; ++i)
            codecs.video[i] = engine[i];
        fake.script(QStringLiteral("GetAVFormatCodecs"), QVariant::fromValue(codecs));
        QCOMPARE(Utils::getSupportCodecs(RP_FMT_MOV), expected);
    }

    // ---- media information ----

    void mediaDuration_suffixIsCaseSensitive_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("duration");
        QTest::newRow("gif") << QStringLiteral("/r/a.gif") << 2.5;
        // Only the lower-case suffix selects the GIF query, so "a.GIF" gets the 7.0 of the media
        // query and not 2.5.
        QTest::newRow("GIF uses the media query") << QStringLiteral("/r/a.GIF") << 7.0;
        QTest::newRow("mp4") << QStringLiteral("/r/a.mp4") << 7.0;
    }
    void mediaDuration_suffixIsCaseSensitive()
    {
        QFETCH(QString, path);
        QFETCH(double, duration);
        FakeEngine fake;
        // Both queries are scripted with different durations, so the returned number tells which
        // of them was used.
        fake.script(QStringLiteral("GetGIFFileInfo"), QVariant::fromValue(GIFFileInfo{2.5, 320, 240}));
        fake.script(QStringLiteral("GetMediaFileInfo"), QVariant::fromValue(MediaFileInfo{7.0, true, 1280, 720}));
        QCOMPARE(Utils::getMediaDuration(path), duration);
    }

    void videoRect_data()
    {
        QTest::addColumn<QString>("path");
        // An invalid variant in the gif or media column means that this query is left unscripted.
        QTest::addColumn<QVariant>("gif");
        QTest::addColumn<QVariant>("media");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("video") << QStringLiteral("/r/a.mp4") << QVariant()
                               << QVariant::fromValue(MediaFileInfo{3, true, 1280, 720}) << QRect(0, 0, 1280, 720);
        // Without a video stream the result is a null rectangle.
        QTest::newRow("no video") << QStringLiteral("/r/a.m4a") << QVariant()
                                  << QVariant::fromValue(MediaFileInfo{3, false, 0, 0}) << QRect();
        QTest::newRow("gif") << QStringLiteral("/r/a.gif") << QVariant::fromValue(GIFFileInfo{1.2, 320, 240})
                             << QVariant() << QRect(0, 0, 320, 240);
        // A duration of 0 marks the GIF as unreadable, so its 320 x 240 is ignored and the
        // rectangle stays null.
        QTest::newRow("unreadable gif") << QStringLiteral("/r/a.gif") << QVariant::fromValue(GIFFileInfo{0, 320, 240})
                                        << QVariant() << QRect();
    }
    void videoRect()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, gif);
        QFETCH(QVariant, media);
        QFETCH(QRect, expected);
        FakeEngine fake;
        if (gif.isValid())
            fake.script(QStringLiteral("GetGIFFileInfo"), gif);
        if (media.isValid())
            fake.script(QStringLiteral("GetMediaFileInfo"), media);
        QCOMPARE(Utils::getVideoRect(path), expected);
    }

    void engineQueries_passThrough()
    {
        FakeEngine fake;
        fake.script(QStringLiteral("GetAudioRecordDuration"), 12.25);
        fake.script(QStringLiteral("RestoreAudioRecordTempFiles"), true);
        QCOMPARE(Utils::getAudioDuration(), 12.25);
        QVERIFY(Utils::RestorreAudioTempFiles());
    }

    void lineColors_orderAndValues()
    {
        FakeEngine fake;
        Utils::setLineColor();
        const QStringList expected{QStringLiteral("SetScreenSelColors"),    QStringLiteral("SetScreenCropBoxColors"),
                                   QStringLiteral("SetWindowCropBoxColors"), QStringLiteral("SetImageBoxColors"),
                                   QStringLiteral("SetImageCropBoxColors"),  QStringLiteral("SetRecordBoxColor"),
                                   QStringLiteral("SetPauseBoxColor")};
        // The whole list of call names is compared, so an extra, missing or reordered engine call
        // fails the test.
        QCOMPARE(fake.callNames(), expected);
        const QVariantList crop = fake.calls(QStringLiteral("SetScreenCropBoxColors")).value(0);
        QCOMPARE(crop.value(0).toULongLong(), MakeColorPair(0xFFDE621E, 0xFFFFFFFF));
        // The second argument holds the same two colours as the first, in exchanged order.
        QCOMPARE(crop.value(1).toULongLong(), MakeColorPair(0xFFFFFFFF, 0xFFDE621E));
        QCOMPARE(fake.calls(QStringLiteral("SetPauseBoxColor")).value(0).value(0).toULongLong(),
                 MakeColorPair(0xFFDE621E, 0xFFFFFFFF));
    }

    // ---- hashes ----

    void checkHash_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("match");
        // MD5 of "hello\n".
        QTest::newRow("lower case") << QStringLiteral("b1946ac92492d2347c6235b4d2611184") << true;
        QTest::newRow("upper case") << QStringLiteral("B1946AC92492D2347C6235B4D2611184") << true;
        QTest::newRow("other digest") << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e") << false;
        // An empty expected digest must not pass as a match, or a missing checksum would accept
        // any file.
        QTest::newRow("empty") << QString() << false;
    }
    void checkHash()
    {
        QFETCH(QString, expected);
        QFETCH(bool, match);
        const QString path = m_tmp.filePath(QStringLiteral("hello.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("hello\n");
        f.close();
        QCOMPARE(Utils::checkHash(path, expected), match);
    }

    void checkHash_missingFile()
    {
        // A file that cannot be read does not match, whatever digest is expected.
        QVERIFY(!Utils::checkHash(m_tmp.filePath(QStringLiteral("none")), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e")));
    }

    void md5FromListing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hash");
        // Leading blanks are skipped and the text up to the next blank is taken, which leaves the
        // file name out.
        QTest::newRow("md5sum line") << QStringLiteral("  abc123  file.dmg") << QStringLiteral("abc123");
        QTest::newRow("hash only") << QStringLiteral("abc123") << QStringLiteral("abc123");
        QTest::newRow("hash and line end") << QStringLiteral("abc123\n") << QStringLiteral("abc123");
        QTest::newRow("empty") << QString() << QString();
        // Blanks alone give an empty hash, which checkHash() then refuses as shown by its own
        // empty row.
        QTest::newRow("blanks") << QStringLiteral("   ") << QString();
    }
    void md5FromListing()
    {
        QFETCH(QString, text);
        QFETCH(QString, hash);
        QCOMPARE(Utils::getMD5FromFileContents(text), hash);
    }

    void splitSkipEmpty_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QStringList>("parts");
        // A plain split gives "a", "", "b", "". The empty parts between and after the separators
        // are dropped.
        QTest::newRow("doubled separators") << QStringLiteral("a**b*") << QStringLiteral("*") << QStringList{"a", "b"};
        QTest::newRow("case-sensitive separator") << QStringLiteral("aXbxc") << QStringLiteral("x")
                                                  << QStringList{"aXb", "c"};
        QTest::newRow("empty") << QString() << QStringLiteral(",") << QStringList{};
    }
    void splitSkipEmpty()
    {
        QFETCH(QString, s);
        QFETCH(QString, sep);
        QFETCH(QStringList, parts);
        QCOMPARE(Utils::strSplitSkipEmpty(s, sep), parts);
    }

    // ---- helper programs ----

    void executeProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        // The wait given to the program: short only where the time-out is what is tested,
        // so that a busy machine's slow start of a program that ends is not taken for one.
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("ends") << QStringLiteral("/bin/true") << QStringList{} << true << 8000;
        // The exit code is not looked at: /bin/false ends with 1, but it ran to its end, and that
        // counts as success.
        QTest::newRow("non-zero exit still ran") << QStringLiteral("/bin/false") << QStringList{} << true << 8000;
        // Nothing creates this file in the test folder, so the start itself fails.
        QTest::newRow("missing program") << m_tmp.filePath(QStringLiteral("no-such-program")) << QStringList{} << false
                                         << 8000;
        QTest::newRow("time-out") << QStringLiteral("/bin/sleep") << QStringList{QStringLiteral("30")} << false << 300;
        // The shell sends SIGSEGV to itself, as $$ is its own process id. Ending by a signal
        // counts as failure, unlike a non-zero exit code.
        QTest::newRow("crash") << QStringLiteral("/bin/sh") << QStringList{QStringLiteral("-c"), QStringLiteral("kill -SEGV $$")}
                               << false << 8000;
    }
    void executeProgram()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        QFETCH(int, timeoutMs);
        // Must be set before the call that uses it; cleanup() takes it back after the row.
        Utils::setExecuteTimeoutForTest(timeoutMs);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Utils::excuteFileUseQProcess(program, args), ok);
        // The limit lies above the longest wait of 8000 ms and well below the 30 s of the sleep,
        // so waiting for the sleep to end would fail here.
        QVERIFY2(clock.elapsed() < 10000, "a timed-out program must be stopped, not waited for");
    }

    // ---- processes ----

    void processIsRunning_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<bool>("running");
        QTest::newRow("own process") << qint64(QCoreApplication::applicationPid()) << true;
        // Process 1 usually belongs to root, so a test run by a normal user may not signal it. It
        // must count as running all the same.
        QTest::newRow("init") << qint64(1) << true;
        // For kill(), 0 and -1 address groups of processes rather than one, so neither may be
        // taken for a running process.
        QTest::newRow("zero") << qint64(0) << false;
        QTest::newRow("negative") << qint64(-1) << false;
        // This is 2^32, whose low 32 bits are 0. Cut down to a pid_t it would turn into another
        // number, so it has to be refused as it stands.
        QTest::newRow("beyond pid range") << qint64(0x100000000LL) << false;
    }
    void processIsRunning()
    {
        QFETCH(qint64, pid);
        QFETCH(bool, running);
        QCOMPARE(Utils::processIsRunning(pid), running);
    }

    // A child that has ended and been waited for is no longer running.
    void processIsRunning_reapedChild()
    {
        QProcess sleeper;
        sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        QVERIFY(sleeper.waitForStarted());
        // Kept in a variable because QProcess reports 0 as the process id once the program has
        // finished.
        const qint64 pid = sleeper.processId();
        QVERIFY(Utils::processIsRunning(pid));
        sleeper.kill();
        // waitForFinished() also reaps the child, so its process id is free when the next check
        // runs.
        QVERIFY(sleeper.waitForFinished());
        QVERIFY(!Utils::processIsRunning(pid));
    }

    // A child that has ended but not been waited for (a zombie) is not running: a
    // program killed a moment ago must not keep its successor from starting.
    void processIsRunning_endedNotReaped()
    {
        // A bare fork() is used because QProcess would reap the child by itself and the zombie
        // would be gone. The child leaves through _exit(), which skips the exit handlers and
        // buffered output it inherited from the test program.
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0)
            ::_exit(0);
        // The child ends at its own time, so its state is polled until it is a zombie. Checking at
        // once could still find it running.
        QTRY_VERIFY(procState(pid) == 'Z');
        QVERIFY(!Utils::processIsRunning(pid));
        int status = 0;
        // Reaping comes last: done earlier, it would remove the zombie that the check above needs.
        QCOMPARE(::waitpid(pid, &status, 0), pid);
    }

    // ---- product ----

    void brandTables_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("driver");
        QTest::newRow("our brand") << QStringLiteral("Recorder") << QStringLiteral("Recorder")
                                   << QStringLiteral("Monitor of Default Output");
        // The spelling with a blank maps to the canonical name without one, and shares the driver
        // name of the first row.
        QTest::newRow("spelling of a group") << QStringLiteral("Screen Recorder") << QStringLiteral("ScreenRecorder")
                                             << QStringLiteral("Monitor of Default Output");
        // The lookup is exact. A brand that is not found gives empty strings for both the name and
        // the driver.
        QTest::newRow("case matters") << QStringLiteral("recorder") << QString() << QString();
        QTest::newRow("unknown brand") << QStringLiteral("Acme") << QString() << QString();
        QTest::newRow("empty brand") << QString() << QString() << QString();
    }
    void brandTables()
    {
        QFETCH(QString, brand);
        QFETCH(QString, canonical);
        QFETCH(QString, driver);
        // The brand has to be in place before either getter is called.
        useBrand(brand);
        QCOMPARE(Utils::getProductBrandName(), canonical);
        QCOMPARE(Utils::getAudioDriverName(), driver);
    }

    // Sets no brand of its own and so relies on cleanup() having dropped the product file of the
    // rows before.
    void shippedProduct_hasDriverName()
    {
        // The product file linked into every program names our own brand.
        QCOMPARE(Utils::getProductBrandName(), QStringLiteral("Recorder"));
        QVERIFY(!Utils::getAudioDriverName().isEmpty());
        QCOMPARE(Utils::appBundleIdentifier(), QStringLiteral("org.screenrecorder.ScreenRecorder"));
    }
};

// The .moc file is included below because the Q_OBJECT class is declared in this .cpp file and not
// in a header.
QTEST_MAIN(TstUtilsMedia)
#include "tst_utils_media.moc"
