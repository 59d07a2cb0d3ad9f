// Where the task daemon listens, stores its tasks and writes its log. Shared by the application
// and the daemon so both agree; each path follows the XDG variables of the calling process.
// Any thread.
#pragma once

#include <QString>

class TaskDaemonPaths
{
public:
    // The name of the service: the socket's file name and the daemon's data folder.
    static QString serviceName();

    // $XDG_RUNTIME_DIR (mode 0700) + "/com.qz.vezadozaduzor": one daemon per user, reachable
    // by that user only.
    static QString socketPath();

    // <generic data>/com.qz.vezadozaduzor/tasks.json
    static QString storePath();

    // <generic data>/com.qz.vezadozaduzor/VEZAdozAduzor.log
    static QString logPath();

    // Where the install script puts the daemon's start: the systemd user unit, or the
    // session's autostart entry when the user has no service manager.
    static QString serviceUnitPath();
    static QString autostartPath();

private:
    static QString dataFolder();
};
