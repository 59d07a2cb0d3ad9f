/*
 * Turns each engine notification into one hub signal without arguments, so receivers learn only
 * that something changed and have to query the new state themselves.
 */
#include "capture/device.h"

#include "core/signalstransfer.h"

void Device::OnDisplayChanged()
{
    emit SignalsTransfer::instance()->displayChange();
}

void Device::OnAudioCaptureChanged()
{
    emit SignalsTransfer::instance()->audioCaptureChange();
}

void Device::OnAudioRenderChanged()
{
    emit SignalsTransfer::instance()->audioRenderChange();
}

void Device::OnVideoCaptureChanged()
{
    emit SignalsTransfer::instance()->cameraDeviceChange();
}
