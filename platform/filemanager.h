// Reveals a file in the desktop's file manager through the freedesktop
// FileManager1 D-Bus interface. Main thread.
#pragma once

#include <QString>

namespace FileManager {

// Asks the file manager to show the folder of path with the item selected.
// False when no file manager answers on the session bus.
bool showItem(const QString& path);

} // namespace FileManager
