/*
 * Turns Qt's screens into a list of Display values and tells the owner when that list differs from
 * the last one seen. watch() connects the screen signals, scheduleCheck() folds them into one
 * queued check(), and check() compares a fresh read() with m_seen. displays() reads live on the
 * GUI thread and copies m_seen under m_seenMutex elsewhere, so other threads get an empty list
 * until watch() has run.
 */
#include "engine/devices/displaywatcher.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QThread>
#include <QTimer>

namespace capengine {

namespace {

QGuiApplication* guiApplication()
{
    // The cast gives nullptr both without an application and with a plain QCoreApplication, so
    // callers need only one test.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

} // namespace

DisplayWatcher::DisplayWatcher(std::function<void()> onChanged) : m_onChanged(std::move(onChanged)) {}

DisplayWatcher::~DisplayWatcher() = default;

bool DisplayWatcher::onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application no thread counts as the GUI thread, and displays() then answers from
    // m_seen.
    return app && QThread::currentThread() == app->thread();
}

std::vector<DisplayWatcher::Display> DisplayWatcher::displays()
{
    if (!onGuiThread()) {
        std::lock_guard<std::mutex> lock(m_seenMutex);
        return m_seen;
    }
    return read();
}

std::vector<DisplayWatcher::Display> DisplayWatcher::read() const
{
    std::vector<Display> list;
    QGuiApplication* app = guiApplication();
    // Only X11 screens can be recorded; another platform's screens are not displays here.
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return list;

    auto add = [&list](QScreen* screen) {
        list.push_back({screen, screen->name(), screen->geometry(), screen->devicePixelRatio()});
    };
    QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The primary goes first and the loop skips it, so it is not listed twice: screens A, B with
    // primary B give B, A.
    if (primary && screens.contains(primary))
        add(primary);
    for (QScreen* screen : screens)
        if (screen != primary)
            add(screen);
    return list;
}

void DisplayWatcher::watch()
{
    QGuiApplication* app = guiApplication();
    // m_app is a QPointer and turns null when its application dies, so a later application is
    // watched even at the same address.
    if (!app || !onGuiThread() || m_app == app)
        return;
    m_app = app;
    m_context = std::make_unique<QObject>();   // drops the connections to an earlier app
    // A check still queued on the old context died with it; a flag left true would block every
    // later check.
    m_checkPending = false;
    QObject* context = m_context.get();
    QObject::connect(app, &QGuiApplication::screenAdded, context, [this](QScreen* screen) {
        watchScreen(screen);
        scheduleCheck();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, context, [this] { scheduleCheck(); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, context, [this] { scheduleCheck(); });
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);

    // This is the baseline for the first check(); the handler is not called for it.
    std::lock_guard<std::mutex> lock(m_seenMutex);
    m_seen = read();
}

void DisplayWatcher::watchScreen(QScreen* screen)
{
    QObject::connect(screen, &QScreen::geometryChanged, m_context.get(), [this] { scheduleCheck(); });
}

void DisplayWatcher::scheduleCheck()
{
    // One RandR change arrives as several signals (added, primary changed, geometry):
    // look once after the burst.
    if (m_checkPending)
        return;
    m_checkPending = true;
    QTimer::singleShot(0, m_context.get(), [this] { check(); });
}

void DisplayWatcher::check()
{
    // Cleared before reading, so a signal that arrives from here on queues another check.
    m_checkPending = false;
    std::vector<Display> now = read();
    {
        // The lock ends before the handler runs, so displays() on other threads does not wait for
        // it.
        std::lock_guard<std::mutex> lock(m_seenMutex);
        if (now == m_seen)
            return;
        m_seen = std::move(now);
    }
    if (m_onChanged)
        m_onChanged();
}

} // namespace capengine
