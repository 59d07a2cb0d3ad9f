// Joining a fragmented recording in place: the joined file holds exactly the packets a
// full copy through FFmpeg would (data, timestamps, key frames) for each container, keeps
// its media where it was, has no fragment left, and a file cut short in its last fragment
// is joined up to the last complete one. Files that are not fragmented stay untouched.
#include "engine/recording/fragmentjoin.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>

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

QStringList topLevelBoxes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList types;
    const QByteArray data = f.readAll();
    qint64 at = 0;
    while (at + 8 <= data.size()) {
        const auto* p = reinterpret_cast<const uint8_t*>(data.constData() + at);
        qint64 size = qint64(p[0]) << 24 | qint64(p[1]) << 16 | qint64(p[2]) << 8 | p[3];
        if (size == 1) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | p[i];
        }
        types << QString::fromLatin1(data.mid(int(at) + 4, 4));
        if (size < 8)
            break;
        at += size;
    }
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

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestFragmentJoin)
#include "tst_engine_fragmentjoin.moc"
