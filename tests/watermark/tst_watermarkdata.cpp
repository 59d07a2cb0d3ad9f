// The watermark record and its list file: the default record and the shipped
// picture it copies, equality (the rendered picture of a text watermark does
// not count), the round trip of every field through "WaterMark.json", the
// reader's rules for odd or missing values, and the saves that must never lose
// the list (an empty list, a damaged file, a write that fails half way).
#include "watermark/watermarkdata.h"
#include "watermark/watermarkdatamanage.h"

#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "framework/ovtesthooks.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// An unreadable file and an empty one both give an empty array, so a test for which the difference
// matters also asks QFile::exists or checks that the bytes are not empty.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. A short write counts as failure because the returned count is
// compared with the full size; the buffer is flushed when f is destroyed on return, so the file is
// complete before the caller loads it.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Asks the manager for the path instead of building it, so that the tests damage and inspect the
// same file that load and save use.
QString listFile()
{
    return WaterMarkDataManage::getWaterMarkDataSavePath(true);
}

// Ends with a slash, so file names are appended directly. It has to stay the folder that holds
// both the copied default picture and WaterMark.json, since the failed-save test lists it to look
// for leftovers.
QString folder()
{
    return Utils::getAppDataLocation() + QStringLiteral("/WaterMark/");
}

// A picture record with every field away from its default.
WaterMarkData pictureRecord()
{
    WaterMarkData d;
    // The accented letters check that the name survives the encoding of the JSON file.
    d.m_strWaterMarkName = QStringLiteral("Logo \u00e9t\u00e9");
    d.m_bPic = true;
    // The entries all differ, so a swapped pair would show up in the round trip; -1 stands for an
    // edge that is not used.
    d.m_lstMargin = {10, -1, 20, 30};
    d.m_ItemSize = QSize(320, 240);
    // A picture does not show this text, yet it is saved and it counts when two picture records
    // are compared.
    d.m_strWatermarkText = QStringLiteral("unused");
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSize(31);
    font.setWeight(QFont::Bold);
    font.setStyle(QFont::StyleItalic);
    font.setUnderline(true);
    font.setStrikeOut(true);
    d.m_font = font;
    d.m_clrTextWatermark = QColor(0x12, 0xab, 0xef);
    d.m_strWaterMarkPath = QStringLiteral("/some/where/logo.png");
    d.m_nOpacity = 55;
    d.m_shadowParam.m_bShadow = true;
    // Three different channel values, so a colour written in the wrong channel order would not
    // come back equal.
    d.m_shadowParam.m_clrShadow = QColor(0xff, 0x80, 0x00);
    d.m_shadowParam.m_OffsetX = 7;
    d.m_shadowParam.m_OffsetY = 9;
    d.m_shadowParam.m_Blur = 13;
    return d;
}

// The counterpart with text. Fields not set here, such as the size, the shadow and the picture
// path, keep the values of a default record.
WaterMarkData textRecord()
{
    WaterMarkData d;
    d.m_strWaterMarkName = QStringLiteral("Caption");
    d.m_bPic = false;
    d.m_lstMargin = {-1, -1, -1, -1};
    // The line break and the quotes must be escaped in JSON; a writer that put the text in raw
    // would produce a file that does not parse.
    d.m_strWatermarkText = QStringLiteral("first line\nsecond \"line\"");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    d.m_font = font;
    d.m_clrTextWatermark = QColor(0xfe, 0xdc, 0xba);
    // Opacity 0 is a real value: it has to come back as 0 and not as the default 100.
    d.m_nOpacity = 0;
    return d;
}

// Writes one record object, changed by edit, as the whole list file and loads it.
WaterMarkData loadEdited(const std::function<void(QJsonObject&)>& edit)
{
    // The record goes through the real writer first, so the file is valid except for what edit
    // changes, and a test row sees the effect of that single key. Overwrites the manager's list
    // and the list file.
    WaterMarkDataManage* store = WaterMarkDataManage::instance();
    store->m_lstWaterMark = {pictureRecord()};
    store->saveWaterMarkDataFile();
    QJsonObject root = QJsonDocument::fromJson(readBytes(listFile())).object();
    QJsonObject record = root.value(QStringLiteral("WaterMark")).toArray().at(0).toObject();
    edit(record);
    // Qt's JSON objects are values: record is a copy, so the edited one must be put back into the
    // root before it is written.
    root.insert(QStringLiteral("WaterMark"), QJsonArray{record});
    writeBytes(listFile(), QJsonDocument(root).toJson());
    // Loading appends, so without this the list would hold two records and the size check below
    // would reject a good load.
    store->m_lstWaterMark.clear();
    // If the load fails or does not give exactly one record, the caller gets a default record.
    if (!store->loadWaterMarkDataFile() || store->m_lstWaterMark.size() != 1)
        return WaterMarkData();
    return store->m_lstWaterMark.first();
}

} // namespace

// The slots share one manager instance and one list file on disk, so each test sets up the list it
// needs, and most clear it between saving and loading to prove that the records really came from
// the file.
class TstWaterMarkData : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and before each data row, so no row sees the
    // list, the file or the ".bad" copy of the one before. The default picture is not removed
    // here; tests that depend on it do that themselves.
    void init()
    {
        WaterMarkDataManage::instance()->m_lstWaterMark.clear();
        QFile::remove(listFile());
        QFile::remove(listFile() + QStringLiteral(".bad"));
    }

    void defaultRecord()
    {
        // Constructing a record copies the picture when it is absent, so it has to be gone before
        // the constructor runs for the copy to be seen.
        QFile::remove(folder() + QStringLiteral("WaterMark.png"));
        const WaterMarkData d;
        QCOMPARE(d.m_strWaterMarkName, QStringLiteral("Roruzi Duriveda"));
        QVERIFY(d.m_bPic);
        // Entries 0 and 3 are the distances from the top and the left, and -1 leaves an edge out,
        // so this default hangs on the right and bottom edges, 60 from both.
        QCOMPARE(d.m_lstMargin, QList<int>({-1, 60, 60, -1}));
        // Minus one in both directions means that the picture keeps its own size.
        QCOMPARE(d.m_ItemSize, QSize(-1, -1));
        QCOMPARE(d.m_strWatermarkText, OvProductInfo::instance()->productNativeName());
        QCOMPARE(d.m_font.pointSize(), 24);
        // The text colour starts unset, not black; the difference is lost once the record has been
        // through the file.
        QVERIFY(!d.m_clrTextWatermark.isValid());
        QCOMPARE(d.m_nOpacity, 100);
        QVERIFY(!d.m_shadowParam.m_bShadow);
        QCOMPARE(d.m_shadowParam.m_clrShadow, QColor(0, 0, 0));
        QCOMPARE(d.m_shadowParam.m_OffsetX, 2);
        QCOMPARE(d.m_shadowParam.m_OffsetY, 2);
        QCOMPARE(d.m_shadowParam.m_Blur, 2);
        // The shipped picture is copied into the watermark folder and used from there.
        QCOMPARE(d.m_strWaterMarkPath, folder() + QStringLiteral("WaterMark.png"));
        const QByteArray shipped = readBytes(WaterMarkDataManage::bundlePicturePath());
        QVERIFY(!shipped.isEmpty());
        QCOMPARE(readBytes(d.m_strWaterMarkPath), shipped);
        // Equal bytes alone would also pass for a damaged shipped file, so the copy must decode as
        // an image too.
        QVERIFY(!QImage(d.m_strWaterMarkPath).isNull());
    }

    void defaultRecordKeepsAnExistingPicture()
    {
        // A picture the user put there is not overwritten by the shipped one.
        const QString local = folder() + QStringLiteral("WaterMark.png");
        QImage mine(30, 20, QImage::Format_ARGB32);
        mine.fill(Qt::green);
        QFile::remove(local);
        QVERIFY(mine.save(local));
        // Taken after the save, because the comparison is between encoded files and not between
        // pixels.
        const QByteArray before = readBytes(local);
        const WaterMarkData d;
        QCOMPARE(d.m_strWaterMarkPath, local);
        QCOMPARE(readBytes(local), before);
        // Leaves no green picture behind for later tests that build default records.
        QFile::remove(local);
    }

    void defaultRecordFallsBackToShippedPicture()
    {
        // Without a copy (nothing to copy from), the shipped path itself is used.
        QTemporaryDir empty;
        // An empty folder stands in for the resources, so the constructor finds nothing to copy.
        OvTest::setResourcesPath(empty.path());
        QFile::remove(folder() + QStringLiteral("WaterMark.png"));
        const WaterMarkData d;
        // Put back before the first check: a failing QCOMPARE leaves the function at once, and the
        // changed path would stay in force for the tests after it.
        OvTest::setResourcesPath(QString());
        QCOMPARE(d.m_strWaterMarkPath, empty.path() + QStringLiteral("/watermark.png"));
        // The failed copy must not leave an empty file either, as an existing file there is taken
        // for the user's own picture.
        QVERIFY(!QFile::exists(folder() + QStringLiteral("WaterMark.png")));
    }

    // Fifteen changes for both kinds of record make 30 rows. The field number is the index into
    // names and also the case label in equality(), so the two must be kept in the same order.
    void equality_data()
    {
        QTest::addColumn<bool>("pic");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("equal");
        const char* names[] = {"name",    "kind",    "margin",      "size",    "text",   "font",  "text colour",
                               "path",    "opacity", "shadow on",   "shadow colour", "offset x", "offset y", "blur",
                               "name case"};
        for (int field = 0; field < 15; ++field) {
            // Field 7 is the path. Changing it leaves two text records equal but makes two picture
            // records differ; the other fourteen changes count for both kinds.
            const bool pathOnly = field == 7;
            QTest::addRow("picture, %s", names[field]) << true << field << false;
            // Only the picture path of a text watermark is a rendering product.
            QTest::addRow("text, %s", names[field]) << false << field << pathOnly;
        }
    }

    // Starts from two equal records and changes one field of b, so the outcome depends on that
    // field alone.
    void equality()
    {
        QFETCH(bool, pic);
        QFETCH(int, field);
        QFETCH(bool, equal);
        WaterMarkData a = pic ? pictureRecord() : textRecord();
        WaterMarkData b = a;
        QVERIFY(a == b);
        switch (field) {
        case 0: b.m_strWaterMarkName += QLatin1Char('x'); break;
        case 1: b.m_bPic = !b.m_bPic; break;
        // Changes the third margin, from 20 to 21 in the picture record and from -1 to 0 in the
        // text record.
        case 2: b.m_lstMargin[2] += 1; break;
        case 3: b.m_ItemSize.setHeight(b.m_ItemSize.height() + 1); break;
        case 4: b.m_strWatermarkText += QLatin1Char('x'); break;
        case 5: b.m_font.setUnderline(!b.m_font.underline()); break;
        case 6: b.m_clrTextWatermark = QColor(1, 2, 3); break;
        case 7: b.m_strWaterMarkPath = QStringLiteral("/elsewhere.png"); break;
        case 8: b.m_nOpacity += 1; break;
        case 9: b.m_shadowParam.m_bShadow = !b.m_shadowParam.m_bShadow; break;
        case 10: b.m_shadowParam.m_clrShadow = QColor(9, 9, 9); break;
        case 11: b.m_shadowParam.m_OffsetX += 1; break;
        case 12: b.m_shadowParam.m_OffsetY += 1; break;
        case 13: b.m_shadowParam.m_Blur += 1; break;
        // Only the case differs, as in "Caption" and "CAPTION": names are compared
        // case-sensitively.
        case 14: b.m_strWaterMarkName = b.m_strWaterMarkName.toUpper(); break;
        }
        QCOMPARE(a == b, equal);
        // Checked as well so that the two operators cannot come to disagree.
        QCOMPARE(a != b, !equal);
    }

    void roundTripEveryField()
    {
        WaterMarkDataManage* store = WaterMarkDataManage::instance();
        const QList<WaterMarkData> written = {pictureRecord(), textRecord(), WaterMarkData()};
        store->m_lstWaterMark = written;
        QVERIFY(store->saveWaterMarkDataFile());

        // The file as other tools and older versions read it.
        const QByteArray bytes = readBytes(listFile());
        // Pins the indented layout with four spaces; compact JSON would hold the same data but
        // fail here.
        QVERIFY(bytes.startsWith("{\n    \"WaterMark\": [\n        {\n"));
        const QJsonObject root = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(root.keys(), QStringList{QStringLiteral("WaterMark")});
        const QJsonArray array = root.value(QStringLiteral("WaterMark")).toArray();
        QCOMPARE(array.size(), 3);
        const QJsonObject first = array.at(0).toObject();
        // QJsonObject returns its keys sorted, capitals before small letters, which is why m_Blur
        // and m_ItemSize stand before m_bPic. A new key in the file has to be added at its sorted
        // place.
        const QStringList keys = {"font_Bold", "font_Family", "font_Italic", "font_PointSize", "font_StrikeOut",
                                  "font_Underline", "m_Blur", "m_ItemSize", "m_OffsetX", "m_OffsetY", "m_bPic",
                                  "m_bShadow", "m_clrShadow", "m_clrTextWatermark", "m_lstMargin", "m_nOpacity",
                                  "m_strWaterMarkName", "m_strWaterMarkPath", "m_strWatermarkText"};
        QCOMPARE(first.keys(), keys);
        // Lists are stored as one string with a separator after every number, the last one
        // included.
        QCOMPARE(first.value("m_lstMargin").toString(), QStringLiteral("10;-1;20;30;"));
        QCOMPARE(first.value("m_ItemSize").toString(), QStringLiteral("320;240;"));
        QCOMPARE(first.value("m_clrShadow").toString(), QStringLiteral("#ff8000"));
        QCOMPARE(first.value("m_clrTextWatermark").toString(), QStringLiteral("#12abef"));
        QCOMPARE(first.value("font_PointSize").toInt(), 31);
        QVERIFY(first.value("font_Bold").toBool());
        QVERIFY(first.value("font_Italic").toBool());
        const QJsonObject third = array.at(2).toObject();
        QCOMPARE(third.value("m_lstMargin").toString(), QStringLiteral("-1;60;60;-1;"));
        QCOMPARE(third.value("m_ItemSize").toString(), QStringLiteral("-1;-1;"));
        // An unset text colour is written as the black it paints with.
        QCOMPARE(third.value("m_clrTextWatermark").toString(), QStringLiteral("#000000"));

        store->m_lstWaterMark.clear();
        QVERIFY(store->loadWaterMarkDataFile());
        QCOMPARE(store->m_lstWaterMark.size(), 3);
        QVERIFY(store->m_lstWaterMark.at(0) == written.at(0));
        // Equality skips the picture path for a text record, so this does not show whether the
        // path came back.
        QVERIFY(store->m_lstWaterMark.at(1) == written.at(1));
        QCOMPARE(store->m_lstWaterMark.at(1).m_strWatermarkText, written.at(1).m_strWatermarkText);
        QCOMPARE(store->m_lstWaterMark.at(0).m_strWaterMarkPath, written.at(0).m_strWaterMarkPath);
        // The third record is checked field by field and not as a whole: its unset colour returns
        // as a valid black, so it no longer equals what was written.
        QCOMPARE(store->m_lstWaterMark.at(2).m_clrTextWatermark, QColor(0, 0, 0));
        QCOMPARE(store->m_lstWaterMark.at(2).m_lstMargin, written.at(2).m_lstMargin);
    }

    // Records from the file go behind those already held and replace none. Code that wants just
    // the file's content must clear the list first.
    void loadAppendsToTheList()
    {
        WaterMarkDataManage* store = WaterMarkDataManage::instance();
        store->m_lstWaterMark = {pictureRecord()};
        QVERIFY(store->saveWaterMarkDataFile());
        store->m_lstWaterMark = {textRecord()};
        QVERIFY(store->loadWaterMarkDataFile());
        QCOMPARE(store->m_lstWaterMark.size(), 2);
        QVERIFY(store->m_lstWaterMark.at(0) == textRecord());
        QVERIFY(store->m_lstWaterMark.at(1) == pictureRecord());
    }

    // The file keeps only a bold and an italic flag, so weights collapse to 400 or 700 and slants
    // to normal or italic. QFont counts a weight as bold above 500, hence 500 reads as 400 while
    // 600 reads as 700.
    void fontWeightAndStyle_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("readWeight");
        QTest::addColumn<int>("readStyle");
        QTest::newRow("600 reads as bold") << 600 << int(QFont::StyleNormal) << 700 << int(QFont::StyleNormal);
        QTest::newRow("500 reads as normal") << 500 << int(QFont::StyleNormal) << 400 << int(QFont::StyleNormal);
        QTest::newRow("900 reads as bold") << 900 << int(QFont::StyleNormal) << 700 << int(QFont::StyleNormal);
        QTest::newRow("oblique reads as italic") << 400 << int(QFont::StyleOblique) << 400 << int(QFont::StyleItalic);
    }

    void fontWeightAndStyle()
    {
        QFETCH(int, weight);
        QFETCH(int, style);
        QFETCH(int, readWeight);
        QFETCH(int, readStyle);
        WaterMarkDataManage* store = WaterMarkDataManage::instance();
        WaterMarkData d = textRecord();
        d.m_font.setWeight(QFont::Weight(weight));
        d.m_font.setStyle(QFont::Style(style));
        store->m_lstWaterMark = {d};
        QVERIFY(store->saveWaterMarkDataFile());
        store->m_lstWaterMark.clear();
        QVERIFY(store->loadWaterMarkDataFile());
        QCOMPARE(int(store->m_lstWaterMark.at(0).m_font.weight()), readWeight);
        QCOMPARE(int(store->m_lstWaterMark.at(0).m_font.style()), readStyle);
    }

    // A row names the JSON key, the value put there, the field to look at afterwards and what it
    // must hold. The rules differ by field: some fall back to the default, others read as zero or
    // empty.
    void readerRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");   // undefined: the key is removed
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        const QVariant defaultMargins = QVariant::fromValue(QList<int>{-1, 60, 60, -1});
        // Fewer than four margins are dropped as a whole; the three given are not mixed with a
        // default.
        QTest::newRow("three margins keep the default")
            << "m_lstMargin" << QJsonValue("10;20;30;") << "margins" << defaultMargins;
        // The x reads as 0 and keeps its place, and the fifth value is dropped: "1;x;3;4;5;" gives
        // 1, 0, 3, 4.
        QTest::newRow("five margins take the first four")
            << "m_lstMargin" << QJsonValue("1;x;3;4;5;") << "margins" << QVariant::fromValue(QList<int>{1, 0, 3, 4});
        QTest::newRow("margins without trailing separator")
            << "m_lstMargin" << QJsonValue("5;6;7;8") << "margins" << QVariant::fromValue(QList<int>{5, 6, 7, 8});
        QTest::newRow("missing margins keep the default")
            << "m_lstMargin" << QJsonValue(QJsonValue::Undefined) << "margins" << defaultMargins;
        QTest::newRow("one size value keeps the picture's size")
            << "m_ItemSize" << QJsonValue("7;") << "size" << QVariant(QSize(-1, -1));
        QTest::newRow("extra size values are ignored")
            << "m_ItemSize" << QJsonValue("320;240;7;9;") << "size" << QVariant(QSize(320, 240));
        // Empty parts are skipped before the numbers are read: "abc;;55;" leaves "abc" and "55",
        // so 0 and 55. Were the empty part kept, the height would be 0.
        QTest::newRow("size part that is no number reads 0")
            << "m_ItemSize" << QJsonValue("abc;;55;") << "size" << QVariant(QSize(0, 55));
        // Unlike the margins, a missing opacity does not fall back to the default of 100.
        QTest::newRow("missing opacity reads 0")
            << "m_nOpacity" << QJsonValue(QJsonValue::Undefined) << "opacity" << QVariant(0);
        QTest::newRow("missing name reads empty")
            << "m_strWaterMarkName" << QJsonValue(QJsonValue::Undefined) << "name" << QVariant(QString());
        QTest::newRow("missing point size keeps 24")
            << "font_PointSize" << QJsonValue(QJsonValue::Undefined) << "pointSize" << QVariant(24);
        QTest::newRow("zero point size keeps 24") << "font_PointSize" << QJsonValue(0) << "pointSize" << QVariant(24);
        QTest::newRow("unparsable shadow colour is unset")
            << "m_clrShadow" << QJsonValue("nonsense") << "shadowColourValid" << QVariant(false);
        // A new record is a picture, but one read without this key becomes a text watermark.
        QTest::newRow("missing kind reads as text")
            << "m_bPic" << QJsonValue(QJsonValue::Undefined) << "pic" << QVariant(false);
        // The number is not turned into the string "12".
        QTest::newRow("number where a string belongs reads empty")
            << "m_strWaterMarkPath" << QJsonValue(12) << "path" << QVariant(QString());
        // The shadow as its edit controls allow it.
        QTest::newRow("blur 30 stays") << "m_Blur" << QJsonValue(30) << "blur" << QVariant(30);
        // Blur is held between 0 and 30, so a value from an edited file cannot ask for an enormous
        // blur.
        QTest::newRow("blur 100000 becomes 30") << "m_Blur" << QJsonValue(100000) << "blur" << QVariant(30);
        QTest::newRow("blur INT_MAX becomes 30") << "m_Blur" << QJsonValue(2147483647) << "blur" << QVariant(30);
        QTest::newRow("negative blur becomes 0") << "m_Blur" << QJsonValue(-5) << "blur" << QVariant(0);
        // Offsets are held between 0 and a limit of their own for each axis, 3840 across and 2160
        // down; the same 20000 therefore gives different results for x and y.
        QTest::newRow("x offset 20000 becomes 3840") << "m_OffsetX" << QJsonValue(20000) << "offsetX" << QVariant(3840);
        QTest::newRow("x offset INT_MAX becomes 3840")
            << "m_OffsetX" << QJsonValue(2147483647) << "offsetX" << QVariant(3840);
        QTest::newRow("y offset 20000 becomes 2160") << "m_OffsetY" << QJsonValue(20000) << "offsetY" << QVariant(2160);
        QTest::newRow("negative y offset becomes 0") << "m_OffsetY" << QJsonValue(-3) << "offsetY" << QVariant(0);
    }

    void readerRules()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        const WaterMarkData d = loadEdited([&](QJsonObject& o) {
            if (value.isUndefined())
                o.remove(key);
            else
                o.insert(key, value);
        });
        // Stays invalid if field matches none of the names below, so a misspelt name in a data row
        // fails the comparison instead of passing unnoticed.
        QVariant actual;
        if (field == QLatin1String("margins"))
            actual = QVariant::fromValue(d.m_lstMargin);
        else if (field == QLatin1String("size"))
            actual = d.m_ItemSize;
        else if (field == QLatin1String("opacity"))
            actual = d.m_nOpacity;
        else if (field == QLatin1String("name"))
            actual = d.m_strWaterMarkName;
        else if (field == QLatin1String("pointSize"))
            actual = d.m_font.pointSize();
        else if (field == QLatin1String("shadowColourValid"))
            actual = d.m_shadowParam.m_clrShadow.isValid();
        else if (field == QLatin1String("pic"))
            actual = d.m_bPic;
        else if (field == QLatin1String("path"))
            actual = d.m_strWaterMarkPath;
        else if (field == QLatin1String("blur"))
            actual = d.m_shadowParam.m_Blur;
        else if (field == QLatin1String("offsetX"))
            actual = d.m_shadowParam.m_OffsetX;
        else if (field == QLatin1String("offsetY"))
            actual = d.m_shadowParam.m_OffsetY;
        QCOMPARE(actual, expected);
    }

    // keptAsBad separates a well-formed file without watermarks from one that cannot be
    // understood; only the latter may hold something worth rescuing.
    void unusableFileIsNotLoaded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("keptAsBad");   // nothing of the user's is in an empty list
        QTest::newRow("empty object") << QByteArray("{}") << false;
        QTest::newRow("empty array") << QByteArray("{\"WaterMark\": []}") << false;
        QTest::newRow("not an array") << QByteArray("{\"WaterMark\": {\"m_bPic\": true}}") << true;
        // The array has entries but no object among them, so it counts as damaged and not as an
        // empty list.
        QTest::newRow("no objects in the array") << QByteArray("{\"WaterMark\": [1, \"two\", null]}") << true;
        QTest::newRow("cut short") << QByteArray("{\"WaterMark\": [ {\"m_strWaterMarkName\": \"A\"") << true;
        // Zero bytes are not valid JSON, so this is treated as damage, unlike "{}".
        QTest::newRow("empty file") << QByteArray() << true;
        // The length is given because the data contains zero bytes, at which a plain C string
        // would end: 8 bytes and 3 zeros make 11.
        QTest::newRow("binary garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << true;
    }

    void unusableFileIsNotLoaded()
    {
        // The list already holds the user's watermarks; a bad file neither
        // replaces nor adds to them, and is itself left as it is.
        QFETCH(QByteArray, bytes);
        QFETCH(bool, keptAsBad);
        WaterMarkDataManage* store = WaterMarkDataManage::instance();
        const QString bad = listFile() + QStringLiteral(".bad");
        QFile::remove(bad);
        QVERIFY(writeBytes(listFile(), bytes));
        store->m_lstWaterMark = {pictureRecord(), textRecord()};
        QVERIFY(!store->loadWaterMarkDataFile());
        QCOMPARE(store->m_lstWaterMark.size(), 2);
        QVERIFY(store->m_lstWaterMark.at(0) == pictureRecord());
        QVERIFY(store->m_lstWaterMark.at(1) == textRecord());
        // Loading leaves the damaged file in place; it is copied, not moved.
        QCOMPARE(readBytes(listFile()), bytes);
        // The next save replaces the file; the damaged one is kept beside it.
        QCOMPARE(QFile::exists(bad), keptAsBad);
        // The copy was looked for before this save, so it is the load that makes it. The save then
        // has to leave the copy's bytes alone.
        QVERIFY(store->saveWaterMarkDataFile());
        if (keptAsBad)
            QCOMPARE(readBytes(bad), bytes);
    }

    void missingFileIsNotLoaded()
    {
        WaterMarkDataManage* store = WaterMarkDataManage::instance();
        // Makes sure init() really removed the file, without which the next check would prove
        // nothing.
        QVERIFY(!QFile::exists(listFile()));
        QVERIFY(!store->loadWaterMarkDataFile());
        QVERIFY(store->m_lstWaterMark.isEmpty());
        // A failed load must not create an empty file as a side effect.
        QVERIFY(!QFile::exists(listFile()));
    }

    // Saving an empty list is refused and reported as false, so a list that is empty because
    // loading failed cannot wipe out the file.
    void emptyListWritesNothing()
    {
        WaterMarkDataManage* store = WaterMarkDataManage::instance();
        store->m_lstWaterMark = {pictureRecord()};
        QVERIFY(store->saveWaterMarkDataFile());
        const QByteArray before = readBytes(listFile());
        store->m_lstWaterMark.clear();
        QVERIFY(!store->saveWaterMarkDataFile());
        QCOMPARE(readBytes(listFile()), before);
    }

    void failedSaveKeepsTheOldFile()
    {
        // A write that fails half way (here: the file-size limit, as a full
        // disk would) must leave the previous list whole and report failure.
        WaterMarkDataManage* store = WaterMarkDataManage::instance();
        store->m_lstWaterMark = {pictureRecord()};
        QVERIFY(store->saveWaterMarkDataFile());
        const QByteArray before = readBytes(listFile());
        // Guards the comparison further down: two unreadable files would also compare equal, as
        // two empty arrays.
        QVERIFY(before.size() > 200);

        // Fifty records are far larger than the one saved before, so the new file is sure to run
        // into the limit set below.
        QList<WaterMarkData> many;
        for (int i = 0; i < 50; ++i) {
            WaterMarkData d = textRecord();
            d.m_strWaterMarkName = QStringLiteral("Mark %1").arg(i);
            many.append(d);
        }
        store->m_lstWaterMark = many;

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the save can report.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // 100 bytes more than the old file, so the write starts well and breaks off part way: with
        // an old file of 600 bytes it would stop at 700. Only the soft limit is lowered, because
        // an ordinary process may raise that again up to the hard one.
        small.rlim_cur = rlim_t(before.size() + 100);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked later, since the limit and the signal handler must be
        // restored first: a failing check would leave the function with both still changed, and
        // the limit applies to every file the process writes.
        const bool saved_ok = store->saveWaterMarkDataFile();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved_ok);
        QCOMPARE(readBytes(listFile()), before);
        // No half-written companion is left beside it.
        const QStringList left = QDir(folder()).entryList({QStringLiteral("WaterMark.json*")}, QDir::Files);
        // The trailing star in the pattern also matches a temporary file or a ".bad" copy named
        // after the list, so exactly one name means that neither is there.
        QCOMPARE(left, QStringList{QStringLiteral("WaterMark.json")});

        // And with room again the new list goes in whole.
        QVERIFY(store->saveWaterMarkDataFile());
        store->m_lstWaterMark.clear();
        QVERIFY(store->loadWaterMarkDataFile());
        QCOMPARE(store->m_lstWaterMark.size(), 50);
        // The last record is compared because a file cut short would lose its end first.
        QVERIFY(store->m_lstWaterMark.at(49) == many.at(49));
    }
};

// Creates the application object before any test runs, which the fonts in the records need. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TstWaterMarkData)
#include "tst_watermarkdata.moc"
