// Answers questions about the windows on screen from the engine's window list: which one
// is this application's webcam overlay, whether chosen windows are still visible, and the
// windows' identifiers, positions and sizes. Every listing query takes a fresh snapshot.
// A process-wide singleton of the GUI thread.
#pragma once

#include "engine/capengine.h"

#include <QList>
#include <QPoint>

class WindowListManger
{
public:
    static WindowListManger* instance();
    // Releases the snapshot and deletes the manager.
    static void release();

    // The webcam overlay's window identifier, or 0 when it is not shown.
    int getCameraWinId();
    // False for an empty list; with single, whether the first window is visible;
    // otherwise whether any listed window is.
    bool chechWindowVisible(QList<int> ids, bool single);
    // Other applications' shown windows, front-most first.
    QList<int> getWindowsList();
    // The size of window id from the list; both 0 when it is not listed.
    void getWindowsRect(int id, int& width, int& height);
    // The window's top-left corner in screen coordinates; (0, 0) for an unknown window.
    QPoint getWindowQPoint(int id);

private:
    WindowListManger() = default;
    ~WindowListManger() = default;
    WindowListManger(const WindowListManger&) = delete;
    WindowListManger& operator=(const WindowListManger&) = delete;

    // Replaces the snapshot; returns the number of windows in it.
    int takeSnapshot(int flags);

    CBasePtr<CWindowListObject> m_windowList;

    static WindowListManger* s_pInstance;
};
