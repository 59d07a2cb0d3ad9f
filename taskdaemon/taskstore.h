// The task daemon's store: the tasks as the application sent them, the registered
// application, and when each task last fired, kept in one JSON file that is written
// whole after every change. Daemon thread only (the daemon has one).
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

struct StoredTask
{
    // Kept byte-exact as the application sent them.
    QString name;
    bool enable = false;
    bool repeat = false;
    QString week;    // seven fields "0"/"1"
    QString date;    // start, "MM-dd-yyyy hh:mm:ss"
    QString recinfo; // the recording part as JSON text
    // The daemon's own: the due instant it last fired for, delivered or missed (invalid: never).
    QDateTime lastFired;
    // The last occurrence that could not run, until the task runs again: its due instant,
    // the reason code, and whether the application has been told.
    QDateTime missedDue;
    QString missedReason;
    bool missedReported = false;

    // A one-off task that ran or was missed: it has nothing more to do.
    bool finished() const;

    // The task as getTaskInfo:withReply: answers it: the six values the application sent,
    // with "finished" and, while it stands, the "missed" occurrence {"due", "reason"}.
    QJsonObject toWire() const;
    // The task as it is stored and as test.tasks shows it.
    QJsonObject toStored() const;
    static StoredTask fromStored(const QJsonObject& object);
};

class TaskStore
{
public:
    // Reads path. Only a regular file of at most kMaxBytes is read (a FIFO or a link to a
    // device is refused at once, never opened for reading). A file that cannot be read as a
    // store is renamed "<name>.bad" (an older one of that name is replaced) and the store
    // starts empty; a store with elements that are no tasks keeps the good ones, and its
    // original is copied to "<name>.bad" before the cleaned store is written. Each is logged.
    // A missing file is an empty store.
    void load(const QString& path);

    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

    const QList<StoredTask>& tasks() const { return m_tasks; }
    QString bundleId() const { return m_bundleId; }
    QString appPath() const { return m_appPath; }

    // Each edit saves at once. add replaces the first task of the same name in place
    // (so a replayed add is harmless), else appends; change replaces the first task
    // named oldName and forgets when it fired (a missing name is ignored); remove
    // deletes every task of that name.
    void add(const StoredTask& task);
    void change(const QString& oldName, const StoredTask& task);
    void remove(const QString& name);
    void setRegistration(const QString& bundleId, const QString& appPath);
    // The occurrence due at `due` ran: it is the last fired, and a missed mark goes.
    void setRan(int index, const QDateTime& due);
    // The occurrence due at `due` could not run, for reason (not yet told).
    void setMissed(int index, const QDateTime& due, const QString& reason);
    void setMissedReported(int index);
    int indexOf(const QString& name) const;

private:
    static bool readRegularFile(const QString& path, QByteArray* bytes, QString* why);
    void save();

    QString m_path;
    QString m_bundleId;
    QString m_appPath;
    QList<StoredTask> m_tasks;
};
