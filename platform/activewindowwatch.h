// Tells when the desktop's active window becomes a window of another client: the
// window manager's _NET_ACTIVE_WINDOW on the root window, read on each change through
// a native event filter of the application. Off X11 it tells nothing. Main thread only.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

class ActiveWindowWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Watches from now until it is destroyed.
    explicit ActiveWindowWatch(QObject* parent = nullptr);
    ~ActiveWindowWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Another application's window is active now (none at all is not reported).
    void otherClientActivated();

private:
    uint32_t m_atomActive = 0;
    uint32_t m_root = 0;
};
