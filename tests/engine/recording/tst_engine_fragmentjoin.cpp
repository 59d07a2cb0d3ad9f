// Joining a fragmented recording in place: the joined file holds exactly the packets a
// full copy through FFmpeg would (data, timestamps, key frames) for each container, keeps
// its media where it was, has no fragment left, and a file cut short in its last fragment
// is joined up to the last complete one. Files that are not fragmented stay untouched, and
// damaged ones (crafted, and fuzzed fragment headers) are refused and kept as they are.
#include "engine/recording/fragmentjoin.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

using capengine::FragmentJoin;

namespace {

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Three seconds of moving pictures (with B-frames, as the recorder's encoder makes them)
// and optionally a tone, written in fragments the way a recording is.
bool makeFragmented(const QString& path, const QString& muxer, bool sound)
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30"};
    if (sound)
        args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000";
    args << "-t" << "3" << "-c:v" << "libx264" << "-preset" << "veryfast" << "-bf" << "3" << "-g" << "30";
    if (sound)
        args << "-c:a" << "aac";
    args << "-movflags" << "frag_keyframe+empty_moov+default_base_moof" << "-frag_duration" << "500000"
         << "-f" << muxer << path;
    int code = -1;
    const QString output = run("ffmpeg", args, &code);
    if (code != 0)
        qWarning("%s", qPrintable(output));
    return code == 0;
}

// Three seconds of pictures at 30 fps with B-frames where the ticks 60 to 86 are missing
// (a busy machine's capture skips them; the picture before lasts longer), written in
// fragments the way a recording is.
bool makeFragmentedWithGapNearTheEnd(const QString& path)
{
    int code = -1;
    const QString output = run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                          "testsrc2=size=320x240:rate=30,select='not(between(n\\,60\\,86))'",
                                          "-t", "3", "-fps_mode", "passthrough", "-c:v", "libx264", "-preset",
                                          "veryfast", "-bf", "3", "-g", "30", "-movflags",
                                          "frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "500000",
                                          "-f", "mp4", path},
                               &code);
    if (code != 0)
        qWarning("%s", qPrintable(output));
    return code == 0;
}

// Every packet with its stream, timestamps, size, flags and an MD5 of its data. The
// length of the last sound packet is left out: a copy through the command line rounds it
// up to a whole audio frame, where the fragments (and the joined file) keep the true one.
QString packets(const QString& path)
{
    QStringList lines = run("ffmpeg", {"-v", "error", "-i", path, "-map", "0", "-c", "copy", "-f", "framemd5", "-"})
                            .split('\n');
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].startsWith("1,")) {
            QStringList fields = lines[i].split(',');
            if (fields.size() > 3)
                fields[3] = " *";
            lines[i] = fields.join(',');
            break;
        }
    }
    return lines.join('\n');
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeContent(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

void putU32(QByteArray& data, qint64 at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        data[int(at) + i] = char(v >> (24 - 8 * i));
}

quint32 u32At(const QByteArray& data, qint64 at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// The top-level boxes of a file's content, walked by their sizes as a player does; the
// walk ends at a box that cannot be or that does not end inside the file.
struct TopBox
{
    QByteArray type;
    qint64 offset = 0;
    qint64 size = 0;
};

QList<TopBox> boxesOf(const QByteArray& data)
{
    QList<TopBox> boxes;
    for (qint64 at = 0; at + 8 <= data.size();) {
        qint64 size = u32At(data, at);
        if (size == 1 && at + 16 <= data.size())
            size = qint64(quint64(u32At(data, at + 8)) << 32 | u32At(data, at + 12));
        boxes.append({data.mid(int(at) + 4, 4), at, size});
        if (size < 8 || size > data.size() - at)
            break;
        at += size;
    }
    return boxes;
}

QStringList topLevelBoxes(const QString& path)
{
    QStringList types;
    for (const TopBox& b : boxesOf(contentOf(path)))
        types << QString::fromLatin1(b.type);
    return types;
}

// Puts a box of a kind the join does not know (as another writer may leave) between the
// first and the second fragment.
bool insertUnknownBoxAfterFirstFragment(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = f.readAll();
    const QStringList types = topLevelBoxes(path);
    qint64 at = 0;
    int mdats = 0;
    for (const QString& type : types) {
        const auto* p = reinterpret_cast<const uint8_t*>(data.constData() + at);
        const qint64 size = qint64(p[0]) << 24 | qint64(p[1]) << 16 | qint64(p[2]) << 8 | p[3];
        at += size;
        if (type == "mdat" && ++mdats == 1)
            break;
    }
    if (mdats != 1 || at >= data.size())
        return false;
    QByteArray box("\0\0\0\x18zzzzsixteen bytes here", 24);
    data.insert(int(at), box);
    f.seek(0);
    return f.write(data) == data.size();
}

QByteArray md5Of(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
}

// The offset of the n-th (0 = first) top-level box of a type; -1 when there is none.
qint64 nthBox(const QByteArray& data, const char* type, int n)
{
    QList<qint64> found;
    for (const TopBox& b : boxesOf(data))
        if (b.type == type)
            found << b.offset;
    if (n < 0)
        n += int(found.size());
    return n >= 0 && n < found.size() ? found[n] : -1;
}

// A second of small moving pictures and a tone in fragments of a third of a second: a
// fixture of a few kilobytes for damage to be made in.
bool makeSmallFragmented(const QString& path)
{
    int code = -1;
    const QString output =
        run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=48000", "-t", "1", "-c:v", "libx264", "-preset", "veryfast",
                       "-g", "10", "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov+default_base_moof",
                       "-frag_duration", "330000", "-f", "mp4", path},
            &code);
    if (code != 0)
        qWarning("%s", qPrintable(output));
    return code == 0;
}

// What a player does to find a file's index: its top-level boxes walked from the start,
// each by its size, to the one index at the end, and FFmpeg reading packets through it.
// Empty when a player finds it; what went wrong otherwise.
QString indexProblem(const QString& path)
{
    const QStringList boxes = topLevelBoxes(path);
    if (boxes.isEmpty() || boxes.last() != "moov" || boxes.count("moov") != 1 || boxes.contains("moof"))
        return QString("top-level boxes: %1").arg(boxes.join(' '));
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return "FFmpeg cannot open it";
    int packets = 0;
    AVPacket* packet = av_packet_alloc();
    while (packets < 1000 && av_read_frame(context, packet) >= 0) {
        ++packets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return packets > 0 ? QString() : QString("no packet read");
}

} // namespace

class TestFragmentJoin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void samePacketsAsACopy_data()
    {
        QTest::addColumn<QString>("muxer");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("unknownBox");
        QTest::newRow("MP4 with sound") << "mp4" << true << false;
        QTest::newRow("MOV with sound") << "mov" << true << false;
        QTest::newRow("M4V with sound") << "ipod" << true << false;
        QTest::newRow("MP4, pictures only") << "mp4" << false << false;
        QTest::newRow("MP4, unknown box between fragments") << "mp4" << true << true;
    }

    // Catches: samples placed at the wrong offsets or times, lost key-frame marks, a
    // fragment left that a player would read twice, the media copied after all, the
    // fragments after a box of another kind left out.
    void samePacketsAsACopy()
    {
        QFETCH(QString, muxer);
        QFETCH(bool, sound);
        QFETCH(bool, unknownBox);
        const QString extension = muxer == "ipod" ? "m4v" : muxer;
        const QString fragmented =
            m_dir.filePath(QString("%1-%2-%3.%4").arg(muxer).arg(sound).arg(unknownBox).arg(extension));
        QVERIFY(makeFragmented(fragmented, muxer, sound));
        if (unknownBox)
            QVERIFY(insertUnknownBoxAfterFirstFragment(fragmented));
        const QString copied = m_dir.filePath(QString("%1-%2-copy.%3").arg(muxer).arg(sound).arg(extension));
        int code = -1;
        run("ffmpeg", {"-v", "error", "-y", "-i", fragmented, "-map", "0", "-c", "copy", "-f", muxer, copied}, &code);
        QCOMPARE(code, 0);
        const QString expected = packets(copied);
        QVERIFY(expected.count('\n') > 90);

        const qint64 sizeBefore = QFileInfo(fragmented).size();
        QVERIFY(FragmentJoin::joinInPlace(fragmented.toStdString(), muxer.toStdString()));
        QCOMPARE(packets(fragmented), expected);
        const QStringList boxes = topLevelBoxes(fragmented);
        QVERIFY2(!boxes.contains("moof") && !boxes.contains("mfra"), qPrintable(boxes.join(' ')));
        QCOMPARE(boxes.first(), QString("ftyp"));
        QCOMPARE(boxes.count("moov"), 1);
        QCOMPARE(boxes.last(), QString("moov"));
        // The index is added to the media where it lies: the file barely grows.
        QVERIFY(QFileInfo(fragmented).size() < sizeBefore + 64 * 1024);
        // It decodes cleanly from end to end.
        QCOMPARE(run("ffmpeg", {"-v", "error", "-i", fragmented, "-f", "null", "-"}), QString());
    }

    // Catches: the joined file lasting longer than its pictures after ticks were skipped
    // near the end. The fragments give each sample its distance to the next one in
    // decoding order; taken as how long the picture shows, a frame shown late (B-frames
    // reorder them) seemed to last past the end, and the file's length (the edit list)
    // grew by up to the gap: a player held the last picture that much longer.
    void skippedTicksNearTheEnd_fileLastsAsLongAsItsPictures()
    {
        const QString path = m_dir.filePath("gap.mp4");
        QVERIFY(makeFragmentedWithGapNearTheEnd(path));
        // The fixture holds the case: a picture decoded just before the gap and shown
        // after it, so its distance to the next in decoding order reaches past the end.
        QList<QPair<double, double>> order;   // pts, dts in decoding order
        for (const QString& line : run("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                   "packet=pts_time,dts_time", "-of", "csv=p=0", path})
                                       .split('\n', Qt::SkipEmptyParts))
            order << qMakePair(line.section(',', 0, 0).toDouble(), line.section(',', 1, 1).toDouble());
        QVERIFY(order.size() > 2);
        double reach = 0, shown = 0;
        for (int i = 0; i + 1 < order.size(); ++i) {
            reach = std::max(reach, order[i].first + order[i + 1].second - order[i].second);
            shown = std::max(shown, order[i + 1].first);
        }
        QVERIFY2(reach > shown + 0.2, qPrintable(QString("%1 %2").arg(reach).arg(shown)));

        QVERIFY(FragmentJoin::joinInPlace(path.toStdString(), "mp4"));
        QCOMPARE(run("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"}), QString());
        double lastPicture = -1;
        int pictures = 0;
        const QString times = run("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                              "frame=pts_time", "-of", "csv=p=0", path});
        for (const QString& line : times.split('\n', Qt::SkipEmptyParts)) {
            lastPicture = std::max(lastPicture, line.section(',', 0, 0).toDouble());
            ++pictures;
        }
        QCOMPARE(pictures, 90 - 27);
        QVERIFY2(lastPicture > 2.9, qPrintable(times));
        const QString out = run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
        const double end = lastPicture + 1.0 / 30;
        QVERIFY2(std::abs(out.trimmed().toDouble() - end) < 0.002,
                 qPrintable(QString("the file lasts %1 s, its last picture ends at %2 s").arg(out.trimmed()).arg(end)));
    }

    // A recording whose writing failed ends inside a fragment: the complete fragments
    // are kept and joined, the torn one dropped.
    void fileCutInItsLastFragment()
    {
        const QString path = m_dir.filePath("cut.mp4");
        QVERIFY(makeFragmented(path, "mp4", true));
        QFile f(path);
        QVERIFY(f.resize(f.size() * 6 / 10));
        QVERIFY(FragmentJoin::joinInPlace(path.toStdString(), "mp4"));
        QCOMPARE(run("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"}), QString());
        const QString out = run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
        const double duration = out.trimmed().toDouble();
        QVERIFY2(duration > 0.9 && duration < 2.5, qPrintable(out));
    }

    void filesThatAreNotFragmented_data()
    {
        QTest::addColumn<QByteArray>("content");   // empty: an ordinary MP4
        QTest::newRow("ordinary MP4") << QByteArray();
        QTest::newRow("not a media file") << QByteArray("hello, this is not a movie at all");
        QTest::newRow("empty") << QByteArray("");
    }

    void filesThatAreNotFragmented()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath(QString("plain-%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
        if (content.isNull()) {
            int code = -1;
            run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-t", "1",
                           "-c:v", "libx264", path}, &code);
            QCOMPARE(code, 0);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QByteArray before = md5Of(path);
        QVERIFY(!FragmentJoin::joinInPlace(path.toStdString(), "mp4"));
        QCOMPARE(md5Of(path), before);
        QVERIFY(!FragmentJoin::joinInPlace(m_dir.filePath("missing.mp4").toStdString(), "mp4"));
    }

    void failedJoin_leavesTheFileAsItWas_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("after the index was built") << int(FragmentJoin::FailAfterIndex);
        QTest::newRow("while the header is rewritten") << int(FragmentJoin::FailWhileRewriting);
    }

    // Catches: a join that fails after it built (or wrote) the new index leaving the
    // file cut or half rewritten instead of as it was.
    void failedJoin_leavesTheFileAsItWas()
    {
        QFETCH(int, failure);
        const QString path = m_dir.filePath(QString("fail-%1.mp4").arg(failure));
        QVERIFY(makeFragmented(path, "mp4", true));
        const QByteArray before = md5Of(path);
        const qint64 size = QFileInfo(path).size();
        FragmentJoin::setFailureForTest(FragmentJoin::FailurePoint(failure));
        const bool joined = FragmentJoin::joinInPlace(path.toStdString(), "mp4");
        FragmentJoin::setFailureForTest(FragmentJoin::NoFailure);
        QVERIFY(!joined);
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(md5Of(path), before);
        // And the file can still be joined afterwards.
        QVERIFY(FragmentJoin::joinInPlace(path.toStdString(), "mp4"));
        QVERIFY(!topLevelBoxes(path).contains("moof"));
    }

    void damagedFile_isRefusedAndKept_data()
    {
        QTest::addColumn<QByteArray>("boxType");   // the box the damage is made in
        QTest::addColumn<int>("which");            // which of them (-1 the last)
        QTest::addColumn<QByteArray>("header");    // its new header; empty: inserted before it
        QTest::addColumn<QByteArray>("inserted");  // a box header inserted before it
        const QByteArray nearMax("\0\0\0\x01moof\x7f\xff\xff\xff\xff\xff\xff\xf0", 16);
        const QByteArray beyondSigned("\0\0\0\x01mdat\xff\xff\xff\xff\xff\xff\xff\xf0", 16);
        const QByteArray freeNearMax("\0\0\0\x01" "free\x7f\xff\xff\xff\xff\xff\xff\xf0", 16);
        QTest::newRow("fragment of a 64-bit size near the maximum") << QByteArray("moof") << 1 << QByteArray() << nearMax;
        QTest::newRow("media of a 64-bit size beyond the signed range")
            << QByteArray("moof") << 1 << QByteArray() << beyondSigned;
        QTest::newRow("free box of a 64-bit size near the maximum")
            << QByteArray("moof") << 1 << QByteArray() << freeNearMax;
        QTest::newRow("last media box of size 0") << QByteArray("mdat") << -1 << QByteArray("\0\0\0\0mdat", 8)
                                                  << QByteArray();
        QTest::newRow("first media box of size 0") << QByteArray("mdat") << 0 << QByteArray("\0\0\0\0mdat", 8)
                                                   << QByteArray();
        QTest::newRow("fragment smaller than its header")
            << QByteArray("moof") << 1 << QByteArray("\0\0\0\x04moof", 8) << QByteArray();
    }

    // Catches: a damaged file reported as joined, or aborting the program: a 64-bit size
    // near the maximum wrapped the box's end around and the fragment was read into a
    // buffer of that size (the program died on memory); a media box of size 0 ("to the
    // end") got the index appended inside it, where no player finds it, and the join
    // reported success; a box whose size cannot be was taken for the end of a file cut
    // short, and everything after it was overwritten by an index of the fragments before.
    void damagedFile_isRefusedAndKept()
    {
        QFETCH(QByteArray, boxType);
        QFETCH(int, which);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, inserted);
        const QString path = m_dir.filePath(QString("damaged-%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(makeSmallFragmented(path));
        QByteArray data = contentOf(path);
        QVERIFY(nthBox(data, "moof", 2) > 0);   // three fragments at least
        const qint64 at = nthBox(data, boxType.constData(), which);
        QVERIFY(at > 0);
        if (!inserted.isEmpty())
            data.insert(int(at), inserted);
        else
            data.replace(int(at), header.size(), header);
        QVERIFY(writeContent(path, data));

        QVERIFY(!FragmentJoin::joinInPlace(path.toStdString(), "mp4"));
        QCOMPARE(contentOf(path), data);
    }

    // Catches: a fragment header damaged in any way that crashes the join, makes it
    // report success on a file whose index a player cannot find, or changes a file it
    // refused. Fields of the top-level box headers and of the fragment headers are set
    // to random and boundary values, a few at a time (seeded: a failure repeats).
    void fuzzedFragmentHeaders_neverCrashOrFalselySucceed()
    {
        const QString fixture = m_dir.filePath("fuzz-fixture.mp4");
        QVERIFY(makeSmallFragmented(fixture));
        const QByteArray original = contentOf(fixture);
        // Where the mutations land: every top-level box header, and all of every fragment
        // header (its tracks' defaults, times and sample tables).
        QList<QPair<qint64, qint64>> spans;
        for (const TopBox& b : boxesOf(original))
            spans << qMakePair(b.offset, b.type == "moof" ? b.size : 8);
        QVERIFY(spans.size() > 6);
        static const quint32 kBoundary[] = {0, 1, 7, 8, 16, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF0, 0xFFFFFFFF};
        QRandomGenerator random(40);
        const QString path = m_dir.filePath("fuzzed.mp4");
        int joined = 0, refused = 0;
        for (int round = 0; round < 400; ++round) {
            QByteArray data = original;
            const int mutations = 1 + int(random.bounded(3));
            QStringList what;
            for (int m = 0; m < mutations; ++m) {
                const auto& span = spans[int(random.bounded(int(spans.size())))];
                const qint64 at = span.first + 4 * qint64(random.bounded(int(span.second / 4)));
                const quint32 value = random.bounded(2) ? kBoundary[random.bounded(int(std::size(kBoundary)))]
                                                        : random.generate();
                putU32(data, at, value);
                what << QString("%1=0x%2").arg(at).arg(value, 0, 16);
            }
            QVERIFY(writeContent(path, data));
            const bool ok = FragmentJoin::joinInPlace(path.toStdString(), "mp4");
            const QString mutation = what.join(' ');
            if (ok) {
                ++joined;
                const QString problem = indexProblem(path);
                QVERIFY2(problem.isEmpty(), qPrintable(QString("joined after %1, but %2").arg(mutation, problem)));
            } else {
                ++refused;
                QVERIFY2(contentOf(path) == data, qPrintable(QString("refused after %1, but changed").arg(mutation)));
            }
        }
        qInfo("fuzzed fragment headers: %d joined, %d refused", joined, refused);
        QVERIFY(joined > 0 && refused > 0);   // both ways were taken
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestFragmentJoin)
#include "tst_engine_fragmentjoin.moc"
