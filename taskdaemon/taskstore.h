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
    // The daemon's own: the due instant it last fired for (invalid: never).
    QDateTime lastFired;

    // The task as getTaskInfo:withReply: answers it (without lastFired).
    QJsonObject toWire() const;
    // The task as it is stored and as test.tasks shows it.
    QJsonObject toStored() const;
    static StoredTask fromStored(const QJsonObject& object);
};

class TaskStore
{
public:
    // Reads path. A file that cannot be read as a store is renamed "<name>.bad" (an
    // older one of that name is replaced) and the store starts empty; that is logged.
    // A missing file is an empty store.
    void load(const QString& path);

    const QList<StoredTask>& tasks() const { return m_tasks; }
    QString bundleId() const { return m_bundleId; }

    // Each edit saves at once. add replaces the first task of the same name in place
    // (so a replayed add is harmless), else appends; change replaces the first task
    // named oldName and forgets when it fired (a missing name is ignored); remove
    // deletes every task of that name.
    void add(const StoredTask& task);
    void change(const QString& oldName, const StoredTask& task);
    void remove(const QString& name);
    void setRegistration(const QString& bundleId, const QString& appPath);
    void setLastFired(int index, const QDateTime& due);

private:
    int indexOf(const QString& name) const;
    void save();

    QString m_path;
    QString m_bundleId;
    QString m_appPath;
    QList<StoredTask> m_tasks;
};
