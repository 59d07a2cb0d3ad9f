// Cameras: the device list and open cameras. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

namespace capengine {

class CameraGroup : public EngineGroup
{
public:
    CameraGroup();

    int GetCameraDeviceCount();
    const CameraDeviceInfo* GetCameraDevice(int index);
    const char* GetCameraDefaultDevice();
    CBasePtr<CCameraObject> OpenCamera(CCameraCallback* cb, QWidget* preview, const char* uid,
                                       bool recorderWindow, const char* reserved);
};

} // namespace capengine
