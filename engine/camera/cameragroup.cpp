/*
 * Answers the application's questions about cameras from one list and reports changes of that list
 * to DeviceGroup. start() fills the list and then watches /dev; a change there causes a scan at
 * once and another after kRecheckMs. GetCameraDeviceCount() scans again, while GetCameraDevice()
 * reads the list as it stands, so a caller asks for the count first and then walks the indexes.
 * OpenCamera() turns a uid into a list entry, gets a reader for it and wraps that in a
 * CameraObject.
 */
#include "engine/camera/cameragroup.h"

#include "engine/camera/cameraobject.h"
#include "engine/camera/camerareader.h"
#include "engine/core/enginelog.h"
#include "engine/devices/devicegroup.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace capengine {

namespace {

// udev gives a new node its group and mode a moment after it appears; a second look
// then finds a camera the first one could not open.
constexpr int kRecheckMs = 700;

CameraGroup* g_instance = nullptr;

void copyText(char (&to)[256], const std::string& from)
{
    // Cut at a character boundary: never leave half of a UTF-8 sequence.
    size_t n = std::min(from.size(), sizeof(to) - 1);
    // A text of 256 bytes ending in a two-byte character starts with n = 255; from[255] is a
    // continuation byte, so n drops to 254 and the character is left out whole. When the text
    // fits, n equals from.size() and the loop is skipped, which also keeps from[n] in range.
    while (n > 0 && n < from.size() && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

} // namespace

CameraGroup::CameraGroup() : EngineGroup("camera")
{
    g_instance = this;
}

CameraGroup::~CameraGroup()
{
    // Another group may have registered itself since; its pointer must survive this one's end.
    if (g_instance == this)
        g_instance = nullptr;
}

CameraGroup* CameraGroup::instance()
{
    return g_instance;
}

void CameraGroup::setTestCameraPluggedForTest(bool plugged, bool watched)
{
    m_list.setTestCameraEnabled(plugged);
    // Without this call only the flag has changed, so the next refresh() is the one that sees the
    // difference.
    if (watched)
        devicesMayHaveChanged();
}

bool CameraGroup::start(const EngineContext&)
{
    m_list.setTestCameraEnabled(qgetenv(kTestCameraVariable) == "1");
    m_list.refresh();
    m_watcher = std::make_unique<QFileSystemWatcher>();
    if (!m_watcher->addPath(QStringLiteral("/dev")))
        EngineLog::write(2, "camera", "cannot watch /dev: cameras plugged in later are not seen");
    m_recheck = std::make_unique<QTimer>();
    m_recheck->setSingleShot(true);
    m_recheck->setInterval(kRecheckMs);
    QObject::connect(m_recheck.get(), &QTimer::timeout, [this] { devicesMayHaveChanged(); });
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, [this] {
        devicesMayHaveChanged();
        // Starting a running timer begins its wait anew, so a burst of changes ends in one
        // recheck, 700 ms after the last of them.
        m_recheck->start();
    });
    return true;
}

void CameraGroup::stop()
{
    // The watcher's handler starts m_recheck, so the watcher goes first.
    m_watcher.reset();
    m_recheck.reset();
}

void CameraGroup::devicesMayHaveChanged()
{
    if (!m_list.refresh())
        return;
    EngineLog::write(1, "camera", "cameras changed: %d now", int(m_list.sources().size()));
    if (DeviceGroup* devices = DeviceGroup::instance())
        devices->notifyVideoCaptureChanged();
}

// refresh() stands first in the condition, so the list is rebuilt even when the group is not
// ready; only the notice is held back then.
int CameraGroup::GetCameraDeviceCount()
{
    // Asked again each time the application builds its list, so it is always current
    // (also before scInitialize, when nothing watches /dev).
    if (m_list.refresh() && ready()) {
        if (DeviceGroup* devices = DeviceGroup::instance())
            devices->notifyVideoCaptureChanged();
    }
    return int(m_list.sources().size());
}

const CameraDeviceInfo* CameraGroup::GetCameraDevice(int index)
{
    const std::vector<CameraSource> sources = m_list.sources();
    if (index < 0 || index >= int(sources.size())) {
        EngineLog::write(2, "camera", "GetCameraDevice: no camera %d", index);
        return nullptr;
    }
    // The returned pointer refers to this one slot per thread: the next call on the same thread
    // overwrites it, so callers copy what they want to keep.
    static thread_local CameraDeviceInfo slot;
    slot = CameraDeviceInfo{};
    copyText(slot.name, sources[size_t(index)].name);
    copyText(slot.uid, sources[size_t(index)].uid);
    return &slot;
}

const char* CameraGroup::GetCameraDefaultDevice()
{
    const std::vector<CameraSource> sources = m_list.sources();
    // With no cameras the result is an empty string, not null. It holds until the next call on the
    // same thread.
    static thread_local std::string slot;
    slot = sources.empty() ? std::string() : sources.front().uid;
    return slot.c_str();
}

CBasePtr<CCameraObject> CameraGroup::OpenCamera(CCameraCallback* cb, QWidget* preview, const char* uid,
                                                bool recorderWindow, const char*)
{
    if (!ready() || !cb || !uid) {
        EngineLog::write(2, "camera", "OpenCamera: %s", !ready() ? "the engine is not initialised"
                                                                 : "no callback or no camera id");
        return {};
    }
    CameraSource source;
    if (!m_list.find(uid, &source)) {
        // A uid missing from the list may belong to a camera plugged in since the last scan, so
        // one new scan is made before giving up.
        m_list.refresh();
        if (!m_list.find(uid, &source)) {
            EngineLog::write(2, "camera", "OpenCamera: unknown camera \"%s\"", uid);
            return {};
        }
    }
    std::shared_ptr<CameraReader> reader = CameraReader::acquire(source);
    if (!reader) {
        EngineLog::write(2, "camera", "OpenCamera: cannot open \"%s\"", uid);
        return {};
    }
    return CBasePtr<CCameraObject>(new CameraObject(cb, std::move(reader), preview, recorderWindow));
}

} // namespace capengine
