/*
 * Builds the path of the engine's data folder and creates it on demand; both failures are logged
 * and give an empty string, which callers must test before they append a file name.
 */
#include "engine/core/enginepaths.h"

#include "engine/core/enginelog.h"

#include <QDir>
#include <QStandardPaths>

namespace capengine {

QString engineDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty()) {
        EngineLog::write(2, "engine", "no application data folder");
        return QString();
    }
    const QString folder = base + QStringLiteral("/EngineAudio");
    if (!QDir().mkpath(folder)) {
        EngineLog::write(2, "engine", "cannot create the data folder %s", qUtf8Printable(folder));
        return QString();
    }
    return folder;
}

} // namespace capengine
