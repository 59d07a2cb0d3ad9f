#include "framework/ovsettings.h"

#include "framework/ovframeworklog.h"
#include "framework/ovteststate.h"

#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

#include <memory>

namespace {

const char kLanguageKey[] = "Framework/Language";
const char kSkinKey[] = "Framework/Skin";
const char kAutoUpdateKey[] = "Framework/AutoUpdate";
const char kUpdateModeKey[] = "Framework/UpdateMode";

// One lock for every access to the store and its file.
QMutex& fileMutex()
{
    static QMutex mutex;
    return mutex;
}

// What identifies one state of the file on disk: a writer that replaces it
// (QSettings writes a new file and renames it) changes the inode, an editor
// that rewrites it in place the time or the size.
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileStamp of(const QString& path)
    {
        FileStamp stamp;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            stamp.exists = true;
            stamp.device = st.st_dev;
            stamp.inode = st.st_ino;
            stamp.size = st.st_size;
            stamp.modified = st.st_mtim;
        }
        return stamp;
    }
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
               && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

struct Bookkeeping
{
    QString loggedPath;
    bool syncFailureLogged = false;
    QStringList logPaths;
    // The parsed file, kept between calls: gets are answered from memory, a
    // set is written through (QSettings::sync takes the file's cross-process
    // lock and merges what other processes wrote), and the file is parsed
    // again only when it changed on disk since this process last read or
    // wrote it.
    std::unique_ptr<QSettings> settings;
    FileStamp stamp;
};

Bookkeeping& bookkeeping() // guarded by fileMutex()
{
    static Bookkeeping* b = new Bookkeeping; // never destroyed, as the store itself
    return *b;
}

QString settingsPath()
{
    const QString overridden = OvTestState::settingsFile();
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
           + QStringLiteral("/settings.ini");
}

// Caller holds fileMutex(). The store of the current file, up to date with
// the disk. The first use of a file is logged, but only after the lock is
// released (*note), so a log callback can never wait on the store.
QSettings& openLocked(QString* note)
{
    const QString path = settingsPath();
    Bookkeeping& b = bookkeeping();
    if (path != b.loggedPath) {
        b.loggedPath = path;
        *note = QStringLiteral("settings file %1").arg(QDir::toNativeSeparators(path));
    }
    if (!b.settings || b.settings->fileName() != path) {
        b.settings.reset();
        b.stamp = FileStamp::of(path);
        b.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    } else if (FileStamp::of(path) != b.stamp) {
        b.stamp = FileStamp::of(path);
        b.settings->sync();
    }
    return *b.settings;
}

void writeNote(const QString& note)
{
    if (!note.isEmpty())
        OvFrameworkLog::write(note);
}

} // namespace

OvSettings::OvSettings()
{
    // Without the registration a later run reads a stored list of string
    // lists as an unknown user type, and the saved history is lost.
    qRegisterMetaType<QList<QStringList>>();
}

OvSettings* OvSettings::instance()
{
    // Never destroyed: threads may still write at exit.
    static OvSettings* settings = new OvSettings;
    return settings;
}

QString OvSettings::fileName() const
{
    return settingsPath();
}

QVariant OvSettings::applicationParam(const QString& key, const QVariant& def)
{
    if (key.isEmpty())
        return def;
    QString note;
    QVariant value;
    {
        QMutexLocker locker(&fileMutex());
        value = openLocked(&note).value(key, def);
    }
    writeNote(note);
    return value;
}

void OvSettings::setApplicationParam(const QString& key, const QVariant& value)
{
    if (key.isEmpty()) {
        OvFrameworkLog::write(QStringLiteral("settings: a value with an empty key was not stored"));
        return;
    }
    QString note;
    QString failure;
    {
        QMutexLocker locker(&fileMutex());
        QSettings& settings = openLocked(&note);
        // Writing rewrites the whole file: a value that is already stored
        // (the language and skin at each start, for instance) is left alone.
        if (settings.contains(key) && settings.value(key) == value) {
            locker.unlock();
            writeNote(note);
            return;
        }
        settings.setValue(key, value);
        settings.sync();
        bookkeeping().stamp = FileStamp::of(settings.fileName());
        if (settings.status() != QSettings::NoError) {
            // The value stays in Qt's per-file cache for this run; say once
            // that it will not reach the disk (a read-only home, a full disk).
            Bookkeeping& b = bookkeeping();
            if (!b.syncFailureLogged) {
                b.syncFailureLogged = true;
                failure = QStringLiteral("settings file %1 cannot be written")
                              .arg(QDir::toNativeSeparators(settings.fileName()));
            }
        }
    }
    writeNote(note);
    writeNote(failure);
}

QString OvSettings::currentLanguage(const QString& def)
{
    return applicationParam(QLatin1String(kLanguageKey), def).toString();
}

QString OvSettings::currentSkin(const QString& def)
{
    return applicationParam(QLatin1String(kSkinKey), def).toString();
}

void OvSettings::appendLogPath(const QString& path)
{
    QMutexLocker locker(&fileMutex());
    bookkeeping().logPaths.append(path);
}

QStringList OvSettings::logPaths() const
{
    QMutexLocker locker(&fileMutex());
    return bookkeeping().logPaths;
}

bool OvSettings::appAutoUpdateEnabled()
{
    return applicationParam(QLatin1String(kAutoUpdateKey), true).toBool();
}

void OvSettings::setAppAutoUpdateEnabled(bool enabled)
{
    setApplicationParam(QLatin1String(kAutoUpdateKey), enabled);
}

int OvSettings::updateMode()
{
    bool ok = false;
    const int mode = applicationParam(QLatin1String(kUpdateModeKey), 1).toInt(&ok);
    return ok ? mode : 1;
}

void OvSettings::setUpdateMode(int mode)
{
    setApplicationParam(QLatin1String(kUpdateModeKey), mode);
}
