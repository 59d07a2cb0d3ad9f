/*
 * Holds the task list in memory and mirrors it to disk. load() must come first, since it sets the
 * path that every later save() writes to; it reads the bytes through readRegularFile() and turns
 * each array element into a StoredTask with fromStored(). Edits change the list and then call
 * save(), which writes it out through toStored(), the inverse of fromStored(). setRan() and
 * setMissed() record the due instant in lastFired, which TaskSchedule::dueToFire() compares
 * against so that one instant does not fire twice.
 */
#include "taskdaemon/taskstore.h"

#include "logging/ovlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const kModule = "TaskStore";
constexpr int kStoreVersion = 1; // written into the file; a later format raises it

// A key that is absent or holds something other than a string gives an empty QString, so callers
// need no type check of their own.
QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}
} // namespace

namespace {
// The six values shared by toWire() and toStored(), built in one place so that the reply and the
// store cannot differ on them.
QJsonObject sentValues(const StoredTask& task)
{
    return QJsonObject{
        {QStringLiteral("name"), task.name},
        {QStringLiteral("enable"), task.enable},
        {QStringLiteral("repeat"), task.repeat},
        {QStringLiteral("week"), task.week},
        {QStringLiteral("date"), task.date},
        {QStringLiteral("recinfo"), task.recinfo},
    };
}
} // namespace

// setMissed() also fills lastFired, so a missed one-off counts as finished; a repeating task never
// does.
bool StoredTask::finished() const
{
    return !repeat && lastFired.isValid();
}

// The "missed" key is left out when nothing was missed, whereas toStored() writes it as null.
QJsonObject StoredTask::toWire() const
{
    QJsonObject object = sentValues(*this);
    object.insert(QStringLiteral("finished"), finished());
    if (missedDue.isValid())
        object.insert(QStringLiteral("missed"), QJsonObject{{QStringLiteral("due"), missedDue.toString(Qt::ISODateWithMs)},
                                                            {QStringLiteral("reason"), missedReason}});
    return object;
}

QJsonObject StoredTask::toStored() const
{
    QJsonObject object = sentValues(*this);
    object.insert(QStringLiteral("lastFired"), lastFired.isValid()
                      ? QJsonValue(lastFired.toString(Qt::ISODateWithMs))
                      : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("missed"),
                  missedDue.isValid() ? QJsonValue(QJsonObject{{QStringLiteral("due"), missedDue.toString(Qt::ISODateWithMs)},
                                                               {QStringLiteral("reason"), missedReason},
                                                               {QStringLiteral("reported"), missedReported}})
                                      : QJsonValue(QJsonValue::Null));
    return object;
}

// Unknown or mistyped fields fall back to defaults instead of failing. A null "lastFired" or
// "missed" gives an invalid time, which means never fired or nothing missed.
StoredTask StoredTask::fromStored(const QJsonObject& object)
{
    StoredTask task;
    task.name = text(object, "name");
    task.enable = object.value(QStringLiteral("enable")).toBool();
    task.repeat = object.value(QStringLiteral("repeat")).toBool();
    task.week = text(object, "week");
    task.date = text(object, "date");
    task.recinfo = text(object, "recinfo");
    task.lastFired = QDateTime::fromString(text(object, "lastFired"), Qt::ISODateWithMs);
    const QJsonObject missed = object.value(QStringLiteral("missed")).toObject();
    task.missedDue = QDateTime::fromString(text(missed, "due"), Qt::ISODateWithMs);
    // Reason and reported flag mean something only beside a valid due instant, so without one they
    // keep their defaults.
    if (task.missedDue.isValid()) {
        task.missedReason = text(missed, "reason");
        task.missedReported = missed.value(QStringLiteral("reported")).toBool();
    }
    return task;
}

void TaskStore::load(const QString& path)
{
    m_path = path;
    m_tasks.clear();
    m_bundleId.clear();
    m_appPath.clear();

    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one. The isSymLink() test sends such a
    // link on to the open below, which fails, so it is set aside as unreadable instead of passing
    // for a missing store.
    if (!info.exists() && !info.isSymLink()) {
        Log(kModule, 1, "no store yet: %s", qUtf8Printable(path));
        return;
    }
    QString why;
    QJsonObject root;
    QByteArray bytes;
    if (readRegularFile(path, &bytes, &why)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            why = error.errorString();
        else if (!doc.isObject() || !doc.object().value(QStringLiteral("tasks")).isArray())
            why = QStringLiteral("not a task store");
        else
            root = doc.object();
    }
    // An empty why is the sign of success: each failure above sets it and leaves root empty.
    if (!why.isEmpty()) {
        // Kept for a person to look at; the daemon goes on with no tasks rather than not at all.
        const QString bad = path + QStringLiteral(".bad");
        // QFile::rename() does not overwrite, so an older .bad file has to go first.
        QFile::remove(bad);
        const bool moved = QFile::rename(path, bad);
        Log(kModule, 2, "store unreadable (%s), %s; starting with no tasks", qUtf8Printable(why),
            moved ? qUtf8Printable(QStringLiteral("renamed to ") + bad) : "could not rename it");
        return;
    }

    m_bundleId = text(root, "bundleId");
    m_appPath = text(root, "appPath");
    const QJsonArray tasks = root.value(QStringLiteral("tasks")).toArray();
    int dropped = 0;
    for (const QJsonValue& value : tasks) {
        // Any object is accepted, even with fields missing; only elements such as numbers or
        // strings are dropped.
        if (value.isObject())
            m_tasks.append(StoredTask::fromStored(value.toObject()));
        else
            ++dropped;
    }
    Log(kModule, 1, "store loaded: %d tasks", int(m_tasks.size()));
    if (dropped > 0) {
        // The original stays beside the cleaned store, for a person to look at.
        const QString bad = path + QStringLiteral(".bad");
        QFile::remove(bad);
        // The copy must precede save(), which replaces the file at path.
        const bool kept = QFile::copy(path, bad);
        Log(kModule, 2, "%d elements of the store are no tasks: dropped, %s", dropped,
            kept ? qUtf8Printable(QStringLiteral("the original kept as ") + bad) : "the original could not be kept");
        save();
    }
}

bool TaskStore::readRegularFile(const QString& path, QByteArray* bytes, QString* why)
{
    // Opened without blocking and checked before a byte is read: a FIFO would hold the
    // daemon's start for as long as nobody writes, a device like /dev/zero for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    // The check is on the open descriptor, not the path, so what is checked is what gets read even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = QStringLiteral("not a regular file");
        return false;
    }
    if (st.st_size > kMaxBytes) {
        ::close(fd);
        *why = QStringLiteral("larger than %1 bytes").arg(kMaxBytes);
        return false;
    }
    QFile file;
    // Once open() succeeds the QFile owns the descriptor and closes it on every return; if it
    // fails, the descriptor is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = file.errorString();
        return false;
    }
    *bytes = file.read(kMaxBytes + 1);
    // The read asks for one byte over the limit to catch a file that grew after fstat(): 16777216
    // bytes pass, 16777217 are refused.
    if (bytes->size() > kMaxBytes) {
        *why = QStringLiteral("larger than %1 bytes").arg(kMaxBytes);
        return false;
    }
    return true;
}

// Returns the first match, or -1. Names are not forced to be unique here, and an index holds only
// until the list changes.
int TaskStore::indexOf(const QString& name) const
{
    for (int i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks.at(i).name == name)
            return i;
    }
    return -1;
}

void TaskStore::add(const StoredTask& task)
{
    // A replacement takes over the whole record, lastFired and the missed fields included, as the
    // caller passes them.
    const int index = indexOf(task.name);
    if (index >= 0)
        m_tasks[index] = task;
    else
        m_tasks.append(task);
    save();
}

void TaskStore::change(const QString& oldName, const StoredTask& task)
{
    const int index = indexOf(oldName);
    if (index < 0) {
        Log(kModule, 1, "change of an unknown task ignored: %s", qUtf8Printable(oldName));
        return;
    }
    m_tasks[index] = task;
    // Without this a one-off that fired at 10:00 and is moved to 11:00 would still count as
    // finished.
    m_tasks[index].lastFired = QDateTime();
    save();
}

void TaskStore::remove(const QString& name)
{
    // removeIf() returns how many went, so an unknown name costs no write. Later tasks move down,
    // which makes indexes taken earlier stale.
    if (m_tasks.removeIf([&](const StoredTask& task) { return task.name == name; }) > 0)
        save();
}

void TaskStore::setRegistration(const QString& bundleId, const QString& appPath)
{
    // An application registering again with the same values causes no disk write.
    if (bundleId == m_bundleId && appPath == m_appPath)
        return;
    m_bundleId = bundleId;
    m_appPath = appPath;
    save();
}

void TaskStore::setRan(int index, const QDateTime& due)
{
    if (index < 0 || index >= m_tasks.size())
        return;
    StoredTask& task = m_tasks[index];
    task.lastFired = due;
    task.missedDue = QDateTime();
    task.missedReason.clear();
    task.missedReported = false;
    save();
}

void TaskStore::setMissed(int index, const QDateTime& due, const QString& reason)
{
    if (index < 0 || index >= m_tasks.size())
        return;
    StoredTask& task = m_tasks[index];
    // lastFired only moves forward. If 10:00 has fired and 09:00 is then marked missed, it stays
    // at 10:00; moving it back would let 10:00 fire again within its window.
    if (!task.lastFired.isValid() || task.lastFired < due)
        task.lastFired = due;
    task.missedDue = due;
    task.missedReason = reason;
    // Each new miss starts as untold, even if the previous one was reported.
    task.missedReported = false;
    save();
}

void TaskStore::setMissedReported(int index)
{
    if (index < 0 || index >= m_tasks.size())
        return;
    m_tasks[index].missedReported = true;
    save();
}

void TaskStore::save()
{
    QJsonArray tasks;
    for (const StoredTask& task : std::as_const(m_tasks))
        tasks.append(task.toStored());
    const QJsonObject root{
        {QStringLiteral("version"), kStoreVersion},
        {QStringLiteral("bundleId"), m_bundleId},
        {QStringLiteral("appPath"), m_appPath},
        {QStringLiteral("tasks"), tasks},
    };

    // QSaveFile does not create directories, so the parent is made first.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        Log(kModule, 2, "cannot write the store %s: %s", qUtf8Printable(m_path),
            qUtf8Printable(file.errorString()));
        return;
    }
    // The bytes go to a temporary file that commit() renames over the store, so a failed write
    // leaves the old store whole. A write error is remembered and makes commit() fail, so it is
    // checked only there. The list in memory keeps the edit either way, and the next save() writes
    // it again.
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit())
        Log(kModule, 2, "cannot write the store %s: %s", qUtf8Printable(m_path),
            qUtf8Printable(file.errorString()));
}
