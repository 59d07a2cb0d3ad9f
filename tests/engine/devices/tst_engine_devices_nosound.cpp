// The real engine under Xvfb without a sound server, and with a server that accepts the
// connection but never answers: no audio devices, non-zero statuses, the engine still
// starts, and no call waits longer than the engine's bound.
#include "devicetestutil.h"

#include "engine/capengine.h"
#include "engine/core/enginelog.h"
#include "engine/devices/devicegroup.h"
#include "engine/devices/pulsedevices.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using capengine::DeviceGroup;
using capengine::PulseDevices;

namespace {

// The bound plus room for a slow machine, well below a "hang".
constexpr int kMaxMs = PulseDevices::kAnswerTimeoutMs + 900;

// A Unix socket that listens and never accepts: the kernel completes each connection
// into the backlog, so a client connects and then waits for an answer that never comes.
class SilentSocket
{
public:
    explicit SilentSocket(const QString& path) : m_path(QFile::encodeName(path))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_path.size() >= int(sizeof(address.sun_path)))
            return;
        memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
        ::unlink(m_path.constData());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
                          || ::listen(m_fd, SOMAXCONN) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~SilentSocket()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_path.constData());
        }
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    bool isListening() const { return m_fd >= 0; }

private:
    QByteArray m_path;
    int m_fd = -1;
};

void verifyNoAudio()
{
    QCOMPARE(GetAudioCaptureDeviceCount(), 0);
    QVERIFY(GetAudioCaptureDeviceInfo(0) == nullptr);
    QCOMPARE(GetAudioCaptureDefaultDevice(), QString());
    QCOMPARE(GetAudioCaptureDeviceStatus(), int(DeviceGroup::StatusNoSoundServer));
    QCOMPARE(GetAudioRenderDeviceCount(), 0);
    QVERIFY(GetAudioRenderDeviceInfo(0) == nullptr);
    QCOMPARE(GetAudioSystemOutputDevice(), 0);
    QCOMPARE(CheckVirtualAudioDriver(), int(DeviceGroup::StatusNoSoundServer));
    QCOMPARE(GetVirtualAudioDriverName(), QString());
    SetAudioSystemOutputDevice(QStringLiteral("ovtest_sink"));   // nothing to switch to
}

} // namespace

class TestEngineDevicesNoSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Only the private runtime folder is searched; nothing from the caller's session.
        qunsetenv("PULSE_SERVER");
    }

    void noSoundServer_noAudioDevicesAndQuickStart()
    {
        QElapsedTimer timer;
        timer.start();
        CountingListener listener;
        RegisterDeviceNotifies(&listener);
        verifyNoAudio();
        QCOMPARE(scInitialize(), 0);   // no sound is no reason to refuse screen capture
        verifyNoAudio();
        QCOMPARE(GetDisplayCount(), 1);
        QVERIFY2(timer.elapsed() < kMaxMs, qPrintable(QString::number(timer.elapsed())));

        QFile log(capengine::EngineLog::filePath(0));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("no sound server"));

        // Background attempts to reach a server do not report changes that did not happen.
        QTest::qWait(PulseDevices::kRetryIntervalMs + 300);
        QCOMPARE(listener.total(), 0);
        RegisterDeviceNotifies(nullptr);
    }

    void hungSoundServer_waitIsBounded()
    {
        scUninitialize();   // the next query connects afresh

        // Accepts connections (the kernel does so for a listening socket) and never answers.
        const QString path = QDir::temp().filePath(QStringLiteral("hung-pulse"));
        SilentSocket server(path);
        QVERIFY(server.isListening());
        qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(path));

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(GetAudioCaptureDeviceCount(), 0);
        const qint64 first = timer.elapsed();
        QVERIFY2(first < kMaxMs, qPrintable(QString::number(first)));
        // Once the bound has passed, later queries answer at once.
        timer.restart();
        QCOMPARE(GetAudioCaptureDeviceStatus(), int(DeviceGroup::StatusNoSoundServer));
        QCOMPARE(GetAudioRenderDeviceCount(), 0);
        // At once: under the answer timeout a new wait would take.
        QVERIFY2(timer.elapsed() < PulseDevices::kAnswerTimeoutMs, qPrintable(QString::number(timer.elapsed())));

        timer.restart();
        QCOMPARE(scInitialize(), 0);
        scUninitialize();
        QVERIFY2(timer.elapsed() < kMaxMs, qPrintable(QString::number(timer.elapsed())));
        qunsetenv("PULSE_SERVER");
    }
};

QTEST_MAIN(TestEngineDevicesNoSound)
#include "tst_engine_devices_nosound.moc"
