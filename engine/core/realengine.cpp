/*
 * Spreads the engine's flat set of calls over nine parts, each owning one area such as devices or
 * recording. scInitialize() opens the log, checks for a Qt session on X11, makes the engine's own
 * X connection, starts the parts in m_groups order and then sets the ready flag. scUninitialize()
 * clears the flag, makes live objects inert, stops the parts in reverse and closes the connection
 * after them. The remaining methods forward to a part without testing the flag, so they reach it
 * before a start and after a stop too.
 */
#include "engine/core/realengine.h"

#include "engine/camera/cameragroup.h"
#include "engine/core/enginegroup.h"
#include "engine/core/enginelog.h"
#include "engine/core/engineobject.h"
#include "engine/countdown/countdowngroup.h"
#include "engine/devices/devicegroup.h"
#include "engine/imagecapture/imagecapturegroup.h"
#include "engine/mediainfo/mediainfogroup.h"
#include "engine/player/playergroup.h"
#include "engine/recording/recordinggroup.h"
#include "engine/region/regiongroup.h"
#include "engine/watermark/watermarkgroup.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace capengine {

// Read through EngineGroup::ready(). The release store in scInitialize() pairs with the acquire
// load there, so a thread that sees true also sees what the parts set up while starting.
std::atomic<bool> EngineGroup::s_ready{false};

// Deleter of the connection's smart pointer, so that an early return from scInitialize() closes it
// as well. xcb_disconnect also frees a connection that is in an error state.
void RealEngine::XcbDisconnect::operator()(xcb_connection_t* c) const
{
    xcb_disconnect(c);
}

RealEngine* RealEngine::instance()
{
    // Never destroyed: engine calls may come while static objects are torn down.
    static RealEngine* engine = new RealEngine;
    return engine;
}

// The parts are built here but not started, which is what lets setters and queries be called
// before scInitialize(). m_groups holds plain pointers to parts the other members own; its order
// is the start order and, reversed, the stop order.
RealEngine::RealEngine()
    : m_devices(new DeviceGroup),
      m_mediaInfo(new MediaInfoGroup),
      m_recording(new RecordingGroup),
      m_region(new RegionGroup),
      m_camera(new CameraGroup),
      m_countdown(new CountdownGroup),
      m_imageCapture(new ImageCaptureGroup),
      m_watermark(new WatermarkGroup),
      m_player(new PlayerGroup)
{
    // Devices first: the other parts ask them for displays and sound devices.
    m_groups = {m_devices.get(),   m_mediaInfo.get(),    m_recording.get(),
                m_region.get(),    m_camera.get(),       m_countdown.get(),
                m_imageCapture.get(), m_watermark.get(), m_player.get()};
}

// Defaulted here, where the group headers are included, because deleting the parts needs their
// complete types.
RealEngine::~RealEngine() = default;

// Returns 0 on success and also when the engine already runs, in which case the log and the parts
// stay untouched. Any other result names the kind of step that failed; the ready flag is then
// still false, so a later call goes through all the steps again.
int RealEngine::scInitialize()
{
    if (EngineGroup::ready())
        return 0;

    // Opened before the checks, so that the reason for a failed start lands in the new file. The
    // result is not used: a missing log file does not stop the engine.
    EngineLog::open();
    EngineLog::write(1, "engine", "starting the engine");

    // The cast gives null both without an application object and with a plain QCoreApplication, so
    // the two cases share one result.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        EngineLog::write(2, "engine", "cannot start: no QGuiApplication");
        return InitNoGuiApplication;
    }
    // This asks for Qt's platform plugin, not the desktop session: an application that runs with
    // the xcb plugin under XWayland passes.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb")) {
        EngineLog::write(2, "engine", "cannot start: the session is not X11 (platform \"%s\")",
                         qUtf8Printable(platform));
        return InitNoX11;
    }

    int screen = 0;
    // A null name makes xcb use the DISPLAY variable, and screen receives the default screen
    // number. A failed connect shows in the error state of the returned connection, so testing the
    // pointer alone would not notice it.
    std::unique_ptr<xcb_connection_t, XcbDisconnect> xcb(xcb_connect(nullptr, &screen));
    if (!xcb || xcb_connection_has_error(xcb.get())) {
        EngineLog::write(2, "engine", "cannot start: no connection to the X server (error %d)",
                         xcb ? xcb_connection_has_error(xcb.get()) : -1);
        return InitNoX11;
    }

    // The parts borrow the connection. On a failed start the local owner closes it when this
    // function returns, after the started parts have been stopped.
    const EngineContext context{xcb.get(), screen};
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (!m_groups[i]->start(context)) {
            EngineLog::write(2, "engine", "cannot start: the %s part failed", m_groups[i]->name());
            // Runs from i - 1 down to 0, so the part that failed is left out: for i = 3 the parts
            // 2, 1 and 0 are stopped. For i = 0 the test fails at once and the body never sees a
            // wrapped index.
            for (size_t j = i; j-- > 0;)
                m_groups[j]->stop();
            return InitPartFailed;
        }
    }
    // Handed over once every part has started, so m_xcb stays empty after a failed start.
    m_xcb = std::move(xcb);
    // Qt sets up the desktop's accessibility bridge the first time a window shows or the
    // event loop starts, and the bridge asks the session bus for itself: without a bus
    // that means starting a helper program to look for one, tens of milliseconds (more in
    // a process that holds an encoder's buffers). Set up now, it never falls on the start
    // of a recording, whose boundary may be the process's first window.
    QAccessible::isActive();
    // Set after all parts have started, so that code testing ready() cannot get through while one
    // of them is still half set up.
    EngineGroup::s_ready.store(true, std::memory_order_release);
    EngineLog::write(1, "engine", "engine ready");
    return 0;
}

// May be called after a failed start or with no start at all: the parts are stopped either way,
// and resetting an empty m_xcb does nothing.
void RealEngine::scUninitialize()
{
    // Cleared before anything is taken down, so ready() is already false while objects shut down.
    // The old value picks the text of the last log line.
    const bool wasReady = EngineGroup::s_ready.exchange(false, std::memory_order_acq_rel);
    // Objects still alive become inert first; then every part drops what it holds (the
    // device listener too, which may have been set before the engine started), so no
    // callback of any kind comes after this returns.
    LiveObject::makeAllInert();
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        (*it)->stop();
    // Closed after the parts have stopped, because start() handed them this same connection.
    m_xcb.reset();
    EngineLog::write(1, "engine",
                     wasReady ? "engine stopped" : "engine stopped (it was not running)");
}

void RealEngine::RegisterDeviceNotifies(CDeviceNotifies* listener)
{
    m_devices->RegisterDeviceNotifies(listener);
}

void RealEngine::SetHEVC10BITEnabled(bool enabled)
{
    m_recording->SetHEVC10BITEnabled(enabled);
}

void RealEngine::SetMouseHighLightColor(ColorRef color)
{
    m_recording->SetMouseHighLightColor(color);
}

void RealEngine::SetMouseNormalColor(ColorRef color)
{
    m_recording->SetMouseNormalColor(color);
}

// The colour setters are split by the part that uses them: screen selection, image box and image
// crop box go to image capture, while the screen and window crop boxes go to the region part.
void RealEngine::SetScreenSelColors(LineColors lines)
{
    m_imageCapture->SetScreenSelColors(lines);
}

void RealEngine::SetScreenCropBoxColors(LineColors lines, AnchorColors anchors)
{
    m_region->SetScreenCropBoxColors(lines, anchors);
}

void RealEngine::SetWindowCropBoxColors(LineColors lines, AnchorColors anchors)
{
    m_region->SetWindowCropBoxColors(lines, anchors);
}

void RealEngine::SetImageBoxColors(LineColors lines)
{
    m_imageCapture->SetImageBoxColors(lines);
}

void RealEngine::SetImageCropBoxColors(LineColors lines, AnchorColors anchors)
{
    m_imageCapture->SetImageCropBoxColors(lines, anchors);
}

// Record and pause box colours belong to the recording part, not to the region part that takes the
// crop box colours.
void RealEngine::SetRecordBoxColor(LineColors lines)
{
    m_recording->SetRecordBoxColor(lines);
}

void RealEngine::SetPauseBoxColor(LineColors lines)
{
    m_recording->SetPauseBoxColor(lines);
}

void RealEngine::SetWatermark(const char* pngPath, int left, int top, int width, int height)
{
    m_watermark->SetWatermark(pngPath, left, top, width, height);
}

void RealEngine::SetZoomTipsFormat(const char* utf8Format)
{
    m_imageCapture->SetZoomTipsFormat(utf8Format);
}

// Codec lists come from the media info part, so a change to what the recording part can write does
// not reach this answer by itself.
const AVFormatCodecs* RealEngine::GetAVFormatCodecs(OutputVideoFileType container)
{
    return m_mediaInfo->GetAVFormatCodecs(container);
}

// The id lists are pairs of pointer and count. They reach the recording part unchanged, as does
// the callback, so any check of null or of a count is up to that part.
CBasePtr<CScreenRecoderObject> RealEngine::scVideoRecord(CRecoderCallback* cb,
                                                         OutputVideoFileType type, const char* path,
                                                         VideoOpt video, AudioOpt audio,
                                                         MouseOpt mouse, bool showBoundary,
                                                         WindowListOption option,
                                                         const uint32_t* excludeIds,
                                                         int excludeCount,
                                                         const uint32_t* includeIds,
                                                         int includeCount)
{
    return m_recording->scVideoRecord(cb, type, path, video, audio, mouse, showBoundary, option,
                                      excludeIds, excludeCount, includeIds, includeCount);
}

CBasePtr<CAudioRecoderObject> RealEngine::scAudioRecord(CRecoderCallback* cb, bool systemSound,
                                                        bool microphone, int channels,
                                                        const char* reserved)
{
    return m_recording->scAudioRecord(cb, systemSound, microphone, channels, reserved);
}

int RealEngine::GetDisplayCount()
{
    return m_devices->GetDisplayCount();
}

// The index is not range-checked at this level; the device part receives it as it came.
const DisplayInfo* RealEngine::GetDisplayInfo(int index)
{
    return m_devices->GetDisplayInfo(index);
}

void RealEngine::UseDisplay(int index)
{
    m_devices->UseDisplay(index);
}

int RealEngine::GetSelectedDisplayWidth()
{
    return m_devices->GetSelectedDisplayWidth();
}

int RealEngine::GetSelectedDisplayHeight()
{
    return m_devices->GetSelectedDisplayHeight();
}

// Takes the display explicitly. The two conversions below carry no index, so which display they
// mean is decided inside the device part.
CRect RealEngine::ConvertDisplayRectToScreen(int displayIndex, CRect r)
{
    return m_devices->ConvertDisplayRectToScreen(displayIndex, r);
}

CRect RealEngine::ConvertCurrentScreenRectToDisplay(CRect r)
{
    return m_devices->ConvertCurrentScreenRectToDisplay(r);
}

CRect RealEngine::ConvertCurrentDisplayRectToScreen(CRect r)
{
    return m_devices->ConvertCurrentDisplayRectToScreen(r);
}

int RealEngine::GetAudioCaptureDeviceCount()
{
    return m_devices->GetAudioCaptureDeviceCount();
}

const AudioDeviceInfo* RealEngine::GetAudioCaptureDeviceInfo(int index)
{
    return m_devices->GetAudioCaptureDeviceInfo(index);
}

QString RealEngine::GetAudioCaptureDefaultDevice()
{
    return m_devices->GetAudioCaptureDefaultDevice();
}

int RealEngine::GetAudioCaptureDeviceStatus()
{
    return m_devices->GetAudioCaptureDeviceStatus();
}

int RealEngine::GetAudioRenderDeviceCount()
{
    return m_devices->GetAudioRenderDeviceCount();
}

const AudioDeviceInfo* RealEngine::GetAudioRenderDeviceInfo(int index)
{
    return m_devices->GetAudioRenderDeviceInfo(index);
}

int RealEngine::GetAudioSystemOutputDevice()
{
    return m_devices->GetAudioSystemOutputDevice();
}

void RealEngine::SetAudioSystemOutputDevice(const QString& uid)
{
    m_devices->SetAudioSystemOutputDevice(uid);
}

bool RealEngine::Is_X86_64()
{
    return m_devices->Is_X86_64();
}

Permission_Result RealEngine::RequestPermissionCamera()
{
    return m_devices->RequestPermissionCamera();
}

Permission_Result RealEngine::RequestPermissionMicrophone()
{
    return m_devices->RequestPermissionMicrophone();
}

Permission_Result RealEngine::RequestPermissionMouseEvent()
{
    return m_devices->RequestPermissionMouseEvent();
}

Permission_Result RealEngine::RequestPermissionScreenCapture()
{
    return m_devices->RequestPermissionScreenCapture();
}

int RealEngine::CheckVirtualAudioDriver()
{
    return m_devices->CheckVirtualAudioDriver();
}

QString RealEngine::GetVirtualAudioDriverName()
{
    return m_devices->GetVirtualAudioDriverName();
}

void RealEngine::SetVirtualAudioDriverName(const QString& name)
{
    m_devices->SetVirtualAudioDriverName(name);
}

CBasePtr<CScreenCropBoxObject> RealEngine::scShowScreenCropBox(CScreenCropCallback* cb, CRect r,
                                                               bool keepRatio, int ratioWidth,
                                                               int ratioHeight)
{
    return m_region->scShowScreenCropBox(cb, r, keepRatio, ratioWidth, ratioHeight);
}

CBasePtr<CImageCaptureObject> RealEngine::CreateImageCapture(CImageCaptureCallback* cb)
{
    return m_imageCapture->CreateImageCapture(cb);
}

// Window search, window rectangles, visibility and composited images are all served by the region
// part; there is no separate part for windows.
CBasePtr<CWindowListObject> RealEngine::scFindWindow(int flags)
{
    return m_region->scFindWindow(flags);
}

CRect RealEngine::GetWindowRect(uint32_t id)
{
    return m_region->GetWindowRect(id);
}

int RealEngine::IsWindowVisible(uint32_t id)
{
    return m_region->IsWindowVisible(id);
}

CBasePtr<CWindowCompositedImageObject> RealEngine::scCreateWindowCompositedImage(QWidget* view)
{
    return m_region->scCreateWindowCompositedImage(view);
}

int RealEngine::GetCameraDeviceCount()
{
    return m_camera->GetCameraDeviceCount();
}

const CameraDeviceInfo* RealEngine::GetCameraDevice(int index)
{
    return m_camera->GetCameraDevice(index);
}

// Gives a raw pointer, unlike the QString from GetAudioCaptureDefaultDevice(), so how long the
// text stays valid depends on the camera part.
const char* RealEngine::GetCameraDefaultDevice()
{
    return m_camera->GetCameraDefaultDevice();
}

CBasePtr<CCameraObject> RealEngine::OpenCamera(CCameraCallback* cb, QWidget* preview,
                                               const char* uid, bool recorderWindow,
                                               const char* reserved)
{
    return m_camera->OpenCamera(cb, preview, uid, recorderWindow, reserved);
}

CBasePtr<CPictureObject> RealEngine::ShowPictureOnScreen(const char* utf8Path)
{
    return m_countdown->ShowPictureOnScreen(utf8Path);
}

// Both players and the audio converter below live in the player part, and the two players share
// one callback type.
CBasePtr<CAVPlayerObject> RealEngine::CreateAVPlayer(CAVPlayerCallback* cb, const char* path,
                                                     QWidget* view)
{
    return m_player->CreateAVPlayer(cb, path, view);
}

CBasePtr<CAudioPlayerObject> RealEngine::CreateAudioPlayer(CAVPlayerCallback* cb, QWidget* view)
{
    return m_player->CreateAudioPlayer(cb, view);
}

CBasePtr<CAudioConvertObject> RealEngine::scAudioConvert(CAudioConvertCallback* cb,
                                                         const char* outPath,
                                                         OutputAudioFileType type, int quality)
{
    return m_player->scAudioConvert(cb, outPath, type, quality);
}

// Deleting the temporary recordings goes to the player part, but restoring them goes to the media
// info part through RestoreAudioRecordTempFiles(). A change to how these files are kept has to
// consider both.
void RealEngine::DeleteAudioRecordTempFiles()
{
    m_player->DeleteAudioRecordTempFiles();
}

// The 64-bit result holds sizes beyond 2147483647 bytes, where a 32-bit int would end.
int64_t RealEngine::GetFileSize(const char* path)
{
    return m_mediaInfo->GetFileSize(path);
}

int64_t RealEngine::GetFileSystemFreeSize(const char* folder)
{
    return m_mediaInfo->GetFileSystemFreeSize(folder);
}

MediaFileInfo RealEngine::GetMediaFileInfo(const char* path)
{
    return m_mediaInfo->GetMediaFileInfo(path);
}

GIFFileInfo RealEngine::GetGIFFileInfo(const char* path)
{
    return m_mediaInfo->GetGIFFileInfo(path);
}

// Answered by the media info part, next to the restore call below, and not by the recording part
// that creates audio recorders.
double RealEngine::GetAudioRecordDuration()
{
    return m_mediaInfo->GetAudioRecordDuration();
}

bool RealEngine::RestoreAudioRecordTempFiles()
{
    return m_mediaInfo->RestoreAudioRecordTempFiles();
}

} // namespace capengine
