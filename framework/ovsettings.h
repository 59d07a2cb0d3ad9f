// The application's parameters, kept in an INI file under the user's config
// folder. Any thread may call. The parsed file stays in memory: a get reads the
// file again only when another process changed it since, and a set is on disk
// (merged under the file's lock with what other processes wrote) before it
// returns. The history of saved files ("Path/SavefilesHistroy") is kept in a
// file of its own beside it ("<name>-history.ini"), so that start-up neither
// parses nor rewrites it, and under a lock of its own, so that a long history
// read on a worker thread holds up no other setting.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class OvSettings
{
public:
    static OvSettings* instance();

    // The stored value, or def when the key is absent. Values read back in a
    // later run come as text for numbers and bools: convert, never compare types.
    QVariant applicationParam(const QString& key, const QVariant& def = QVariant());
    void setApplicationParam(const QString& key, const QVariant& value);

    QString currentLanguage(const QString& def);
    QString currentSkin(const QString& def);

    // In memory only: the log files the feedback form offers to attach.
    void appendLogPath(const QString& path);
    QStringList logPaths() const;

    bool appAutoUpdateEnabled();
    void setAppAutoUpdateEnabled(bool enabled);
    int updateMode(); // 1 normal, 3 update on exit
    void setUpdateMode(int mode);

    // The INI file the next call uses.
    QString fileName() const;

private:
    OvSettings();
    OvSettings(const OvSettings&) = delete;
    OvSettings& operator=(const OvSettings&) = delete;
};
