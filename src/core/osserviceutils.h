// Operating-system services the recorder needs: the installer-script runner,
// moving and opening files, the beep, process queries, and the desktop
// services that have no counterpart here (kept as logged no-ops).
// Main thread, except moveFile and the process queries (any thread).
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QObject;

// Which privacy pane openSetting opens. Stored nowhere; the values follow the
// callers' numbering.
enum Privacy_Setting {
    Privacy_Camera = 0,
    Privacy_Microphone = 1,
    Privacy_ScreenCapture = 2,
    Privacy_Accessibility = 3,
};

// A kind number as callers keep it; numbers outside the four read as the
// microphone, the guide's pages for any other kind.
Privacy_Setting toPrivacySetting(int kind);

class OSServiceUtils
{
public:
    // Runs the installer script chosen by the two flags from the resources
    // folder with the application folder as its argument, blocking until it
    // ends. Returns a system()-style status: 0 success, exit code n as n * 256
    // (256: refused or failed), 32512 when nothing could run. dir is where an
    // old launcher file "command.sh" may lie; it is removed, never run.
    // reason, when given, receives the script's own words on why it failed
    // (its last line on standard error), or an empty text.
    static int UserExecute(QString dir, int install, bool audioDriver, QString* reason = nullptr);

    // Moves from to to (also across volumes), creating to's folder first and
    // replacing an existing to. False, with from left in place, on failure.
    static bool moveFile(QString from, QString to);
    // Opens the file with its default application (see openWithDesktop).
    static void executeFile(QString path);
    // Hands path to the desktop's opener (xdg-open) without waiting for the
    // application it starts. When no application could open it (the opener
    // failed, or there is none), that is logged and noApplication runs, unless
    // context was given and has gone by then.
    static void openWithDesktop(const QString& path, QObject* context, std::function<void()> noApplication);
    // Tests only: opener takes the paths in place of the desktop and answers
    // whether an application took each; an empty function restores the desktop.
    static void setDesktopOpenerForTest(std::function<bool(const QString&)> opener);
    // Shows the folder that holds path (with the file selected when select
    // is set and the file manager can). With check set, a path that does not
    // exist does nothing.
    static void openFileFolder(QString path, bool select, bool check);
    static void shutdown();
    static void openSetting(Privacy_Setting setting);
    static void beep();
    // Desktop panels cannot be hidden portably: a logged no-op that keeps
    // the value for dockIsHide().
    static void setDockHide(bool visible);
    static bool dockIsHide();
    // show false: minimises the other applications' windows on X11 (the
    // windows of a window recording stay); true: brings back exactly those.
    // The set minimised is kept in the settings until it is brought back.
    static void setHideDesktopIcon(bool show);
    // At a start: brings back the windows a run killed while they were minimised left
    // behind, those that still exist and are still minimised, and forgets them.
    static void restoreWindowsLeftMinimized();
    static QString getLocalLanguage();
    static bool isLaterThenMacOS10_15();
    static QString getProcessPathWithPid(int pid);
    static QString getProcessNameWithPid(int pid);
    // True when some process's program path contains text (case-sensitive);
    // an empty text is never running.
    static bool isRunningProcess(QString text);
    static void setHiddenFile(QString path);

private:
    static void storeMinimizedWindows(const QList<quint32>& windows);
};
