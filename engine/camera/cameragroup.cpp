#include "engine/camera/cameragroup.h"

#include "engine/core/enginelog.h"

namespace capengine {

CameraGroup::CameraGroup() : EngineGroup("camera") {}

// Not provided yet: each function logs "not available" once and gives its failure result.

int CameraGroup::GetCameraDeviceCount()
{
    EngineLog::notAvailable("GetCameraDeviceCount");
    return 0;
}

const CameraDeviceInfo* CameraGroup::GetCameraDevice(int index)
{
    EngineLog::notAvailable("GetCameraDevice");
    return nullptr;
}

const char* CameraGroup::GetCameraDefaultDevice()
{
    EngineLog::notAvailable("GetCameraDefaultDevice");
    return "";
}

CBasePtr<CCameraObject> CameraGroup::OpenCamera(CCameraCallback* cb, QWidget* preview,
                                                const char* uid, bool recorderWindow,
                                                const char* reserved)
{
    EngineLog::notAvailable("OpenCamera");
    return {};
}

} // namespace capengine
