// File-system helpers with no GUI. Any thread may call (the save worker does).
#pragma once

#include <QString>

class OvFileUtils
{
public:
    // True only when path is an existing folder in which a file can really be
    // created and removed: mode bits lie under root, ACLs and read-only mounts.
    static bool isFolderPathWritable(const QString& path);

    // Clean, with native separators; "" stays "".
    static QString makeOSLikePath(const QString& path);
};
