// Cameras: the device list (V4L2 capture devices, watched for hot-plug) and open cameras.
// GUI thread. The synthetic test camera is listed only when the environment variable
// OV_ENGINE_TEST_CAMERA is "1" at scInitialize; the program never sets it.
#pragma once

#include "engine/capengine.h"
#include "engine/camera/cameradevicelist.h"
#include "engine/core/enginegroup.h"

#include <memory>

class QFileSystemWatcher;
class QTimer;

namespace capengine {

class CameraGroup : public EngineGroup
{
public:
    static constexpr const char* kTestCameraVariable = "OV_ENGINE_TEST_CAMERA";

    CameraGroup();
    ~CameraGroup() override;

    // The engine's one camera part, for tests; nullptr before it exists.
    static CameraGroup* instance();

    bool start(const EngineContext& context) override;
    void stop() override;

    int GetCameraDeviceCount();
    const CameraDeviceInfo* GetCameraDevice(int index);
    const char* GetCameraDefaultDevice();
    CBasePtr<CCameraObject> OpenCamera(CCameraCallback* cb, QWidget* preview, const char* uid,
                                       bool recorderWindow, const char* reserved);

    // Tests only: the test camera is plugged in or pulled out; the change takes the path
    // of a device node appearing or going in /dev (watched: false, as if the watcher
    // missed it, so the next GetCameraDeviceCount finds it).
    void setTestCameraPluggedForTest(bool plugged, bool watched = true);

private:
    void devicesMayHaveChanged();

    CameraDeviceList m_list;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::unique_ptr<QTimer> m_recheck;
};

} // namespace capengine
