// The store's start-up: the list from "WaterMark.json" or, without a usable
// file, the two built-in watermarks (nothing written); the stored current
// index kept when it names an entry and reset to -1 (and stored) otherwise,
// a negative one below -1 included. The store is made once per process, so
// each case runs in a child process of this program with folders of its own.
#include "watermark/watermarkdatamanage.h"

#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"

#include "childtestmain.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Holds three well-formed entries, so the valid indexes are 0 to 2 and 3 is the first one past the
// end. storedIndex counts on both facts, so adding an entry here changes its expected rows.
const QByteArray kThreeMarks = R"({
    "WaterMark": [
        { "m_strWaterMarkName": "One", "m_bPic": true, "m_nOpacity": 100, "m_strWaterMarkPath": "/x/one.png" },
        { "m_strWaterMarkName": "Two", "m_bPic": false, "m_nOpacity": 40, "m_strWatermarkText": "hello" },
        { "m_strWaterMarkName": "Three", "m_bPic": true, "m_nOpacity": 100, "m_lstMargin": "1;2;3;4;" }
    ]
})";

// Stands in for the path when a case has no file. The child always needs its fourth argument, so
// "no file" has to be a value it can recognise.
const char kNoFile[] = "<none>";

// A file that cannot be opened gives an empty array, while an existing empty file gives a real
// 40-digit hash. A file missing before and after therefore counts as unchanged, and one created in
// between does not.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
}

// Child: argv = program --child <index or "unset"> <list file or <none>>.
// Prepares the settings and the list file, starts the store and prints what it holds.
int runChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString index = QString::fromLocal8Bit(argv[2]);
    const QString source = QString::fromLocal8Bit(argv[3]);
    bool isNumber = false;
    const int number = index.toInt(&isNumber);
    // "unset" leaves the setting unwritten. A number is stored as an int, and other text as a
    // string: "-7" arrives as the int -7, "first" as text that the store cannot use as an index.
    if (index != QLatin1String("unset"))
        OvSettings::instance()->setApplicationParam(QStringLiteral("WatermarkIndex"),
                                                    isNumber ? QVariant(number) : QVariant(index));
    // The setting and the list file must both be in place before instance() is called, because the
    // store reads them as it starts. QFile::copy does not overwrite, so a list file that already
    // exists also ends the child with code 3.
    const QString listPath = WaterMarkDataManage::getWaterMarkDataSavePath(true);
    if (source != QLatin1String(kNoFile) && !QFile::copy(source, listPath))
        return 3;
    const QByteArray before = fileHash(listPath);

    WaterMarkDataManage* store = WaterMarkDataManage::instance();

    QJsonObject out;
    // Parallel arrays: position i in each one describes watermark i.
    QJsonArray names, pics, texts, colours, paths;
    for (const WaterMarkData& d : store->m_lstWaterMark) {
        names.append(d.m_strWaterMarkName);
        pics.append(d.m_bPic);
        texts.append(d.m_strWatermarkText);
        // Only whether a colour is set goes out, not which one, as that is what the built-in text
        // watermark is checked for.
        colours.append(d.m_clrTextWatermark.isValid());
        paths.append(d.m_strWaterMarkPath);
    }
    out.insert("names", names);
    out.insert("pics", pics);
    out.insert("texts", texts);
    out.insert("colourSet", colours);
    out.insert("paths", paths);
    out.insert("index", store->m_nCurIndex);
    // The fallback "unset" keeps a setting that was never written apart from a stored -1, which
    // comes out as "-1".
    out.insert("stored", OvSettings::instance()->applicationParam(QStringLiteral("WatermarkIndex"), QStringLiteral("unset"))
                             .toString());
    out.insert("fileUnchanged", fileHash(listPath) == before);
    out.insert("fileExists", QFile::exists(listPath));
    // True only for a byte-for-byte copy. The existence check comes first, so without a ".bad"
    // file the source is not opened, which also covers the case where it is no path at all.
    out.insert("badKept", QFile::exists(listPath + QStringLiteral(".bad")) && [&] {
        QFile original(source);
        QFile bad(listPath + QStringLiteral(".bad"));
        return original.open(QIODevice::ReadOnly) && bad.open(QIODevice::ReadOnly) && original.readAll() == bad.readAll();
    }());
    // What a later start reads: the file as it is now.
    {
        QFile list(listPath);
        QJsonArray onDisk;
        if (list.open(QIODevice::ReadOnly)) {
            // A non-object element is reported as a marker text instead of being skipped, so a
            // list written back with the damage still in it fails the comparison. A file that does
            // not parse gives an empty array.
            for (const QJsonValue& v : QJsonDocument::fromJson(list.readAll()).object().value("WaterMark").toArray())
                onDisk.append(v.isObject() ? v.toObject().value("m_strWaterMarkName") : QJsonValue("<not an object>"));
        }
        out.insert("onDisk", onDisk);
    }
    // The folder depends on this process's environment, so the expected path is worked out here
    // and only compared in the parent.
    out.insert("defaultPicture", Utils::getAppDataLocation() + QStringLiteral("/WaterMark/WaterMark.png"));
    out.insert("native", OvProductInfo::instance()->productNativeName());
    // The parent parses the child's whole standard output as one JSON document. Any other text
    // printed there would make the parse fail and the case with it.
    fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

} // namespace

// Each case calls startStore, which runs this program again as a child and returns the child's
// report as a JSON object; the checks then read only that object. No store is created in this
// process, so the cases cannot affect each other.
class TstWaterMarkStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A null file means no list file at all, while a pointer to an empty array means a file of
    // zero bytes. Any failure returns an empty object, so callers check for that before reading
    // values, which would otherwise come out as defaults.
    QJsonObject startStore(const QString& index, const QByteArray* file)
    {
        QTemporaryDir home(m_dir.path() + QStringLiteral("/case.XXXXXX"));
        // The case folder outlives this call and goes when m_dir is removed with the test object.
        home.setAutoRemove(false);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = home.path() + QLatin1Char('/') + QLatin1String(var);
            QDir().mkpath(dir);
            // Qt expects the runtime folder to be open to its owner alone and complains about
            // wider rights.
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QLatin1String(var), dir);
        }
        QString source = QLatin1String(kNoFile);
        if (file) {
            source = home.path() + QStringLiteral("/source.json");
            // The file is closed at the end of this block, so its bytes are flushed before the
            // child copies it.
            QFile f(source);
            if (!f.open(QIODevice::WriteOnly) || f.write(*file) != file->size())
                return {};
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), index, source});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            qWarning() << "child failed" << child.exitCode() << child.readAllStandardError();
            return {};
        }
        return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    void builtInsWithoutUsableFile_data()
    {
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no file") << false << QByteArray();
        // This row and the next parse as valid JSON but hold no watermark, so the built-ins are
        // expected without a ".bad" copy. The last two rows do not parse and expect one.
        QTest::newRow("empty object") << true << QByteArray("{}");
        QTest::newRow("empty list") << true << QByteArray("{\"WaterMark\": []}");
        QTest::newRow("damaged") << true << QByteArray("{\"WaterMark\": [ { \"m_bPic\": tr");
        QTest::newRow("empty file") << true << QByteArray();
    }

    void builtInsWithoutUsableFile()
    {
        QFETCH(bool, hasFile);
        QFETCH(QByteArray, bytes);
        const QJsonObject out = startStore(QStringLiteral("unset"), hasFile ? &bytes : nullptr);
        QVERIFY(!out.isEmpty());
        QCOMPARE(out.value("names").toArray(),
                 QJsonArray({"Default Picture Watermark", "Default Text Watermark"}));
        QCOMPARE(out.value("pics").toArray(), QJsonArray({true, false}));
        // The text one shows the product's name in the colour it paints black with.
        QCOMPARE(out.value("texts").toArray().at(1).toString(), out.value("native").toString());
        QCOMPARE(out.value("colourSet").toArray().at(1).toBool(), false);
        QCOMPARE(out.value("paths").toArray().at(0).toString(), out.value("defaultPicture").toString());
        QCOMPARE(out.value("index").toInt(), -1);
        // Nothing is written at start-up: a damaged file stays for the user to
        // recover, a missing one stays missing until the list is saved.
        QCOMPARE(out.value("fileExists").toBool(), hasFile);
        QVERIFY(out.value("fileUnchanged").toBool());
        // A damaged file is also kept aside before the first save replaces it.
        QCOMPARE(out.value("badKept").toBool(), QByteArray(QTest::currentDataTag()) == "damaged"
                                                     || QByteArray(QTest::currentDataTag()) == "empty file");
    }

    // Elements that are not objects are dropped; the stored index follows
    // its watermark, and the file is written back clean with the original
    // kept as "WaterMark.json.bad".
    void damagedElements_indexFollowsItsWatermark_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("before the damage") << "0" << 0 << "0";
        QTest::newRow("the damaged one") << "1" << -1 << "-1";
        // The list has five elements, with damage at positions 1 and 3. Stored 2 is "Two", which
        // moves to 1 once the 7 before it is dropped; stored 4 is "Three" and moves to 2, having
        // two dropped before it.
        QTest::newRow("after one damaged") << "2" << 1 << "1";
        QTest::newRow("after two damaged") << "4" << 2 << "2";
        QTest::newRow("none") << "-1" << -1 << "-1";
        QTest::newRow("past the end") << "5" << -1 << "-1";
    }
    void damagedElements_indexFollowsItsWatermark()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QFETCH(QString, storedAfter);
        const QByteArray file = R"({ "WaterMark": [
            { "m_strWaterMarkName": "One", "m_bPic": true },
            7,
            { "m_strWaterMarkName": "Two", "m_bPic": false },
            "three",
            { "m_strWaterMarkName": "Three", "m_bPic": true }
        ]})";
        const QJsonObject out = startStore(stored, &file);
        QVERIFY(!out.isEmpty());
        QCOMPARE(out.value("names").toArray(), QJsonArray({"One", "Two", "Three"}));
        QCOMPARE(out.value("index").toInt(), index);
        QCOMPARE(out.value("stored").toString(), storedAfter);
        QVERIFY(out.value("badKept").toBool());
        // The file itself must hold the cleaned list. Otherwise the next start would apply the
        // already shifted index to the old positions.
        QCOMPARE(out.value("onDisk").toArray(), QJsonArray({"One", "Two", "Three"}));
    }

    void storedIndex_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("none") << "-1" << -1 << "-1";
        QTest::newRow("first") << "0" << 0 << "0";
        QTest::newRow("last") << "2" << 2 << "2";
        QTest::newRow("one past the end") << "3" << -1 << "-1";
        QTest::newRow("far past the end") << "5" << -1 << "-1";
        QTest::newRow("below -1") << "-7" << -1 << "-1";
        // With nothing stored the index is -1 as well, but the setting stays unwritten, unlike the
        // rows where a bad value is replaced by -1.
        QTest::newRow("never stored") << "unset" << -1 << "unset";
        QTest::newRow("not a number") << "first" << -1 << "-1";
    }

    void storedIndex()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QFETCH(QString, storedAfter);
        const QJsonObject out = startStore(stored, &kThreeMarks);
        QVERIFY(!out.isEmpty());
        QCOMPARE(out.value("names").toArray(), QJsonArray({"One", "Two", "Three"}));
        QCOMPARE(out.value("index").toInt(), index);
        QCOMPARE(out.value("stored").toString(), storedAfter);
        // Correcting the index touches only the setting; a sound list file is not rewritten.
        QVERIFY(out.value("fileUnchanged").toBool());
    }
};

OV_TEST_MAIN_WITH_CHILD(TstWaterMarkStore, "--child", 2, runChild)

#include "tst_watermarkstore.moc"
