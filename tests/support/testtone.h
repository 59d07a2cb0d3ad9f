// A 440 Hz tone at half scale played into a sink of the test sound server (by
// default run-isolated's null sink "ovtest_sink") for as long as the object lives,
// so a recording of the system sound has something to hear.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTest>

#include <cmath>
#include <cstdint>

class TestTone
{
public:
    explicit TestTone(const QString& folder, int seconds = 60, const QString& sink = "ovtest_sink")
    {
        const QString wav = folder + "/tone-" + sink + ".wav";
        writeWav(wav, seconds);
        // A small latency, as a desktop player would ask; the null sink then renders in
        // small blocks instead of seconds at a time.
        m_player.start("paplay", {"--device=" + sink, "--latency-msec=20", wav});
        m_player.waitForStarted();
        QTest::qWait(300);   // the stream is running before the recording starts
    }
    ~TestTone()
    {
        m_player.kill();
        m_player.waitForFinished();
    }
    TestTone(const TestTone&) = delete;
    TestTone& operator=(const TestTone&) = delete;

private:
    static void writeWav(const QString& path, int seconds)
    {
        const int rate = 48000, frames = rate * seconds;
        QByteArray pcm(frames * 4, Qt::Uninitialized);
        auto* s = reinterpret_cast<int16_t*>(pcm.data());
        for (int i = 0; i < frames; ++i)
            s[2 * i] = s[2 * i + 1] = int16_t(16000 * std::sin(2 * M_PI * 440 * i / rate));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        auto u32 = [&](quint32 v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](quint16 v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF");
        u32(36 + pcm.size());
        f.write("WAVEfmt ");
        u32(16); u16(1); u16(2); u32(rate); u32(rate * 4); u16(4); u16(16);
        f.write("data");
        u32(pcm.size());
        f.write(pcm);
    }
    QProcess m_player;
};
