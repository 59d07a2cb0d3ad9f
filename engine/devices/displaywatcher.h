// The X server's displays as Qt sees them, in the engine's order (the primary screen
// first, the others in Qt's order), and a watch that reports when that list changes.
// GUI thread. displays() called on another thread answers from the list seen at the
// last change instead of touching QScreen there.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QGuiApplication;
class QObject;
class QScreen;

namespace capengine {

class DisplayWatcher
{
public:
    struct Display
    {
        QPointer<QScreen> screen;
        QString name;
        QRect geometry;   // device-independent pixels, desktop coordinates
        double scale = 1.0;
        bool operator==(const Display& other) const
        {
            return name == other.name && geometry == other.geometry && scale == other.scale;
        }
    };

    // onChanged runs on the GUI thread from the event loop, once for a burst of screen
    // signals, and only when the list really differs from the one seen before.
    explicit DisplayWatcher(std::function<void()> onChanged);
    ~DisplayWatcher();
    DisplayWatcher(const DisplayWatcher&) = delete;
    DisplayWatcher& operator=(const DisplayWatcher&) = delete;

    // Empty without a QGuiApplication or on a platform other than X11.
    std::vector<Display> displays();

    // Connects to the application's screen signals; once per application object.
    void watch();

private:
    static bool onGuiThread();
    std::vector<Display> read() const;
    void watchScreen(QScreen* screen);
    void scheduleCheck();
    void check();

    const std::function<void()> m_onChanged;
    QPointer<QGuiApplication> m_app;       // the application being watched
    std::unique_ptr<QObject> m_context;    // owns the connections; GUI thread
    bool m_checkPending = false;

    mutable std::mutex m_seenMutex;
    std::vector<Display> m_seen;           // the list at the last change
};

} // namespace capengine
