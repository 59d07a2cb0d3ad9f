#include "platform/hotkeybackend.h"

#include "platform/nullhotkeybackend.h"
#include "platform/x11hotkeybackend.h"

#include <QGuiApplication>

namespace {

std::unique_ptr<HotkeyBackend>& current()
{
    static std::unique_ptr<HotkeyBackend> backend;
    return backend;
}

} // namespace

HotkeyBackend::~HotkeyBackend() = default;

HotkeyBackend* HotkeyBackend::instance()
{
    std::unique_ptr<HotkeyBackend>& backend = current();
    if (!backend) {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("xcb"))
            backend = std::make_unique<X11HotkeyBackend>();
        else
            backend = std::make_unique<NullHotkeyBackend>(platform);
    }
    return backend.get();
}

void HotkeyBackend::setInstance(std::unique_ptr<HotkeyBackend> backend)
{
    current() = std::move(backend);
}
