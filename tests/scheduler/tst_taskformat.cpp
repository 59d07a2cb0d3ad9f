// The task records and the texts they travel in to the task daemon: recinfo JSON, weekday
// masks, equality, and where the daemon's files live.
#include "scheduler/recordinfo.h"
#include "scheduler/taskdaemonpaths.h"
#include "scheduler/taskformat.h"
#include "scheduler/taskinfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Checks the conversions between the task structs and their text forms by calling them directly,
// with no daemon involved. The two sample builders supply records whose fields differ from the
// defaults, so a field lost on the way shows up as a mismatch. A data-driven slot takes its rows
// from the function of the same name plus _data, which Qt Test runs first. The metatype
// declarations let whole RecordInfo and TaskInfo values stand in those rows as columns. The last
// slot works on the environment instead and compares it with the paths the daemon uses.
Q_DECLARE_METATYPE(RecordInfo)
Q_DECLARE_METATYPE(TaskInfo)

class TstTaskFormat : public QObject
{
    Q_OBJECT
private slots:
    void recInfo_roundTripKeepsEveryField_data();
    void recInfo_roundTripKeepsEveryField();
    void convertRecInfo_writesIndentedSortedJson();
    void convertRecInfo_invalidDateIsNull();
    void parseRecInfo_nonObjectGivesDefaults_data();
    void parseRecInfo_nonObjectGivesDefaults();
    void parseRecInfo_emptyObjectGivesZeros();
    void parseRecInfo_readsLocalTimeWithoutOffset();

    void week2Str_writesSundayFirst_data();
    void week2Str_writesSundayFirst();
    void str2week_readsFieldKAsBitKMinus1_data();
    void str2week_readsFieldKAsBitKMinus1();
    void weekRoundTrip_keepsEveryMask();

    void taskInfo_equalityComparesEveryField_data();
    void taskInfo_equalityComparesEveryField();
    void taskInfo_defaults();

    void daemonPaths_followXdgFolders();
};

// Every field differs from what a default RecordInfo holds (1, 1, the current time, 180, false, 1,
// 0), so a field that a conversion skips cannot match by accident. A field added to RecordInfo
// needs a non-default value here to be covered by the round trip.
static RecordInfo sampleRecord()
{
    RecordInfo r;
    r.recwhat = 4;
    r.stop = 2;
    // The 250 ms check that the fraction survives the text form; a format in whole seconds would
    // bring back 10:33:00.000 and fail the date comparison.
    r.date = QDateTime(QDate(2026, 12, 6), QTime(10, 33, 0, 250));
    r.length = 5000000000LL; // beyond 32 bits: the length is a 64-bit value
    r.loop = true;
    r.nloop = 3;
    r.completedtask = 2;
    return r;
}

// A weekday task with every field set, the base the equality cases change one field of.
static TaskInfo sampleTask()
{
    TaskInfo t;
    t.name = QStringLiteral("New task");
    t.enable = true;
    t.repeat = true;
    // 0x3e is binary 0111110: bits 1 to 5 (Monday to Friday) are set, bit 0 (Sunday) and bit 6
    // (Saturday) are clear.
    t.week = 0x3e;
    t.date = QStringLiteral("12-06-2026 10:30:00");
    t.recInfo = sampleRecord();
    return t;
}

void TstTaskFormat::recInfo_roundTripKeepsEveryField_data()
{
    QTest::addColumn<RecordInfo>("record");
    RecordInfo defaults;
    // The clock's current milliseconds go into this row, so the round trip also meets a fraction
    // other than the sample's 250.
    defaults.date = QDateTime::currentDateTime();
    QTest::newRow("defaults") << defaults;
    QTest::newRow("every field set") << sampleRecord();
    RecordInfo noDate = sampleRecord();
    // An invalid date has to come back invalid, and not as the current time that a default
    // RecordInfo starts with.
    noDate.date = QDateTime();
    QTest::newRow("invalid stop date") << noDate;
}

// The fields are compared one by one before the whole record, so that a failure names the field.
// The final operator== then shows that equality agrees with that list.
void TstTaskFormat::recInfo_roundTripKeepsEveryField()
{
    QFETCH(RecordInfo, record);
    const RecordInfo back = parseRecInfo(convertRecInfo(record));
    QCOMPARE(back.recwhat, record.recwhat);
    QCOMPARE(back.stop, record.stop);
    QCOMPARE(back.date, record.date);
    // For the row without a date this states outright that the result is invalid, without leaning
    // on how two invalid dates compare.
    QCOMPARE(back.date.isValid(), record.date.isValid());
    QCOMPARE(back.length, record.length);
    QCOMPARE(back.loop, record.loop);
    QCOMPARE(back.nloop, record.nloop);
    QCOMPARE(back.completedtask, record.completedtask);
    QVERIFY(back == record);
}

void TstTaskFormat::convertRecInfo_writesIndentedSortedJson()
{
    // Stored by the daemon byte for byte: the exact form matters to older stores.
    RecordInfo r = sampleRecord();
    r.length = 600;
    r.date = QDateTime(QDate(2026, 12, 6), QTime(10, 33, 0));
    // The keys stand in alphabetical order, as QJsonObject keeps them, with four spaces of indent
    // and a newline at the end. The date carries its milliseconds even when they are zero, and no
    // offset, because it is a local time.
    const QString expected = QStringLiteral(
        "{\n"
        "    \"completedtask\": 2,\n"
        "    \"date\": \"2026-12-06T10:33:00.000\",\n"
        "    \"length\": 600,\n"
        "    \"loop\": true,\n"
        "    \"nloop\": 3,\n"
        "    \"recwhat\": 4,\n"
        "    \"stop\": 2\n"
        "}\n");
    QCOMPARE(convertRecInfo(r), expected);
}

// The date key stays in the text with a null value instead of being left out; the invalid-date row
// of the round trip reads that null back.
void TstTaskFormat::convertRecInfo_invalidDateIsNull()
{
    RecordInfo r;
    r.date = QDateTime();
    const QJsonObject obj = QJsonDocument::fromJson(convertRecInfo(r).toUtf8()).object();
    QVERIFY(obj.contains("date"));
    QVERIFY(obj.value("date").isNull());
}

// The array row is valid JSON, so it shows that a successful parse is not enough: the top level
// must be an object. The broken object and the prose already fail in the parser.
void TstTaskFormat::parseRecInfo_nonObjectGivesDefaults_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("array") << QStringLiteral("[1, 2]");
    QTest::newRow("number") << QStringLiteral("42");
    QTest::newRow("string") << QStringLiteral("\"recwhat\"");
    QTest::newRow("broken object") << QStringLiteral("{\"recwhat\": 2,");
    QTest::newRow("prose") << QStringLiteral("record the screen");
}

// Text that holds no object gives the values of a freshly made RecordInfo. This must stay apart
// from an empty object, which gives zeros in the next test.
void TstTaskFormat::parseRecInfo_nonObjectGivesDefaults()
{
    QFETCH(QString, text);
    // The default stop date is the moment of the call, so it can only be bracketed between two
    // clock readings; a second of slack is allowed on either side.
    const QDateTime before = QDateTime::currentDateTime();
    const RecordInfo r = parseRecInfo(text);
    QCOMPARE(r.recwhat, 1);
    QCOMPARE(r.stop, 1);
    QCOMPARE(r.length, qint64(180));
    QCOMPARE(r.loop, false);
    QCOMPARE(r.nloop, 1);
    QCOMPARE(r.completedtask, 0);
    QVERIFY(r.date.isValid());
    QVERIFY(r.date >= before.addSecs(-1) && r.date <= QDateTime::currentDateTime().addSecs(1));
}

// Keys missing from a real object read as 0, false and an invalid date, not as the defaults. So
// "{}" gives stop 0 and length 0, where unreadable text gives stop 1 and length 180.
void TstTaskFormat::parseRecInfo_emptyObjectGivesZeros()
{
    const RecordInfo r = parseRecInfo(QStringLiteral("{}"));
    QCOMPARE(r.recwhat, 0);
    QCOMPARE(r.stop, 0);
    QCOMPARE(r.length, qint64(0));
    QCOMPARE(r.loop, false);
    QCOMPARE(r.nloop, 0);
    QCOMPARE(r.completedtask, 0);
    QVERIFY(!r.date.isValid());

    // A present but unparsable date is just as invalid.
    QVERIFY(!parseRecInfo(QStringLiteral("{\"date\": \"tomorrow\"}")).date.isValid());
}

// A date without an offset must be read as local time; read as UTC, 10:33 would move by the
// machine's offset. The time spec is checked as well because QDateTime equality compares instants:
// on a machine set to UTC, a UTC value would pass the first comparison.
void TstTaskFormat::parseRecInfo_readsLocalTimeWithoutOffset()
{
    const RecordInfo r = parseRecInfo(
        QStringLiteral("{\"date\": \"2026-12-06T10:33:00.000\", \"stop\": 1, \"recwhat\": 2}"));
    QCOMPARE(r.date, QDateTime(QDate(2026, 12, 6), QTime(10, 33, 0)));
    QCOMPARE(r.date.timeSpec(), Qt::LocalTime);
    QCOMPARE(r.recwhat, 2);
    QCOMPARE(r.stop, 1);
}

// Bit k of the mask becomes field k + 1 of the text. So 64, which is bit 6, puts its 1 in the
// seventh field, and 0x3e, bits 1 to 5, fills fields 2 to 6.
void TstTaskFormat::week2Str_writesSundayFirst_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "0,0,0,0,0,0,0";
    QTest::newRow("every day") << 0x7f << "1,1,1,1,1,1,1";
    QTest::newRow("Sunday") << 1 << "1,0,0,0,0,0,0";
    QTest::newRow("Monday") << 2 << "0,1,0,0,0,0,0";
    QTest::newRow("Saturday") << 64 << "0,0,0,0,0,0,1";
    QTest::newRow("weekdays") << 0x3e << "0,1,1,1,1,1,0";
}

void TstTaskFormat::week2Str_writesSundayFirst()
{
    QFETCH(int, mask);
    QFETCH(QString, text);
    QCOMPARE(week2Str(short(mask)), text);
}

// A text with fewer than seven fields stands for every day (127), while seven zeros are a proper
// mask of 0. The two must not be confused: one runs daily, the other on no weekday.
void TstTaskFormat::str2week_readsFieldKAsBitKMinus1_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mask");
    QTest::newRow("empty text: every day") << "" << 127;
    QTest::newRow("six fields: every day") << "1,1,1,1,1,1" << 127;
    QTest::newRow("seven zeros") << "0,0,0,0,0,0,0" << 0;
    QTest::newRow("all set") << "1,1,1,1,1,1,1" << 127;
    // A task saved for Monday must fire on Monday, not Friday.
    QTest::newRow("field 1 is Sunday") << "1,0,0,0,0,0,0" << 1;
    QTest::newRow("field 2 is Monday") << "0,1,0,0,0,0,0" << 2;
    QTest::newRow("field 7 is Saturday") << "0,0,0,0,0,0,1" << 64;
    // With a space in front, the field is not read as set. The text still has seven fields, so the
    // every-day rule for short texts does not apply and the mask is 0.
    QTest::newRow("leading space does not count") << "0, 1,0,0,0,0,0" << 0;
    QTest::newRow("the word true does not count") << "true,0,0,0,0,0,0" << 0;
    // Splitting has to keep the empty parts. Seven fields with a 1 in the second and the seventh
    // give 2 | 64 = 66; with the empty ones dropped two fields would remain, and the rule for
    // short texts would give 127.
    QTest::newRow("empty fields kept in place") << ",1,,,,,1" << (2 | 64);
    // The eighth and ninth fields have no weekday; taken over, they would set bits 7 and 8 and
    // give 384 instead of 0.
    QTest::newRow("fields past the seventh ignored") << "0,0,0,0,0,0,0,1,1" << 0;
}

void TstTaskFormat::str2week_readsFieldKAsBitKMinus1()
{
    QFETCH(QString, text);
    QFETCH(int, mask);
    QCOMPARE(int(str2week(text)), mask);
}

void TstTaskFormat::weekRoundTrip_keepsEveryMask()
{
    // These are all the masks seven weekday bits can form, so the two conversions are shown to be
    // exact inverses over the whole range.
    for (int mask = 0; mask <= 127; ++mask) {
        const short back = str2week(week2Str(short(mask)));
        if (back != mask)
            QFAIL(qPrintable(QStringLiteral("mask %1 came back as %2").arg(mask).arg(back)));
    }
}

// Apart from "same", each row changes one field of the base, so a comparison that forgets a field
// fails in the row named after it.
void TstTaskFormat::taskInfo_equalityComparesEveryField_data()
{
    QTest::addColumn<TaskInfo>("changed");
    QTest::addColumn<bool>("equal");

    const TaskInfo base = sampleTask();
    QTest::newRow("same") << base << true;
    // Applies the change to a copy of the base and returns the copy, so the rows do not affect one
    // another.
    auto with = [&](auto change) { TaskInfo t = base; change(t); return t; };
    QTest::newRow("name case") << with([](TaskInfo& t) { t.name = "New Task"; }) << false;
    QTest::newRow("enable") << with([](TaskInfo& t) { t.enable = false; }) << false;
    QTest::newRow("repeat") << with([](TaskInfo& t) { t.repeat = false; }) << false;
    // 0x3f adds bit 0, Sunday, to the base's 0x3e.
    QTest::newRow("week") << with([](TaskInfo& t) { t.week = 0x3f; }) << false;
    QTest::newRow("date") << with([](TaskInfo& t) { t.date = "12-06-2026 10:30:01"; }) << false;
    QTest::newRow("recwhat") << with([](TaskInfo& t) { t.recInfo.recwhat = 1; }) << false;
    QTest::newRow("stop") << with([](TaskInfo& t) { t.recInfo.stop = 1; }) << false;
    QTest::newRow("stop date")
        << with([](TaskInfo& t) { t.recInfo.date = t.recInfo.date.addSecs(60); }) << false;
    QTest::newRow("length") << with([](TaskInfo& t) { t.recInfo.length = 1; }) << false;
    QTest::newRow("loop") << with([](TaskInfo& t) { t.recInfo.loop = false; }) << false;
    QTest::newRow("nloop") << with([](TaskInfo& t) { t.recInfo.nloop = 1; }) << false;
    QTest::newRow("completedtask") << with([](TaskInfo& t) { t.recInfo.completedtask = 0; })
                                   << false;
}

// The base is built again here and still equals the one in the rows, because sampleTask() uses
// fixed values and no clock. Both operators are checked so that they cannot drift apart.
void TstTaskFormat::taskInfo_equalityComparesEveryField()
{
    QFETCH(TaskInfo, changed);
    QFETCH(bool, equal);
    const TaskInfo base = sampleTask();
    QCOMPARE(changed == base, equal);
    QCOMPARE(changed != base, !equal);
}

void TstTaskFormat::taskInfo_defaults()
{
    const QDateTime before = QDateTime::currentDateTime();
    const TaskInfo t;
    QVERIFY(t.name.isEmpty());
    QVERIFY(t.date.isEmpty());
    QCOMPARE(t.enable, false);
    QCOMPARE(t.repeat, false);
    QCOMPARE(int(t.week), 0);
    QCOMPARE(t.recInfo.recwhat, 1);
    QCOMPARE(t.recInfo.stop, 1);
    QCOMPARE(t.recInfo.length, qint64(180));
    QCOMPARE(t.recInfo.loop, false);
    QCOMPARE(t.recInfo.nloop, 1);
    QCOMPARE(t.recInfo.completedtask, 0);
    // The default stop date is the moment of construction, so two default tasks made at different
    // times can be unequal.
    QVERIFY(t.recInfo.date >= before && t.recInfo.date <= QDateTime::currentDateTime());
}

void TstTaskFormat::daemonPaths_followXdgFolders()
{
    // The test runner gives every test its own runtime and data folders.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable reads as an empty string, and the expected paths below would then start at
    // the root folder; stopping here gives a clearer failure.
    QVERIFY(!runtime.isEmpty());
    QVERIFY(!data.isEmpty());
    QCOMPARE(TaskDaemonPaths::socketPath(), runtime + "/com.qz.vezadozaduzor");
    QCOMPARE(TaskDaemonPaths::storePath(), data + "/com.qz.vezadozaduzor/tasks.json");
    QCOMPARE(TaskDaemonPaths::logPath(), data + "/com.qz.vezadozaduzor/VEZAdozAduzor.log");
}

QTEST_GUILESS_MAIN(TstTaskFormat)
#include "tst_taskformat.moc"
