// The real engine's displays, sound devices, system-sound source and device listener,
// under a private Xvfb (1280 x 800) and a private PulseAudio with the null sink
// "ovtest_sink". Devices are added at run time with pactl and RandR monitors, and the
// listener must hear each change once, never from inside an engine call, and never after
// it was unregistered or the engine was shut down.
#include "devicetestutil.h"

#include "engine/capengine.h"
#include "engine/devices/devicegroup.h"
#include "engine/devices/pulsedevices.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QtTest>

#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

using capengine::DeviceGroup;

namespace {

const QString kSink = QStringLiteral("ovtest_sink");
const QString kSinkMonitor = QStringLiteral("ovtest_sink.monitor");
constexpr int kQuietMs = 400;   // long enough for a second, duplicate notification to show

// Adds and removes RandR 1.5 monitors on the test's X server; Qt turns each into a screen.
class RandrMonitors
{
public:
    RandrMonitors()
    {
        m_c = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        free(xcb_randr_query_version_reply(m_c, xcb_randr_query_version(m_c, 1, 5), nullptr));
    }
    ~RandrMonitors()
    {
        for (const QByteArray& name : QList<QByteArray>(m_added))
            remove(name);
        xcb_disconnect(m_c);
    }
    bool add(const QByteArray& name, int x, int y, int w, int h, bool primary)
    {
        // libxcb's own SetMonitor serialiser trips over an empty output list, so the
        // request is sent as raw bytes.
        struct
        {
            uint32_t header;
            uint32_t window;
            xcb_randr_monitor_info_t info;
        } body{};
        body.window = m_root;
        body.info.name = atom(name);
        body.info.primary = primary;
        body.info.x = int16_t(x);
        body.info.y = int16_t(y);
        body.info.width = uint16_t(w);
        body.info.height = uint16_t(h);
        body.info.width_in_millimeters = uint32_t(w / 4);
        body.info.height_in_millimeters = uint32_t(h / 4);
        static const xcb_protocol_request_t request = {2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
        iovec parts[4];
        parts[2].iov_base = &body;
        parts[2].iov_len = sizeof body;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_void_cookie_t cookie;
        cookie.sequence = xcb_send_request(m_c, XCB_REQUEST_CHECKED, parts + 2, &request);
        xcb_generic_error_t* error = xcb_request_check(m_c, cookie);
        free(error);
        if (!error)
            m_added << name;
        return !error;
    }
    bool remove(const QByteArray& name)
    {
        xcb_generic_error_t* error =
            xcb_request_check(m_c, xcb_randr_delete_monitor_checked(m_c, m_root, atom(name)));
        free(error);
        m_added.removeAll(name);
        return !error;
    }

private:
    xcb_atom_t atom(const QByteArray& name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        free(reply);
        return a;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    QList<QByteArray> m_added;
};

QStringList displayNames()
{
    QStringList names;
    for (int i = 0; i < GetDisplayCount(); ++i)
        names << QString::fromUtf8(GetDisplayInfo(i)->name);
    return names;
}

// Unloads a module and waits until the engine no longer lists the device and its
// notification has had time to go out, so that it cannot reach the next test's listener.
bool unloadAndSettle(int module, const QString& uid)
{
    unloadModule(module);
    QElapsedTimer timer;
    timer.start();
    while (renderUids().contains(uid) || captureUids().contains(uid)) {
        if (timer.elapsed() > 5000)
            return false;
        QTest::qWait(20);
    }
    QTest::qWait(100);
    return true;
}

} // namespace

class TestEngineDevices : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // A failed test must not leave a listener on its stack registered.
        RegisterDeviceNotifies(nullptr);
    }

    // First, so that the engine has never been started.
    void queriesBeforeInitialize_listXvfbDisplayAndNullSink()
    {
        QCOMPARE(GetDisplayCount(), 1);
        const DisplayInfo* display = GetDisplayInfo(0);
        QVERIFY(display);
        QCOMPARE(QString::fromUtf8(display->name), QGuiApplication::primaryScreen()->name());
        QVERIFY2(display->desktop == (CRect{0, 0, 1280, 800}), qPrintable(str(display->desktop)));
        QCOMPARE(display->scale, 1.0);
        QVERIFY(GetDisplayInfo(1) == nullptr);
        QVERIFY(GetDisplayInfo(-1) == nullptr);
        QCOMPARE(GetSelectedDisplayWidth(), 1280);
        QCOMPARE(GetSelectedDisplayHeight(), 800);

        // The null sink is an output; its monitor is the system-sound source and no
        // microphone, so this server has no microphone at all.
        QVERIFY2(renderUids().contains(kSink), qPrintable(renderUids().join(',')));
        QCOMPARE(captureUids(), QStringList());
        QVERIFY(GetAudioCaptureDeviceInfo(0) == nullptr);
        QCOMPARE(GetAudioCaptureDefaultDevice(), QString());
        QCOMPARE(GetAudioCaptureDeviceStatus(), int(DeviceGroup::StatusNoDevice));
        QCOMPARE(CheckVirtualAudioDriver(), 0);
        QVERIFY(GetAudioSystemOutputDevice() != 0);
        QCOMPARE(DeviceGroup::instance()->systemSoundSource(), kSinkMonitor);
        const QString monitorDescription = serverDevices(QStringLiteral("sources"))[kSinkMonitor].toString();
        QVERIFY(!monitorDescription.isEmpty());
        QCOMPARE(GetVirtualAudioDriverName(), monitorDescription);

        const AudioDeviceInfo* output = GetAudioRenderDeviceInfo(int(renderUids().indexOf(kSink)));
        QVERIFY(output);
        QCOMPARE(QString::fromUtf8(output->name), serverDevices(QStringLiteral("sinks"))[kSink].toString());

        QCOMPARE(scInitialize(), 0);
    }

    void permissions_grantedOnX11_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("camera") << 0;
        QTest::newRow("microphone") << 1;
        QTest::newRow("mouse events") << 2;
        QTest::newRow("screen capture") << 3;
    }
    void permissions_grantedOnX11()
    {
        QFETCH(int, which);
        const Permission_Result results[] = {RequestPermissionCamera(), RequestPermissionMicrophone(),
                                             RequestPermissionMouseEvent(),
                                             RequestPermissionScreenCapture()};
        QCOMPARE(int(results[which]), int(Permission_Granted));
    }

    void isX86_64_followsTheBuild()
    {
        QCOMPARE(Is_X86_64(), QSysInfo::buildCpuArchitecture() == QLatin1String("x86_64"));
    }

    // Two monitors split the screen, the right one primary: it becomes display 0, the
    // conversions move by each display's origin, and removing the chosen display falls
    // back to the primary one.
    void displayHotplug_ordersPrimaryFirstAndConvertsByOrigin()
    {
        QCOMPARE(scInitialize(), 0);
        CountingListener listener;
        RegisterDeviceNotifies(&listener);
        const QString wholeScreen = QString::fromUtf8(GetDisplayInfo(0)->name);
        {
            RandrMonitors monitors;
            QVERIFY(monitors.add("OVLEFT", 0, 0, 640, 800, false));
            QVERIFY(monitors.add("OVRIGHT", 640, 0, 640, 800, true));
            // Counted from inside an engine call: a change must not be reported from there.
            auto countInCall = [] {
                EngineCall call;
                return GetDisplayCount();
            };
            QTRY_COMPARE(countInCall(), 3);
            QTRY_VERIFY(listener.display > 0);

            // Primary first, the others in Qt's order.
            QStringList expected{QStringLiteral("OVRIGHT")};
            for (QScreen* s : QGuiApplication::screens())
                if (s != QGuiApplication::primaryScreen())
                    expected << s->name();
            QCOMPARE(displayNames(), expected);
            QVERIFY(GetDisplayInfo(0)->desktop == (CRect{640, 0, 1280, 800}));
            const int left = int(displayNames().indexOf(QStringLiteral("OVLEFT")));
            const int whole = int(displayNames().indexOf(wholeScreen));
            QVERIFY(left > 0 && whole > 0);

            // Never chosen: the current display is index 0, the primary.
            QCOMPARE(GetSelectedDisplayWidth(), 640);
            QCOMPARE(GetSelectedDisplayHeight(), 800);
            const CRect r{10, 20, 110, 70};
            const struct
            {
                const char* what;
                CRect got;
                CRect expected;
            } cases[] = {
                {"display 0 to screen", ConvertDisplayRectToScreen(0, r), CRect{650, 20, 750, 70}},
                {"left display to screen", ConvertDisplayRectToScreen(left, r), r},
                {"bad index", ConvertDisplayRectToScreen(7, r), r},
                {"negative index", ConvertDisplayRectToScreen(-1, r), r},
                {"current display to screen", ConvertCurrentDisplayRectToScreen(r), CRect{650, 20, 750, 70}},
                {"screen to current display", ConvertCurrentScreenRectToDisplay(CRect{700, 100, 800, 200}),
                 CRect{60, 100, 160, 200}},
            };
            for (const auto& c : cases)
                QVERIFY2(c.got == c.expected,
                         qPrintable(QStringLiteral("%1: %2, expected %3").arg(c.what, str(c.got), str(c.expected))));

            UseDisplay(whole);
            QCOMPARE(GetSelectedDisplayWidth(), 1280);
            UseDisplay(99);   // ignored
            UseDisplay(-1);   // ignored
            QCOMPARE(GetSelectedDisplayWidth(), 1280);
            UseDisplay(left);
            QCOMPARE(GetSelectedDisplayWidth(), 640);
            QVERIFY(ConvertCurrentScreenRectToDisplay(r) == r);

            const int before = listener.display;
            QVERIFY(monitors.remove("OVLEFT"));
            QTRY_COMPARE(countInCall(), 2);
            QTRY_VERIFY(listener.display > before);
            // The chosen display is gone: the primary one (OVRIGHT) takes over.
            QCOMPARE(GetSelectedDisplayWidth(), 640);
            QVERIFY(ConvertCurrentDisplayRectToScreen(r) == (CRect{650, 20, 750, 70}));
        }
        QTRY_COMPARE(displayNames(), QStringList{wholeScreen});
        QCOMPARE(GetSelectedDisplayWidth(), 1280);
        QCOMPARE(int(listener.displayOffGuiThread), 0);
        QCOMPARE(int(listener.insideEngineCall), 0);
        RegisterDeviceNotifies(nullptr);
        UseDisplay(0);
    }

    void systemSoundName_isStoredWithoutRenamingTheServersDevice()
    {
        const QString serverName = serverDevices(QStringLiteral("sources"))[kSinkMonitor].toString();
        QCOMPARE(GetVirtualAudioDriverName(), serverName);
        SetVirtualAudioDriverName(QStringLiteral("Recorder System Sound"));
        QCOMPARE(GetVirtualAudioDriverName(), QStringLiteral("Recorder System Sound"));
        QCOMPARE(serverDevices(QStringLiteral("sources"))[kSinkMonitor].toString(), serverName);
        QCOMPARE(CheckVirtualAudioDriver(), 0);
    }

    void microphoneHotplug_firesCaptureChangedOnce()
    {
        QCOMPARE(scInitialize(), 0);
        CountingListener listener;
        {
            EngineCall call;
            RegisterDeviceNotifies(&listener);
        }
        const int module = loadModule({QStringLiteral("module-null-source"),
                                       QStringLiteral("source_name=ovtest_mic")});
        QVERIFY(module >= 0);
        QTRY_COMPARE(int(listener.capture), 1);
        QTest::qWait(kQuietMs);
        QCOMPARE(int(listener.capture), 1);
        QCOMPARE(int(listener.render), 0);

        QCOMPARE(captureUids(), QStringList{QStringLiteral("ovtest_mic")});
        QCOMPARE(QString::fromUtf8(GetAudioCaptureDeviceInfo(0)->name),
                 serverDevices(QStringLiteral("sources"))[QStringLiteral("ovtest_mic")].toString());
        QCOMPARE(GetAudioCaptureDefaultDevice(), QStringLiteral("ovtest_mic"));
        QCOMPARE(GetAudioCaptureDeviceStatus(), 0);
        // The microphone is no system-sound source.
        QCOMPARE(DeviceGroup::instance()->systemSoundSource(), kSinkMonitor);

        unloadModule(module);
        QTRY_COMPARE(int(listener.capture), 2);
        QCOMPARE(captureUids(), QStringList());
        QVERIFY(GetAudioCaptureDeviceStatus() != 0);
        QCOMPARE(int(listener.insideEngineCall), 0);
        RegisterDeviceNotifies(nullptr);
    }

    void outputHotplug_firesRenderChangedOnly()
    {
        QCOMPARE(scInitialize(), 0);
        CountingListener listener;
        RegisterDeviceNotifies(&listener);
        const int module = loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=ovtest_out2")});
        QVERIFY(module >= 0);
        QTRY_COMPARE(int(listener.render), 1);
        QTest::qWait(kQuietMs);
        QCOMPARE(int(listener.render), 1);
        // Its monitor appeared as a source, but a monitor is no microphone.
        QCOMPARE(int(listener.capture), 0);
        QVERIFY(renderUids().contains(QStringLiteral("ovtest_out2")));
        QVERIFY(!captureUids().contains(QStringLiteral("ovtest_out2.monitor")));

        unloadModule(module);
        QTRY_COMPARE(int(listener.render), 2);
        QVERIFY(!renderUids().contains(QStringLiteral("ovtest_out2")));
        RegisterDeviceNotifies(nullptr);
    }

    void setAudioSystemOutputDevice_movesSystemSoundAtOnce()
    {
        QCOMPARE(scInitialize(), 0);
        const int module = loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=ovtest_out3")});
        QVERIFY(module >= 0);
        QTRY_VERIFY(renderUids().contains(QStringLiteral("ovtest_out3")));
        CountingListener listener;
        RegisterDeviceNotifies(&listener);

        {
            EngineCall call;
            SetAudioSystemOutputDevice(QStringLiteral("ovtest_out3"));
            // Seen by the very next query, not only once the server's event arrives.
            QCOMPARE(DeviceGroup::instance()->systemSoundSource(), QStringLiteral("ovtest_out3.monitor"));
        }
        // The server itself may answer a moment later under load.
        QTRY_COMPARE(pactl({QStringLiteral("get-default-sink")}), QStringLiteral("ovtest_out3"));
        QTRY_COMPARE(int(listener.render), 1);

        SetAudioSystemOutputDevice(QStringLiteral("no_such_sink"));   // ignored
        SetAudioSystemOutputDevice(QString());                         // ignored
        QCOMPARE(pactl({QStringLiteral("get-default-sink")}), QStringLiteral("ovtest_out3"));

        SetAudioSystemOutputDevice(kSink);
        QTRY_COMPARE(pactl({QStringLiteral("get-default-sink")}), kSink);
        QCOMPARE(DeviceGroup::instance()->systemSoundSource(), kSinkMonitor);
        QCOMPARE(int(listener.insideEngineCall), 0);
        RegisterDeviceNotifies(nullptr);
        QVERIFY(unloadAndSettle(module, QStringLiteral("ovtest_out3")));
    }

    void registerDeviceNotifies_replacesAndRemovesTheListener()
    {
        QCOMPARE(scInitialize(), 0);
        CountingListener first;
        CountingListener second;
        RegisterDeviceNotifies(&first);
        RegisterDeviceNotifies(&second);
        int module = loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=ovtest_out4")});
        QTRY_COMPARE(int(second.render), 1);
        QCOMPARE(first.total(), 0);

        RegisterDeviceNotifies(nullptr);
        unloadModule(module);
        module = loadModule({QStringLiteral("module-null-source"), QStringLiteral("source_name=ovtest_mic4")});
        QTRY_VERIFY(!renderUids().contains(QStringLiteral("ovtest_out4")));
        QTRY_VERIFY(captureUids().contains(QStringLiteral("ovtest_mic4")));
        QTest::qWait(kQuietMs);
        QCOMPARE(second.total(), 1);
        QCOMPARE(first.total(), 0);
        QVERIFY(unloadAndSettle(module, QStringLiteral("ovtest_mic4")));
    }

    // A notification running on the engine's thread when the listener is removed has
    // ended by the time RegisterDeviceNotifies(nullptr) returns.
    void unregister_waitsForARunningNotification()
    {
        QCOMPARE(scInitialize(), 0);
        CountingListener listener;
        listener.renderDelayMs = 300;
        RegisterDeviceNotifies(&listener);
        const int module = loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=ovtest_out5")});
        QTRY_VERIFY(listener.renderEntered);
        if (listener.renderFinished)
            QSKIP("the notification ended before the test could unregister");
        RegisterDeviceNotifies(nullptr);
        QVERIFY(listener.renderFinished);
        QVERIFY(unloadAndSettle(module, QStringLiteral("ovtest_out5")));
        QCOMPARE(int(listener.render), 1);
    }

    // Runs after the tests that need a started engine.
    void afterUninitialize_queriesWorkAndNoNotificationArrives()
    {
        QCOMPARE(scInitialize(), 0);
        CountingListener listener;
        RegisterDeviceNotifies(&listener);
        scUninitialize();

        const int module = loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=ovtest_out6")});
        QTRY_VERIFY(renderUids().contains(QStringLiteral("ovtest_out6")));
        QCOMPARE(GetDisplayCount(), 1);
        QCOMPARE(GetSelectedDisplayWidth(), 1280);
        QCOMPARE(CheckVirtualAudioDriver(), 0);

        // A listener set while the engine is down hears nothing either.
        CountingListener late;
        RegisterDeviceNotifies(&late);
        unloadModule(module);
        QTRY_VERIFY(!renderUids().contains(QStringLiteral("ovtest_out6")));
        QTest::qWait(kQuietMs);
        QCOMPARE(listener.total(), 0);
        QCOMPARE(late.total(), 0);

        // The next start brings notifications back.
        QCOMPARE(scInitialize(), 0);
        const int again = loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=ovtest_out7")});
        QTRY_COMPARE(int(late.render), 1);
        QCOMPARE(listener.total(), 0);
        RegisterDeviceNotifies(nullptr);
        QVERIFY(unloadAndSettle(again, QStringLiteral("ovtest_out7")));
    }

    // Last: stops the test's sound server, then starts a new one.
    void soundServerLost_emptiesListsThenReconnects()
    {
        QCOMPARE(scInitialize(), 0);
        CountingListener listener;
        RegisterDeviceNotifies(&listener);
        QVERIFY(loadModule({QStringLiteral("module-null-source"), QStringLiteral("source_name=ovtest_mic8")}) >= 0);
        QTRY_COMPARE(int(listener.capture), 1);

        pactl({QStringLiteral("exit")});   // the server goes, and the microphone with it
        QTRY_COMPARE(int(listener.capture), 2);
        QTRY_COMPARE(int(listener.render), 1);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(GetAudioCaptureDeviceCount(), 0);
        QCOMPARE(GetAudioRenderDeviceCount(), 0);
        QCOMPARE(GetAudioCaptureDeviceStatus(), int(DeviceGroup::StatusNoSoundServer));
        QCOMPARE(CheckVirtualAudioDriver(), int(DeviceGroup::StatusNoSoundServer));
        QCOMPARE(GetAudioSystemOutputDevice(), 0);
        QVERIFY2(timer.elapsed() < 500, "queries must not wait for a missing server");

        // A server that comes back is found without any query.
        QVERIFY(QProcess::execute(QStringLiteral("pulseaudio"),
                                  {QStringLiteral("-n"), QStringLiteral("--daemonize=yes"),
                                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-L"),
                                   QStringLiteral("module-native-protocol-unix"), QStringLiteral("-L"),
                                   QStringLiteral("module-null-sink sink_name=ovtest_back")})
                == 0);
        QTRY_VERIFY_WITH_TIMEOUT(listener.render >= 2, 3 * capengine::PulseDevices::kRetryIntervalMs);
        QVERIFY(renderUids().contains(QStringLiteral("ovtest_back")));
        QCOMPARE(CheckVirtualAudioDriver(), 0);
        RegisterDeviceNotifies(nullptr);
        scUninitialize();
    }
};

QTEST_MAIN(TestEngineDevices)
#include "tst_engine_devices.moc"
