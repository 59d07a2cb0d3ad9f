// Shared by the main-window and control-bar tests on the fake engine: one display of
// 1920 x 1080, plenty of disk, a product file with the forbidden-player check aimed at
// a program the test may start, and the teardown that drops every singleton.
#pragma once

#include "capture/devicemanager.h"
#include "capture/screenrecorder.h"
#include "capture/screenregion.h"
#include "capture/windowlistmanger.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/persetmenu.h"
#include "mainwindow/videorecctlwdg.h"
#include "scheduler/dlgautoshutdowntips.h"

#include "../capture/capturetestutil.h"

#include "engine/fake/fakeengine.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QAbstractButton>

#include <functional>

namespace MainWindowTest {

constexpr qint64 kPlentyOfDisk = 20LL * 1024 * 1024 * 1024;

// The rows of a case whose recording ends with an end action: started by its timer
// (the end action exits) or by a task (the task's own action, sleep). "word" is a word
// of the countdown's text.
inline void addEndActionRows()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("word");
    QTest::newRow("timer: exit") << "timer" << "exit";
    QTest::newRow("task: its sleep") << "task" << "sleep";
}

// A one-hour recording timer, once, that exits the program when it runs out.
inline void setExitTimer()
{
    RecordParameter* rp = RecordParameter::instance();
    rp->setTimerEnable(true);
    rp->setTimerDuration(QTime(1, 0, 0));
    rp->setTimerRepeat(false);
    rp->setTimerStopEvent(REC_STOP_EXIT);
}

// Catches the end-of-task countdown (DlgAutoShutdownTips) when it comes up while a case
// waits: notes its text and how long after start() it came, then cancels it, so that
// the case goes on instead of the countdown's end action.
class ShutdownTipsCatcher
{
public:
    ShutdownTipsCatcher()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* tips = qobject_cast<DlgAutoShutdownTips*>(QApplication::activeModalWidget());
            if (!tips || m_openedAfterMs >= 0)
                return;
            m_openedAfterMs = m_since.elapsed();
            m_text = tips->form()->lblShutdownTip->text();
            tips->form()->btnCancel->click();
        });
        m_poll.start(10);
    }

    void start() { m_since.start(); }
    bool caught() const { return m_openedAfterMs >= 0; }
    qint64 openedAfterMs() const { return m_openedAfterMs; }
    QString text() const { return m_text; }

private:
    QTimer m_poll;
    QElapsedTimer m_since;
    qint64 m_openedAfterMs = -1;
    QString m_text;
};

// Notes how long after its making a condition first held, polled every 5 ms on the event
// loop, nested loops included: a delay is measured where it happens, not when a case gets
// round to looking (a busy machine can only make it longer, never shorter). Wait for
// seen() itself: the condition may hold before the poll has had its turn.
class FirstSeen
{
public:
    explicit FirstSeen(std::function<bool()> condition) : m_condition(std::move(condition))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (m_afterMs < 0 && m_condition())
                m_afterMs = m_since.elapsed();
        });
        m_since.start();
        m_poll.start(5);
    }
    bool seen() const { return m_afterMs >= 0; }
    qint64 afterMs() const { return m_afterMs; }

private:
    std::function<bool()> m_condition;
    QTimer m_poll;
    QElapsedTimer m_since;
    qint64 m_afterMs = -1;
};

// A copy of sleep(1) under a name of its own plays the forbidden player: the check
// looks for a running program whose path holds the product's "ExcludeProgressName".
class ForbiddenPlayer
{
public:
    explicit ForbiddenPlayer(const QString& folder)
        : m_path(folder + QStringLiteral("/goldenlionplayer"))
    {
        QFile::remove(m_path);
        QFile::copy(QStringLiteral("/bin/sleep"), m_path);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    }
    ~ForbiddenPlayer() { stop(); }

    QString path() const { return m_path; }
    bool start()
    {
        m_process.start(m_path, {QStringLiteral("60")});
        return m_process.waitForStarted(5000);
    }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QString m_path;
    QProcess m_process;
};

// The shipped product file with the forbidden-player check switched on.
inline QString writeProductFile(const QString& folder, const QString& playerPath)
{
    QFile shipped(QStringLiteral(":/product/product.json"));
    shipped.open(QIODevice::ReadOnly);
    QJsonObject product = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonObject extend = product.value(QStringLiteral("extend")).toObject();
    QJsonObject params = extend.value(QString()).toObject();
    params.insert(QStringLiteral("ExcludeProgress"), QStringLiteral("1"));
    params.insert(QStringLiteral("ExcludeProgressName"), playerPath);
    extend.insert(QString(), params);
    product.insert(QStringLiteral("extend"), extend);
    const QString path = folder + QStringLiteral("/product.json");
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(QJsonDocument(product).toJson());
    return path;
}

// Picks a recorder mode in the presets popup by its name.
inline void chooseMode(MainWindow* window, const char* name)
{
    QAbstractButton* button = PersetMenu::instance()->getButtonByName(QString::fromLatin1(name));
    QVERIFY(button);
    window->onChangePerset(button);
}

// How many modal runs so far showed a text holding text.
inline int boxesContaining(const QString& text)
{
    int n = 0;
    for (const OvTest::ExecRecord& record : OvTest::execLog())
        n += record.text.contains(text) ? 1 : 0;
    return n;
}

// How many modal runs so far were of the class named className.
inline int runsOf(const char* className)
{
    int n = 0;
    for (const OvTest::ExecRecord& record : OvTest::execLog())
        n += record.className == QLatin1String(className) ? 1 : 0;
    return n;
}

inline FakeEngine* startFakeEngine()
{
    auto* fake = new FakeEngine;
    fake->setDisplays({{"Primary", CRect{0, 0, 1920, 1080}, 1.0}});
    fake->setAudioCaptureDevices({{"Built-in Microphone", "mic-0"}}, "mic-0");
    fake->script("GetFileSystemFreeSize", kPlentyOfDisk);
    scInitialize();
    return fake;
}

// Drops every singleton, the engine and the fake, and the test hooks.
inline void releaseAll(FakeEngine*& fake)
{
    VideoRecCtlWdg::setClockForTest({});
    VideoRecCtlWdg::setFreeDiskSourceForTest({});
    ScreenRecorder::release();
    ScreenRegion::release();
    WindowListManger::release();
    CaptureTest::releaseAppAndFakeEngine(fake);
}

// A user who has seen the hotkey reminder, with the countdown off and the screen and
// microphone switches on: the settings every main-window test starts from.
inline void seedNewUserSettings()
{
    OvSettings* settings = OvSettings::instance();
    settings->setApplicationParam("HotkeyRemind", true);
    settings->setApplicationParam("CountDown", false);
    settings->setApplicationParam("AutoSave", false);
    settings->setApplicationParam("TopMost", false);
    settings->setApplicationParam("VideoEnable", true);
    settings->setApplicationParam("CameraEnable", false);
    settings->setApplicationParam("Video/MicEnable", true);
    settings->setApplicationParam("Video/AudioEnable", false);
}

} // namespace MainWindowTest
