// The single point of access to the engine's displays, microphones, audio
// outputs, permissions and system-sound source, and the owner of the device
// listener. A process-wide singleton of the GUI thread; works before the
// engine is initialised (the engine answers these queries in every state).
#pragma once

#include "engine/capengine.h"

#include <QRect>
#include <QString>

class Device;

class DeviceManager {
public:
    static DeviceManager* instance();
    // Unregisters the listener from the engine, then deletes it and the manager.
    static void release();

    // Displays
    int getDisplayCount();
    QString getDisplayName(int index);
    QRect getFullScreenRect(int index);
    bool isFullScreen(const QRect& rect, int index);
    bool isRetinaCurrentDisplay(int index);
    void setUseDisplay(int index);
    QRect getSelectedDisplayRect();

    // Microphones and outputs
    int getAudioCaptureDeviceCount();
    QString getAudioCaptureDeviceInfo(int index);
    QString getAudioCaptureUID(const QString& name);
    QString getAudioCaptureDefaultDevice();
    int getdAudioCaptureDeviceStatus();
    int getAudioRenderDeviceCount();
    QString getAudioRenderDevUID(int index);
    bool getAudioSystemOutputDevice();
    void setAudioSystemOutputDevice(const QString& uid);
    void setAudioCaptureDef();
    bool isX86_64();

    // Permissions (Permission_Result values)
    int isPermissionCamera();
    int isPermissionMicrophone();
    int isPermissionMouseEvent();
    int isPermissionScreenCapture();

    // System-sound source
    bool checkVirtualAudioDriver();

private:
    DeviceManager();
    ~DeviceManager();

    static DeviceManager* s_pInstance;
    Device* m_pDevice = nullptr;
    QString m_strAudioDriverName;
};
