// Receives the open camera's events from the engine and turns them into hub signals. It
// owns the camera handle. The engine calls the callbacks on its own threads: they only
// log and emit; the handle itself is touched on the GUI thread only.
#pragma once

#include "engine/capengine.h"

class CameraCallback : public CCameraCallback
{
public:
    CameraCallback() = default;
    ~CameraCallback() override;   // releases the camera

    void OnErrorOccurred() override;
    void OnRecordingErrorOccurred() override;
    void OnFinishRecording(bool failed) override;

    CBasePtr<CCameraObject> m_camera;   // empty while no camera is open
};
