// The download wrapper and Utils::downloadFile against a local HTTP file server: a
// resumed download asks for the rest and reports progress from where it stood, and the
// file comes out byte-exact; 416 empties the partial file so the next attempt starts
// over; a cancelled plain download leaves no part and the target as it was; get and
// post work in memory; pause and resume from another thread; redirects are followed;
// downloadFile trusts a verified file without asking and drops a file whose hash does
// not match; a server whose certificate is not trusted is refused.
#include "httpfileserver.h"
#include "untrustedtls.h"

#include "core/curwrapper.h"
#include "core/utils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSslServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// What the progress callback was told, from the transfer's thread.
struct Progress {
    // Guards calls, which the transfer's thread appends to while the test's thread reads it.
    QMutex lock;
    QList<QPair<qint64, qint64>> calls;
    // Set it before the transfer starts, since the tests write it without taking the lock.
    qint64 cancelAt = -1;   // answer false once done reaches it

    // A static function with a user pointer, to fit the wrapper's callback. The Progress behind it
    // has to outlive the transfer.
    static bool record(qint64 done, qint64 total, void* user)
    {
        auto* self = static_cast<Progress*>(user);
        QMutexLocker locker(&self->lock);
        self->calls.append({done, total});
        // With cancelAt 419430, a call with 419429 lets the transfer go on and one with 419430
        // stops it.
        return self->cancelAt < 0 || done < self->cancelAt;
    }
    QList<QPair<qint64, qint64>> seen()
    {
        // The list is copied under the lock, so the caller can walk it while the transfer goes on
        // appending.
        QMutexLocker locker(&lock);
        return calls;
    }
    qint64 lastDone()
    {
        QMutexLocker locker(&lock);
        // -1 tells "not called yet" apart from a call that reported 0 bytes.
        return calls.isEmpty() ? -1 : calls.last().first;
    }
};

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The seed is fixed, so equal sizes give equal bytes. The listing test depends on it: its data
    // function hashes a body generated separately from the one init() serves.
    QRandomGenerator generator(1234);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    // A file that is missing or cannot be opened reads as empty, so a test that cares about the
    // difference must check for existence too.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QFile f(path);
    // A failed QVERIFY leaves only this helper; the calling test is marked as failed but carries
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

// Runs a blocking transfer on a thread of its own while this thread serves it.
bool runAside(const std::function<void()>& transfer, int timeoutMs = 30000)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        transfer();
        done = true;
    });
    // Waiting this way keeps the event loop turning, and the server needs it to answer the worker.
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, timeoutMs);
    // The join comes after a timeout as well, because destroying a std::thread that is still
    // joinable ends the process.
    worker.join();
    return finished;
}

} // namespace

// The server is new for each test, but m_dir lasts for the whole run, so the tests use different
// file names to keep out of each other's way.
class CurWrapperTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new server starts with an empty request log and with slow sending, refused ranges and
        // redirects switched off.
        m_server = new HttpFileServer;
        QVERIFY(m_server->listen());
        m_body = randomBytes(1 << 20);
        m_server->setFile("/file.bin", m_body);
        QVERIFY(m_dir.isValid());
    }
    void cleanup()
    {
        // This also closes connections that a cancelled or timed-out client left half served.
        delete m_server;
        m_server = nullptr;
    }

    void resume_afterInterruption_asksForTheRestAndIsByteExact()
    {
        const QString target = m_dir.filePath("resumed.bin");
        // First attempt, cancelled from the callback at 40 %.
        m_server->setSlow(16 * 1024, 2);
        Progress first;
        // 1048576 * 4 / 10 = 419430. Progress moves in steps and can first be seen beyond this
        // mark, which is why the size kept is checked as a range and not as one value.
        first.cancelAt = m_body.size() * 4 / 10;
        CurWrapper interrupted;
        interrupted.setDownloadProgressCallback(&Progress::record, &first);
        // With true as the last argument the partial data is kept in the target itself, beside a
        // ".total" file; the plain downloads further down pass false and write to ".part" instead.
        QVERIFY(runAside([&] { interrupted.download(m_server->url("/file.bin"), target, true); }));
        QCOMPARE(interrupted.result(), int(CurWrapper::Cancelled));
        const qint64 kept = QFileInfo(target).size();
        QVERIFY2(kept >= first.cancelAt && kept < m_body.size(), qPrintable(QString::number(kept)));
        QCOMPARE(contentsOf(target), m_body.left(kept));
        // The full size is stored as decimal text, so the next attempt can report a total before
        // the server has answered.
        QCOMPARE(contentsOf(target + ".total"), QByteArray::number(m_body.size()));

        // Second attempt: a range from the partial file's size, progress from there.
        m_server->setSlow(0, 0);
        Progress second;
        CurWrapper resumed;
        resumed.setDownloadProgressCallback(&Progress::record, &second);
        QVERIFY(runAside([&] { resumed.download(m_server->url("/file.bin"), target, true); }));
        QCOMPARE(resumed.result(), int(CurWrapper::Success));
        // The offset comes from the size of the file on disk: 425984 bytes kept would ask for
        // "bytes=425984-".
        QCOMPARE(m_server->requests.last().range, "bytes=" + QByteArray::number(kept) + "-");
        const QList<QPair<qint64, qint64>> calls = second.seen();
        QVERIFY(calls.size() >= 2);
        QCOMPARE(calls.first(), qMakePair(kept, qint64(m_body.size())));   // from ".total", before any byte
        // A 206 answer carries only the rest, so the wrapper has to add what it already had. With
        // 425984 bytes kept, the server announces 622592, yet each call must still show a total of
        // 1048576.
        for (const auto& call : calls) {
            QVERIFY2(call.first >= kept, qPrintable(QString::number(call.first)));
            QCOMPARE(call.second, qint64(m_body.size()));
        }
        QCOMPARE(calls.last().first, qint64(m_body.size()));
        QVERIFY(contentsOf(target) == m_body);
        // Once the file is whole, the stored size has served its purpose and must be gone.
        QVERIFY(!QFile::exists(target + ".total"));
        QVERIFY(!QFile::exists(target + ".part"));
    }

    void rangeNotSatisfiable_emptiesTheFileForTheNextAttempt()
    {
        const QString target = m_dir.filePath("refused.bin");
        // The partial file is planted without a ".total" beside it, so the range can only come
        // from its size.
        writeFile(target, m_body.left(1000));
        m_server->setRefuseRanges(true);
        CurWrapper refused;
        QVERIFY(runAside([&] { refused.download(m_server->url("/file.bin"), target, true); }));
        QCOMPARE(refused.result(), int(CurWrapper::HttpError));
        QCOMPARE(m_server->requests.last().range, QByteArray("bytes=1000-"));
        // The target must stay in place with no bytes in it, not be removed.
        QVERIFY(QFile::exists(target));
        QCOMPARE(QFileInfo(target).size(), 0);

        m_server->setRefuseRanges(false);
        CurWrapper again;
        QVERIFY(runAside([&] { again.download(m_server->url("/file.bin"), target, true); }));
        QCOMPARE(again.result(), int(CurWrapper::Success));
        // An empty target counts as nothing to resume: no Range header is sent, and the whole body
        // comes with a 200.
        QCOMPARE(m_server->requests.last().range, QByteArray());
        QVERIFY(contentsOf(target) == m_body);
    }

    void cancel_plainDownload_leavesNoPartAndTheTarget_data()
    {
        QTest::addColumn<bool>("fromCallback");
        QTest::newRow("from the progress callback") << true;
        QTest::newRow("from another thread") << false;
    }
    void cancel_plainDownload_leavesNoPartAndTheTarget()
    {
        QFETCH(bool, fromCallback);
        const QString target = m_dir.filePath("kept.bin");
        writeFile(target, "the earlier file");
        // 1048576 bytes in blocks of 8192 make 128 blocks 5 ms apart, which leaves time to step in
        // halfway.
        m_server->setSlow(8 * 1024, 5);
        Progress progress;
        // In the other row cancelAt stays at -1, so the callback never asks to stop and cancel()
        // alone ends the transfer.
        if (fromCallback)
            progress.cancelAt = m_body.size() / 3;
        CurWrapper transfer;
        transfer.setDownloadProgressCallback(&Progress::record, &progress);
        std::atomic<bool> done{false};
        // runAside() would block until the end, but this test has to act while the transfer is
        // running.
        std::thread worker([&] {
            transfer.download(m_server->url("/file.bin"), target, false);
            done = true;
        });
        if (!fromCallback) {
            // A third is 349525 bytes; by then data has been received, so the ".part" file can be
            // expected on disk.
            QVERIFY(QTest::qWaitFor([&] { return progress.lastDone() >= m_body.size() / 3; }, 20000));
            QVERIFY(QFile::exists(target + ".part"));   // written while it runs
            transfer.cancel();
        }
        QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 20000));
        // The worker is joined before the result is read, so the transfer object is no longer in
        // use on two threads.
        worker.join();
        QCOMPARE(transfer.result(), int(CurWrapper::Cancelled));
        QVERIFY(!QFile::exists(target + ".part"));
        // The new bytes went to ".part", so the earlier file has to come through untouched.
        QCOMPARE(contentsOf(target), QByteArray("the earlier file"));
    }

    void plainDownload_replacesTheTargetAndFollowsRedirects()
    {
        const QString target = m_dir.filePath("plain.bin");
        // In plain mode an existing target is no starting point: its 3 bytes are replaced, not
        // continued.
        writeFile(target, "old");
        // The Location is a bare path, which the client has to resolve against the address it
        // asked first.
        m_server->setRedirect("/moved", "/file.bin");
        CurWrapper transfer;
        QVERIFY(runAside([&] { transfer.download(m_server->url("/moved"), target, false); }));
        QCOMPARE(transfer.result(), int(CurWrapper::Success));
        QVERIFY(contentsOf(target) == m_body);
        QVERIFY(!QFile::exists(target + ".part"));
        QVERIFY(!QFile::exists(target + ".total"));
    }

    void inMemory_getAndPost_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("post");   // empty: a GET
        QTest::addColumn<int>("result");
        QTest::newRow("get") << "/page" << QByteArray() << int(CurWrapper::Success);
        QTest::newRow("post") << "/page" << QByteArray("a=1&b=2") << int(CurWrapper::Success);
        QTest::newRow("404") << "/none" << QByteArray() << int(CurWrapper::HttpError);
    }
    void inMemory_getAndPost()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, post);
        QFETCH(int, result);
        m_server->setFile("/page", "<html>page</html>");
        // The directory is listed before and after, so a transfer that left a new file in the
        // working directory would show up.
        const QStringList before = QDir::current().entryList(QDir::Files);
        CurWrapper transfer;
        QVERIFY(runAside([&] {
            if (post.isEmpty())
                transfer.get(m_server->url(path));
            else
                transfer.post(m_server->url(path), post);
        }));
        QCOMPARE(transfer.result(), result);
        if (result == CurWrapper::Success)
            QCOMPARE(transfer.getContents(), QByteArray("<html>page</html>"));
        // The server's own log shows which method went over the wire and that the posted body
        // arrived unchanged.
        QCOMPARE(m_server->requests.last().method, post.isEmpty() ? QByteArray("GET") : QByteArray("POST"));
        QCOMPARE(m_server->requests.last().body, post);
        QCOMPARE(QDir::current().entryList(QDir::Files), before);   // no file written
    }

    // A hostile server: a body in memory past the ceiling (announced or not) fails the
    // transfer and keeps nothing; one at the ceiling is kept; a server that sends 2 bytes
    // a second is left at the deadline, in memory and into a file (which keeps no part).
    void hostileServer_transferEnds_data()
    {
        QTest::addColumn<QString>("how");           // "get", "post" or "download"
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("announced");        // Content-Length sent
        QTest::addColumn<int>("blockBytes");        // sent every second; 0: at once
        QTest::addColumn<int>("result");
        // The limit is inclusive: a body of exactly this size is kept, and one byte more fails the
        // transfer.
        const int ceiling = int(CurWrapper::kMostMemoryBytes);
        const int ok = CurWrapper::Success;
        const int failed = CurWrapper::TransferError;
        QTest::newRow("get at the ceiling") << "get" << ceiling << true << 0 << ok;
        // An announced excess can be seen from the headers, while an unannounced one shows only by
        // counting what arrives, so both are tried.
        QTest::newRow("get past the ceiling, announced") << "get" << ceiling + 1 << true << 0 << failed;
        QTest::newRow("get past the ceiling, unannounced") << "get" << ceiling + 1 << false << 0 << failed;
        QTest::newRow("post past the ceiling") << "post" << ceiling + 1 << false << 0 << failed;
        // 1000 bytes at 2 a second would take 500 seconds, so only the deadline can end these rows
        // in time.
        QTest::newRow("get at 2 bytes a second") << "get" << 1000 << true << 2 << failed;
        QTest::newRow("post at 2 bytes a second") << "post" << 1000 << false << 2 << failed;
        QTest::newRow("download at 2 bytes a second") << "download" << 1000 << true << 2 << failed;
    }
    void hostileServer_transferEnds()
    {
        QFETCH(QString, how);
        QFETCH(int, bodyBytes);
        QFETCH(bool, announced);
        QFETCH(int, blockBytes);
        QFETCH(int, result);
        const QByteArray body(bodyBytes, 'x');
        m_server->setFile("/answer", body);
        m_server->setAnnounceLength(announced);
        // With blockBytes 0 the body goes out at once and the interval has no effect.
        m_server->setSlow(blockBytes, 1000);
        const QString target = m_dir.filePath("trickled.bin");
        const std::chrono::milliseconds deadline(1000);
        CurWrapper transfer;
        // The rows about size keep the wrapper's own deadline, so a large body on a slow machine
        // is not cut off by this short one.
        if (blockBytes > 0)
            transfer.setDeadline(deadline);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(runAside([&] {
            if (how == "get")
                transfer.get(m_server->url("/answer"));
            else if (how == "post")
                transfer.post(m_server->url("/answer"), "a=1");
            else
                transfer.download(m_server->url("/answer"), target, false);
        }));
        const qint64 took = clock.elapsed();
        QCOMPARE(transfer.result(), result);
        // A failed transfer must hand back nothing, not the part that had arrived.
        QCOMPARE(transfer.getContents(), result == CurWrapper::Success ? body : QByteArray());
        if (blockBytes > 0) {
            // Ended by the deadline: not before it, and long before the body's 500 s.
            QVERIFY2(took >= deadline.count() - 50 && took < 20000, qPrintable(QString::number(took)));
        }
        // For get and post this holds because they write no file; for the download it means the
        // part was removed.
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + ".part"));
    }

    void pauseAndResume_fromAnotherThread()
    {
        const QString target = m_dir.filePath("paused.bin");
        m_server->setSlow(8 * 1024, 5);
        Progress progress;
        CurWrapper transfer;
        transfer.setDownloadProgressCallback(&Progress::record, &progress);
        std::atomic<bool> done{false};
        std::thread worker([&] {
            transfer.download(m_server->url("/file.bin"), target, false);
            done = true;
        });
        // Pausing waits for a fifth, 209715 bytes, so the transfer is well under way and far from
        // its end.
        QVERIFY(QTest::qWaitFor([&] { return progress.lastDone() >= m_body.size() / 5; }, 20000));
        transfer.pause(true);
        // Applied at the next progress call; from then on nothing more arrives.
        qint64 held = -1;
        // Each round compares the progress before and after 300 ms. A running transfer would get
        // about 60 blocks in that time, so an unchanged value means the pause has taken hold; held
        // keeps the value of the last round.
        QVERIFY(QTest::qWaitFor([&] {
            const qint64 now = progress.lastDone();
            QTest::qWait(300);
            held = now;
            return progress.lastDone() == now;
        }, 10000));
        // A second, longer look makes sure the standstill was not just a gap between two blocks.
        QTest::qWait(600);
        QCOMPARE(progress.lastDone(), held);
        // Together with the next check this rules out that progress stopped because the download
        // had finished.
        QVERIFY(!done);
        QVERIFY(held < m_body.size());
        transfer.pause(false);
        QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 30000));
        worker.join();
        QCOMPARE(transfer.result(), int(CurWrapper::Success));
        // Nothing may be lost or repeated across the pause.
        QVERIFY(contentsOf(target) == m_body);
    }

    void untrustedCertificate_isATransferError()
    {
        QString why;
        // On failure the pointer is null and the reason is in why, which the next line prints.
        QSslServer* tls = UntrustedTls::makeServer(QStringLiteral(OV_TEST_CERT_DIR), why);
        QVERIFY2(tls, qPrintable(why));
        int handshakes = 0;
        // A connection that never came about would fail the transfer too; the count proves that
        // the handshake was reached. The counter is declared before server, which owns tls, and so
        // outlives it.
        connect(tls, &QSslServer::startedEncryptionHandshake, this, [&] { ++handshakes; });
        HttpFileServer server(tls);
        QVERIFY(server.listen());
        server.setFile("/file.bin", m_body);
        const QString target = m_dir.filePath("tls.bin");
        CurWrapper transfer;
        QVERIFY(runAside([&] { transfer.download(server.url("/file.bin", "https"), target, false); }));
        QCOMPARE(transfer.result(), int(CurWrapper::TransferError));
        QVERIFY(handshakes > 0);   // it did reach the server, and refused it
        // The client broke off during the handshake, so no HTTP request was ever read.
        QVERIFY(server.requests.isEmpty());
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + ".part"));
    }

    void downloadFile_verifiedFileIsNotFetched()
    {
        const QString target = m_dir.filePath("verified.bin");
        // The target already holds the right bytes for the MD5 given below.
        writeFile(target, m_body);
        int result = -1;
        QVERIFY(runAside([&] { result = Utils::downloadFile(target, m_server->url("/file.bin"), md5Of(m_body), nullptr, nullptr); }));
        QCOMPARE(result, 0);
        // The log must be empty: with a matching file and a given MD5, not even the listing is
        // asked for.
        QVERIFY(m_server->requests.isEmpty());
    }

    void downloadFile_hashMismatchDropsTheFile()
    {
        const QString target = m_dir.filePath("mismatch.bin");
        // -1 is neither of the two answers expected, 0 for success and 1 for failure, so an unset
        // result cannot pass.
        int result = -1;
        QVERIFY(runAside([&] {
            result = Utils::downloadFile(target, m_server->url("/file.bin"), md5Of("something else"), nullptr, nullptr);
        }));
        QCOMPARE(result, 1);
        // Exactly one request: the mismatch is not retried, and the listing is not fetched when an
        // MD5 was given.
        QCOMPARE(m_server->requests.size(), 1);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + ".total"));
    }

    // Without a given MD5, the listing beside the file on the server says what to expect.
    void downloadFile_byItsListing_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<int>("result");
        // A listing line is the MD5 in hex, two spaces and the file name.
        QTest::newRow("matching") << md5Of(m_bodyForData()) + "  file.bin\n" << 0;
        // The listing is served but holds no hash, which counts as a failure, not as "nothing to
        // check".
        QTest::newRow("empty listing") << QByteArray() << 1;
        QTest::newRow("no listing") << QByteArray("404") << 1;
    }
    void downloadFile_byItsListing()
    {
        QFETCH(QByteArray, listing);
        QFETCH(int, result);
        // "404" is only a marker for this test: no listing is registered, so the server itself
        // answers 404 for it.
        if (listing != "404")
            m_server->setFile("/file.bin.md5", listing);
        // The row's name is part of the file name, so the verified file from the first row cannot
        // be mistaken for a result of a later one.
        const QString target = m_dir.filePath(QStringLiteral("listed%1.bin").arg(QTest::currentDataTag()));
        int got = -1;
        QVERIFY(runAside([&] { got = Utils::downloadFile(target, m_server->url("/file.bin"), QString(), nullptr, nullptr); }));
        QCOMPARE(got, result);
        // The file may stay only if it was verified; without a usable hash nothing is left behind.
        QCOMPARE(QFile::exists(target), result == 0);
        if (result == 0)
            QVERIFY(contentsOf(target) == m_body);
    }

    void downloadFile_withoutAddressFails()
    {
        // No address means no transfer to serve, so the call runs directly on this thread.
        QCOMPARE(Utils::downloadFile(m_dir.filePath("x"), QString(), QString(), nullptr, nullptr), 1);
    }

private:
    static QByteArray md5Of(const QByteArray& bytes)
    {
        // toHex() gives 32 lower-case digits, the form used both as the expected hash and in the
        // listing.
        return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    }
    // The body init() serves, for data functions (which run before init()).
    static QByteArray m_bodyForData() { return randomBytes(1 << 20); }

    HttpFileServer* m_server = nullptr;
    QByteArray m_body;
    // The directory and the files in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

// The tests need an event loop for the server but no windows, so no GUI application is created.
QTEST_GUILESS_MAIN(CurWrapperTest)
#include "tst_curwrapper.moc"
