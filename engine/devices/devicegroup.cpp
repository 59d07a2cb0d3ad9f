#include "engine/devices/devicegroup.h"

#include "engine/core/enginelog.h"

namespace capengine {

DeviceGroup::DeviceGroup() : EngineGroup("devices") {}

// Not provided yet: each function logs "not available" once and gives its failure result.

int DeviceGroup::GetDisplayCount()
{
    EngineLog::notAvailable("GetDisplayCount");
    return 0;
}

const DisplayInfo* DeviceGroup::GetDisplayInfo(int index)
{
    EngineLog::notAvailable("GetDisplayInfo");
    return nullptr;
}

void DeviceGroup::UseDisplay(int index)
{
    EngineLog::notAvailable("UseDisplay");
}

int DeviceGroup::GetSelectedDisplayWidth()
{
    EngineLog::notAvailable("GetSelectedDisplayWidth");
    return 0;
}

int DeviceGroup::GetSelectedDisplayHeight()
{
    EngineLog::notAvailable("GetSelectedDisplayHeight");
    return 0;
}

CRect DeviceGroup::ConvertDisplayRectToScreen(int displayIndex, CRect r)
{
    EngineLog::notAvailable("ConvertDisplayRectToScreen");
    return r;
}

CRect DeviceGroup::ConvertCurrentScreenRectToDisplay(CRect r)
{
    EngineLog::notAvailable("ConvertCurrentScreenRectToDisplay");
    return r;
}

CRect DeviceGroup::ConvertCurrentDisplayRectToScreen(CRect r)
{
    EngineLog::notAvailable("ConvertCurrentDisplayRectToScreen");
    return r;
}

int DeviceGroup::GetAudioCaptureDeviceCount()
{
    EngineLog::notAvailable("GetAudioCaptureDeviceCount");
    return 0;
}

const AudioDeviceInfo* DeviceGroup::GetAudioCaptureDeviceInfo(int index)
{
    EngineLog::notAvailable("GetAudioCaptureDeviceInfo");
    return nullptr;
}

QString DeviceGroup::GetAudioCaptureDefaultDevice()
{
    EngineLog::notAvailable("GetAudioCaptureDefaultDevice");
    return QString();
}

int DeviceGroup::GetAudioCaptureDeviceStatus()
{
    EngineLog::notAvailable("GetAudioCaptureDeviceStatus");
    return 1;
}

int DeviceGroup::GetAudioRenderDeviceCount()
{
    EngineLog::notAvailable("GetAudioRenderDeviceCount");
    return 0;
}

const AudioDeviceInfo* DeviceGroup::GetAudioRenderDeviceInfo(int index)
{
    EngineLog::notAvailable("GetAudioRenderDeviceInfo");
    return nullptr;
}

int DeviceGroup::GetAudioSystemOutputDevice()
{
    EngineLog::notAvailable("GetAudioSystemOutputDevice");
    return 0;
}

void DeviceGroup::SetAudioSystemOutputDevice(const QString& uid)
{
    EngineLog::notAvailable("SetAudioSystemOutputDevice");
}

bool DeviceGroup::Is_X86_64()
{
    EngineLog::notAvailable("Is_X86_64");
    return false;
}

Permission_Result DeviceGroup::RequestPermissionCamera()
{
    EngineLog::notAvailable("RequestPermissionCamera");
    return Permission_Refused;
}

Permission_Result DeviceGroup::RequestPermissionMicrophone()
{
    EngineLog::notAvailable("RequestPermissionMicrophone");
    return Permission_Refused;
}

Permission_Result DeviceGroup::RequestPermissionMouseEvent()
{
    EngineLog::notAvailable("RequestPermissionMouseEvent");
    return Permission_Refused;
}

Permission_Result DeviceGroup::RequestPermissionScreenCapture()
{
    EngineLog::notAvailable("RequestPermissionScreenCapture");
    return Permission_Refused;
}

int DeviceGroup::CheckVirtualAudioDriver()
{
    EngineLog::notAvailable("CheckVirtualAudioDriver");
    return 1;
}

QString DeviceGroup::GetVirtualAudioDriverName()
{
    EngineLog::notAvailable("GetVirtualAudioDriverName");
    return QString();
}

void DeviceGroup::SetVirtualAudioDriverName(const QString& name)
{
    EngineLog::notAvailable("SetVirtualAudioDriverName");
}

void DeviceGroup::RegisterDeviceNotifies(CDeviceNotifies* listener)
{
    EngineLog::notAvailable("RegisterDeviceNotifies");
}

} // namespace capengine
