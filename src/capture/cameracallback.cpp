/*
 * Each callback writes one log line and emits one signal of the SignalsTransfer hub, so the
 * reaction to a camera event lies wholly with the receivers.
 */
#include "capture/cameracallback.h"

#include "core/signalstransfer.h"
#include "logging/ovlog.h"

namespace {
const char* const kModule = "CameraManager";
}

CameraCallback::~CameraCallback()
{
    // The camera is released in the destructor body, while this callback object is still whole.
    m_camera.reset();
}

void CameraCallback::OnErrorOccurred()
{
    Log(kModule, 2, "camera error occurred");
    emit SignalsTransfer::instance()->cameraErrorOccurred(false);
}

void CameraCallback::OnRecordingErrorOccurred()
{
    Log(kModule, 2, "camera recording error occurred");
    emit SignalsTransfer::instance()->cameraRecordError();
}

void CameraCallback::OnFinishRecording(bool failed)
{
    Log(kModule, 2, "camera finish recording :%d", int(failed));
    emit SignalsTransfer::instance()->cameraRecordFinish(failed);
}
