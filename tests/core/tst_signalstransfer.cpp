// The signal hub: signals emitted on engine threads reach receivers on the GUI thread
// through the connections the receivers choose, a saved file is stored before it is
// announced, and a released hub is never brought back by a late callback on another
// thread.
#include "core/signalstransfer.h"

#include "framework/ovtesthooks.h"
#include "history/historyfileutils.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <thread>

using Emitter = std::function<void(SignalsTransfer*)>;
using Connector = std::function<QMetaObject::Connection(SignalsTransfer*, QObject*, std::function<void()>)>;
// Needed for both function types, because the data rows carry them as QVariants.
Q_DECLARE_METATYPE(Emitter)
Q_DECLARE_METATYPE(Connector)

namespace {

// Runs fn on a plain thread without a Qt event loop, as an engine callback would, and waits for
// it. Callers may thus capture locals by reference. fn must not wait for the GUI thread, which is
// blocked in here meanwhile.
void onForeignThread(const std::function<void()>& fn)
{
    std::thread worker(fn);
    worker.join();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the first one depends on that, so new
// tests belong after it.
class TstSignalsTransfer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_fileNo = 0;

private slots:
    // The hub is not released here and may live on from one test to the next. Connections do not
    // pile up, because each test uses a local receiver and they end with it.
    void init()
    {
        OvTest::reset();
        // A new path for each test and data row, so history entries from one never show up in
        // another.
        OvTest::setSettingsFile(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_fileNo)));
    }

    void cleanup() { OvTest::reset(); }

    // Runs first: no hub has existed yet in this process.
    void firstUse_onAnotherThread_givesTheGuiThreadsHub()
    {
        SignalsTransfer* made = nullptr;
        onForeignThread([&made] { made = SignalsTransfer::instance(); });
        QVERIFY(made);
        // Living on the GUI thread matters although a worker asked first: an object tied to the
        // worker would belong to a thread that has already ended.
        QCOMPARE(made->thread(), qApp->thread());
        QCOMPARE(SignalsTransfer::instance(), made);
        // The history record travels through queued connections by name as well.
        QVERIFY(QMetaType::fromName("HistoryFileUtils::HistoryFile").isValid());
    }

    // Each row brings its own connect and emit code, as the signals differ in their parameters.
    // The connected lambda calls f only if the arguments arrive intact, so a damaged value shows
    // up as a missing call.
    void foreignThreadSignal_reachesReceiverOnGuiThread_data()
    {
        QTest::addColumn<Connector>("connectTo");
        QTest::addColumn<Emitter>("emitter");

        const Qt::ConnectionType queued = Qt::QueuedConnection;
        const Qt::ConnectionType automatic = Qt::AutoConnection;
        QTest::newRow("recordErrorOccur, queued")
            << Connector([queued](SignalsTransfer* hub, QObject* r, std::function<void()> f) {
                   return QObject::connect(hub, &SignalsTransfer::recordErrorOccur, r, [f](int e) { if (e == 3) f(); }, queued);
               })
            << Emitter([](SignalsTransfer* hub) { emit hub->recordErrorOccur(3); });
        QTest::newRow("RREndDrag, queued")
            << Connector([queued](SignalsTransfer* hub, QObject* r, std::function<void()> f) {
                   return QObject::connect(hub, &SignalsTransfer::RREndDrag, r,
                                           [f](QRect rc) { if (rc == QRect(1, 2, 3, 4)) f(); }, queued);
               })
            << Emitter([](SignalsTransfer* hub) { emit hub->RREndDrag(QRect(1, 2, 3, 4)); });
        QTest::newRow("OnTrimOK, queued")
            << Connector([queued](SignalsTransfer* hub, QObject* r, std::function<void()> f) {
                   // 1.5 and 9.25 are exact in binary, so comparing the doubles with == is sound.
                   return QObject::connect(hub, &SignalsTransfer::OnTrimOK, r,
                                           [f](double b, double e) { if (b == 1.5 && e == 9.25) f(); }, queued);
               })
            << Emitter([](SignalsTransfer* hub) { emit hub->OnTrimOK(1.5, 9.25); });
        // An automatic connection is decided at each emit: the emitting thread is not the
        // receiver's, so this one is queued like the others.
        QTest::newRow("displayChange, automatic")
            << Connector([automatic](SignalsTransfer* hub, QObject* r, std::function<void()> f) {
                   return QObject::connect(hub, &SignalsTransfer::displayChange, r, [f] { f(); }, automatic);
               })
            << Emitter([](SignalsTransfer* hub) { emit hub->displayChange(); });
        QTest::newRow("cameraRecordFinish, queued")
            << Connector([queued](SignalsTransfer* hub, QObject* r, std::function<void()> f) {
                   return QObject::connect(hub, &SignalsTransfer::cameraRecordFinish, r, [f](bool failed) { if (failed) f(); }, queued);
               })
            << Emitter([](SignalsTransfer* hub) { emit hub->cameraRecordFinish(true); });
        QTest::newRow("onAddHistoryFile, queued")
            << Connector([queued](SignalsTransfer* hub, QObject* r, std::function<void()> f) {
                   // A queued call carries its own copy of the record. The emitter's local one is
                   // gone by the time this runs.
                   return QObject::connect(hub, &SignalsTransfer::onAddHistoryFile, r,
                                           [f](const HistoryFileUtils::HistoryFile& h) {
                                               if (h.path == QLatin1String("/v/x.mp4") && h.size == QLatin1String("1KB"))
                                                   f();
                                           }, queued);
               })
            << Emitter([](SignalsTransfer* hub) {
                   HistoryFileUtils::HistoryFile file;
                   file.name = QStringLiteral("x.mp4");
                   file.path = QStringLiteral("/v/x.mp4");
                   file.type = 1;
                   file.size = QStringLiteral("1KB");
                   emit hub->onAddHistoryFile(file);
               });
    }

    void foreignThreadSignal_reachesReceiverOnGuiThread()
    {
        QFETCH(Connector, connectTo);
        QFETCH(Emitter, emitter);

        SignalsTransfer* hub = SignalsTransfer::instance();
        QObject receiver;
        int calls = 0;
        QThread* ranOn = nullptr;
        // Capturing by reference is enough: the connection ends with receiver, which lives no
        // longer than this function.
        connectTo(hub, &receiver, [&] {
            ++calls;
            ranOn = QThread::currentThread();
        });

        onForeignThread([hub, emitter] { emitter(hub); });
        // The worker has finished, but the call still waits in the event queue. QTRY_COMPARE runs
        // the event loop until it has been delivered.
        QTRY_COMPARE(calls, 1);
        QCOMPARE(ranOn, qApp->thread());
        // Gives a second, unwanted delivery time to arrive; the check above would already have
        // passed after the first.
        QTest::qWait(20);
        QCOMPARE(calls, 1);
    }

    void addHistoryFile_storesThenAnnouncesEveryField()
    {
        SignalsTransfer* hub = SignalsTransfer::instance();
        // Added before anything is connected, so it is stored but not counted among the
        // announcements.
        hub->addHistoryFile(QStringLiteral("/gone/older.mov"), 2, QString(), QStringLiteral("00:00:05"),
                            QStringLiteral("10.00KB"));

        QList<HistoryFileUtils::HistoryFile> announced;
        QString firstStoredWhenAnnounced;
        QObject receiver;
        connect(hub, &SignalsTransfer::onAddHistoryFile, &receiver,
                [&](const HistoryFileUtils::HistoryFile& file) {
                    announced.append(file);
                    // Reads the store from inside the signal, which shows that saving came first.
                    // value(0) gives an empty record if the list is empty, so a wrong order fails
                    // the comparison below and does not crash.
                    firstStoredWhenAnnounced = HistoryFileUtils::savefileHistroy().value(0).path;
                });

        // The file does not exist: the entry is stored and announced all the same.
        const QString path = QStringLiteral("/no/such/folder/Video_24-01-02_03-04-05.mp4");
        hub->addHistoryFile(path, 1, QStringLiteral("1920*1080"), QStringLiteral("00:01:02"),
                            QStringLiteral("3.25MB"));

        QCOMPARE(announced.size(), 1);
        const HistoryFileUtils::HistoryFile& file = announced.first();
        // The name is not passed in; it is the last part of the path.
        QCOMPARE(file.name, QStringLiteral("Video_24-01-02_03-04-05.mp4"));
        QCOMPARE(file.path, path);
        QCOMPARE(file.type, 1);
        QCOMPARE(file.resolution, QStringLiteral("1920*1080"));
        QCOMPARE(file.duration, QStringLiteral("00:01:02"));
        QCOMPARE(file.size, QStringLiteral("3.25MB"));
        QCOMPARE(firstStoredWhenAnnounced, path);

        const QList<HistoryFileUtils::HistoryFile> stored = HistoryFileUtils::savefileHistroy();
        QCOMPARE(stored.size(), 2);
        // The newest entry comes first, so the older one has moved to position 1.
        QCOMPARE(stored.at(0).path, path);
        QCOMPARE(stored.at(0).name, file.name);
        QCOMPARE(stored.at(0).resolution, file.resolution);
        QCOMPARE(stored.at(0).duration, file.duration);
        QCOMPARE(stored.at(0).size, file.size);
        QCOMPARE(stored.at(1).path, QStringLiteral("/gone/older.mov"));
        QCOMPARE(stored.at(1).type, 2);
    }

    void release_thenGuiThreadGetsFreshHubWithoutConnections()
    {
        // A QPointer turns null when its object is destroyed, so it can be looked at after the
        // release.
        QPointer<SignalsTransfer> old = SignalsTransfer::instance();
        QObject receiver;
        int calls = 0;
        connect(old.data(), &SignalsTransfer::hotKeyPressed, &receiver, [&calls](int) { ++calls; });

        SignalsTransfer::release();
        // No event loop has run since release(), so the hub was destroyed at once and not by a
        // deferred delete.
        QVERIFY(old.isNull());

        SignalsTransfer* fresh = SignalsTransfer::instance();
        QVERIFY(fresh);
        QCOMPARE(fresh->thread(), qApp->thread());
        emit fresh->hotKeyPressed(1);
        // Delivers whatever may be queued, so that the zero below is not merely a call still
        // waiting.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
        QCOMPARE(SignalsTransfer::instance(), fresh);
    }

    void release_lateCallbackOnAnotherThread_makesNoLiveHub()
    {
        // The starting point differs from the first test: there a worker's first call made the
        // real hub, whereas after a release only the GUI thread may bring it back.
        SignalsTransfer::release();

        SignalsTransfer* late = nullptr;
        onForeignThread([&late] {
            late = SignalsTransfer::instance();
            emit late->displayChange();       // reaches nobody, does not crash
            emit late->recordErrorOccur(7);
        });
        QVERIFY(late);

        // The GUI thread builds the real hub; the late callback's hub is not it, and a
        // second late call gets the same quiet hub, not yet another object.
        SignalsTransfer* fresh = SignalsTransfer::instance();
        // Both objects exist at this point, so different addresses really mean different hubs.
        QVERIFY(fresh != late);
        QObject receiver;
        int calls = 0;
        connect(fresh, &SignalsTransfer::displayChange, &receiver, [&calls] { ++calls; });
        QCoreApplication::processEvents();
        // What the late callback emitted is lost for good; it is not kept for the hub that comes
        // after it.
        QCOMPARE(calls, 0);

        // Once the hub is back, engine threads reach it again.
        SignalsTransfer* seen = nullptr;
        onForeignThread([&seen] {
            seen = SignalsTransfer::instance();
            emit seen->displayChange();
        });
        QCOMPARE(seen, fresh);
        // Emitted on the worker, so the call is queued and needs the event loop before it counts.
        QTRY_COMPARE(calls, 1);

        SignalsTransfer::release();
        SignalsTransfer* again = nullptr;
        onForeignThread([&again] { again = SignalsTransfer::instance(); });
        // The same object as in the first round: the quiet hub outlives both releases, so a late
        // thread never holds a pointer to something destroyed.
        QCOMPARE(again, late);
    }
};

// The moc output for the class above follows here, since Q_OBJECT is used in a source file and not
// in a header.
QTEST_MAIN(TstSignalsTransfer)
#include "tst_signalstransfer.moc"
