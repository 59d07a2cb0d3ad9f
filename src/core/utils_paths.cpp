// The file-system side of Utils: where the application keeps its data, its
// temporary recordings and its output, and how much room there is.
#include "core/utils.h"

#include "engine/capengine.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cstdio>

namespace {

const char kModule[] = "Utils";
// Users' chosen folders are stored under these keys; renaming a key would make the stored choice
// unfindable and bring back the default.
const char kVideoFolderKey[] = "Path/VideoFolder";
const char kSnapshotFolderKey[] = "Path/ScreenshotsFolder";

// Builds the path without touching the disk; the getOriginal functions below create the folder
// they derive from it.
QString defaultOutputFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
           + OvProductInfo::instance()->companyFullName();
}

// The stored folder as the user chose it (created when missing), or the default
// when nothing is stored. A folder that cannot be created or written is still
// returned: the save or screenshot that writes there reports the failure, so
// output never silently lands somewhere else.
QString outputFolder(const char* key, const QString& def)
{
    const QString folder = OvSettings::instance()->applicationParam(QLatin1String(key), def).toString();
    Log(kModule, 1, "get %s: %s", key, qUtf8Printable(folder));
    // An empty stored value counts as not set. The getters work out def before calling, so the
    // default folder has been ensured by then, even when another folder is stored.
    if (folder.isEmpty())
        return def;
    Utils::ensureExists(folder);
    return folder;
}

void setOutputFolder(const char* key, const QString& folder)
{
    Log(kModule, 1, "set %s: %s", key, qUtf8Printable(folder));
    OvSettings::instance()->setApplicationParam(QLatin1String(key), folder);
}

} // namespace

// Creates the folder together with missing parents and reports no failure, so a caller learns of
// one when it writes. An empty path is skipped because QDir would take it as the current
// directory.
void Utils::ensureExists(const QString& path)
{
    if (path.isEmpty())
        return;
    QDir dir(path);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
}

QString Utils::appDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// Unlike appDataLocation, this gives forward slashes and ensures the folder, so callers can append
// a file name directly.
QString Utils::getAppDataLocation()
{
    QString path = appDataLocation();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    ensureExists(path);
    return path;
}

QString Utils::getAppLogPath()
{
    return getAppDataLocation() + QStringLiteral("/qz.log");
}

QString Utils::getRecorderTmpRoot()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                         + QStringLiteral("/Roruzi Duriveda");
    ensureExists(root);
    return root;
}

QString Utils::getOriginalRecorderTmpPath()
{
    return getRecorderTmpRoot();
}

// Gives the data folder itself, not the subfolder of getRecorderTmpRoot, so files put directly in
// it are not what removeTempRoot deletes.
QString Utils::selectRecorderTmpRoot()
{
    return getAppDataLocation();
}

// Deletes the folder with everything in it. The next getRecorderTmpRoot call makes it again,
// empty.
void Utils::removeTempRoot()
{
    QDir(getRecorderTmpRoot()).removeRecursively();
}

void Utils::setTempFilePath(const QString& path)
{
    OvSettings::instance()->setApplicationParam(QStringLiteral("TempPath"), path);
}

void Utils::setFileSuffix(const QString& suffix)
{
    OvSettings::instance()->setApplicationParam(QStringLiteral("FileSuffix"), suffix);
}

QString Utils::getFileSuffix()
{
    return OvSettings::instance()->applicationParam(QStringLiteral("FileSuffix"), QString()).toString();
}

QString Utils::getVideoOutputPath()
{
    return outputFolder(kVideoFolderKey, getOriginalVideoOutputPath());
}

void Utils::setVideoOutputPath(const QString& path)
{
    setOutputFolder(kVideoFolderKey, path);
}

QString Utils::getOriginalVideoOutputPath()
{
    const QString folder = defaultOutputFolder();
    ensureExists(folder);
    return folder;
}

QString Utils::getSnapshotPath()
{
    return outputFolder(kSnapshotFolderKey, getOriginalSnapshotPath());
}

void Utils::setSnapshotPath(const QString& path)
{
    setOutputFolder(kSnapshotFolderKey, path);
}

QString Utils::getOriginalSnapshotPath()
{
    const QString folder = defaultOutputFolder() + QStringLiteral("/Snapshot");
    ensureExists(folder);
    return folder;
}

// Measures the folder that holds path: for "/v/a.mp4" it asks about "/v", creating it first so
// that there is a folder to query. A result of 0 with ok true means a full disk; 0 with ok false
// means the query failed.
qint64 Utils::freeDiskSize(const QString& path, bool& ok)
{
    const QString dir = QFileInfo(path).path();
    ensureExists(dir);
    ok = false;
    const int64_t bytes = GetFileSystemFreeSize(dir.toUtf8().constData());
    if (bytes < 0)
        return 0;
    ok = true;
    return bytes;
}

qint64 Utils::getFileSize(const QString& path)
{
    return GetFileSize(QFile::encodeName(path).constData());
}

// Volume names (labels) are empty on most Linux file systems, so two different
// volumes would compare equal by name and a "move" across them would be chosen;
// the mount point and device tell volumes apart.
bool Utils::isSameStorage(const QString& a, const QString& b)
{
    const QStorageInfo first(a);
    // The target folder may not exist yet, and QStorageInfo is not valid for a missing path, so b
    // is created before it is queried.
    ensureExists(b);
    const QStorageInfo second(b);
    Log("downloadFile", 2, "storage1 name%s, storage2 name%s", qUtf8Printable(first.name()),
        qUtf8Printable(second.name()));
    if (!first.isValid() || !second.isValid())
        return false;
    return first.rootPath() == second.rootPath() && first.device() == second.device();
}

QString Utils::sizeOfFreeText(qint64 size, qint64 freeBytes)
{
    double sizeValue = 0;
    double freeValue = 0;
    const QString sizeUnit = getUtilOfSize(size, sizeValue);
    const QString freeUnit = getUtilOfSize(freeBytes, freeValue);
    return QStringLiteral("%1 %2/%3 %4")
        .arg(QString::number(sizeValue, 'f', 2), sizeUnit, QString::number(freeValue, 'f', 2), freeUnit);
}

// Returns the unit and puts the scaled number in value. Steps are 1024-based and a limit belongs
// to the smaller unit: exactly 1048576 bytes is 1024 KB, one byte more is MB, and exactly 1 GiB is
// still 1024 MB. Small sizes stay in KB, so 512 bytes is 0.5.
QString Utils::getUtilOfSize(qint64 bytes, double& value)
{
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = 1024 * kKiB;
    constexpr qint64 kGiB = 1024 * kMiB;
    if (bytes > kGiB) {
        value = double(bytes) / double(kGiB);
        return QStringLiteral("GB");
    }
    if (bytes <= kMiB) {
        value = double(bytes) / double(kKiB);
        return QStringLiteral("KB");
    }
    value = double(bytes) / double(kMiB);
    return QStringLiteral("MB");
}

// Pads to two characters: 7 becomes "07", while 12 and 123 stay as they are.
QString Utils::toDoubleNumber(int n)
{
    QString text = QString::number(n);
    if (text.size() < 2)
        text.prepend(QLatin1Char('0'));
    return text;
}

qint64 Utils::toSecsSinceEpoch(const QDateTime& time)
{
    return time.toSecsSinceEpoch();
}

QDateTime Utils::fromSecsSinceEpoch(unsigned int secs)
{
    return QDateTime::fromSecsSinceEpoch(qint64(secs), Qt::LocalTime);
}

// There are no pools here, so the pair does nothing; callers can pass the null result straight to
// releaseAutoreleasePool.
void* Utils::createAutoreleasePool()
{
    return nullptr;
}

void Utils::releaseAutoreleasePool(void* /*pool*/)
{
}

void Utils::autoreleasePoolPrint(const char* tag)
{
    // A null tag is printed as empty text, because passing null for %s is undefined.
    std::printf("autorelease pool dump at %s\n", tag ? tag : "");
    std::fflush(stdout);
}
