#include "framework/ovsettings.h"

#include "framework/ovframeworklog.h"
#include "framework/ovstoredcounts.h"
#include "framework/ovteststate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

#include <memory>
#include <mutex>

namespace {

const char kLanguageKey[] = "Framework/Language";
const char kSkinKey[] = "Framework/Skin";
const char kAutoUpdateKey[] = "Framework/AutoUpdate";
const char kUpdateModeKey[] = "Framework/UpdateMode";

// One lock for the settings file and the bookkeeping, and one for the history's file:
// reading a long history (tens of megabytes, seconds of parsing) on a worker thread holds
// only the second, so every other setting answers meanwhile. Where a thread holds both,
// it took the settings lock first.
QMutex& fileMutex()
{
    static QMutex mutex;
    return mutex;
}

QMutex& historyFileMutex()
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

// One INI file and its parsed contents, kept between calls: gets are answered
// from memory, a set is written through (QSettings::sync takes the file's
// cross-process lock and merges what other processes wrote), and the file is
// parsed again only when it changed on disk since this process last read or
// wrote it.
struct Store
{
    std::unique_ptr<QSettings> settings;
    FileStamp stamp;
    bool syncFailureLogged = false;
};

struct Bookkeeping
{
    QString loggedPath;
    bool bothHistoriesLogged = false;
    QStringList logPaths;
    Store main;
    Store history; // guarded by historyFileMutex()
};

Bookkeeping& bookkeeping() // guarded by fileMutex(), but for its history store
{
    static Bookkeeping* b = new Bookkeeping; // never destroyed, as the store itself
    return *b;
}

// The history of saved files grows with every recording, without limit. Kept
// in the settings file, every start-up would parse it with the other values,
// and every small setting stored (the instance's pid at each start) would
// decode and rewrite all of it: 100,000 entries made start-up take seconds.
// It has a file of its own beside the settings file.
const char kHistoryKey[] = "Path/SavefilesHistroy";

bool isHistoryKey(const QString& key)
{
    return key == QLatin1String(kHistoryKey);
}

QString settingsPath()
{
    const QString overridden = OvTestState::settingsFile();
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
           + QStringLiteral("/settings.ini");
}

QString historyPath(const QString& settings)
{
    const QFileInfo info(settings);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-history.ini");
}

// Lines about files set aside, made under a store's lock and written after it.
QMutex& setAsideMutex()
{
    static QMutex mutex;
    return mutex;
}

QStringList& setAsideNotes() // guarded by setAsideMutex()
{
    static QStringList* notes = new QStringList;
    return *notes;
}

// Caller holds the store's lock. Qt reads a stored list by reserving room for as many
// elements as its count says: a file whose counts cannot fit (a damaged or forged one)
// would ask for gigabytes and end the process. Such a file is renamed aside, kept for
// whoever wants its values back, before Qt reads it; the store starts without it.
void setAsideIfForged(const QString& path)
{
    if (OvStoredCounts::fileFits(path))
        return;
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    bool kept = QFile::rename(path, aside);
    if (!kept) {
        // A folder that cannot be written: keep a copy elsewhere and empty the file.
        kept = QFile::copy(path, aside) && QFile(path).resize(0);
    }
    QMutexLocker locker(&setAsideMutex());
    setAsideNotes().append(kept ? QStringLiteral("settings file %1 holds a list longer than the file itself; "
                                                 "it is kept as %2 and not read")
                                      .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside))
                                : QStringLiteral("settings file %1 holds a list longer than the file itself "
                                                 "and cannot be set aside")
                                      .arg(QDir::toNativeSeparators(path)));
}

// Caller holds fileMutex(). The store of path, up to date with the disk;
// *fresh tells whether it was parsed anew.
QSettings& openStore(Store& store, const QString& path, bool* fresh)
{
    *fresh = false;
    if (!store.settings || store.settings->fileName() != path) {
        store.settings.reset();
        setAsideIfForged(path);
        store.stamp = FileStamp::of(path);
        store.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        // Opened by a worker thread, it would stay tied to that thread after it ends.
        if (QCoreApplication* app = QCoreApplication::instance())
            store.settings->moveToThread(app->thread());
        *fresh = true;
    } else if (FileStamp::of(path) != store.stamp) {
        setAsideIfForged(path);
        store.stamp = FileStamp::of(path);
        store.settings->sync();
        *fresh = true;
    }
    return *store.settings;
}

// Caller holds fileMutex(). Writes the store to disk; false when it could not.
bool syncStore(Store& store)
{
    store.settings->sync();
    store.stamp = FileStamp::of(store.settings->fileName());
    return store.settings->status() == QSettings::NoError;
}

QSettings& openHistoryLocked(const QString& settingsFile);

// Caller holds fileMutex(), and not historyFileMutex(). The store of the current
// file, up to date with the disk. The first use of a file is logged, but only after the lock is
// released (*note), so a log callback can never wait on the store. A history
// still kept in the settings file (as earlier versions did) moves to its own
// file the first time the settings file is read.
QSettings& openLocked(QString* note)
{
    const QString path = settingsPath();
    Bookkeeping& b = bookkeeping();
    if (path != b.loggedPath) {
        b.loggedPath = path;
        *note = QStringLiteral("settings file %1").arg(QDir::toNativeSeparators(path));
    }
    bool fresh = false;
    QSettings& settings = openStore(b.main, path, &fresh);
    if (fresh && settings.contains(QLatin1String(kHistoryKey))) {
        QMutexLocker historyLocker(&historyFileMutex());
        QSettings& history = openHistoryLocked(path);
        if (history.contains(QLatin1String(kHistoryKey))) {
            // Both hold one (an earlier version ran since the move): the history's
            // own file is the newer, but nothing is thrown away.
            if (!b.bothHistoriesLogged) {
                b.bothHistoriesLogged = true;
                note->append(QStringLiteral("%1settings file %2 still holds a history; the history file's is used")
                                 .arg(note->isEmpty() ? QString() : QStringLiteral("\n"),
                                      QDir::toNativeSeparators(path)));
            }
        } else {
            history.setValue(QLatin1String(kHistoryKey), settings.value(QLatin1String(kHistoryKey)));
            if (syncStore(b.history)) {
                settings.remove(QLatin1String(kHistoryKey));
                syncStore(b.main);
            }
        }
    }
    return settings;
}

// Caller holds historyFileMutex().
QSettings& openHistoryLocked(const QString& settingsFile)
{
    bool fresh = false;
    return openStore(bookkeeping().history, historyPath(settingsFile), &fresh);
}

// The store that keeps key, locked for the caller: *locker holds the store's own lock
// on return (the settings lock is given up first for the history's).
QSettings& openFor(const QString& key, QString* note, std::unique_lock<QMutex>* locker)
{
    *locker = std::unique_lock<QMutex>(fileMutex());
    QSettings& settings = openLocked(note);
    if (!isHistoryKey(key))
        return settings;
    const QString path = settings.fileName();
    locker->unlock();
    *locker = std::unique_lock<QMutex>(historyFileMutex());
    return openHistoryLocked(path);
}

void writeNote(const QString& note)
{
    QStringList setAside;
    {
        QMutexLocker locker(&setAsideMutex());
        setAside.swap(setAsideNotes());
    }
    for (const QString& line : note.split(QLatin1Char('\n'), Qt::SkipEmptyParts) + setAside)
        OvFrameworkLog::write(line);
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
        std::unique_lock<QMutex> locker;
        value = openFor(key, &note, &locker).value(key, def);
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
        std::unique_lock<QMutex> locker;
        QSettings& settings = openFor(key, &note, &locker);
        // Writing rewrites the whole file: a value that is already stored
        // (the language and skin at each start, for instance) is left alone.
        if (settings.contains(key) && settings.value(key) == value) {
            locker.unlock();
            writeNote(note);
            return;
        }
        settings.setValue(key, value);
        Store& store = isHistoryKey(key) ? bookkeeping().history : bookkeeping().main;
        if (!syncStore(store)) {
            // The value stays in Qt's per-file cache for this run; say once
            // that it will not reach the disk (a read-only home, a full disk).
            if (!store.syncFailureLogged) {
                store.syncFailureLogged = true;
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
