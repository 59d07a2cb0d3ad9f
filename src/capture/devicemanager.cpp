/*
 * Wraps the engine's free functions for displays, audio devices and permissions, and turns its
 * fixed-size records into Qt strings and rectangles. The constructor registers a Device as the
 * listener and the destructor withdraws it, so hot-plug signals can flow only while the singleton
 * lives. Device queries go to the engine afresh at each call, so an index holds only until the
 * device list changes. A missing record comes back as an empty string or a null rectangle.
 */
#include "capture/devicemanager.h"

#include "capture/device.h"
#include "core/osserviceutils.h"
#include "core/utils.h"

#include "framework/ovsettings.h"
#include "logging/ovlog.h"

namespace {

const char* const kModule = "DeviceManager";

// Engine records hold NUL-terminated local 8-bit texts in fixed arrays.
QString recordText(const char* text, int capacity)
{
    // The length is capped at capacity, so a text that fills its array without a terminator is not
    // read past the end. "USB Mic" in a 64-byte array gives length 7.
    return QString::fromLocal8Bit(text, static_cast<int>(qstrnlen(text, static_cast<size_t>(capacity))));
}

} // namespace

DeviceManager* DeviceManager::s_pInstance = nullptr;

DeviceManager* DeviceManager::instance()
{
    if (!s_pInstance)
        s_pInstance = new DeviceManager;
    return s_pInstance;
}

void DeviceManager::release()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

DeviceManager::DeviceManager()
    : m_pDevice(new Device)
{
    // From here on notifications can arrive on engine threads, even before the constructor ends;
    // Device only emits hub signals and does not touch the manager.
    RegisterDeviceNotifies(m_pDevice);
    m_strAudioDriverName = Utils::getAudioDriverName();
}

DeviceManager::~DeviceManager()
{
    // The engine must let go of the listener before it is deleted: after this
    // call no notification runs or starts.
    RegisterDeviceNotifies(nullptr);
    delete m_pDevice;
    m_pDevice = nullptr;
}

int DeviceManager::getDisplayCount()
{
    return GetDisplayCount();
}

QString DeviceManager::getDisplayName(int index)
{
    const DisplayInfo* info = GetDisplayInfo(index);
    const QString name = info ? recordText(info->name, sizeof info->name) : QString();
    Log(kModule, 1, "get index:%d, display name:%s", index, qUtf8Printable(name));
    return name;
}

QRect DeviceManager::getFullScreenRect(int index)
{
    // A desktop from 0,0 to 1920,1080 becomes a QRect with right 1919 and bottom 1079, whose
    // width() and height() are again 1920 and 1080.
    const DisplayInfo* info = GetDisplayInfo(index);
    if (!info)
        return QRect();
    // The engine's right and bottom are exclusive; QRect's are inclusive.
    return QRect(QPoint(static_cast<int>(info->desktop.left), static_cast<int>(info->desktop.top)),
                 QPoint(static_cast<int>(info->desktop.right) - 1, static_cast<int>(info->desktop.bottom) - 1));
}

bool DeviceManager::isFullScreen(const QRect& rect, int index)
{
    const QRect full = getFullScreenRect(index);
    // Position counts as well as size: a rectangle as large as the display but shifted by one
    // pixel is not full screen.
    return rect.left() == full.left() && rect.top() == full.top() && rect.right() == full.right()
        && rect.bottom() == full.bottom();
}

bool DeviceManager::isRetinaCurrentDisplay(int index)
{
    const DisplayInfo* info = GetDisplayInfo(index);
    // Any scale other than 1.0 counts, 1.25 as well as 2.0; a missing record counts as unscaled.
    return info && info->scale != 1.0;
}

void DeviceManager::setUseDisplay(int index)
{
    Log(kModule, 1, "use display cnt: %d", index);
    UseDisplay(index);
}

QRect DeviceManager::getSelectedDisplayRect()
{
    // Holds only the size of the selected display, always from the origin, not its place on the
    // desktop. A size of 0 by 0 gives the corners 0,0 and -1,-1, which is a null QRect.
    return QRect(QPoint(0, 0), QPoint(GetSelectedDisplayWidth() - 1, GetSelectedDisplayHeight() - 1));
}

int DeviceManager::getAudioCaptureDeviceCount()
{
    return GetAudioCaptureDeviceCount();
}

QString DeviceManager::getAudioCaptureDeviceInfo(int index)
{
    const AudioDeviceInfo* info = GetAudioCaptureDeviceInfo(index);
    return info ? recordText(info->name, sizeof info->name) : QString();
}

QString DeviceManager::getAudioCaptureUID(const QString& name)
{
    // The first device with this name wins; an empty result means that none matched.
    const int count = GetAudioCaptureDeviceCount();
    for (int i = 0; i < count; ++i) {
        const AudioDeviceInfo* info = GetAudioCaptureDeviceInfo(i);
        if (info && recordText(info->name, sizeof info->name) == name)
            return recordText(info->uid, sizeof info->uid);
    }
    return QString();
}

QString DeviceManager::getAudioCaptureDefaultDevice()
{
    return GetAudioCaptureDefaultDevice();
}

int DeviceManager::getdAudioCaptureDeviceStatus()
{
    const int status = GetAudioCaptureDeviceStatus();
    Log(kModule, 1, "Audio Capture Device Status: %d", status);
    return status;
}

int DeviceManager::getAudioRenderDeviceCount()
{
    return GetAudioRenderDeviceCount();
}

QString DeviceManager::getAudioRenderDevUID(int index)
{
    const AudioDeviceInfo* info = GetAudioRenderDeviceInfo(index);
    if (!info)
        return QString();
    // The text is name and uid together, not the bare uid. The two-argument arg() fills both
    // places in one pass, so a "%2" inside a device name stays as it is.
    return QStringLiteral("%1 - %2").arg(recordText(info->name, sizeof info->name),
                                         recordText(info->uid, sizeof info->uid));
}

bool DeviceManager::getAudioSystemOutputDevice()
{
    return GetAudioSystemOutputDevice() != 0;
}

void DeviceManager::setAudioSystemOutputDevice(const QString& uid)
{
    SetAudioSystemOutputDevice(uid);
}

void DeviceManager::setAudioCaptureDef()
{
}

bool DeviceManager::isX86_64()
{
    return Is_X86_64();
}

int DeviceManager::isPermissionCamera()
{
    return RequestPermissionCamera();
}

int DeviceManager::isPermissionMicrophone()
{
    return RequestPermissionMicrophone();
}

int DeviceManager::isPermissionMouseEvent()
{
    return RequestPermissionMouseEvent();
}

int DeviceManager::isPermissionScreenCapture()
{
    if (RequestPermissionScreenCapture() == Permission_Granted)
        return Permission_Granted;
    // When this check fails, the answer is a plain refusal and the stored flag stays unspent.
    if (!OSServiceUtils::isLaterThenMacOS10_15())
        return Permission_Refused;
    // The first refusal after installation shows the first-time guide; every
    // later one the repeated form.
    const QString key = QStringLiteral("PermissionScreenCapture");
    // The default of true stands for a flag never written, so a fresh profile counts as a first
    // refusal.
    if (!OvSettings::instance()->applicationParam(key, true).toBool())
        return Permission_Refused;
    // Cleared before returning: two refusals in a row give Permission_NotAsked, then
    // Permission_Refused.
    OvSettings::instance()->setApplicationParam(key, false);
    return Permission_NotAsked;
}

bool DeviceManager::checkVirtualAudioDriver()
{
    // Any result but 0 ends the check before the driver name is touched.
    if (CheckVirtualAudioDriver() != 0)
        return false;
    // The name read in the constructor is written only when the engine holds a different one, so
    // repeated checks change nothing.
    if (GetVirtualAudioDriverName() != m_strAudioDriverName)
        SetVirtualAudioDriverName(m_strAudioDriverName);
    return true;
}
