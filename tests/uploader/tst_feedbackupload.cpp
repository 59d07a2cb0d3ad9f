// The upload of a feedback job against a loopback HTTP(S) endpoint: the parts
// of the multipart post and their order, the file parts, the status codes
// that count as success, transfer errors with their text in the log, and a
// certificate that is not trusted.
#include "feedback/feedbacktask.h"
#include "loopbackserver.h"
#include "untrustedtls.h"

#include "logging/ovlog.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// Cases run the task through send() and then check two sides of the same post: what the endpoint
// recorded in server.requests, and what the task wrote to the log file in m_dir.
class FeedbackUploadTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void post_thirteenTextPartsInNameOrder();
    void post_fileParts_attachmentsAndArchive();
    void post_leavesOutDevicesFoldersAndOversizedFiles();
    void status_data();
    void status();
    void transferError_failsWithErrorText_data();
    void transferError_failsWithErrorText();
    void tls_untrustedCertificateFails();
    void tricklingServer_endsByTheDeadline();

private:
    bool send(FeedbackTask& task);
    QString readLog() const;
    QString writeFile(const QString& name, const QByteArray& content);
    QTemporaryDir m_dir;
};

void FeedbackUploadTest::init()
{
    // The log is detached and the old file removed before the new file is set, so a contains()
    // check can't be met by a line left from the case before.
    LogResetForTest();
    QFile::remove(m_dir.filePath("upload.log"));
    SetLogfile(qPrintable(m_dir.filePath("upload.log")));
}

void FeedbackUploadTest::cleanup()
{
    // Qt Test calls cleanup() after a failed case too, so the next one starts from a reset log
    // either way.
    LogResetForTest();
}

// sendFeedback blocks its thread, so it runs on another one while this
// thread's event loop serves the endpoint.
bool FeedbackUploadTest::send(FeedbackTask& task)
{
    // The worker writes ok and this thread reads it after wait() has returned; wait() orders the
    // two accesses, so no atomic is needed.
    bool ok = false;
    // The lambda holds ok and task by reference. This function must therefore not return while the
    // thread still runs.
    std::unique_ptr<QThread> thread(QThread::create([&] { ok = task.sendFeedback(); }));
    thread->start();
    QDeadlineTimer deadline(30000);
    // qWait processes events, and that is what lets the endpoint accept, read and answer. A plain
    // wait() here would leave the post without an answer.
    while (!thread->isFinished() && !deadline.hasExpired())
        QTest::qWait(10);
    // remainingTime() is 0 once the 30 s are over, so the wait is raised to 1 ms. A thread that
    // has already finished returns at once.
    if (!thread->wait(deadline.remainingTime() > 0 ? deadline.remainingTime() : 1)) {
        qWarning("sendFeedback did not return");
        // This wait has no limit: destroying a running QThread aborts the program, and the lambda
        // still refers to locals of this function.
        thread->wait();
    }
    return ok;
}

// A log that can't be opened reads as an empty string. Checks for a line then fail, but a check
// that something is absent would pass, so pair it with a check for a line that is there.
QString FeedbackUploadTest::readLog() const
{
    QFile file(m_dir.filePath("upload.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Returns the full path for use as an attachment, or an empty string when the file can't be
// opened. The QFile closes on return, which flushes the bytes before the post reads them.
QString FeedbackUploadTest::writeFile(const QString& name, const QByteArray& content)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return file.fileName();
}

void FeedbackUploadTest::post_thirteenTextPartsInNameOrder()
{
    LoopbackServer server;
    QVERIFY(server.listen());

    // A job as the uploader reads it: no archive, no attachments, a stale "os".
    FeedbackTask task;
    // The job carries the endpoint's own address, so it is put together after listen(). The
    // "&amp;" in the content must reach the server as a plain "&".
    const QByteArray job = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feedback>\n"
                           " <brand_id>Recorder</brand_id>\n <product_id>1001</product_id>\n"
                           " <os>MAC6411.6.0</os>\n <type>3</type>\n <level>2</level>\n"
                           " <email>me@example.org</email>\n <content>Grüße &amp; more</content>\n"
                           " <url>" + server.url().toUtf8() + "</url>\n</feedback>\n";
    QVERIFY(task.loadFrom(job));
    QVERIFY(send(task));

    QCOMPARE(server.requests.size(), 1);
    // A reference into the server's list. No events are processed from here on, so no further
    // request can change the list under it.
    const RecordedRequest& request = server.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/feedback/post"));
    QVERIFY(request.header("content-type").startsWith("multipart/form-data"));
    // With an Expect header the client would hold the body back until the server answers 100
    // Continue.
    QVERIFY(!request.hasHeader("expect"));
    // The job names seven of these parts. The other six (affiliate_id, name, product_name,
    // product_version, rating and summary) are posted all the same, and the job's url is not a
    // part.
    QCOMPARE(request.partNames(),
             QList<QByteArray>({"affiliate_id", "brand_id", "content", "email", "level", "name", "os", "product_id",
                                "product_name", "product_version", "rating", "summary", "type"}));
    QHash<QByteArray, QByteArray> values;
    for (const RecordedPart& part : request.parts) {
        // A text part with a file name would be taken for an upload by the receiving form.
        QVERIFY2(!part.hasFileName, part.name.constData());
        values.insert(part.name, part.data);
    }
    // The job said MAC6411.6.0; the value posted is the system the uploader runs on.
    QCOMPARE(values.value("os"), FeedbackTask::buildOSName().toUtf8());
    QCOMPARE(values.value("rating"), QByteArray("0"));
    QCOMPARE(values.value("product_id"), QByteArray("1001"));
    QCOMPARE(values.value("content"), QString::fromUtf8("Grüße & more").toUtf8());
    // value() gives an empty array for a missing key as well. That the part exists is shown by the
    // list of names above.
    QCOMPARE(values.value("summary"), QByteArray());

    const QString log = readLog();
    QVERIFY(log.contains("I [Feedback] OSName: " + FeedbackTask::buildOSName()));
    QVERIFY(log.contains("I [Feedback] send feedback Url: " + server.url()));
    QVERIFY(log.contains("I [Feedback] post name: email\n"));
    QVERIFY(log.contains("I [Feedback] post value: me@example.org\n"));
    // The first number is the libcurl result and the third the HTTP status, as the failure cases
    // below show with 7, 60 and 404.
    QVERIFY(log.contains("I [Feedback] send feedback OK: 0 0 200"));
}

void FeedbackUploadTest::post_fileParts_attachmentsAndArchive()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    // Binary bytes with NULs and a line that looks like a boundary; the
    // length comes from the literal itself.
    static const char kArchiveBytes[] = "7z\xbc\xaf\x27\x1c\0\r\n--not a boundary\r\n\0end";
    // The size leaves out the literal's closing NUL. Built from a plain C string, the array would
    // end at the first embedded NUL, after 6 bytes.
    const QByteArray binary(kArchiveBytes, int(sizeof kArchiveBytes) - 1);
    const QString archive = writeFile("fb.cnf.log.7z", binary);
    const QString first = writeFile("first report.txt", "first attachment");
    const QString second = writeFile("screen.png", QByteArray(70000, 'p'));

    FeedbackTask task;
    task.setFeedbackUrl(server.url());
    // The archive is set before the attachments, yet it is posted after them, because
    // "attach_file[]" sorts before "log_file[]".
    task.setLogFile(archive);
    task.addAttachment(first);
    task.addAttachment(m_dir.filePath("gone.txt")); // no longer exists: skipped
    task.addAttachment(second);
    QVERIFY(send(task));

    QCOMPARE(server.requests.size(), 1);
    const QList<RecordedPart> parts = server.requests.first().parts;
    QCOMPARE(server.requests.first().partNames(),
             QList<QByteArray>({"affiliate_id", "attach_file[]", "attach_file[]", "brand_id", "content", "email",
                                "level", "log_file[]", "name", "os", "product_id", "product_name",
                                "product_version", "rating", "summary", "type"}));
    // The positions follow from the sorted names: 1 and 2 are the attachments in the order they
    // were added, 7 is the archive.
    QCOMPARE(parts.at(1).fileName, QByteArray("first report.txt"));
    QCOMPARE(parts.at(1).data, QByteArray("first attachment"));
    QCOMPARE(parts.at(2).fileName, QByteArray("screen.png"));
    QCOMPARE(parts.at(2).data, QByteArray(70000, 'p'));
    QCOMPARE(parts.at(7).fileName, QByteArray("fb.cnf.log.7z"));
    QCOMPARE(parts.at(7).data, binary);
    QCOMPARE(task.postedFileNames(),
             QList<QByteArray>({"first report.txt", "screen.png", "fb.cnf.log.7z"}));

    const QString log = readLog();
    QVERIFY(log.contains("[Feedback] post key: attach_file[]\n"));
    QVERIFY(log.contains("[Feedback] post   file name: screen.png\n"));
    QVERIFY(log.contains("[Feedback] post   data size: 70000\n"));
    // A missing attachment leaves no trace in the log. The checks above have already shown that
    // the log was read.
    QVERIFY(!log.contains("gone.txt"));
}

// A job file may name anything as a file part: a device that never ends, a folder, a
// file of gigabytes. Only regular files within the form's limit go; the post goes on.
void FeedbackUploadTest::post_leavesOutDevicesFoldersAndOversizedFiles()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    const QString small = writeFile("note.txt", "a note");
    const QString limit = writeFile("at-limit.bin", {});
    const QString over = writeFile("over-limit.bin", {});
    // Sparse: no real disk space, but the size the post would have to read.
    QVERIFY(QFile(limit).resize(FeedbackTask::kMaxFileBytes));
    // The two files lie on either side of the limit: exactly kMaxFileBytes is posted, one byte
    // more is refused.
    QVERIFY(QFile(over).resize(FeedbackTask::kMaxFileBytes + 1));

    FeedbackTask task;
    task.setFeedbackUrl(server.url());
    // The device goes in as the archive and the folder as an attachment, so both kinds of file
    // part are put to the test.
    task.setLogFile(QStringLiteral("/dev/zero"));
    task.addAttachment(m_dir.path());
    task.addAttachment(over);
    task.addAttachment(small);
    task.addAttachment(limit);
    QVERIFY(send(task));

    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(task.postedFileNames(), QList<QByteArray>({ "note.txt", "at-limit.bin" }));
    int fileParts = 0;
    // Counting by part name also catches a refused file that still left an empty part in the post.
    for (const RecordedPart& part : server.requests.first().parts) {
        if (part.name == "attach_file[]" || part.name == "log_file[]")
            ++fileParts;
        if (part.fileName == "at-limit.bin")
            QCOMPARE(part.data.size(), int(FeedbackTask::kMaxFileBytes));
    }
    QCOMPARE(fileParts, 2);
    const QString log = readLog();
    QVERIFY(log.contains("post   file refused (not a regular file): /dev/zero"));
    QVERIFY(log.contains("post   file refused (not a regular file): " + m_dir.path()));
    QVERIFY(log.contains("post   file refused (larger than 15 MB): " + over));
}

void FeedbackUploadTest::status_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("204") << 204 << true;
    // These two rows fix the edge of success: 298 counts and 299 does not.
    QTest::newRow("298") << 298 << true;
    QTest::newRow("299") << 299 << false;
    QTest::newRow("301 not followed") << 301 << false;
    QTest::newRow("404") << 404 << false;
    QTest::newRow("500") << 500 << false;
}

void FeedbackUploadTest::status()
{
    QFETCH(int, status);
    QFETCH(bool, ok);
    LoopbackServer server;
    server.setStatus(status);
    QVERIFY(server.listen());
    FeedbackTask task;
    task.setFeedbackUrl(server.url());
    QCOMPARE(send(task), ok);
    QCOMPARE(server.requests.size(), 1); // one post, no retry, no redirect followed
    const QString log = readLog();
    // In both outcomes the transfer itself worked, so the first number is 0. The failure line ends
    // with an empty error text after the comma.
    if (ok)
        QVERIFY(log.contains(QString("I [Feedback] send feedback OK: 0 0 %1\n").arg(status)));
    else
        QVERIFY2(log.contains(QString("E [Feedback] send feedback fail: 0 0 %1, \n").arg(status)),
                 qPrintable(log));
}

void FeedbackUploadTest::transferError_failsWithErrorText_data()
{
    QTest::addColumn<QString>("url");
    // The libcurl result expected in the log: 7 for a refused connection, 3 for a malformed
    // address, 1 for a protocol that is not allowed.
    QTest::addColumn<int>("curlCode");
    QTest::newRow("refused connection")
        << QString("http://127.0.0.1:%1/feedback").arg(unusedLoopbackPort()) << 7;
    QTest::newRow("empty address") << QString() << 3;
    QTest::newRow("not a web address") << QString("file:///etc/hostname") << 1;
}

void FeedbackUploadTest::transferError_failsWithErrorText()
{
    QFETCH(QString, url);
    QFETCH(int, curlCode);
    FeedbackTask task;
    task.setFeedbackUrl(url);
    QVERIFY(!send(task));
    const QString log = readLog();
    // The square brackets are escaped because they would otherwise form a character class. The dot
    // stops at the line end, so the captured text belongs to this line.
    const QRegularExpression line(QString("E \\[Feedback\\] send feedback fail: %1 0 0, (.+)\n").arg(curlCode));
    const QRegularExpressionMatch match = line.match(log);
    QVERIFY2(match.hasMatch(), qPrintable(log));
    // The pattern would accept a lone space as the text, hence the trim.
    QVERIFY(!match.captured(1).trimmed().isEmpty());
}

void FeedbackUploadTest::tls_untrustedCertificateFails()
{
    QString why;
    QSslServer* tls = UntrustedTls::makeServer(QStringLiteral(OV_TEST_CERT_DIR), why);
    QVERIFY2(tls, qPrintable(why));
    int handshakesStarted = 0;
    // Counting handshakes tells a refused certificate from a client that never connected; an empty
    // request list alone would fit both.
    connect(tls, &QSslServer::startedEncryptionHandshake, this, [&] { ++handshakesStarted; });
    LoopbackServer server(tls);
    QVERIFY(server.listen());

    FeedbackTask task;
    task.setFeedbackUrl(server.url("https"));
    // Gives the task private data, so an empty request list shows that it stayed with the client.
    task.setEmail("private@example.org");
    QVERIFY(!send(task));
    QVERIFY(handshakesStarted >= 1); // the client did reach the server
    QVERIFY(server.requests.isEmpty()); // and sent nothing over the untrusted channel
    const QString log = readLog();
    // Result 60 is libcurl's failed check of the peer's certificate. The status is 0 because no
    // HTTP answer was read.
    QVERIFY2(log.contains("E [Feedback] send feedback fail: 60 0 0, SSL certificate problem"), qPrintable(log));
}

// A server that answers 2 bytes a second for ever: the post fails at its deadline
// (the uploader holds the job's lock until then), not when the server stops.
void FeedbackUploadTest::tricklingServer_endsByTheDeadline()
{
    LoopbackServer server;
    server.setTrickle(true);
    QVERIFY(server.listen());
    FeedbackTask task;
    task.setFeedbackUrl(server.url());
    const std::chrono::milliseconds deadline(1500);
    task.setDeadline(deadline);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!send(task));
    const qint64 took = clock.elapsed();
    QCOMPARE(server.requests.size(), 1);   // the post arrived whole
    // The lower bound, with 50 ms of slack, rules out a failure for some earlier reason. The upper
    // one stays below the 30 s of send(), so a post that hangs fails here.
    QVERIFY2(took >= deadline.count() - 50 && took < 20000, qPrintable(QString::number(took)));
    const QString log = readLog();
    // Result 28 is libcurl's timeout. The status 200 had already arrived, and the post still
    // counts as failed because its answer never ended.
    QVERIFY2(log.contains("E [Feedback] send feedback fail: 28 0 200, "), qPrintable(log));
}

// No widgets are used, so a QCoreApplication with its event loop is enough.
QTEST_GUILESS_MAIN(FeedbackUploadTest)
#include "tst_feedbackupload.moc"
