// End-to-end harness: the real program (tests' launcher ovtest_e2eapp, real engine) on
// the test's X server and sound server, driven from outside as a user drives it.
//
//   E2eApp app;                          // a fresh HOME and XDG folders of its own
//   app.seedSettings({{"CountDown", false}});
//   app.start();                         // waits for the main window
//   app.pressCtrlSuper(XK_s);            // a global hotkey, through XTest
//   QTest::qWaitFor([&] { return app.state().value("barVisible").toBool(); }, 8000);
//   app.clickAt(app.buttonCenter("VideoRecCtlWdg", "btnStop"));
//   app.closeMainWindow();               // as the window manager closes it
//   app.report();                        // exit code and every modal run
//
// state() is what ovtest_e2eapp wrote last (see e2eapp.cpp for its fields). TestTone
// (testtone.h) plays a steady tone into the test's null sink for the system sound.
// Needs run-isolated's xvfb mode with +pulse; +tray for the status item's menu.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <algorithm>
#include <functional>


#include "testtone.h"
#include "xcbatom.h"
#include "xtestinput.h"

namespace E2e {

inline QRect rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return a.size() == 4 ? QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()) : QRect();
}

// xprop's answer for a window ("" for the root), e.g. "_NET_WM_STATE(ATOM) = ...".
inline QString xprop(const QString& windowId, const QString& property)
{
    QProcess p;
    QStringList args = windowId.isEmpty() ? QStringList{"-root"} : QStringList{"-id", windowId};
    p.start("xprop", args << property);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// A desktop panel along the top edge of the screen, for as long as it lives: a dock
// window that reserves its strip (_NET_WM_STRUT_PARTIAL), so the window manager's work
// area starts below it, as under a desktop's top bar.
class TopPanel
{
public:
    explicit TopPanel(int height) : m_c(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const uint32_t width = screen->width_in_pixels;
        const xcb_window_t window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, uint16_t(width), uint16_t(height),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &dock);
        const uint32_t strut[12] = {0, 0, uint32_t(height), 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                            32, 12, strut);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4,
                            strut);
        // Placed where it asks to be (USPosition, USSize), or the window manager centres it.
        uint32_t sizeHints[18] = {1 | 2, 0, 0, width, uint32_t(height)};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                            32, 18, sizeHints);
        xcb_map_window(m_c, window);
        xcb_flush(m_c);
    }
    ~TopPanel() { xcb_disconnect(m_c); }   // the panel goes with its connection
    TopPanel(const TopPanel&) = delete;
    TopPanel& operator=(const TopPanel&) = delete;

private:
    xcb_atom_t atom(const char* name) { return internAtom(m_c, name); }
    xcb_connection_t* m_c;
};

// One run of the program with a HOME of its own. The X server, the sound server and
// the runtime folder are the test script's.
class App
{
public:
    App()
    {
        for (const char* sub : {"home", "config", "data", "cache", "state", "e2e"})
            QDir().mkpath(m_root.path() + "/" + sub);
        // A user who chose "Exit program": closing the main window ends the program
        // (closeMainWindow), under a tray too.
        seedSettings({{"CloseWhenClos", true}});
    }
    ~App()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString root() const { return m_root.path(); }
    QString home() const { return m_root.path() + "/home"; }
    // The program's settings file (organisation and application are both the
    // product's native name).
    QString settingsFile() const { return m_root.path() + "/config/ScreenRecorder/ScreenRecorder/settings.ini"; }
    QString logFile() const { return m_root.path() + "/data/ScreenRecorder/ScreenRecorder/qz.log"; }

    void seedSettings(const QVariantMap& values)
    {
        QSettings s(settingsFile(), QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            s.setValue(it.key(), it.value());
        s.sync();
    }

    // Set in the program's environment from the next start() on (e2eapp.cpp reads
    // OVTEST_E2E_UNSAVED and OVTEST_E2E_PREVIEW).
    void setEnv(const QString& name, const QString& value) { m_extraEnv.insert(name, value); }

    // Starts the program and waits until its main window shows (false after 30 s). The
    // same App may be started again after the program ended: a later run finds the
    // settings and files of the earlier ones, as a user's next start does.
    bool start()
    {
        // What an earlier run wrote would read as this run's state.
        QFile::remove(m_root.path() + "/e2e/state.json");
        QFile::remove(m_root.path() + "/e2e/report.json");
        m_process.setProcessEnvironment(environment());
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(program(), {});
        if (!m_process.waitForStarted())
            return false;
        return QTest::qWaitFor([this] { return state().value("mainVisible").toBool(); }, 30000);
    }

    // The program and the environment it runs in; another starter (the task daemon) that
    // starts it so finds the same folders.
    static QString program() { return QCoreApplication::applicationDirPath() + "/ovtest_e2eapp"; }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(m_extraEnv);
        env.remove("QT_QPA_PLATFORM");   // the launcher picks X11 itself
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", m_root.path() + "/config");
        env.insert("XDG_DATA_HOME", m_root.path() + "/data");
        env.insert("XDG_CACHE_HOME", m_root.path() + "/cache");
        env.insert("XDG_STATE_HOME", m_root.path() + "/state");
        env.insert("OVTEST_E2E_DIR", m_root.path() + "/e2e");
        return env;
    }

    QJsonObject state() const { return readJson("state.json"); }
    QJsonObject report() const { return readJson("report.json"); }
    bool running() const { return m_process.state() == QProcess::Running; }

    // The visible top-level window of that class, or an empty object.
    QJsonObject window(const QString& className) const
    {
        for (const QJsonValue& w : state().value("windows").toArray()) {
            if (w.toObject().value("class").toString() == className)
                return w.toObject();
        }
        return {};
    }
    // The classes of the visible top-level windows (marked when Qt shows one that the X
    // server does not), and which one is modal, for a failure's message.
    QString shownWindows() const
    {
        const QJsonObject s = state();
        QStringList shown;
        for (const QJsonValue& w : s.value("windows").toArray()) {
            shown << w.toObject().value("class").toString()
                    + (w.toObject().value("viewable").toBool() ? QString() : QStringLiteral(" (not on the screen)"));
        }
        return shown.join(", ") + "; modal: " + s.value("modal").toString("none");
    }
    QPoint buttonCenter(const QString& className, const QString& button) const
    {
        return rectOf(window(className).value("buttons").toObject().value(button).toObject().value("rect")).center();
    }

    // Control+Super+key, the recorder's hotkeys (keysym: 0x73 for s).
    void pressCtrlSuper(uint32_t keysym)
    {
        m_input.chord({m_input.keycodeOf(0xffe3), m_input.keycodeOf(0xffeb), m_input.keycodeOf(keysym)});
    }
    // The X window that has the keyboard.
    uint32_t inputFocus() { return m_input.inputFocus(); }
    // One key alone, pressed and released (keysym: 0xff1b for Escape).
    void pressKey(uint32_t keysym) { m_input.key(m_input.keycodeOf(keysym)); }
    void clickAt(const QPoint& global) { m_input.click(global); }

    // Closes the main window as the window manager does; true when the program then
    // ended. exitCode() is its exit code. Named by its window, not its title: the history
    // window and the reminder bear the same title, and a title closes whichever window the
    // manager lists first that has it. When false, closeReport() says what the manager listed
    // and what the program logged last.
    bool closeMainWindow()
    {
        const qulonglong id = state().value("mainWinId").toString().toULongLong();
        const QString window = id ? "0x" + QString::number(id, 16) : QString();
        const int sent = id ? QProcess::execute("wmctrl", {"-i", "-c", window})
                            : QProcess::execute("wmctrl", {"-c", "Screen Recorder"});
        if (m_process.waitForFinished(20000))
            return true;
        m_closeReport = QStringLiteral("wmctrl ended with %1 closing %2; %3")
                            .arg(sent)
                            .arg(window.isEmpty() ? QStringLiteral("\"Screen Recorder\"") : window, desktopReport());
        return false;
    }
    // The window manager's list of windows (with their places), and the last lines of
    // the program's log: what a failure's message needs when the program did not do
    // what a user's action asked.
    QString desktopReport() const
    {
        QProcess list;
        list.start("wmctrl", {"-lG"});
        list.waitForFinished(5000);
        QStringList logTail;
        QFile log(logFile());
        if (log.open(QIODevice::ReadOnly))
            logTail = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        return QStringLiteral("the window manager lists:\n%1the program's log ends:\n%2")
            .arg(QString::fromUtf8(list.readAllStandardOutput()),
                 logTail.mid(std::max<qsizetype>(0, logTail.size() - 16)).join('\n'));
    }
    QString closeReport() const { return m_closeReport; }
    // Ends the program at once with SIGKILL, as a crash or the system would: nothing of
    // it runs any more (no handler, no stop of the recording); true when it is gone.
    bool killHard()
    {
        m_process.kill();
        return m_process.waitForFinished(10000);
    }
    // Answers the unsaved-recording box held open (OVTEST_E2E_UNSAVED=hold): "yes" or
    // "no" (its buttons), "escape" (the key) or "close" (the window's close).
    void answerHeldBox(const QString& answer)
    {
        QFile f(m_root.path() + "/e2e/answer.tmp");
        if (f.open(QIODevice::WriteOnly)) {
            f.write(answer.toUtf8());
            f.close();
            f.rename(m_root.path() + "/e2e/answer");
        }
    }

    // Clicks a control that turns the main window's page, and waits for the page's mode
    // and for the page to slide in. Says what went wrong: whether the control never showed
    // enabled in one place, or where the click went (the window under the pointer, the
    // main window and the one with the keyboard) when the page never turned.
    QString clickForMode(const QString& control, int mode)
    {
        const QRect at = settledRect([&] { return enabledPlace("buttons", control); });
        if (at.isEmpty()) {
            const QJsonValue last = findControl("buttons", control);
            return QStringLiteral("%1 never showed enabled in one place (last: %2); shown: %3; %4")
                .arg(control, QString::fromUtf8(QJsonDocument(last.toObject()).toJson(QJsonDocument::Compact)),
                     shownWindows(), desktopReport());
        }
        clickAt(at.center());
        if (QTest::qWaitFor([&] { return state().value("mode").toInt() == mode; }, 5000)) {
            QTest::qWait(600);   // the page slides in
            return {};
        }
        const QJsonObject s = state();
        // The state's places are the X server's; shownWindows() marks a window it does not show.
        const QRect main = rectOf(window("MainWindowBase").value("inner"));
        return QStringLiteral("clicked %1 at %2,%3 and the mode stayed %4; under the pointer 0x%5, the keyboard "
                              "with 0x%6; the main window 0x%7 at %8,%9 %10x%11; shown: %12; %13")
            .arg(control)
            .arg(at.center().x())
            .arg(at.center().y())
            .arg(s.value("mode").toInt())
            .arg(m_input.windowUnderPointer(), 0, 16)
            .arg(m_input.inputFocus(), 0, 16)
            .arg(s.value("mainWinId").toString().toULongLong(), 0, 16)
            .arg(main.x())
            .arg(main.y())
            .arg(main.width())
            .arg(main.height())
            .arg(shownWindows(), desktopReport());
    }
    // The named control of a kind as the last state gave it, shown or not.
    QJsonValue findControl(const char* kind, const QString& name) const
    {
        for (const QJsonValue& w : state().value("windows").toArray()) {
            const QJsonValue c = w.toObject().value(kind).toObject().value(name);
            if (!c.isUndefined())
                return c;
        }
        return {};
    }

    // Where `where` puts a control once it stays there: a place read while a window still
    // lays out or scrolls (a choice can resize a page, and the page then scrolls back to
    // its group) would be stale by the time of the click. It counts once the state
    // (written every 100 ms) has shown it unchanged for 300 ms and three fresh writes;
    // empty when it never did. The program writes its state on its GUI thread: while
    // that thread is busy (a camera opening, the first start's set-up) the last state
    // stands still, and a window moved meanwhile only seemed settled.
    QRect settledRect(const std::function<QRect()>& where, int timeoutMs = 5000) const
    {
        QRect last;
        QElapsedTimer unchanged;
        unchanged.start();
        int lastWrite = -1;
        int freshWrites = 0;
        const bool settled = QTest::qWaitFor([&] {
            const QRect now = where();
            const int write = state().value("seq").toInt();
            if (now != last || now.isEmpty()) {
                last = now;
                unchanged.restart();
                lastWrite = write;
                freshWrites = 0;
                return false;
            }
            if (write != lastWrite) {
                lastWrite = write;
                ++freshWrites;
            }
            return unchanged.elapsed() >= 300 && freshWrites >= 3;
        }, timeoutMs);
        return settled ? last : QRect();
    }
    // Where a named control of a kind ("buttons", "combos") shows enabled in any of the
    // program's windows that the X server shows; empty when it does not. A window Qt has
    // shown but the window manager has not yet mapped takes no click.
    QRect enabledPlace(const char* kind, const QString& name) const
    {
        QRect shown;
        for (const QJsonValue& w : state().value("windows").toArray()) {
            if (!w.toObject().value("viewable").toBool())
                continue;
            const QJsonObject c = w.toObject().value(kind).toObject().value(name).toObject();
            if (c.value("enabled").toBool())
                shown = rectOf(c.value("rect"));
        }
        return shown;
    }
    // Clicks a named control of any of the program's windows once it shows enabled and
    // keeps its place (see settledRect: a window that has just opened may still lay out
    // or scroll).
    bool clickControl(const QString& control)
    {
        const QRect at = settledRect([&] { return enabledPlace("buttons", control); });
        if (!at.isEmpty())
            clickAt(at.center());
        return !at.isEmpty();
    }
    // What a named combo box of a window of that class shows ("" when none shows).
    QString comboText(const QString& className, const QString& combo) const
    {
        return window(className).value("combos").toObject().value(combo).toObject().value("text").toString();
    }
    // The text of a named text field of a window of that class.
    QString fieldText(const QString& className, const QString& field) const
    {
        return window(className).value("fields").toObject().value(field).toString();
    }
    // Chooses a row of a named combo box of any window as a user does: a click on the box
    // opens its list, a click on the row chooses it. Returns what went wrong, or "".
    QString chooseInCombo(const QString& combo, const QString& row)
    {
        const auto rows = [&] {
            QList<QPair<QString, QRect>> found;
            for (const QJsonValue& w : state().value("windows").toArray()) {
                for (const QJsonValue& i : w.toObject().value("items").toArray())
                    found << qMakePair(i.toObject().value("text").toString(), rectOf(i.toObject().value("rect")));
            }
            return found;
        };
        // No list open (the one of an earlier choice has gone), and the box in view.
        if (!QTest::qWaitFor([&] { return rows().isEmpty(); }, 5000))
            return "a list is still open before " + combo;
        const QRect box = settledRect([&] { return enabledPlace("combos", combo); });
        if (box.isEmpty())
            return combo + " is not in view";
        clickAt(box.center());
        QElapsedTimer opened;
        opened.start();
        const QRect item = settledRect([&] {
            for (const auto& r : rows()) {
                if (r.first == row)
                    return r.second;
            }
            return QRect();
        });
        if (item.isEmpty()) {
            QStringList seen;
            for (const auto& r : rows())
                seen << QStringLiteral("%1 at %2,%3").arg(r.first).arg(r.second.x()).arg(r.second.y());
            return "the list of " + combo + " shows no " + row + " but: " + seen.join(", ");
        }
        // A combo box's list takes a release within the double-click interval (400 ms by
        // default) of its opening for the end of the click that opened it.
        QTest::qWait(int(std::max<qint64>(0, 500 - opened.elapsed())));
        clickAt(item.center());
        QString shown;
        const bool chosen = QTest::qWaitFor([&] {
            for (const QJsonValue& w : state().value("windows").toArray()) {
                const QJsonObject b = w.toObject().value("combos").toObject().value(combo).toObject();
                if (!b.isEmpty())
                    shown = b.value("text").toString();
            }
            return shown == row;
        }, 5000);
        return chosen ? QString() : combo + " shows " + shown + " after the click on " + row;
    }
    // A drag with the left button, in steps, as a hand makes it.
    void drag(const QPoint& from, const QPoint& to) { m_input.drag(from, to, 10); }

    // Back to the home page with the mode tiles (the title row's Home); "" once the
    // window is back there, else what went wrong.
    QString goHome() { return clickForMode("btnHome", 0); }
    // A mode tile (frmChoseVideo: mode 1, frmChoseAudio: mode 2), and the wait for its
    // recorder page to slide in; "" once it is in, else what went wrong.
    QString openRecorder(const QString& tile, int mode) { return clickForMode(tile, mode); }

    // The moments (milliseconds since the epoch) at which the engine's log stamped its
    // lines that hold `text`, in the order written: "recording started" is the moment
    // the recording's clock started, the time of its first frame.
    QList<qint64> engineLogStamps(const QString& text) const
    {
        QList<qint64> stamps;
        QFile f(home() + "/Documents/Log Files/Zizidezeve0.txt");
        if (!f.open(QIODevice::ReadOnly))
            return stamps;
        constexpr int kStampLength = 23;   // "yyyy-MM-dd hh:mm:ss.zzz"
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (!line.contains(text.toUtf8()))
                continue;
            const QDateTime at = QDateTime::fromString(QString::fromUtf8(line.left(kStampLength)),
                                                       QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            if (at.isValid())
                stamps << at.toMSecsSinceEpoch();
        }
        return stamps;
    }

    int exitCode() const
    {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QJsonObject readJson(const char* name) const
    {
        QFile f(m_root.path() + "/e2e/" + name);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    QTemporaryDir m_root;
    QProcessEnvironment m_extraEnv;
    QString m_closeReport;
    QProcess m_process;
    XTestInput m_input;
};

} // namespace E2e
