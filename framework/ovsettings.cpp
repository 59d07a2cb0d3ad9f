#include "framework/ovsettings.h"

#include "framework/ovframeworklog.h"
#include "framework/ovteststate.h"

#include <QDir>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

namespace {

const char kLanguageKey[] = "Framework/Language";
const char kSkinKey[] = "Framework/Skin";
const char kAutoUpdateKey[] = "Framework/AutoUpdate";
const char kUpdateModeKey[] = "Framework/UpdateMode";

// One lock for every access to the file. Distinct QSettings objects on one
// file are safe across threads; a shared one is not, so none is kept.
QMutex& fileMutex()
{
    static QMutex mutex;
    return mutex;
}

struct Bookkeeping
{
    QString loggedPath;
    bool syncFailureLogged = false;
    QStringList logPaths;
};

Bookkeeping& bookkeeping() // guarded by fileMutex()
{
    static Bookkeeping b;
    return b;
}

QString settingsPath()
{
    const QString overridden = OvTestState::settingsFile();
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
           + QStringLiteral("/settings.ini");
}

// Caller holds fileMutex(). The first use of a file is logged, but only after
// the lock is released (*note), so a log callback can never wait on the store.
QString openPathLocked(QString* note)
{
    const QString path = settingsPath();
    Bookkeeping& b = bookkeeping();
    if (path != b.loggedPath) {
        b.loggedPath = path;
        *note = QStringLiteral("settings file %1").arg(QDir::toNativeSeparators(path));
    }
    return path;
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
    static OvSettings* settings = new OvSettings; // never destroyed: threads may still write at exit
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
        QSettings settings(openPathLocked(&note), QSettings::IniFormat);
        value = settings.value(key, def);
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
        QSettings settings(openPathLocked(&note), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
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
