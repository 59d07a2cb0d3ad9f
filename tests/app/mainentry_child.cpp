// A launcher for tests: runs main_entry in this process under the framework's
// modal-dialog seam, steered by environment variables, and writes a JSON
// report when main_entry returns.
//
//   OVTEST_REPORT          file the report is written to
//   OVTEST_ANSWERS         comma-separated answers queued for modal dialogs
//   OVTEST_POPURL=1        the framework reports a start only to open a page
//   OVTEST_FORCED_UPDATE=1 the framework reports a mandatory update
//   OVTEST_READY_FILE      written (with our pid) once the top-level window shows
//   OVTEST_QUIT_FILE       when this file exists, the top-level window is closed
//   OVTEST_RELAUNCH_FILE   when this file exists, it is removed and a restart is
//                          asked for as the permission guide's restart link does
//                          (a restart request, then the event loop ends with 0)
//   OVTEST_WINDOW_FILE     when this file exists, its word is done to the top-level
//                          window and the file removed: "hide" (closed to the
//                          tray), "minimize", or "cover" (left as it is); then
//                          another window is shown and activated, as if the
//                          user went on in another program; it is read as soon
//                          as it exists, so it must appear whole (askWindow)
//   OVTEST_STATE_FILE      kept up to date with the top-level window's state:
//                          "visible=0|1 minimized=0|1 active=0|1"
//   OVTEST_TRAY_STATE_FILE kept up to date with the tray item: "shown=0|1"
//   OVTEST_TRAY_EXIT_FILE  when this file exists, it is removed and the tray menu's
//                          Exit is triggered (the window shown or not)
//   OVTEST_MENU_QUIT_FILE  when this file exists, it is removed and the application
//                          menu's Quit is triggered
// The report also lists the arguments the process got ("arguments"), and
// whether a restart was started and whether the single-instance segment still
// existed at that moment ("relaunch").
#include "app/relaunch.h"
#include "framework/framework.h"
#include "framework/ovproductinfo.h"
#include "framework/ovtesthooks.h"
#include "mainwindow/systemstatusbar.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QSharedMemory>
#include <QThread>
#include <QTimer>
#include <QWidget>

extern "C" int main_entry(int argc, char** argv);

namespace {

bool g_relaunchStarted = false;
bool g_guardHeldAtRelaunch = false;

// Starts the restart as the application does, noting first whether this
// instance's guard is still there.
bool probingLauncher(const QString& program, const QStringList& arguments, const QString& workingDirectory)
{
    QSharedMemory guard(OvProductInfo::instance()->productNativeName(QString()));
    g_guardHeldAtRelaunch = guard.attach(QSharedMemory::ReadOnly);
    if (g_guardHeldAtRelaunch)
        guard.detach();
    g_relaunchStarted = Relaunch::startDetached(program, arguments, workingDirectory);
    return g_relaunchStarted;
}

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// Runs inside the QApplication constructor: polls for the top-level window to
// report readiness and to close it when the test asks.
void watchTopLevelWindow()
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        static bool ready = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->inherits("MainWindowBase"))
                continue;
            // The ways to quit that hold whatever the close choice, hidden window or not.
            const QString trayExit = env("OVTEST_TRAY_EXIT_FILE");
            if (!trayExit.isEmpty() && QFile::remove(trayExit))
                SystemStatusBar::instance()->exitAction()->trigger();
            const QString menuQuit = env("OVTEST_MENU_QUIT_FILE");
            if (!menuQuit.isEmpty() && QFile::remove(menuQuit)) {
                if (auto* quit = w->findChild<QAction*>(QStringLiteral("ovQuitAction")))
                    quit->trigger();
            }
            const QString trayState = env("OVTEST_TRAY_STATE_FILE");
            if (!trayState.isEmpty()) {
                // Shown: the item is on and a tray host has given it a place.
                SystemStatusBar* item = SystemStatusBar::instance();
                const bool shown = item->isVisible() && !item->geometry().isEmpty();
                QSaveFile f(trayState);
                if (f.open(QIODevice::WriteOnly)) {
                    f.write(shown ? "shown=1" : "shown=0");
                    f.commit();
                }
            }
            const QString stateFile = env("OVTEST_STATE_FILE");
            if (ready && !stateFile.isEmpty()) {
                static QByteArray written;
                const QByteArray state = QByteArray("visible=") + (w->isVisible() ? "1" : "0") + " minimized="
                                         + (w->isMinimized() ? "1" : "0") + " active="
                                         + (QApplication::activeWindow() == w ? "1" : "0");
                QSaveFile f(stateFile); // whole or not at all: the test reads it meanwhile
                if (state != written && f.open(QIODevice::WriteOnly)) {
                    f.write(state);
                    if (f.commit())
                        written = state;
                }
            }
            if (!w->isVisible())
                continue;
            if (!ready) {
                ready = true;
                QFile f(env("OVTEST_READY_FILE"));
                if (!f.fileName().isEmpty() && f.open(QIODevice::WriteOnly))
                    f.write(QByteArray::number(QCoreApplication::applicationPid()));
            }
            const QString quit = env("OVTEST_QUIT_FILE");
            if (!quit.isEmpty() && QFile::exists(quit))
                w->close();
            QFile action(env("OVTEST_WINDOW_FILE"));
            if (!action.fileName().isEmpty() && action.open(QIODevice::ReadOnly)) {
                const QByteArray word = action.readAll().trimmed();
                action.remove();
                // The user goes on in another window; hidden or minimised,
                // the window is then not the active one either.
                if (word == "hide")
                    w->hide();
                else if (word == "minimize")
                    w->showMinimized();
                else if (word != "cover") // a torn write says so instead of doing nothing
                    qFatal("OVTEST_WINDOW_FILE: unknown word \"%s\"", word.constData());
                static QWidget* cover = nullptr;
                if (!cover)
                    cover = new QWidget;
                cover->show();
                cover->activateWindow();
            }
            const QString relaunch = env("OVTEST_RELAUNCH_FILE");
            if (!relaunch.isEmpty() && QFile::remove(relaunch)) {
                Relaunch::request();
                QCoreApplication::exit(0);
            }
        }
    });
    timer->start(20);
}

// Pages main_entry asks the desktop to open, in order.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QJsonArray opened;
public slots:
    void open(const QUrl& url) { opened.append(url.toString()); }
};

// OVTEST_EXTEND: product-file "extend" values laid over the shipped ones, in
// a copy of the product file the framework then reads.
void applyProductExtend()
{
    const QJsonObject extra = QJsonDocument::fromJson(env("OVTEST_EXTEND").toUtf8()).object();
    if (extra.isEmpty())
        return;
    QFile shipped(QStringLiteral(":/product/product.json"));
    if (!shipped.open(QIODevice::ReadOnly))
        return;
    QJsonObject root = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonObject extend = root.value("extend").toObject();
    QJsonObject common = extend.value("").toObject();
    for (auto it = extra.begin(); it != extra.end(); ++it)
        common.insert(it.key(), it.value());
    extend.insert("", common);
    root.insert("extend", extend);
    QFile copy(env("OVTEST_REPORT") + QStringLiteral(".product.json"));
    if (copy.open(QIODevice::WriteOnly)) {
        copy.write(QJsonDocument(root).toJson());
        copy.close();
        OvTest::setProductFile(copy.fileName());
    }
}

} // namespace

int main(int argc, char** argv)
{
    OvTest::setStrict(true);
    OvTest::watchAllModals(true);
    QList<int> answers;
    for (const QString& a : env("OVTEST_ANSWERS").split(',', Qt::SkipEmptyParts))
        answers << a.toInt(nullptr, 0);
    OvTest::queueAnswers(answers);
    OvTest::setPopUrlStart(env("OVTEST_POPURL") == "1");
    OvTest::setForcedUpdatePending(env("OVTEST_FORCED_UPDATE") == "1");
    qAddPreRoutine(watchTopLevelWindow);
    Relaunch::setLauncher(probingLauncher);

    QJsonArray arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    applyProductExtend();
    UrlRecorder urls;
    for (const char* scheme : { "http", "https" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls, "open");

    // A start line for simultaneous starts: wait until the test creates it.
    const QString startLine = env("OVTEST_START_FILE");
    while (!startLine.isEmpty() && !QFile::exists(startLine))
        QThread::usleep(500);

    const int exitCode = main_entry(argc, argv);

    QJsonArray execs;
    for (const OvTest::ExecRecord& r : OvTest::execLog()) {
        QJsonArray buttons;
        for (int b : r.buttons)
            buttons.append(b);
        execs.append(QJsonObject{{"className", r.className}, {"objectName", r.objectName},
                                 {"title", r.title}, {"text", r.text}, {"icon", r.icon},
                                 {"buttons", buttons}, {"answer", r.answer}, {"answered", r.answered}});
    }
    QJsonArray ceip;
    for (const OvTest::CeipEvent& e : OvTest::ceipEvents())
        ceip.append(QJsonObject{{"category", e.category}, {"action", e.action}, {"type", e.type}});
    const QJsonObject report{{"exitCode", exitCode}, {"pid", QCoreApplication::applicationPid()},
                             {"uninitCount", OvTest::uninitCount()}, {"execs", execs}, {"ceip", ceip},
                             {"aboutIconShown", Framework::aboutIcnShow()}, {"openedUrls", urls.opened},
                             {"arguments", arguments},
                             {"relaunch", QJsonObject{{"started", g_relaunchStarted},
                                                      {"guardHeld", g_guardHeldAtRelaunch}}}};
    QFile out(env("OVTEST_REPORT"));
    if (!out.fileName().isEmpty() && out.open(QIODevice::WriteOnly))
        out.write(QJsonDocument(report).toJson());
    return exitCode;
}

#include "mainentry_child.moc"
