/*
 * Shows a camera's pictures in a preview and records them, both fed by one subscription to the
 * reader. Each picture goes to the running recording first and then into a one-picture slot that
 * the GUI thread paints from. To end a recording, StopRecord(), onDeviceError(),
 * onRecordingFailed() and shutdown() move m_recording out under its mutex, so the first to come
 * finishes it and the others find null. The first three finish it on a separate thread and report
 * through gate(); shutdown() finishes it in place and then joins those threads, because they use
 * this object.
 */
#include "engine/camera/cameraobject.h"

#include "engine/camera/camerapreview.h"
#include "engine/core/enginelog.h"
#include "engine/devices/devicegroup.h"
#include "engine/recording/stillwriter.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <chrono>

namespace capengine {

CameraObject::CameraObject(CCameraCallback* callback, std::shared_ptr<CameraReader> reader, QWidget* preview,
                           bool recorderWindow)
    : EngineObject<CCameraObject>("CCameraObject"),
      m_callback(callback),
      m_reader(std::move(reader)),
      m_relay(new QObject)
{
    // The webcam window shows the whole picture; the overlay during a screen recording
    // is filled edge to edge.
    if (preview)
        m_preview = new CameraPreview(preview, recorderWindow);
    // Subscribing comes last because onPicture() may run from then on, and it uses m_relay and the
    // preview.
    m_subscription = m_reader->subscribe([this](const QImage& picture) { onPicture(picture); },
                                         [this] { onDeviceError(); });
}

CameraObject::~CameraObject() = default;

CameraPreview* CameraObject::previewWidget() const
{
    return static_cast<CameraPreview*>(m_preview.data());
}

void CameraObject::onPicture(const QImage& picture)
{
    // The pointer is copied under the lock and used outside it. The copy keeps the recording alive
    // if StopRecord() takes it meanwhile, and push() does not run with a mutex held that
    // onRecordingFailed() also needs.
    std::shared_ptr<CameraRecording> recording;
    {
        std::lock_guard<std::mutex> lock(m_recordingMutex);
        recording = m_recording;
    }
    if (recording)
        recording->push(picture);

    {
        std::lock_guard<std::mutex> lock(m_pictureMutex);
        m_pendingPicture = picture;
    }
    // One repaint in flight at a time: a busy GUI thread skips pictures, never queues them.
    if (m_repaintPending.exchange(true))
        return;
    // m_relay is the context object: the call runs on its thread, and Qt drops it if m_relay is
    // destroyed first, as shutdown() does.
    QMetaObject::invokeMethod(m_relay.get(), [this] {
        // Cleared before the picture is read. If it were cleared afterwards, a picture stored
        // between the two steps would find the flag still set, queue no repaint and stay unseen
        // until another one came.
        m_repaintPending = false;
        if (isInert())
            return;
        QImage picture;
        {
            std::lock_guard<std::mutex> lock(m_pictureMutex);
            picture = m_pendingPicture;
        }
        if (CameraPreview* preview = previewWidget())
            preview->setPicture(picture);
    }, Qt::QueuedConnection);
}

void CameraObject::onDeviceError()
{
    // Set first, so that later calls to Record() return 1.
    m_deviceFailed = true;
    std::shared_ptr<CameraRecording> recording;
    {
        std::lock_guard<std::mutex> lock(m_recordingMutex);
        recording = std::move(m_recording);
    }
    if (!recording) {
        // With no file to close, the camera's error can be reported straight away.
        gate()->call([this] { m_callback->OnErrorOccurred(); });
        return;
    }
    // The recording's file is closed first; its error comes before the camera's.
    spawnFinisher(recording->path(), [this, recording] {
        recording->finish();
        // Read after finish(), so that FileSize() gives the size of the completed file.
        m_lastFileSize = recording->fileSize();
        gate()->call([this] { m_callback->OnRecordingErrorOccurred(); });
        gate()->call([this] { m_callback->OnErrorOccurred(); });
    });
}

void CameraObject::onRecordingFailed()
{
    std::shared_ptr<CameraRecording> recording;
    {
        std::lock_guard<std::mutex> lock(m_recordingMutex);
        recording = std::move(m_recording);
    }
    if (!recording)
        return;   // already being stopped: its finish reports the failure
    // The lambda's copy of the shared pointer keeps the recording alive until the finisher is
    // done, since m_recording no longer holds it.
    spawnFinisher(recording->path(), [this, recording] {
        recording->finish();
        m_lastFileSize = recording->fileSize();
        gate()->call([this] { m_callback->OnRecordingErrorOccurred(); });
    });
}

// Runs work on a new thread and keeps path marked as busy until work returns. work runs without
// m_finisherMutex, so other recordings can be stopped or checked while a long finish goes on.
void CameraObject::spawnFinisher(const std::string& path, std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_finisherMutex);
    m_finishingPaths.insert(path);
    m_finishers.emplace_back([this, path, work = std::move(work)] {
        work();
        std::lock_guard<std::mutex> done(m_finisherMutex);
        // Erasing by iterator takes out a single entry, not every equal one.
        m_finishingPaths.erase(m_finishingPaths.find(path));
    });
}

bool CameraObject::isBeingFinished(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_finisherMutex);
    return m_finishingPaths.count(path) > 0;
}

void CameraObject::joinFinishers()
{
    std::vector<std::thread> finishers;
    {
        std::lock_guard<std::mutex> lock(m_finisherMutex);
        // The threads are moved out and joined without the lock. Each finisher takes
        // m_finisherMutex as its last step, so joining while holding it would deadlock.
        finishers.swap(m_finishers);
    }
    for (std::thread& t : finishers)
        if (t.joinable())
            t.join();
}

void CameraObject::GetVideoSize(int& width, int& height)
{
    // Set before the check, so a caller gets 0 x 0 rather than leftover values when the camera is
    // gone.
    width = 0;
    height = 0;
    if (isInert() || !m_reader)
        return;
    width = m_reader->size().width();
    height = m_reader->size().height();
}

// Returns 0 when the picture is written, 1 without a camera or path, 2 when no picture came and 3
// when the file cannot be written.
int CameraObject::Capture(const char* path)
{
    if (isInert() || !path || !*path) {
        EngineLog::write(2, "camera", "Capture: no camera or no path");
        return 1;
    }
    QImage picture = m_reader->latest();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstPictureWaitMs);
    // A camera just opened may not have delivered yet, so this blocks the caller in steps of 10
    // ms, for about kFirstPictureWaitMs at most. A failed reader ends the wait early, but a
    // picture it still holds is used.
    while (picture.isNull() && !m_reader->hasFailed() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        picture = m_reader->latest();
    }
    if (picture.isNull()) {
        EngineLog::write(2, "camera", "Capture: the camera gave no picture");
        return 2;
    }
    const QString file = QString::fromUtf8(path);
    // "a.PNG" gives type 0; "a.jpg" and a name without an ending both give type 1.
    const int type = file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ? 0 : 1;   // PNG, else JPEG
    if (!StillWriter::write(picture, file, type)) {
        EngineLog::write(2, "camera", "Capture: cannot write \"%s\"", path);
        return 3;
    }
    return 0;
}

void CameraObject::SetMicrophone(const char* uid)
{
    // Null clears the choice, and Record() then records without sound and logs no warning.
    m_microphone = uid ? uid : "";
}

bool CameraObject::microphoneKnown(const std::string& uid) const
{
    DeviceGroup* devices = DeviceGroup::instance();
    if (uid.empty() || !devices)
        return false;
    const int count = devices->GetAudioCaptureDeviceCount();
    for (int i = 0; i < count; ++i) {
        const AudioDeviceInfo* info = devices->GetAudioCaptureDeviceInfo(i);
        if (info && uid == info->uid)
            return true;
    }
    return false;
}

int CameraObject::Record(const char* path)
{
    if (isInert() || !path || !*path || m_deviceFailed.load()) {
        EngineLog::write(2, "camera", "Record: no camera or no path");
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(m_recordingMutex);
        if (m_recording) {
            EngineLog::write(2, "camera", "Record: a recording is running");
            return 1;
        }
    }
    // The previous file is finished on its own thread; only a new recording into that
    // very file waits for it.
    if (isBeingFinished(path))
        joinFinishers();

    CameraRecording::Setup setup;
    setup.path = path;
    setup.width = m_reader->size().width();
    setup.height = m_reader->size().height();
    setup.fps = m_reader->frameRate();
    // The chosen microphone itself, whichever is the default.
    if (microphoneKnown(m_microphone))
        setup.microphone = m_microphone;
    else if (!m_microphone.empty())
        EngineLog::write(2, "camera", "unknown microphone \"%s\": recording without sound", m_microphone.c_str());

    auto recording = std::make_shared<CameraRecording>([this] { onRecordingFailed(); });
    if (!recording->start(setup)) {
        EngineLog::write(2, "camera", "Record: cannot start recording into \"%s\"", path);
        return 2;
    }
    m_lastFileSize = 0;
    // Stored only after start() has succeeded, so onPicture() never pushes into a recording that
    // has not started.
    std::lock_guard<std::mutex> lock(m_recordingMutex);
    m_recording = std::move(recording);
    return 0;
}

// Returns 0 as soon as the finisher is launched, before the file is complete; OnFinishRecording
// tells when it is.
int CameraObject::StopRecord()
{
    if (isInert())
        return 1;
    std::shared_ptr<CameraRecording> recording;
    {
        std::lock_guard<std::mutex> lock(m_recordingMutex);
        recording = std::move(m_recording);
    }
    if (!recording)
        return 1;
    // A provisional size: m_recording is already empty, so FileSize() answers from this value
    // until the finisher stores the final one.
    m_lastFileSize = recording->fileSize();
    spawnFinisher(recording->path(), [this, recording] {
        const bool ok = recording->finish();
        m_lastFileSize = recording->fileSize();
        // The argument is true for failure: a finish() that returns true is reported as false.
        gate()->call([this, ok] { m_callback->OnFinishRecording(!ok); });
    });
    return 0;
}

void CameraObject::Pause()
{
    std::lock_guard<std::mutex> lock(m_recordingMutex);
    if (m_recording)
        m_recording->pause();
}

void CameraObject::Resume()
{
    std::lock_guard<std::mutex> lock(m_recordingMutex);
    if (m_recording)
        m_recording->resume();
}

double CameraObject::Duration()
{
    std::lock_guard<std::mutex> lock(m_recordingMutex);
    return m_recording ? m_recording->durationSeconds() : 0.0;
}

int64_t CameraObject::FileSize()
{
    std::lock_guard<std::mutex> lock(m_recordingMutex);
    // After a stop this still answers, with the size of the last recording.
    return m_recording ? m_recording->fileSize() : m_lastFileSize.load();
}

void CameraObject::shutdown()
{
    // Unsubscribing comes first, so that the reader stops feeding an object whose parts are taken
    // down below.
    if (m_reader)
        m_reader->unsubscribe(m_subscription);
    std::shared_ptr<CameraRecording> recording;
    {
        std::lock_guard<std::mutex> lock(m_recordingMutex);
        recording = std::move(m_recording);
    }
    // A running recording is completed before Release returns, without a callback.
    if (recording)
        recording->finish();
    // Must come before the members go: finishers started earlier still use this object and its
    // callback gate.
    joinFinishers();
    delete m_preview.data();
    // Also discards a repaint still queued for the preview deleted above.
    m_relay.reset();
    m_reader.reset();
}

} // namespace capengine
