// Holds the one open camera of the process: live preview in a widget, recording to a
// file with pause and resume, stills, frame size, duration and file size. The engine's
// camera events reach the hub through CameraCallback. A singleton of the GUI thread.
#pragma once

#include "core/recordparameter.h"

#include <QString>
#include <QStringList>

class CameraCallback;
class QWidget;

class CameraManager
{
public:
    static CameraManager* instance();
    // Closes the camera and deletes the manager; the next instance() starts afresh.
    static void release();

    // Names of every camera, the default camera first, then the others in engine order.
    QStringList getCameras();
    QString getDefualCamera();

    // Opens the default camera; the new camera is open before the old one is released.
    bool openCamera(QWidget* preview, bool recorderWindow);
    // Releases the open camera, then opens the first camera called name.
    bool openCamera(QString& name, QWidget* preview, bool recorderWindow);
    bool isCameraRunning();

    // Any non-empty microphone text records with the system's default microphone; an
    // empty one records without sound.
    bool record(QString path, QString microphone);
    void setMic(QString microphone);
    bool stopRecord();
    void pause();
    void resume();
    double getVideoDuration();
    qint64 getVideoFileSize();
    bool capture(QString path);
    void getVideoSize(int& width, int& height);

    void setPreset(CameraResolution preset);
    bool isSupportPreset(CameraResolution preset);

private:
    CameraManager();
    ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    CameraCallback* m_pCallback;
};
