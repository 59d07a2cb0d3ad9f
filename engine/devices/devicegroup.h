// Displays, audio devices, permissions, the system-sound source and the device
// listener. GUI thread; the listener is called on engine threads.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

namespace capengine {

class DeviceGroup : public EngineGroup
{
public:
    DeviceGroup();

    int GetDisplayCount();
    const DisplayInfo* GetDisplayInfo(int index);
    void UseDisplay(int index);
    int GetSelectedDisplayWidth();
    int GetSelectedDisplayHeight();
    CRect ConvertDisplayRectToScreen(int displayIndex, CRect r);
    CRect ConvertCurrentScreenRectToDisplay(CRect r);
    CRect ConvertCurrentDisplayRectToScreen(CRect r);
    int GetAudioCaptureDeviceCount();
    const AudioDeviceInfo* GetAudioCaptureDeviceInfo(int index);
    QString GetAudioCaptureDefaultDevice();
    int GetAudioCaptureDeviceStatus();
    int GetAudioRenderDeviceCount();
    const AudioDeviceInfo* GetAudioRenderDeviceInfo(int index);
    int GetAudioSystemOutputDevice();
    void SetAudioSystemOutputDevice(const QString& uid);
    bool Is_X86_64();
    Permission_Result RequestPermissionCamera();
    Permission_Result RequestPermissionMicrophone();
    Permission_Result RequestPermissionMouseEvent();
    Permission_Result RequestPermissionScreenCapture();
    int CheckVirtualAudioDriver();
    QString GetVirtualAudioDriverName();
    void SetVirtualAudioDriverName(const QString& name);
    void RegisterDeviceNotifies(CDeviceNotifies* listener);
};

} // namespace capengine
