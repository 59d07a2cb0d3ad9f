/*
 * Works the one camera through the handle that CameraCallback holds: an empty handle means closed,
 * and the recording, still and query calls test it first. The callback object is created once and
 * handed to the engine at each open, so events reach the same receiver whichever camera is in use.
 * A camera chosen by name is looked up in the engine's device list for the uid that OpenCamera
 * takes. Engine results of 0 are returned to callers as true.
 */
#include "capture/cameramanager.h"

#include "capture/cameracallback.h"
#include "capture/devicemanager.h"
#include "logging/ovlog.h"

#include <QWidget>

namespace {
const char* const kModule = "CameraManager";
CameraManager* g_instance = nullptr;
}

CameraManager* CameraManager::instance()
{
    // No lock guards this creation; it relies on the calls staying on the GUI thread.
    if (!g_instance)
        g_instance = new CameraManager;
    return g_instance;
}

void CameraManager::release()
{
    delete g_instance;
    g_instance = nullptr;
}

CameraManager::CameraManager() : m_pCallback(new CameraCallback) {}

CameraManager::~CameraManager()
{
    delete m_pCallback;   // releases the camera before the callback goes
}

QStringList CameraManager::getCameras()
{
    // The webcam window and the main window build a chooser from this list, so it holds
    // every camera; the default one comes first so that it is the preselected row.
    const QString defaultUid = QString::fromLatin1(GetCameraDefaultDevice());
    // Two lists keep the engine's order among the others while the default moves to the front:
    // cameras A, B, C with B as the default give B, A, C.
    QStringList defaults;
    QStringList others;
    const int count = GetCameraDeviceCount();
    for (int i = 0; i < count; ++i) {
        const CameraDeviceInfo* info = GetCameraDevice(i);
        // An index without a record is skipped, so the list can be shorter than count.
        if (!info)
            continue;
        const QString name = QString::fromUtf8(info->name);
        // The uid decides, not the name, so two cameras of the same name stay apart. Without a
        // default uid the whole list keeps the engine's order.
        if (!defaultUid.isEmpty() && QString::fromLatin1(info->uid) == defaultUid)
            defaults << name;
        else
            others << name;
    }
    return defaults + others;
}

QString CameraManager::getDefualCamera()
{
    return QString::fromLocal8Bit(GetCameraDefaultDevice());
}

bool CameraManager::openCamera(QWidget* preview, bool recorderWindow)
{
    const QByteArray uid = QByteArray(GetCameraDefaultDevice());
    // Move-assignment stores the new camera first, then releases the old one.
    m_pCallback->m_camera = OpenCamera(m_pCallback, preview, uid.constData(), recorderWindow, nullptr);
    return bool(m_pCallback->m_camera);
}

bool CameraManager::openCamera(QString& name, QWidget* preview, bool recorderWindow)
{
    // The old camera is closed before the search, so a name that is not found leaves no camera
    // open.
    m_pCallback->m_camera.reset();

    QByteArray uid;
    bool found = false;
    const int count = GetCameraDeviceCount();
    // The search ends at the first match; of two cameras with the same name, the earlier one is
    // opened.
    for (int i = 0; i < count && !found; ++i) {
        const CameraDeviceInfo* info = GetCameraDevice(i);
        if (info && QString::fromUtf8(info->name) == name) {
            uid = QByteArray(info->uid);
            found = true;
        }
    }
    if (!found) {
        Log(kModule, 2, "find camera fail: %s", qUtf8Printable(name));
        return false;
    }

    m_pCallback->m_camera = OpenCamera(m_pCallback, preview, uid.constData(), recorderWindow, nullptr);
    if (!m_pCallback->m_camera) {
        Log(kModule, 2, "open camera fail: %s", qUtf8Printable(name));
        return false;
    }
    return true;
}

bool CameraManager::isCameraRunning()
{
    return bool(m_pCallback->m_camera);
}

bool CameraManager::record(QString path, QString microphone)
{
    if (!m_pCallback->m_camera)
        return false;
    if (!microphone.isEmpty()) {
        // Read at each start of a recording, so a default device changed since the last one is
        // picked up.
        const QByteArray uid = DeviceManager::instance()->getAudioCaptureDefaultDevice().toLocal8Bit();
        m_pCallback->m_camera->SetMicrophone(uid.constData());
    } else {
        // Set in this case too, because an earlier recording on the same camera may have chosen a
        // microphone.
        m_pCallback->m_camera->SetMicrophone(nullptr);
    }
    // Held in a local because constData() points into the array, which must outlive the Record
    // call.
    const QByteArray file = path.toLocal8Bit();
    return m_pCallback->m_camera->Record(file.constData()) == 0;
}

void CameraManager::setMic(QString microphone)
{
    if (!m_pCallback->m_camera)
        return;
    if (microphone.isEmpty()) {
        m_pCallback->m_camera->SetMicrophone(nullptr);
        return;
    }
    const QByteArray uid = microphone.toLocal8Bit();
    m_pCallback->m_camera->SetMicrophone(uid.constData());
}

bool CameraManager::stopRecord()
{
    if (!m_pCallback->m_camera)
        return false;
    return m_pCallback->m_camera->StopRecord() == 0;
}

void CameraManager::pause()
{
    if (m_pCallback->m_camera)
        m_pCallback->m_camera->Pause();
}

void CameraManager::resume()
{
    if (m_pCallback->m_camera)
        m_pCallback->m_camera->Resume();
}

double CameraManager::getVideoDuration()
{
    return m_pCallback->m_camera ? m_pCallback->m_camera->Duration() : 0.0;
}

qint64 CameraManager::getVideoFileSize()
{
    return m_pCallback->m_camera ? qint64(m_pCallback->m_camera->FileSize()) : 0;
}

bool CameraManager::capture(QString path)
{
    if (!m_pCallback->m_camera)
        return false;
    const QByteArray file = path.toLocal8Bit();
    return m_pCallback->m_camera->Capture(file.constData()) == 0;
}

void CameraManager::getVideoSize(int& width, int& height)
{
    // Zeroed first, so callers get 0x0 when no camera is open.
    width = 0;
    height = 0;
    if (m_pCallback->m_camera)
        m_pCallback->m_camera->GetVideoSize(width, height);
    Log(kModule, 1, "camera video size: %s", qUtf8Printable(QString("%1x%2").arg(width).arg(height)));
}

void CameraManager::setPreset(CameraResolution) {}

bool CameraManager::isSupportPreset(CameraResolution)
{
    return false;
}
