// The feedback job file: the exact bytes the form writes (declaration, root,
// node order, one-space indent, escaping) and the reading rules the uploader
// relies on (repeats, bad numbers, foreign roots, unknown tags, broken XML).
#include "feedback/feedbacktask.h"

#include "logging/ovlog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The tests on the node table, on saving and on reading each build their own FeedbackTask, so what
// passes between tests is only the log file inside m_dir, which init selects and cleanup removes.
// Two tests are table-driven: the _data function streams the rows, and the function of the same
// name then runs once per row and fetches the columns by name. Saved output is either compared
// with literal bytes or fed back through loadFrom. Reading tests mostly start from a record with
// preset values, so a field that should stay untouched shows it.
class FeedbackTaskTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nodeTable_allInNameOrderUrlLast();
    void nodeTable_needSendOrderSkipsUnknownKeepsRepeats();

    void saveTo_goldenBytes_data();
    void saveTo_goldenBytes();
    void saveTo_roundTripsEscapesAndNegativeNumbers();
    void saveTo_controlCharactersLeftOutSoTheJobStaysReadable();

    void loadFrom_rules_data();
    void loadFrom_rules();
    void loadFrom_needSendListDistinctWithoutUrl();
    void loadFrom_addsToListsInsteadOfReplacing();
    void loadFrom_notXml_logsAndLeavesRecordUnchanged();

    void buildOSName_linuxWithThreeNumbers();

private:
    QString readLog() const;
    QTemporaryDir m_dir;
};

void FeedbackTaskTest::init()
{
    LogResetForTest();
    SetLogfile(qPrintable(m_dir.filePath("test.log")));
}

void FeedbackTaskTest::cleanup()
{
    // The reset comes before the removal, and the removal lets the next test start with no old
    // lines; loadFrom_notXml_logsAndLeavesRecordUnchanged counts matches over the whole file. A
    // test that logged nothing leaves no file, and the failed remove is ignored.
    LogResetForTest();
    QFile::remove(m_dir.filePath("test.log"));
}

QString FeedbackTaskTest::readLog() const
{
    QFile file(m_dir.filePath("test.log"));
    // A log that cannot be opened reads as empty text, so a test that counts messages sees 0 and
    // fails on its own comparison.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

static QStringList names(const QList<XmlNodeMap>& nodes)
{
    // Reduces the table to its tags in table order, repeats included, so one QCOMPARE checks
    // order, count and spelling together.
    QStringList out;
    for (const XmlNodeMap& node : nodes)
        out << QString::fromLatin1(node.name);
    return out;
}

void FeedbackTaskTest::nodeTable_allInNameOrderUrlLast()
{
    FeedbackTask task;
    task.setNeedSendNodes({"email"}); // ignored when all nodes are asked for
    QList<XmlNodeMap> nodes;
    // The first flag adds the url entry and the second asks for the whole table in place of the
    // need-send list, which here would have given email alone.
    task.getNeededNode(nodes, true, true);
    QCOMPARE(names(nodes), QStringList({"affiliate_id", "attach_file", "brand_id", "content", "email", "level",
                                        "log_file", "name", "os", "product_id", "product_name",
                                        "product_version", "rating", "summary", "type", "url"}));
    // Kinds as the file and the post treat them.
    QCOMPARE(nodes.at(1).kind, int(XmlNodeMap::TextList));
    // Index 9 is product_id in the order checked above, just as 1 is attach_file and 0 is
    // affiliate_id. A new tag that sorts before one of them shifts these positions.
    QCOMPARE(nodes.at(9).kind, int(XmlNodeMap::Integer));
    QCOMPARE(nodes.at(0).kind, int(XmlNodeMap::Text));

    QList<XmlNodeMap> withoutUrl;
    task.getNeededNode(withoutUrl, false, true);
    // The 16 entries above less url.
    QCOMPARE(withoutUrl.size(), 15);
    QVERIFY(!names(withoutUrl).contains("url"));
}

void FeedbackTaskTest::nodeTable_needSendOrderSkipsUnknownKeepsRepeats()
{
    FeedbackTask task;
    // Five names give three entries: bogus is no known tag, and Email fails because tags match by
    // exact case. The second type stays, since the table does not remove duplicates.
    task.setNeedSendNodes({"type", "bogus", "email", "type", "Email"});
    QList<XmlNodeMap> nodes;
    task.getNeededNode(nodes, false, false);
    QCOMPARE(names(nodes), QStringList({"type", "email", "type"}));

    // The entries stand for the record's own fields.
    task.setType(7);
    // The value was set after the table was built and is still seen through the entry, so an entry
    // points into the task and must not be used once the task is gone.
    QCOMPARE(*nodes.at(0).integer, 7);
}

void FeedbackTaskTest::saveTo_goldenBytes_data()
{
    // Rows must stream their values in this column order, and saveTo_goldenBytes must fetch each
    // column by the same name and type.
    QTest::addColumn<QStringList>("needSend");
    QTest::addColumn<QStringList>("attachments");
    QTest::addColumn<int>("productId");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QByteArray>("expected");

    // Every row is wrapped in the same head and tail. No row lists url as a node to send, yet the
    // tail holds it: saveTo writes url last whatever the list says.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feedback>\n";
    const QByteArray tail = " <url>https://example.test/fb</url>\n</feedback>\n";

    // The content x is set on the task but not listed, so it must not reach the file.
    QTest::newRow("empty need-send list") << QStringList() << QStringList() << 0 << QString("x")
                                          << head + tail;
    // By name, content would come before email; the reverse order here shows that the need-send
    // list decides the order.
    QTest::newRow("email then content")
        << QStringList({"email", "content"}) << QStringList() << 0 << QString("Hello")
        << head + " <email>a@b.c</email>\n <content>Hello</content>\n" + tail;
    // A null string still gives an opening and a closing tag, not a self-closing element and not a
    // missing one.
    QTest::newRow("empty text keeps both tags")
        << QStringList({"content", "summary"}) << QStringList() << 0 << QString()
        << head + " <content></content>\n <summary></summary>\n" + tail;
    // The paths are deliberately out of alphabetical order: c, a, b must come out as c, a, b. One
    // list entry expands into three elements in its own place, ahead of email.
    QTest::newRow("three attachments in list order")
        << QStringList({"attach_file", "email"}) << QStringList({"/t/c.png", "/t/a.txt", "/t/b.log"}) << 0
        << QString() << head + " <attach_file>/t/c.png</attach_file>\n <attach_file>/t/a.txt</attach_file>\n"
                              " <attach_file>/t/b.log</attach_file>\n <email>a@b.c</email>\n" + tail;
    // Unlike empty text, an empty list writes nothing, although attach_file was asked for.
    QTest::newRow("no attachments, no element")
        << QStringList({"attach_file", "email"}) << QStringList() << 0 << QString()
        << head + " <email>a@b.c</email>\n" + tail;
    QTest::newRow("negative number") << QStringList({"product_id"}) << QStringList() << -5 << QString()
                                     << head + " <product_id>-5</product_id>\n" + tail;
    QTest::newRow("ampersand and angle bracket escaped")
        << QStringList({"content"}) << QStringList() << 0 << QString("Tom & Jerry <3")
        << head + " <content>Tom &amp; Jerry &lt;3</content>\n" + tail;
    // The characters go out as raw UTF-8 bytes, not as numeric character references.
    QTest::newRow("non-ASCII as UTF-8") << QStringList({"content"}) << QStringList() << 0
                                        << QString::fromUtf8("Grüße, 录屏")
                                        << head + " <content>" + QString::fromUtf8("Grüße, 录屏").toUtf8()
                                               + "</content>\n" + tail;
}

void FeedbackTaskTest::saveTo_goldenBytes()
{
    QFETCH(QStringList, needSend);
    QFETCH(QStringList, attachments);
    QFETCH(int, productId);
    QFETCH(QString, content);
    QFETCH(QByteArray, expected);

    FeedbackTask task;
    task.setFeedbackUrl("https://example.test/fb");
    task.setEmail("a@b.c");
    task.setContent(content);
    task.setProduct(productId);
    for (const QString& path : attachments)
        task.addAttachment(path);
    task.setNeedSendNodes(needSend);

    // The buffer starts non-empty to show that saveTo replaces its contents; appending would leave
    // this text ahead of the declaration.
    QByteArray out = "left over";
    QVERIFY(task.saveTo(out));
    QCOMPARE(out, expected);
}

void FeedbackTaskTest::saveTo_roundTripsEscapesAndNegativeNumbers()
{
    FeedbackTask written;
    // The address carries an ampersand and angle brackets, so the url element needs escaping as
    // much as the listed nodes do. It is compared below without being in the need-send list.
    written.setFeedbackUrl("https://example.test/fb?a=1&b=<2>");
    written.setProduct(-5);
    written.setRateLevel(0);
    written.setContent("if (a < b && c > d) \"quoted\" 'single'\nsecond line");
    written.addAttachment("/tmp/one & two.txt");
    written.setNeedSendNodes({"product_id", "rating", "content", "attach_file"});
    QByteArray bytes;
    written.saveTo(bytes);

    FeedbackTask read;
    QVERIFY(read.loadFrom(bytes));
    QCOMPARE(read.feedbackUrl(), written.feedbackUrl());
    QCOMPARE(read.rateLevel(), 0);
    QCOMPARE(read.product(), -5);
    QCOMPARE(read.content(), written.content());
    QCOMPARE(read.attachments(), QList<QString>({"/tmp/one & two.txt"}));
}

void FeedbackTaskTest::saveTo_controlCharactersLeftOutSoTheJobStaysReadable()
{
    // Pasted text can hold characters that XML cannot carry at all; the job
    // must still be readable by the uploader, or the whole report is lost.
    FeedbackTask written;
    // XML 1.0 forbids U+001B, U+0001 and U+FFFF even as references, while tab and newline are
    // allowed. Only the escape character itself goes; the [0m after it is ordinary text and stays.
    // The camera emoji lies above U+FFFF and takes two QChars, so a filter that judges each unit
    // alone must not drop its surrogates.
    written.setContent(QString("line one\tcol\nline two") + QChar(0x1b) + "[0m" + QChar(0x01) + QChar(0xFFFF)
                       + QString::fromUtf8(" end 🎥"));
    written.setNeedSendNodes({"content"});
    QByteArray bytes;
    written.saveTo(bytes);

    FeedbackTask read;
    QVERIFY(read.loadFrom(bytes));
    QCOMPARE(read.content(), QString::fromUtf8("line one\tcol\nline two[0m end 🎥"));
}

void FeedbackTaskTest::loadFrom_rules_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("productId");
    QTest::addColumn<QStringList>("attachments");

    QTest::newRow("repeated email keeps the last")
        << QByteArray("<feedback><email>first@x.y</email><email>second@x.y</email></feedback>")
        << "second@x.y" << 42 << QStringList();
    // A text field is overwritten by a repeat, but a list field grows by one entry per element, in
    // document order.
    QTest::newRow("repeated attach_file appends")
        << QByteArray("<feedback><attach_file>/a</attach_file><attach_file>/b</attach_file></feedback>")
        << "keep@x.y" << 42 << QStringList({"/a", "/b"});
    // The leading 12 is not salvaged: the whole text must be a number. The result is 0, not the
    // preset 42, so a bad value still overwrites the field.
    QTest::newRow("non-numeric product id gives 0")
        << QByteArray("<feedback><product_id>12ab</product_id></feedback>") << "keep@x.y" << 0 << QStringList();
    // 2147483648 is one more than a signed 32-bit integer can hold; it must become 0 and not wrap
    // to a negative id. The next row has the last value that fits.
    QTest::newRow("product id beyond 32 bits gives 0")
        << QByteArray("<feedback><product_id>2147483648</product_id></feedback>") << "keep@x.y" << 0
        << QStringList();
    QTest::newRow("largest 32-bit product id")
        << QByteArray("<feedback><product_id>2147483647</product_id></feedback>") << "keep@x.y" << 2147483647
        << QStringList();
    QTest::newRow("foreign root is read")
        << QByteArray("<?xml version=\"1.0\"?><report><email>r@x.y</email></report>") << "r@x.y" << 42
        << QStringList();
    // Neither mail nor Email equals the tag email, as the comparison is case-sensitive. The load
    // still succeeds.
    QTest::newRow("unknown tag ignored")
        << QByteArray("<feedback><mail>u@x.y</mail><Email>v@x.y</Email></feedback>") << "keep@x.y" << 42
        << QStringList();
    // Only direct children of the root count, so an email inside group is passed over.
    QTest::newRow("deeper elements not visited")
        << QByteArray("<feedback><group><email>deep@x.y</email></group></feedback>") << "keep@x.y" << 42
        << QStringList();
}

void FeedbackTaskTest::loadFrom_rules()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, email);
    QFETCH(int, productId);
    QFETCH(QStringList, attachments);

    FeedbackTask task;
    task.setEmail("keep@x.y");
    task.setProduct(42);
    QVERIFY(task.loadFrom(xml));
    QCOMPARE(task.email(), email);
    QCOMPARE(task.product(), productId);
    QCOMPARE(task.attachments(), QList<QString>(attachments));
    // Only these two rows hold no recognised tag, so only they expect an empty need-send list. The
    // strings must match the row names exactly, or the check is skipped for that row.
    if (QTest::currentDataTag() == QByteArray("unknown tag ignored")
        || QTest::currentDataTag() == QByteArray("deeper elements not visited"))
        QVERIFY(task.needSendNodes().isEmpty());
}

void FeedbackTaskTest::loadFrom_needSendListDistinctWithoutUrl()
{
    FeedbackTask task;
    // Email and attach_file each appear twice but are listed once, and url sets its field without
    // joining the list, which leaves four names.
    QVERIFY(task.loadFrom("<feedback><email>a@b.c</email><content>x</content><url>https://e.test/</url>"
                          "<attach_file>/1</attach_file><attach_file>/2</attach_file><email>d@e.f</email>"
                          "<type>3</type></feedback>"));
    QStringList nodes = task.needSendNodes();
    // Sorted first, because the test fixes which names are listed and not their order.
    nodes.sort();
    QCOMPARE(nodes, QStringList({"attach_file", "content", "email", "type"}));
    QCOMPARE(task.feedbackUrl(), QString("https://e.test/"));
    QCOMPARE(task.type(), 3);
}

void FeedbackTaskTest::loadFrom_addsToListsInsteadOfReplacing()
{
    FeedbackTask task;
    task.addAttachment("/already");
    task.setNeedSendNodes({"summary"});
    task.setSummary("kept");
    // The input has no summary element, so both its text and its place in the need-send list must
    // survive the load.
    QVERIFY(task.loadFrom("<feedback><attach_file>/new</attach_file></feedback>"));
    QCOMPARE(task.attachments(), QList<QString>({"/already", "/new"}));
    QStringList nodes = task.needSendNodes();
    nodes.sort();
    QCOMPARE(nodes, QStringList({"attach_file", "summary"}));
    QCOMPARE(task.summary(), QString("kept"));
}

void FeedbackTaskTest::loadFrom_notXml_logsAndLeavesRecordUnchanged()
{
    FeedbackTask task;
    task.setEmail("keep@x.y");
    task.setNeedSendNodes({"email"});
    QVERIFY(!task.loadFrom("this is <not xml"));
    QVERIFY(!task.loadFrom("<feedback><email>half@x.y</email>"));
    QCOMPARE(task.email(), QString("keep@x.y"));
    QCOMPARE(task.needSendNodes(), QList<QString>({"email"}));
    const QString log = readLog();
    // One line for each failed load.
    QCOMPARE(log.count("E [FEEDBACK] XML file analysis error !!!"), 2);
}

void FeedbackTaskTest::buildOSName_linuxWithThreeNumbers()
{
    const QString name = FeedbackTask::buildOSName();
    QVERIFY2(QRegularExpression("^LINUX64\\d+\\.\\d+\\.\\d+$").match(name).hasMatch(), qPrintable(name));
    // The leading numbers of the distribution's version, missing parts 0.
    const QStringList parts = QSysInfo::productVersion().split('.');
    // A version that does not start with a whole number leaves ok false, and then only the pattern
    // above is checked.
    bool ok = false;
    const int major = parts.value(0).toInt(&ok);
    // The dot after the number keeps a major of 2 from matching a name built from 22.
    if (ok)
        QVERIFY2(name.startsWith(QString("LINUX64%1.").arg(major)), qPrintable(name));
    // With a bare version such as 12, the name must be LINUX6412.0.0.
    if (parts.size() == 1 && ok)
        QCOMPARE(name, QString("LINUX64%1.0.0").arg(major));
}

// No display is needed: this main creates a QCoreApplication only.
QTEST_GUILESS_MAIN(FeedbackTaskTest)
#include "tst_feedbacktask.moc"
