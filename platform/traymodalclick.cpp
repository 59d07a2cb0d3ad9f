#include "platform/traymodalclick.h"

#include "logging/ovlog.h"
#include "platform/x11util.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>

namespace {

constexpr uint16_t kXiButtonPress = 4;   // XI_ButtonPress of the X Input 2 protocol
constexpr uint32_t kLeftButton = 1;

// The head of an X Input 2 device event, the part xcb leaves where the protocol puts it
// (it moves what follows the first 32 bytes).
struct XiDeviceEventHead
{
    uint8_t type;   // XCB_GE_GENERIC
    uint8_t extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t evtype;
    uint16_t deviceid;
    uint32_t time;
    uint32_t detail;   // the button
    uint32_t root;
    uint32_t event;    // the window
    uint32_t child;
};
static_assert(sizeof(XiDeviceEventHead) == 32, "the protocol's 32-byte head");

// What Qt does with the input of a window no modal dialog parents: an application-modal
// window shown anywhere blocks it (a window-modal one blocks only its parents).
bool blockedByModal(const QWindow* window)
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w != window && w->isVisible() && w->modality() == Qt::ApplicationModal)
            return true;
    }
    return false;
}

uint8_t xinputOpcode(xcb_connection_t* c)
{
    const char name[] = "XInputExtension";
    X11Util::Reply<xcb_query_extension_reply_t> reply(
        xcb_query_extension_reply(c, xcb_query_extension(c, uint16_t(std::strlen(name)), name), nullptr));
    return reply && reply->present ? reply->major_opcode : 0;
}

class Filter : public QAbstractNativeEventFilter
{
public:
    Filter(QSystemTrayIcon* icon, uint8_t xinput) : m_icon(icon), m_xinput(xinput) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (!m_icon || type != "xcb_generic_event_t")
            return false;
        // Qt takes the pointer through X Input 2 where the server has it, else core events.
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t window = XCB_WINDOW_NONE;
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
            if (press->detail == kLeftButton)
                window = press->event;
        } else if (kind == XCB_GE_GENERIC && m_xinput != 0) {
            const auto* head = reinterpret_cast<const XiDeviceEventHead*>(event);
            if (head->extension == m_xinput && head->evtype == kXiButtonPress && head->detail == kLeftButton)
                window = head->event;
        }
        if (window == XCB_WINDOW_NONE)
            return false;
        const QWidget* iconWindow = windowOfIcon(window);
        if (!iconWindow || !blockedByModal(iconWindow->windowHandle()))
            return false; // Qt delivers it, and the icon answers as always
        Log("TrayModalClick", 1, "tray click while a modal dialog runs: passed on");
        // After this event's own handling, which drops it.
        QPointer<QSystemTrayIcon> icon = m_icon;
        QTimer::singleShot(0, icon, [icon] {
            if (icon)
                emit icon->activated(QSystemTrayIcon::Trigger);
        });
        return false;
    }

private:
    // The XEmbed icon window Qt made for the icon, when `window` is it: a top level of
    // this process just where the icon says it is.
    const QWidget* windowOfIcon(xcb_window_t window) const
    {
        const QRect place = m_icon->geometry();
        if (!m_icon->isVisible() || place.isEmpty())
            return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowHandle() && w->isVisible() && w->winId() == WId(window)
                && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) == place)
                return w;
        }
        return nullptr;
    }

    QPointer<QSystemTrayIcon> m_icon;
    uint8_t m_xinput;
};

} // namespace

namespace TrayModalClick {

void watch(QSystemTrayIcon* icon)
{
    xcb_connection_t* c = X11Util::connection();
    if (!icon || !c)
        return;
    auto* filter = new Filter(icon, xinputOpcode(c));
    QCoreApplication::instance()->installNativeEventFilter(filter);
    QObject::connect(icon, &QObject::destroyed, [filter] {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(filter);
        delete filter;
    });
}

} // namespace TrayModalClick
