#include "history/historyfileutils.h"

#include "framework/ovsettings.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QVariant>

#include <atomic>

namespace {

const char kHistoryKey[] = "Path/SavefilesHistroy";

// The settings store locks each call, but a change here is a read, a modify and a
// write: without this lock the save worker's add and a GUI-thread removal could each
// write back a list without the other's change.
QMutex& historyMutex()
{
    static QMutex mutex;
    return mutex;
}

// The stored list, or an empty one. A text stored under the key (a damaged file) is
// not a list: Qt would split it into single characters and a later write would keep
// them for good.
QVariantList readStoredList()
{
    const QVariant value = OvSettings::instance()->applicationParam(QLatin1String(kHistoryKey), QVariant());
    const int type = value.typeId();
    if (!value.isValid() || type == QMetaType::QString || type == QMetaType::QByteArray)
        return QVariantList();
    return value.toList();
}

// Changes made in this process, counted under historyMutex(); read without it.
std::atomic<quint64> g_revision{ 0 };

// Caller holds historyMutex().
void writeStoredList(const QVariantList& list)
{
    OvSettings::instance()->setApplicationParam(QLatin1String(kHistoryKey), list);
    g_revision.fetch_add(1);
}

bool isEntry(const QStringList& strings)
{
    return strings.size() == 3 || strings.size() == 6;
}

// Index of the first well-formed element whose path is exactly path, or -1.
int findFirst(const QVariantList& list, const QString& path)
{
    for (int i = 0; i < list.size(); ++i) {
        const QStringList strings = list.at(i).toStringList();
        if (isEntry(strings) && strings.at(1) == path)
            return i;
    }
    return -1;
}

} // namespace

QList<HistoryFileUtils::HistoryFile> HistoryFileUtils::savefileHistroy()
{
    return readSnapshot().files;
}

quint64 HistoryFileUtils::revision()
{
    return g_revision.load();
}

HistoryFileUtils::Snapshot HistoryFileUtils::readSnapshot()
{
    QVariantList stored;
    Snapshot snapshot;
    {
        QMutexLocker locker(&historyMutex());
        stored = readStoredList();
        snapshot.revision = g_revision.load();
    }

    QList<HistoryFile>& result = snapshot.files;
    result.reserve(stored.size());
    for (const QVariant& element : stored) {
        const QStringList strings = element.toStringList();
        if (!isEntry(strings))
            continue;
        HistoryFile file;
        file.name = strings.at(0);
        file.path = strings.at(1);
        file.type = strings.at(2).toInt(); // not a number: 0, a picture
        if (strings.size() == 6) {
            file.resolution = strings.at(3);
            file.duration = strings.at(4);
            file.size = strings.at(5);
        }
        result.append(file);
    }
    return snapshot;
}

void HistoryFileUtils::addSavefileHistroy(const QString& path, int type, const QString& resolution,
                                          const QString& duration, const QString& size)
{
    const QStringList entry{ getHistoryDefaultName(path), path, QString::number(type),
                             resolution, duration, size };
    QMutexLocker locker(&historyMutex());
    QVariantList list = readStoredList();
    list.prepend(entry);
    writeStoredList(list);
}

void HistoryFileUtils::removeSavefileFromHistory(const QString& path)
{
    removeSavefilesFromHistory(QStringList{ path });
}

void HistoryFileUtils::removeSavefilesFromHistory(const QStringList& paths)
{
    QMutexLocker locker(&historyMutex());
    QVariantList list = readStoredList();
    for (const QString& path : paths) {
        const int index = findFirst(list, path);
        if (index >= 0)
            list.removeAt(index);
    }
    writeStoredList(list);
}

void HistoryFileUtils::updateSavefileHistory(const QString& oldPath, const QString& newPath)
{
    QMutexLocker locker(&historyMutex());
    QVariantList list = readStoredList();
    const int index = findFirst(list, oldPath);
    if (index >= 0) {
        QStringList strings = list.at(index).toStringList();
        strings[0] = getHistoryDefaultName(newPath);
        strings[1] = newPath;
        list[index] = strings;
    }
    writeStoredList(list);
}

QString HistoryFileUtils::getHistoryDefaultName(const QString& path)
{
    return QFileInfo(path).fileName();
}

void HistoryFileUtils::registerMetaType()
{
    qRegisterMetaType<HistoryFileUtils::HistoryFile>("HistoryFileUtils::HistoryFile");
}
