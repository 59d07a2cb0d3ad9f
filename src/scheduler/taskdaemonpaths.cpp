/*
 * Builds the file-system locations on which the application and the task daemon have to agree.
 * Each path is a QStandardPaths base folder plus a part made from serviceName(), so changing that
 * name moves the socket, data folder, systemd unit and autostart entry together. The functions
 * only assemble strings: they create no folder and do not test whether a file exists.
 */
#include "scheduler/taskdaemonpaths.h"

#include <QStandardPaths>

QString TaskDaemonPaths::serviceName()
{
    return QStringLiteral("com.qz.vezadozaduzor");
}

QString TaskDaemonPaths::socketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/')
        + serviceName();
}

QString TaskDaemonPaths::storePath()
{
    return dataFolder() + QStringLiteral("/tasks.json");
}

QString TaskDaemonPaths::logPath()
{
    return dataFolder() + QStringLiteral("/VEZAdozAduzor.log");
}

QString TaskDaemonPaths::dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + serviceName();
}

QString TaskDaemonPaths::serviceUnitPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user/")
        + serviceName() + QStringLiteral(".service");
}

QString TaskDaemonPaths::autostartPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + serviceName() + QStringLiteral(".desktop");
}
