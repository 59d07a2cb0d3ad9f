/*
 * Creates, hands out and deletes the hub that carries the application's signals, and records saved
 * files before announcing them. instance() answers from an atomic pointer without locking; when
 * that is null it takes the mutex, looks again, and builds a hub or returns the quiet one.
 * release() empties the pointer and sets the flag behind that choice under the same mutex.
 */
#include "core/signalstransfer.h"

#include "core/utils.h"
#include "logging/ovlog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

std::atomic<SignalsTransfer*> g_hub{ nullptr };
std::atomic<bool> g_released{ false };
std::mutex g_hubMutex; // guards creation and release

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object any thread counts as the GUI thread, so instance() then builds
    // a real hub even after a release.
    return !app || QThread::currentThread() == app->thread();
}

// Hands obj to the GUI thread when it was made elsewhere, so queued and automatic
// connections treat it as the GUI's object.
void adoptToGuiThread(QObject* obj)
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Qt lets an object be moved only from the thread it lives in, so this has to run on the
    // thread that created obj.
    if (app && obj->thread() != app->thread())
        obj->moveToThread(app->thread());
}

// Answers instance() on other threads once the hub is gone. Never connected to by the
// application and never deleted, so a late callback can always emit on it.
SignalsTransfer* quietHub()
{
    static SignalsTransfer* quiet = [] {
        auto* hub = new SignalsTransfer;
        adoptToGuiThread(hub);
        return hub;
    }();
    return quiet;
}

} // namespace

SignalsTransfer::SignalsTransfer(QObject* parent)
    : QObject(parent)
{
    HistoryFileUtils::registerMetaType();
}

SignalsTransfer::~SignalsTransfer() = default;

SignalsTransfer* SignalsTransfer::instance()
{
    if (SignalsTransfer* hub = g_hub.load(std::memory_order_acquire))
        return hub;

    std::lock_guard<std::mutex> lock(g_hubMutex);
    if (SignalsTransfer* hub = g_hub.load(std::memory_order_acquire))
        return hub;
    if (g_released.load() && !onGuiThread()) {
        static std::atomic<bool> logged{ false };
        if (!logged.exchange(true))
            Log("SignalsTransfer", 2, "signal hub asked for after release on another thread; nothing is delivered");
        return quietHub();
    }
    auto* hub = new SignalsTransfer;
    // Moved before it is published, because once the pointer is stored other threads may already
    // emit on the hub.
    adoptToGuiThread(hub);
    g_released.store(false);
    g_hub.store(hub, std::memory_order_release);
    return hub;
}

void SignalsTransfer::release()
{
    SignalsTransfer* hub = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_hubMutex);
        hub = g_hub.exchange(nullptr);
        g_released.store(true);
    }
    // Deleted outside the lock: a slot run by the destruction may call instance(), which would
    // block on the mutex if it were still held here.
    delete hub;
}

void SignalsTransfer::addPictureFile(const QString& path, const QSize& resolution)
{
    double sizeValue = 0;
    const QString unit = Utils::getUtilOfSize(QFileInfo(path).size(), sizeValue);
    // The cast drops the fraction: 35.9 with the unit KB is stored as 35KB.
    addHistoryFile(path, 0, QString::asprintf("%d*%d", resolution.width(), resolution.height()), QString(),
                   QStringLiteral("%1%2").arg(qint64(sizeValue)).arg(unit));
}

void SignalsTransfer::addHistoryFile(const QString& path, int type, const QString& resolution,
                                     const QString& duration, const QString& size)
{
    HistoryFileUtils::addSavefileHistroy(path, type, resolution, duration, size);

    HistoryFileUtils::HistoryFile file;
    file.name = QFileInfo(path).fileName();
    file.path = path;
    file.type = type;
    file.resolution = resolution;
    file.duration = duration;
    file.size = size;
    emit onAddHistoryFile(file);
}
