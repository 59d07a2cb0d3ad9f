// The start of a screen recording waits for nothing but the recording itself. Qt sets up
// the desktop's accessibility bridge, which asks the session bus for itself, the first
// time a window shows or the event loop starts; in a program whose first window is the
// recording's boundary, or that enters its event loop after Start, that fell on the
// start: without a bus, tens of milliseconds of a helper program being looked for. The
// session bus here is a socket of the test's own that counts the connections tried and
// hangs up on each, which no machine's load changes. Its own program: the bridge is set
// up once a process.
#include "engine/capengine.h"
#include "engine/recording/screengrabber.h"
#include "screenrecordingtest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace ScreenRecordingTest;

namespace {

// A listening unix socket on its own thread: every connection is counted and closed.
class CountingBus
{
public:
    explicit CountingBus(const QString& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 8) != 0)
            return;
        m_listening = true;
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    ++m_connections;
                    ::close(client);
                }
            }
        });
    }
    ~CountingBus()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool listening() const { return m_listening; }
    int connections() const { return m_connections.load(); }

private:
    int m_fd = -1;
    bool m_listening = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

QTemporaryDir* s_busDir = nullptr;
CountingBus* s_bus = nullptr;

} // namespace

class TestRecordingStart : public QObject
{
    Q_OBJECT

private slots:
    void startOfARecording_triesNoDesktopBus();
    void firstGrab_faultsNoMemoryIn_data();
    void firstGrab_faultsNoMemoryIn();
};

namespace {

long minorFaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace

// Catches: the recording's first frame paying for the capture memory's first touch. On a
// virtual machine each page faulted in costs tens of microseconds, and a 1080p picture has
// two thousand: most of the first frame's 50 ms. The recorder warms its grabber up when it
// is prepared, before the countdown; after that the first grab and read fault (almost)
// nothing in. Counted in pages, which no machine's load changes; the cold row shows that
// the count sees the faults.
void TestRecordingStart::firstGrab_faultsNoMemoryIn_data()
{
    QTest::addColumn<bool>("warmedUp");
    QTest::newRow("cold") << false;
    QTest::newRow("warmed up") << true;
}

void TestRecordingStart::firstGrab_faultsNoMemoryIn()
{
    QFETCH(bool, warmedUp);
    constexpr int kWidth = 640, kHeight = 480;
    constexpr long kPages = long(kWidth) * kHeight * 4 / 4096;
    capengine::ScreenGrabber grabber;
    QVERIFY(grabber.open(kWidth, kHeight));
    if (warmedUp)
        grabber.warmUp();
    const long before = minorFaultsOfThisThread();
    QVERIFY(grabber.grab(0, 0));
    // Read as the converter does: every row of the picture.
    unsigned sum = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth * 4; x += 64)
            sum += grabber.pixels()[size_t(row) * grabber.stride() + x];
    const long faults = minorFaultsOfThisThread() - before;
    qInfo("%ld pages faulted in by the first grab and read of %ld (checksum %u)", faults, kPages, sum);
    if (warmedUp)
        QVERIFY2(faults < kPages / 20, qPrintable(QString::number(faults)));
    else
        QVERIFY2(faults > kPages / 2, qPrintable(QString::number(faults)));
}

// Catches: a connection to the session bus tried between Start and the first frame, in a
// program that had shown no window and ran no event loop before it (as the benchmark's
// recorder): the boundary's window and the event loop set up the accessibility bridge then.
void TestRecordingStart::startOfARecording_triesNoDesktopBus()
{
    QVERIFY(s_bus && s_bus->listening());
    QCOMPARE(scInitialize(), 0);
    UseDisplay(0);
    Callback cb;
    CBasePtr<CScreenRecoderObject> rec =
        scVideoRecord(&cb, OutputVideo_MP4, (s_busDir->path() + "/start.mp4").toUtf8().constData(),
                      video(CRect{0, 0, 320, 240}), AudioOpt{}, MouseOpt{}, true, WindowList_None, nullptr, 0,
                      nullptr, 0);
    QVERIFY(rec);
    const int beforeStart = s_bus->connections();
    rec->Start();
    // The program's event loop runs from here, until the first frame and a moment after.
    QElapsedTimer started;
    started.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if ((rec->GetFrameCount() > 0 && started.elapsed() > 300) || started.elapsed() > 20000)
            QCoreApplication::quit();
    });
    watch.start(5);
    QApplication::exec();
    QVERIFY(rec->GetFrameCount() > 0);
    const int afterStart = s_bus->connections();
    rec.reset();
    QCOMPARE(cb.errors.load(), 0);
    qInfo("bus connections tried: %d before Start, %d from Start to after the first frame", beforeStart,
          afterStart - beforeStart);
    QCOMPARE(afterStart, beforeStart);
    // The bridge did ask this bus (before Start): the count sees such a connection.
    QVERIFY(afterStart >= 1);
    scUninitialize();
}

int main(int argc, char** argv)
{
    // The bus must be known before anything in the program asks for it.
    QTemporaryDir dir;
    CountingBus bus(dir.path() + "/bus");
    s_busDir = &dir;
    s_bus = &bus;
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + (dir.path() + "/bus").toLocal8Bit());
    QApplication app(argc, argv);
    TestRecordingStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine_recording_start.moc"
