// Helpers of the device tests: a listener that counts what it hears and where, and the
// sound server's own view of its devices through pactl.
#pragma once

#include "engine/capengine.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

// Set by the tests around engine calls, so that a listener can tell whether it was
// called synchronously from inside one.
inline thread_local bool t_inEngineCall = false;

struct EngineCall
{
    EngineCall() { t_inEngineCall = true; }
    ~EngineCall() { t_inEngineCall = false; }
};

class CountingListener : public CDeviceNotifies
{
public:
    std::atomic<int> display{0};
    std::atomic<int> capture{0};
    std::atomic<int> render{0};
    std::atomic<int> video{0};
    // Faults seen inside a notification: called from inside an engine call, or a display
    // change away from the GUI thread.
    std::atomic<int> insideEngineCall{0};
    std::atomic<int> displayOffGuiThread{0};
    // Makes OnAudioRenderChanged linger, to catch an unregistration that does not wait.
    std::atomic<int> renderDelayMs{0};
    std::atomic<bool> renderEntered{false};
    std::atomic<bool> renderFinished{false};

    void OnDisplayChanged() override
    {
        check();
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++displayOffGuiThread;
        ++display;
    }
    void OnAudioCaptureChanged() override
    {
        check();
        ++capture;
    }
    void OnAudioRenderChanged() override
    {
        check();
        renderEntered = true;
        if (renderDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(renderDelayMs.load()));
        ++render;
        renderFinished = true;
    }
    void OnVideoCaptureChanged() override
    {
        check();
        ++video;
    }
    int total() const { return display + capture + render + video; }

private:
    void check()
    {
        if (t_inEngineCall)
            ++insideEngineCall;
    }
};

// Runs pactl against the test's private sound server; empty on failure.
inline QString pactl(const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    const bool done = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit
                      && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return done ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
}

// Loads a module and returns its index, or -1.
inline int loadModule(const QStringList& args)
{
    bool ok = false;
    const QString index = pactl(QStringList{QStringLiteral("load-module")} + args, &ok);
    return ok ? index.toInt() : -1;
}

inline void unloadModule(int index)
{
    if (index >= 0)
        pactl({QStringLiteral("unload-module"), QString::number(index)});
}

// "sources" or "sinks" as the server lists them: name -> description.
inline QJsonObject serverDevices(const QString& kind)
{
    const QJsonArray list = QJsonDocument::fromJson(
                                pactl({QStringLiteral("--format=json"), QStringLiteral("list"), kind}).toUtf8())
                                .array();
    QJsonObject byName;
    for (const QJsonValue& v : list)
        byName.insert(v[QStringLiteral("name")].toString(), v[QStringLiteral("description")].toString());
    return byName;
}

inline QStringList captureUids()
{
    QStringList uids;
    for (int i = 0; i < GetAudioCaptureDeviceCount(); ++i)
        if (const AudioDeviceInfo* info = GetAudioCaptureDeviceInfo(i))
            uids << QString::fromUtf8(info->uid);
    return uids;
}

inline QStringList renderUids()
{
    QStringList uids;
    for (int i = 0; i < GetAudioRenderDeviceCount(); ++i)
        if (const AudioDeviceInfo* info = GetAudioRenderDeviceInfo(i))
            uids << QString::fromUtf8(info->uid);
    return uids;
}

inline bool operator==(const CRect& a, const CRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline QString str(const CRect& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}
