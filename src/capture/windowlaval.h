// Brings the application to the front, and can report whether another
// application runs full screen (fullScreenChanged). A process-wide object of
// the main thread that lives until the process ends.
#pragma once

#include "capture/fullscreenobserver.h"

#include <QObject>

#include <memory>

class windowLaval : public QObject, public CFullScreenCallback
{
    Q_OBJECT

public:
    static windowLaval* instance();
    static void release();

    // Raises and activates the application's top-level window, unless one of
    // the application's windows is already the active one.
    void onActiveAPP();

    // Starts reporting the full-screen state through fullScreenChanged.
    void startObservingSpaceChanges();

    void onFullScreenChanged(bool fullScreen) override;

signals:
    void fullScreenChanged(bool fullScreen);

private:
    windowLaval() = default;
    ~windowLaval() override;

    static windowLaval* s_pInstance;
    // The observer keeps a pointer back to this object, so it goes with it.
    std::unique_ptr<FullScreenObserver> m_pObserver;
};
