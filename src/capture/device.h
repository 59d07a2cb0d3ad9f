// The engine's device listener: each hot-plug notification becomes a signal of
// the hub. Called on engine threads; it only emits, and receivers connect
// queued or automatically, so their reaction runs on the GUI thread.
#pragma once

#include "engine/capengine.h"

class Device : public CDeviceNotifies {
public:
    void OnDisplayChanged() override;
    void OnAudioCaptureChanged() override;
    void OnAudioRenderChanged() override;
    void OnVideoCaptureChanged() override;
    ~Device() override = default;
};
