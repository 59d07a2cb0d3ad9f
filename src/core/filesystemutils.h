// Two file-path queries. Any thread.
#pragma once

#include <QString>

class FileSystemUtils
{
public:
    // Whether a file or folder exists at path.
    static bool exists(const QString& path);
    // The folder part of path ("." for a bare file name).
    static QString filePath(const QString& path);
};
