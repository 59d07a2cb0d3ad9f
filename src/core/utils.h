// Static helpers shared by every subsystem: folders and log path, window
// behaviour, process checks. Window helpers run on the main thread; the path
// and process helpers on any thread.
#pragma once

#include <QString>

class QWidget;

class Utils {
public:
    // Folders
    static QString appDataLocation();
    static QString getAppDataLocation();
    static QString getAppLogPath();

    // The event loop is wrapped in a pool on platforms that need one; on
    // Linux there is nothing to drain.
    static void* createAutoreleasePool();
    static void releaseAutoreleasePool(void* pool);
    static void autoreleasePoolPrint(const char* tag);

    // Windows
    static void setTopWindowLevel(QWidget* w, bool top);
    static bool applicationIsInDarkMode();

    // Processes and product
    static bool processIsRunning(qint64 pid);
    static QString appBundleIdentifier();
};
