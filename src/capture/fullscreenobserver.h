// Tells whether the active window of the desktop is full screen, and reports
// it to a callback whenever the active window, the desktop or the active
// window's state changes. Watches the X server's events through a native
// event filter of the application; off X11 it reports nothing.
// Main thread only.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <cstdint>

// Receives the full-screen state from the observer.
class CFullScreenCallback
{
public:
    virtual void onFullScreenChanged(bool fullScreen) = 0;
};

class FullScreenObserver : public QAbstractNativeEventFilter
{
public:
    FullScreenObserver();
    ~FullScreenObserver() override;

    // Not owned; nullptr: changes are only logged.
    void setCallback(CFullScreenCallback* callback) { m_pCallback = callback; }
    CFullScreenCallback* pCallback() const { return m_pCallback; }

    // Installs the event filter and asks the X server for the root window's
    // property changes. Calling it again does nothing.
    void startObservingFullScreenChanges();

    // One change of the active window, the desktop or its state: asks
    // isFullScreen, logs the answer and hands it to the callback.
    void workspaceFullScreenAppDidChange();

    // True when the active window has _NET_WM_STATE_FULLSCREEN.
    bool isFullScreen();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool resolveAtoms();
    uint32_t activeWindow();
    void followActiveWindow(uint32_t window);

    CFullScreenCallback* m_pCallback = nullptr;
    bool m_observing = false;
    uint32_t m_atomActive = 0;
    uint32_t m_atomDesktop = 0;
    uint32_t m_atomState = 0;
    uint32_t m_atomFullScreen = 0;
    uint32_t m_watchedWindow = 0;   // the active window whose state changes are followed
};
