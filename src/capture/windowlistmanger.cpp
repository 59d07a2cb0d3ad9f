/*
 * Answers window questions by having the engine build a window list, held in one shared member,
 * and scanning it by index. The camera, listing and size queries go through takeSnapshot, so each
 * of them discards the list the one before it used. The visibility and position queries ask the
 * engine directly about an identifier and leave the list alone.
 */
#include "capture/windowlistmanger.h"

#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"

#include <QByteArray>
#include <cstring>

namespace {
const char* const kModule = "WindowListManger";
// scFindWindow flags: every other application's shown window; this process's own.
constexpr int kFlagsAll = 1;
constexpr int kFlagsOwn = 4;
// The title the webcam overlay window carries.
const char* const kCameraWindowTitle = "Webcam Recorder";

// A title may fill all 256 bytes with no terminator, so the length is capped at the array size.
// Taking the array by reference keeps sizeof at 256 instead of a pointer's size.
QByteArray recordText(const char (&field)[256])
{
    return QByteArray(field, int(strnlen(field, sizeof field)));
}
}

WindowListManger* WindowListManger::s_pInstance = nullptr;

WindowListManger* WindowListManger::instance()
{
    if (!s_pInstance)
        s_pInstance = new WindowListManger;
    return s_pInstance;
}

void WindowListManger::release()
{
    if (!s_pInstance)
        return;
    s_pInstance->m_windowList.reset();
    delete s_pInstance;
    s_pInstance = nullptr;
}

int WindowListManger::takeSnapshot(int flags)
{
    // The previous snapshot goes once the new one is held.
    m_windowList = scFindWindow(flags);
    // A null list counts as zero windows, so the callers' loops never reach GetItem through it.
    if (!m_windowList) {
        Log(kModule, 2, "no window list for flags %d", flags);
        return 0;
    }
    return qMax(0, m_windowList->Count());
}

int WindowListManger::getCameraWinId()
{
    const int count = takeSnapshot(kFlagsOwn);
    for (int i = 0; i < count; ++i) {
        const WindowInfo info = m_windowList->GetItem(i);
        // The title must match exactly, case included. Identifier 0 is passed over because 0 is
        // the answer for no overlay.
        if (info.id != 0 && recordText(info.title) == kCameraWindowTitle) {
            Log(kModule, 2, "appname : %s, product name : %s", recordText(info.owner).constData(),
                qUtf8Printable(OvProductInfo::instance()->productName()));
            return int(info.id);
        }
    }
    return 0;
}

bool WindowListManger::chechWindowVisible(QList<int> ids, bool single)
{
    if (ids.isEmpty())
        return false;
    if (single)
        return IsWindowVisible(uint32_t(ids.first())) != 0;
    for (int id : ids) {
        if (IsWindowVisible(uint32_t(id)) != 0)
            return true;
    }
    return false;
}

QList<int> WindowListManger::getWindowsList()
{
    QList<int> ids;
    const int count = takeSnapshot(kFlagsAll);
    for (int i = 0; i < count; ++i)
        ids.append(int(m_windowList->GetItem(i).id));
    return ids;
}

void WindowListManger::getWindowsRect(int id, int& width, int& height)
{
    width = 0;
    height = 0;
    const int count = takeSnapshot(kFlagsAll);
    for (int i = 0; i < count; ++i) {
        const WindowInfo info = m_windowList->GetItem(i);
        if (int(info.id) == id) {
            width = info.width;
            height = info.height;
        }
    }
}

QPoint WindowListManger::getWindowQPoint(int id)
{
    const CRect r = GetWindowRect(uint32_t(id));
    return QPoint(int(r.left), int(r.top));
}
