/*
 * Finds out whether a folder takes new files by creating and removing one, and cleans paths into
 * the platform's form.
 */
#include "framework/ovfileutils.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

bool OvFileUtils::isFolderPathWritable(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isDir())
        return false;

    QTemporaryFile probe(QDir(info.absoluteFilePath()).filePath(QStringLiteral(".ovwrite-XXXXXX")));
    // Automatic removal is off, so that remove() below reports whether deleting works.
    probe.setAutoRemove(false);
    if (!probe.open())
        return false;
    probe.close();
    return probe.remove();
}

QString OvFileUtils::makeOSLikePath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}
