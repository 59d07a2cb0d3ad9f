/*
 * Puts desktop and system services behind simple calls, handing the work to platform helpers, Qt
 * or external commands such as mv and xdg-open. The calls that minimise and restore other
 * applications' windows are linked through one settings entry naming the windows still to be
 * brought back. It is written after minimising and emptied after restoring, and
 * restoreWindowsLeftMinimized reads it to finish what an earlier run left undone.
 */
#include "core/osserviceutils.h"

#include "core/filesystemutils.h"
#include "core/recordparameter.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"
#include "platform/filemanager.h"
#include "platform/otherwindows.h"
#include "platform/poweractions.h"
#include "platform/processes.h"
#include "platform/scriptrunner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QSysInfo>
#include <QUrl>

#include <atomic>

namespace {

const char* const kModule = "OSServiceUtils";
// The other applications' windows minimised for a recording and not brought back yet,
// bottom of the stack first ("id,id,...").
const QString kMinimizedWindowsKey = QStringLiteral("MinimizedWindows");

// The menu bar cannot be hidden here; its requested state is still answered.
std::atomic<bool> g_menuBarVisible{true};

// While set, this takes the place of xdg-open in openWithDesktop; an empty function brings the
// real opener back.
std::function<bool(const QString&)> g_desktopOpenerForTest;

QString scriptFor(int install, bool audioDriver)
{
    if (audioDriver)
        return install ? QStringLiteral("install_AudioDriver.sh") : QStringLiteral("uninstall_AudioDriver.sh");
    return install ? QStringLiteral("TaskXPC/install_TaskXPC.sh") : QStringLiteral("TaskXPC/uninstall_TaskXPC.sh");
}

// A value outside the four cases gives null, on which openSetting returns without logging.
const char* paneAddress(Privacy_Setting setting)
{
    switch (setting) {
    case Privacy_Camera:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera";
    case Privacy_Microphone:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";
    case Privacy_ScreenCapture:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    case Privacy_Accessibility:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    }
    return nullptr;
}

} // namespace

int OSServiceUtils::UserExecute(QString dir, int install, bool audioDriver, QString* reason)
{
    // Earlier versions left a launcher here. It lies in a folder the user can
    // write, so it is removed and never run.
    if (!dir.isEmpty())
        QFile::remove(dir + QStringLiteral("/command.sh"));

    const QString script = OvResourceMgr::resourcesPath() + QLatin1Char('/') + scriptFor(install, audioDriver);
    if (!QFileInfo(script).isFile())
        Log(kModule, 2, "script not found: %s", qUtf8Printable(script));
    const int status = ScriptRunner::run(script, {QCoreApplication::applicationDirPath()}, reason);
    Log(kModule, 1, "install:%d, osascript status code: %d", install, status);
    return status;
}

bool OSServiceUtils::moveFile(QString from, QString to)
{
    // mv does not create missing folders, so for /a/b/c.mp4 the folder /a/b is made first. A bare
    // name or a file directly under the root needs none.
    const int slash = to.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        QDir().mkpath(to.left(slash));
    Log(kModule, 1, "mv: %s to %s", qUtf8Printable(from), qUtf8Printable(to));
    // "--" keeps a name that starts with "-" from being read as an option.
    const int code = QProcess::execute(QStringLiteral("mv"), {QStringLiteral("--"), from, to});
    // The call waits for mv to end. It gives a negative code when mv cannot start or crashes, so
    // those count as failures too.
    if (code != 0) {
        Log(kModule, 2, "mv command error, error code: %d", code);
        return false;
    }
    return true;
}

void OSServiceUtils::executeFile(QString path)
{
    openWithDesktop(path, nullptr, {});
}

// The outcome normally arrives after this returns, through the event loop, so the calling thread
// needs one. Success is silent; noApplication runs at most once, on failure.
void OSServiceUtils::openWithDesktop(const QString& path, QObject* context, std::function<void()> noApplication)
{
    // The guard is null both when no context was given and when the given one has been destroyed.
    // This flag tells them apart: the callback runs without a context, but not after its context
    // has died.
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    auto fail = [path, hasContext, guard, noApplication](const QString& why) {
        Log(kModule, 2, "no application opened %s: %s", qUtf8Printable(path), qUtf8Printable(why));
        if (noApplication && (!hasContext || guard))
            noApplication();
    };
    if (g_desktopOpenerForTest) {
        if (!g_desktopOpenerForTest(path))
            fail(QStringLiteral("refused"));
        return;
    }
    // QDesktopServices reports only whether the opener started, and the opener may
    // run the application in the foreground: its exit, watched here, tells whether
    // anything could open the file. The process owns itself until it ends.
    auto* opener = new QProcess;
    // Error messages go to standard error; merging the channels lets the finished handler read
    // them with readAll.
    opener->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(opener, &QProcess::finished, opener, [opener, fail](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status == QProcess::NormalExit && code == 0)
            return;
        // Splitting empty output still gives one empty element, so last() has something to return.
        const QList<QByteArray> lines = opener->readAll().trimmed().split('\n');
        fail(QStringLiteral("xdg-open exit %1, %2").arg(code).arg(QString::fromLocal8Bit(lines.last())));
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, fail](QProcess::ProcessError error) {
        // A crash is also followed by finished, which reports it; handling it here as well would
        // call back twice.
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        fail(QStringLiteral("xdg-open did not start: ") + opener->errorString());
    });
    opener->start(QStringLiteral("xdg-open"), {path});
}

void OSServiceUtils::setDesktopOpenerForTest(std::function<bool(const QString&)> opener)
{
    g_desktopOpenerForTest = std::move(opener);
}

void OSServiceUtils::openFileFolder(QString path, bool select, bool check)
{
    if (check && !FileSystemUtils::exists(path))
        return;
    if (select && FileManager::showItem(path))
        return;
    // Reached when nothing was to be selected or the file manager could not show the item. For a
    // folder /a/b, select opens its parent /a, and without select /a/b itself is opened.
    const QString folder = QFileInfo(path).isDir() && !select ? path : FileSystemUtils::filePath(path);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath())))
        Log(kModule, 2, "open folder failed: %s", qUtf8Printable(folder));
}

void OSServiceUtils::shutdown()
{
    if (!PowerActions::powerOff())
        Log(kModule, 2, "shut down failed");
}

void OSServiceUtils::openSetting(Privacy_Setting setting)
{
    const char* address = paneAddress(setting);
    if (!address)
        return;
    // No per-application privacy gate exists here: every permission is granted.
    Log(kModule, 1, "openSetting: no privacy pane on this system (%s)", address);
}

void OSServiceUtils::beep()
{
    QApplication::beep();
}

void OSServiceUtils::setDockHide(bool visible)
{
    // Desktop panels cannot be hidden portably.
    g_menuBarVisible = visible;
    Log(kModule, 1, "setDockHide(%d): desktop panels stay as they are", visible ? 1 : 0);
}

// Gives back the value last passed to setDockHide, and true before the first call.
bool OSServiceUtils::dockIsHide()
{
    return g_menuBarVisible;
}

// With show, the windows are brought back before the stored list is emptied, so a process that
// ends in between still leaves them named for the next start.
void OSServiceUtils::setHideDesktopIcon(bool show)
{
    if (show) {
        OtherWindows::restore();
        storeMinimizedWindows({});
        return;
    }
    // The windows a window recording is made of stay in view.
    QList<quint32> keep;
    RecordParameter* rp = RecordParameter::instance();
    if (rp->isWindowRecord())
        for (int id : rp->getWindowList())
            keep << quint32(id);
    OtherWindows::minimize(keep);
    // On disk at once, as the unsaved recording is: a kill before the restore leaves
    // them named for the next start.
    storeMinimizedWindows(OtherWindows::minimized());
}

void OSServiceUtils::restoreWindowsLeftMinimized()
{
    const QString stored = OvSettings::instance()->applicationParam(kMinimizedWindowsKey, QString()).toString();
    QList<quint32> windows;
    // Entries that are 0 or not a number are dropped: "12, x,0,34" gives 12 and 34. The stored
    // list is emptied below even when no entry was usable.
    for (const QString& id : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint32 window = id.trimmed().toUInt(&ok);
        if (ok && window != 0)
            windows << window;
    }
    if (stored.isEmpty())
        return;
    Log(kModule, 1, "%d windows left minimised by an earlier run", int(windows.size()));
    OtherWindows::restore(windows);
    storeMinimizedWindows({});
}

// Joins the identifiers in the order given, so 12 and 34 become "12,34", and writes the setting
// only when that text differs from what is stored.
void OSServiceUtils::storeMinimizedWindows(const QList<quint32>& windows)
{
    QStringList ids;
    for (quint32 window : windows)
        ids << QString::number(window);
    OvSettings* settings = OvSettings::instance();
    const QString value = ids.join(QLatin1Char(','));
    if (settings->applicationParam(kMinimizedWindowsKey, QString()).toString() != value)
        settings->setApplicationParam(kMinimizedWindowsKey, value);
}

// Maps the system's first interface language to one of the codes returned here: "zh-Hant-HK" gives
// zh_TW and "pt-BR" gives pt. A bare "zh" matches no test and ends as en, as does an empty
// language list.
QString OSServiceUtils::getLocalLanguage()
{
    const QString lang = QLocale::system().uiLanguages().value(0);
    if (lang.contains(QLatin1String("zh-Hans")) || lang.contains(QLatin1String("zh-CN"))
        || lang.contains(QLatin1String("zh-SG")))
        return QStringLiteral("zh_CN");
    if (lang.contains(QLatin1String("zh-Hant")) || lang.contains(QLatin1String("zh-TW"))
        || lang.contains(QLatin1String("zh-HK")))
        return QStringLiteral("zh_TW");
    for (const char* code : {"en", "fr", "de", "ja", "es", "pt"}) {
        if (lang.contains(QLatin1String(code)))
            return QString::fromLatin1(code);
    }
    return QStringLiteral("en");
}

// The answer is fixed; only the log line depends on the system.
bool OSServiceUtils::isLaterThenMacOS10_15()
{
    Log(kModule, 1, "ProductVersion: %s", qUtf8Printable(QSysInfo::prettyProductName()));
    return false;
}

QString OSServiceUtils::getProcessPathWithPid(int pid)
{
    return Processes::executablePath(pid);
}

QString OSServiceUtils::getProcessNameWithPid(int pid)
{
    const QString path = getProcessPathWithPid(pid);
    // Without a slash lastIndexOf gives -1, so the text is taken from 0 and returned whole;
    // "/usr/bin/app" gives "app".
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool OSServiceUtils::isRunningProcess(QString text)
{
    QString path;
    const qint64 pid = Processes::findByPath(text, &path);
    if (pid <= 0)
        return false;
    Log(kModule, 1, "      PID:%d  |  ProcessPath:%s  ", int(pid), qUtf8Printable(path));
    return true;
}

void OSServiceUtils::setHiddenFile(QString path)
{
    // Files here have no hidden flag; only a leading dot hides a name.
    Log(kModule, 1, "setHiddenFile: no hidden flag on this system: %s", qUtf8Printable(path));
}

// Relies on Privacy_Camera being the lowest enumerator and Privacy_Accessibility the highest. A
// number outside that range becomes Privacy_Microphone, so check this test when adding a setting.
Privacy_Setting toPrivacySetting(int kind)
{
    return kind >= Privacy_Camera && kind <= Privacy_Accessibility ? Privacy_Setting(kind) : Privacy_Microphone;
}
