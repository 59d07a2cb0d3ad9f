// Displays, audio devices, permissions, the system-sound source and the device listener.
// Queries and setters run on the GUI thread in every engine state. The listener hears of
// display changes on the GUI thread (from the event loop) and of audio changes on the
// sound-server thread; from scUninitialize until the next scInitialize it hears nothing.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

#include <QString>

#include <memory>
#include <mutex>

class QScreen;

namespace capengine {

class AudioSnapshot;
class CallbackGate;
class DisplayWatcher;
class PulseDevices;

class DeviceGroup : public EngineGroup
{
public:
    // Non-zero results of GetAudioCaptureDeviceStatus and CheckVirtualAudioDriver.
    // The numbers are append-only.
    enum DeviceStatus {
        StatusNoSoundServer = 1,   // no sound server answers
        StatusNoDevice = 2,        // no microphone / no default output with a monitor
        StatusUnplugged = 3,       // the default microphone's jack is empty
    };

    DeviceGroup();
    ~DeviceGroup() override;

    // The engine's one device part, for the other parts; nullptr before it exists.
    static DeviceGroup* instance();

    bool start(const EngineContext& context) override;
    void stop() override;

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

    // For the other parts of the engine, GUI thread.
    QScreen* currentScreen();          // the display chosen by UseDisplay; nullptr without displays
    int currentDisplayIndex();         // -1 without displays
    QString systemSoundSource();       // the sound server's name of the default output's monitor; "" when none

    // Any thread: the camera part reports added or removed cameras here.
    void notifyVideoCaptureChanged();

private:
    AudioSnapshot audio();
    void audioChanged(int changes);
    void deliver(void (CDeviceNotifies::*notify)());

    std::unique_ptr<DisplayWatcher> m_displays;
    std::unique_ptr<PulseDevices> m_audio;
    QString m_currentDisplay;          // name chosen by UseDisplay; empty: index 0
    QString m_virtualDriverName;       // the name given by SetVirtualAudioDriverName
    bool m_virtualDriverNamed = false;

    std::mutex m_listenerMutex;        // the three fields below
    CDeviceNotifies* m_listener = nullptr;
    std::shared_ptr<CallbackGate> m_gate;
    bool m_notifyAllowed = true;       // false from scUninitialize to the next scInitialize
};

} // namespace capengine
