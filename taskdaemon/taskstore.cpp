#include "taskdaemon/taskstore.h"

#include "logging/ovlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace {
const char* const kModule = "TaskStore";
constexpr int kStoreVersion = 1; // written into the file; a later format raises it

QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}
} // namespace

QJsonObject StoredTask::toWire() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("enable"), enable},
        {QStringLiteral("repeat"), repeat},
        {QStringLiteral("week"), week},
        {QStringLiteral("date"), date},
        {QStringLiteral("recinfo"), recinfo},
    };
}

QJsonObject StoredTask::toStored() const
{
    QJsonObject object = toWire();
    object.insert(QStringLiteral("lastFired"), lastFired.isValid()
                      ? QJsonValue(lastFired.toString(Qt::ISODateWithMs))
                      : QJsonValue(QJsonValue::Null));
    return object;
}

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
    return task;
}

void TaskStore::load(const QString& path)
{
    m_path = path;
    m_tasks.clear();
    m_bundleId.clear();
    m_appPath.clear();

    QFile file(path);
    if (!file.exists()) {
        Log(kModule, 1, "no store yet: %s", qUtf8Printable(path));
        return;
    }
    QString why;
    QJsonObject root;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        if (error.error != QJsonParseError::NoError)
            why = error.errorString();
        else if (!doc.isObject() || !doc.object().value(QStringLiteral("tasks")).isArray())
            why = QStringLiteral("not a task store");
        else
            root = doc.object();
    }
    if (!why.isEmpty()) {
        // Kept for a person to look at; the daemon goes on with no tasks rather than not at all.
        const QString bad = path + QStringLiteral(".bad");
        QFile::remove(bad);
        const bool moved = QFile::rename(path, bad);
        Log(kModule, 2, "store unreadable (%s), %s; starting with no tasks", qUtf8Printable(why),
            moved ? qUtf8Printable(QStringLiteral("renamed to ") + bad) : "could not rename it");
        return;
    }

    m_bundleId = text(root, "bundleId");
    m_appPath = text(root, "appPath");
    const QJsonArray tasks = root.value(QStringLiteral("tasks")).toArray();
    for (const QJsonValue& value : tasks) {
        if (value.isObject())
            m_tasks.append(StoredTask::fromStored(value.toObject()));
    }
    Log(kModule, 1, "store loaded: %d tasks", int(m_tasks.size()));
}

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
    m_tasks[index].lastFired = QDateTime();
    save();
}

void TaskStore::remove(const QString& name)
{
    if (m_tasks.removeIf([&](const StoredTask& task) { return task.name == name; }) > 0)
        save();
}

void TaskStore::setRegistration(const QString& bundleId, const QString& appPath)
{
    if (bundleId == m_bundleId && appPath == m_appPath)
        return;
    m_bundleId = bundleId;
    m_appPath = appPath;
    save();
}

void TaskStore::setLastFired(int index, const QDateTime& due)
{
    if (index < 0 || index >= m_tasks.size())
        return;
    m_tasks[index].lastFired = due;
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

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        Log(kModule, 2, "cannot write the store %s: %s", qUtf8Printable(m_path),
            qUtf8Printable(file.errorString()));
        return;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit())
        Log(kModule, 2, "cannot write the store %s: %s", qUtf8Printable(m_path),
            qUtf8Printable(file.errorString()));
}
