// Process-wide switches that tests set through OvTest and the framework reads:
// overridden paths, the zoom factor, start-up answers and counters.
// Any thread may call; every member is guarded by one mutex.
#pragma once

#include <QList>
#include <QString>

class OvTestState
{
public:
    struct Ceip
    {
        QString category, action;
        int type = 0;
        QString label;
        int value = 0;
    };

    static QString productFile();
    static void setProductFile(const QString& path);
    static QString settingsFile();
    static void setSettingsFile(const QString& path);
    static QString resourcesPath();
    static void setResourcesPath(const QString& path);
    static double zoom(); // 0 when not overridden
    static void setZoom(double zoom);

    static bool popUrlStart();
    static void setPopUrlStart(bool on);
    static bool forcedUpdatePending();
    static void setForcedUpdatePending(bool on);

    static int uninitCount();
    static void countUninit();

    static void appendCeip(const Ceip& event);
    static QList<Ceip> ceipEvents();

    // Back to the state of a fresh process (the counters included).
    static void reset();
};
