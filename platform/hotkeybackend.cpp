#include "platform/hotkeybackend.h"

#include "platform/nullhotkeybackend.h"
#include "platform/x11hotkeybackend.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

std::unique_ptr<HotkeyBackend>& current()
{
    static std::unique_ptr<HotkeyBackend> backend;
    return backend;
}

// Run by Qt while the application object is destroyed, before its X connection
// closes. Left to the static's destructor at exit, the X backend gave its grabs
// back over a connection already freed, and its lock on freed memory could hang
// the exiting process for good.
void releaseBeforeAppEnds()
{
    current().reset();
}

} // namespace

HotkeyBackend::~HotkeyBackend() = default;

HotkeyBackend* HotkeyBackend::instance()
{
    std::unique_ptr<HotkeyBackend>& backend = current();
    if (!backend) {
        const QString platform = qGuiApp ? QGuiApplication::platformName() : QString();
        if (platform == QLatin1String("xcb")) {
            backend = std::make_unique<X11HotkeyBackend>();
            qAddPostRoutine(releaseBeforeAppEnds);
        } else {
            backend = std::make_unique<NullHotkeyBackend>(platform);
        }
    }
    return backend.get();
}

void HotkeyBackend::setInstance(std::unique_ptr<HotkeyBackend> backend)
{
    current() = std::move(backend);
}
