// The rules the engine reads from a sound server's device list, on hand-made lists:
// which source is the default microphone, where system sound comes from, and which
// differences listeners hear about.
#include "engine/devices/audiosnapshot.h"

#include <QtTest>

using capengine::AudioSnapshot;

namespace {

// The description differs from the name on purpose: "usbmic" gets "Desc usbmic", so a test can
// tell which of the two strings ended up in a device's uid and which in its name.
AudioSnapshot::Source source(const char* name, bool monitor = false, bool unplugged = false)
{
    AudioSnapshot::Source s;
    s.name = name;
    s.description = std::string("Desc ") + name;
    s.monitor = monitor;
    s.unplugged = unplugged;
    return s;
}

// Two outputs with monitors, two microphones; "speakers" and "usbmic" are the defaults.
AudioSnapshot base()
{
    AudioSnapshot s;
    s.connected = true;
    s.sinks = {{"speakers", "Speakers", "speakers.monitor"}, {"hdmi", "HDMI", "hdmi.monitor"}};
    // The order matters. Tests reach into this list by position (0 is the speakers' monitor, 1 is
    // builtin, 3 is usbmic), and builtin must stay ahead of usbmic so that falling back to the
    // first microphone gives a different answer from the server's default.
    s.sources = {source("speakers.monitor", true), source("builtin"), source("hdmi.monitor", true),
                 source("usbmic")};
    s.defaultSink = "speakers";
    s.defaultSource = "usbmic";
    return s;
}

// Turns a null result into "(none)", so that a data row can expect "no source" as plain text and a
// failure prints readably.
std::string nameOf(const AudioSnapshot::Source* s)
{
    return s ? s->name : std::string("(none)");
}

} // namespace

// Each test builds its own base() list and edits that copy, so no state passes between rows. A
// slot ending in _data fills the table for its namesake, whose QFETCH names and types must match
// the columns.
class TestAudioSnapshot : public QObject
{
    Q_OBJECT
private slots:
    void microphones_leaveOutMonitors()
    {
        const AudioSnapshot s = base();
        const std::vector<AudioSnapshot::Device> mics = s.microphones();
        // Four sources less two monitors leaves two, in list order; the source's name becomes the
        // uid and its description the name.
        QCOMPARE(int(mics.size()), 2);
        QCOMPARE(QString::fromStdString(mics[0].uid), QStringLiteral("builtin"));
        QCOMPARE(QString::fromStdString(mics[1].uid), QStringLiteral("usbmic"));
        QCOMPARE(QString::fromStdString(mics[1].name), QStringLiteral("Desc usbmic"));
        QCOMPARE(int(s.outputs().size()), 2);
    }

    void defaultMicrophone_data()
    {
        QTest::addColumn<QString>("serverDefault");
        QTest::addColumn<bool>("withMicrophones");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server's default is a microphone") << "usbmic" << true << "usbmic";
        // A monitor is refused even when the server names it as default, and the first listed
        // microphone is used instead.
        QTest::newRow("server's default is a monitor") << "hdmi.monitor" << true << "builtin";
        QTest::newRow("server names no default") << "" << true << "builtin";
        QTest::newRow("server's default has gone") << "gone" << true << "builtin";
        // With no microphone to fall back to, the result is null rather than a monitor.
        QTest::newRow("only monitors") << "speakers.monitor" << false << "(none)";
    }
    void defaultMicrophone()
    {
        QFETCH(QString, serverDefault);
        QFETCH(bool, withMicrophones);
        QFETCH(QString, expected);
        AudioSnapshot s = base();
        s.defaultSource = serverDefault.toStdString();
        if (!withMicrophones)
            s.sources = {source("speakers.monitor", true), source("hdmi.monitor", true)};
        QCOMPARE(QString::fromStdString(nameOf(s.defaultMicrophone())), expected);
    }

    void systemSoundSource_data()
    {
        QTest::addColumn<QString>("defaultSink");
        QTest::addColumn<bool>("monitorListed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default output's monitor") << "speakers" << true << "speakers.monitor";
        QTest::newRow("other default output") << "hdmi" << true << "hdmi.monitor";
        QTest::newRow("no default output") << "" << true << "(none)";
        // The sink still names its monitor here, but that source is missing from the list, so the
        // name alone is not enough.
        QTest::newRow("monitor not listed") << "speakers" << false << "(none)";
    }
    void systemSoundSource()
    {
        QFETCH(QString, defaultSink);
        QFETCH(bool, monitorListed);
        QFETCH(QString, expected);
        AudioSnapshot s = base();
        s.defaultSink = defaultSink.toStdString();
        if (!monitorListed)
            s.sources.erase(s.sources.begin());   // speakers.monitor
        QCOMPARE(QString::fromStdString(nameOf(s.systemSoundSource())), expected);
    }

    void changesFrom_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<int>("expected");
        const int capture = AudioSnapshot::CaptureChanged;
        const int render = AudioSnapshot::RenderChanged;
        QTest::newRow("nothing") << 0 << 0;
        QTest::newRow("microphone added") << 1 << capture;
        // The new monitor is also a new source, yet the capture bit must stay clear.
        QTest::newRow("output added, with its monitor") << 2 << render;
        QTest::newRow("default microphone changed") << 3 << capture;
        QTest::newRow("default output changed") << 4 << render;
        QTest::newRow("default microphone unplugged") << 5 << capture;
        QTest::newRow("server gone") << 6 << (capture | render);
        QTest::newRow("microphone renamed") << 7 << capture;
        // Counterpart of row 5: unplugging builtin changes nothing for listeners while usbmic is
        // the default.
        QTest::newRow("unplugged microphone that is not the default") << 8 << 0;
    }
    void changesFrom()
    {
        QFETCH(int, edit);
        QFETCH(int, expected);
        // Starting from an exact copy means each case differs only by its own edit; row 0 takes
        // the default branch and compares equal lists.
        const AudioSnapshot before = base();
        AudioSnapshot after = before;
        switch (edit) {
        case 1: after.sources.push_back(source("headset")); break;
        case 2:
            after.sinks.push_back({"usb", "USB", "usb.monitor"});
            after.sources.push_back(source("usb.monitor", true));
            break;
        case 3: after.defaultSource = "builtin"; break;
        case 4: after.defaultSink = "hdmi"; break;
        case 5: after.sources[3].unplugged = true; break;
        case 6: after = AudioSnapshot(); break;
        case 7: after.sources[1].description = "Renamed"; break;
        case 8: after.sources[1].unplugged = true; break;
        default: break;
        }
        // Compares the whole bit mask, so a surplus flag fails as well as a missing one.
        QCOMPARE(after.changesFrom(before), expected);
    }
};

QTEST_MAIN(TestAudioSnapshot)
#include "tst_engine_audiosnapshot.moc"
