// The history of saved recordings and pictures: one list of string lists in the
// application parameter "Path/SavefilesHistroy", newest first, read afresh by every
// call. Any thread may call: the history list reads it on a worker thread while the
// GUI thread adds, removes and renames entries, and each change is one locked
// read-modify-write that counts one more revision.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// What an entry holds. Stored as decimal text; the values never change meaning.
enum HistoryFileType {
    HistoryFileType_Image = 0,
    HistoryFileType_Video = 1,
    HistoryFileType_Audio = 2,
    HistoryFileType_All = 3,   // a filter value only, never stored
};

class HistoryFileUtils
{
public:
    // One entry: the name is the last component of the path; the three texts are the
    // saver's display texts, kept unchanged.
    struct HistoryFile
    {
        QString name;
        QString path;
        int type = HistoryFileType_Image;
        QString resolution;
        QString duration;
        QString size;
    };

    // Every readable entry in stored order. Elements that are not lists of 3 or 6
    // strings are passed over (and kept in the store by the changes below).
    static QList<HistoryFile> savefileHistroy();

    // The entries as savefileHistroy() gives them, with the revision they were read at:
    // each change below made since the process started counts one, so a change whose
    // revision is at most `revision` is in `files`, and one after it is not.
    struct Snapshot
    {
        QList<HistoryFile> files;
        quint64 revision = 0;
    };
    static Snapshot readSnapshot();
    // The revision of the last change made. Read on the thread that made a change,
    // right after it, it is that change's own (changes are made on the GUI thread).
    static quint64 revision();

    // Puts [name, path, type, resolution, duration, size] in front of the list.
    // Duplicates are kept and there is no limit.
    static void addSavefileHistroy(const QString& path, int type, const QString& resolution,
                                   const QString& duration, const QString& size);

    // The first entry whose path equals the given one exactly (case-sensitive) is
    // removed or renamed; nothing else changes.
    static void removeSavefileFromHistory(const QString& path);
    // The same for each path in turn, in one read and one write: removing many entries
    // one call at a time would rewrite the whole list once per entry.
    static void removeSavefilesFromHistory(const QStringList& paths);
    static void updateSavefileHistory(const QString& oldPath, const QString& newPath);

    // The last component of path, suffix included.
    static QString getHistoryDefaultName(const QString& path);

    // Registers HistoryFile for queued signals; the signal hub calls it.
    static void registerMetaType();
};

Q_DECLARE_METATYPE(HistoryFileUtils::HistoryFile)
