// The file-system side of Utils: where the application keeps its data.
#include "core/utils.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdio>

QString Utils::appDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString Utils::getAppDataLocation()
{
    QString path = appDataLocation();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QDir().mkpath(path);
    return path;
}

QString Utils::getAppLogPath()
{
    return getAppDataLocation() + QStringLiteral("/qz.log");
}

void* Utils::createAutoreleasePool()
{
    return nullptr;
}

void Utils::releaseAutoreleasePool(void* /*pool*/)
{
}

void Utils::autoreleasePoolPrint(const char* tag)
{
    std::printf("autorelease pool dump at %s\n", tag ? tag : "");
    std::fflush(stdout);
}
