// Shared by the history window's tests: a store of entries with real files in the
// test's own folder, a catcher for the pages and folders the window opens, and the
// skin. Main thread.
#pragma once

#include "core/osserviceutils.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"
#include "history/historyfileutils.h"

#include "../widgets/widgettestutil.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantList>
#include <QWidget>

namespace HistoryTest {

inline const QString& storeKey()
{
    static const QString key = QStringLiteral("Path/SavefilesHistroy");
    return key;
}

// The folder the test's recordings live in (inside the test's own HOME).
inline QString mediaDir()
{
    const QString dir = QDir::homePath() + QStringLiteral("/Recordings");
    QDir().mkpath(dir);
    return dir;
}

inline QString makeFile(const QString& name, const QByteArray& content = QByteArrayLiteral("media"))
{
    const QString path = mediaDir() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

struct Entry
{
    QString name;
    int type;
    bool onDisk = true;
};

// Writes the store newest first in the order given, making the files that are on disk.
// Returns the paths in the same order.
inline QStringList writeStore(const QList<Entry>& entries)
{
    QVariantList stored;
    QStringList paths;
    for (const Entry& entry : entries) {
        const QString path = entry.onDisk ? makeFile(entry.name) : mediaDir() + QLatin1Char('/') + entry.name;
        stored.append(QStringList{ entry.name, path, QString::number(entry.type), QStringLiteral("1920*1080"),
                                   QStringLiteral("00:00:05"), QStringLiteral("1.2 MB") });
        paths.append(path);
    }
    OvSettings::instance()->setApplicationParam(storeKey(), stored);
    return paths;
}

inline QStringList storedPaths()
{
    QStringList paths;
    for (const HistoryFileUtils::HistoryFile& file : HistoryFileUtils::savefileHistroy())
        paths.append(file.path);
    return paths;
}

// Where QFile::moveToTrash puts a file of the test's home.
inline QString trashed(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files/")
        + name;
}

// Takes the "file" and "https" addresses the code hands to the desktop, and the files
// and folders it hands to the desktop's opener (as file addresses).
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        OSServiceUtils::setDesktopOpenerForTest([this](const QString& path) {
            opened.append(QUrl::fromLocalFile(path));
            return true;
        });
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        OSServiceUtils::setDesktopOpenerForTest({});
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// A settings file of its own for each case, so a key a case wrote is absent in the next.
inline void freshSettings()
{
    static int n = 0;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    OvTest::setSettingsFile(dir + QStringLiteral("/history-settings-%1.ini").arg(++n));
}

// Empties the test's Trash.
inline void emptyTrash()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"))
        .removeRecursively();
}

// Makes the process read a product file like the shipped one, with the given extra
// parameters (share pages, say), written into dir. Undone by OvTest::setProductFile({}).
inline bool useProduct(const QString& dir, const QJsonObject& extend)
{
    QFile shipped(QStringLiteral(":/product/product.json"));
    if (!shipped.open(QIODevice::ReadOnly))
        return false;
    QJsonObject product = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonObject params = product.value(QStringLiteral("extend")).toObject().value(QString()).toObject();
    for (auto it = extend.begin(); it != extend.end(); ++it)
        params.insert(it.key(), it.value());
    product.insert(QStringLiteral("extend"), QJsonObject{ { QString(), params } });
    const QString path = dir + QStringLiteral("/product.json");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    out.write(QJsonDocument(product).toJson());
    out.close();
    OvTest::setProductFile(path);
    return true;
}

using WidgetTest::applyDefaultSkin;
using WidgetTest::shot;

} // namespace HistoryTest
