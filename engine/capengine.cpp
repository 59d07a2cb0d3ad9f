// The free functions of the engine's interface: each forwards to the current backend.
#include "engine/capengine.h"

#include "engine/core/realengine.h"

#include <atomic>

namespace {

// Null means that no backend was installed and the real engine answers. The constant initialiser
// sets it before any constructor of a global object runs, so even calls made that early read a
// valid value.
std::atomic<IEngineBackend*> g_backend{nullptr};

// Chosen anew on each call, so a switch takes effect with the next call of any function below.
// RealEngine::instance() is reached only while nothing is installed; a backend installed before
// the first call keeps this file from touching the real engine at all.
IEngineBackend* backend()
{
    IEngineBackend* installed = g_backend.load(std::memory_order_acquire);
    return installed ? installed : capengine::RealEngine::instance();
}

} // namespace

// Null goes back to the real engine. Ownership stays with the caller: the previous backend is
// neither deleted nor told, and calls already running in it are not waited for, so it must outlive
// them. Objects it handed out still belong to it. The parameter hides the function backend() in
// here.
void scSetBackend(IEngineBackend* backend)
{
    // Release pairs with the acquire in backend(): a thread that sees the new pointer also sees
    // everything written to the object before it was installed.
    g_backend.store(backend, std::memory_order_release);
}

// Calls are not counted or filtered here; a second one reaches the backend just like the first.
int scInitialize() { return backend()->scInitialize(); }
// Leaves g_backend as it is, so an installed backend stays installed. If the backend is switched
// between scInitialize() and this call, the two reach different backends.
void scUninitialize() { backend()->scUninitialize(); }
// The listener is not remembered here, so after a switch the new backend knows nothing of it until
// it is registered again. The same holds for the colours and other settings below.
void RegisterDeviceNotifies(CDeviceNotifies* listener) { backend()->RegisterDeviceNotifies(listener); }
void SetHEVC10BITEnabled(bool enabled) { backend()->SetHEVC10BITEnabled(enabled); }
void SetMouseHighLightColor(ColorRef color) { backend()->SetMouseHighLightColor(color); }
void SetMouseNormalColor(ColorRef color) { backend()->SetMouseNormalColor(color); }
void SetScreenSelColors(LineColors lines) { backend()->SetScreenSelColors(lines); }
void SetScreenCropBoxColors(LineColors lines, AnchorColors anchors)
{
    backend()->SetScreenCropBoxColors(lines, anchors);
}
void SetWindowCropBoxColors(LineColors lines, AnchorColors anchors)
{
    backend()->SetWindowCropBoxColors(lines, anchors);
}
void SetImageBoxColors(LineColors lines) { backend()->SetImageBoxColors(lines); }
void SetImageCropBoxColors(LineColors lines, AnchorColors anchors)
{
    backend()->SetImageCropBoxColors(lines, anchors);
}
void SetRecordBoxColor(LineColors lines) { backend()->SetRecordBoxColor(lines); }
void SetPauseBoxColor(LineColors lines) { backend()->SetPauseBoxColor(lines); }
void SetWatermark(const char* pngPath, int left, int top, int width, int height)
{
    backend()->SetWatermark(pngPath, left, top, width, height);
}
void SetZoomTipsFormat(const char* utf8Format) { backend()->SetZoomTipsFormat(utf8Format); }

// The pointer is passed back as it came, neither copied nor to be freed on account of this layer;
// how long it stays valid is up to the backend that returned it.
const AVFormatCodecs* GetAVFormatCodecs(OutputVideoFileType container)
{
    return backend()->GetAVFormatCodecs(container);
}
// Each id array travels with its own count, and neither is checked here against the other: a count
// larger than its array goes through unnoticed. The callback is a plain pointer, and this layer
// does nothing to keep it alive.
CBasePtr<CScreenRecoderObject> scVideoRecord(CRecoderCallback* cb, OutputVideoFileType type,
                                             const char* path, VideoOpt video, AudioOpt audio,
                                             MouseOpt mouse, bool showBoundary,
                                             WindowListOption option, const uint32_t* excludeIds,
                                             int excludeCount, const uint32_t* includeIds,
                                             int includeCount)
{
    return backend()->scVideoRecord(cb, type, path, video, audio, mouse, showBoundary, option,
                                    excludeIds, excludeCount, includeIds, includeCount);
}
CBasePtr<CAudioRecoderObject> scAudioRecord(CRecoderCallback* cb, bool systemSound,
                                            bool microphone, int channels, const char* reserved)
{
    return backend()->scAudioRecord(cb, systemSound, microphone, channels, reserved);
}

int GetDisplayCount() { return backend()->GetDisplayCount(); }
// The index is passed on unchecked, here and in the other device queries, so a negative or too
// large one is for the backend to handle.
const DisplayInfo* GetDisplayInfo(int index) { return backend()->GetDisplayInfo(index); }
void UseDisplay(int index) { backend()->UseDisplay(index); }
int GetSelectedDisplayWidth() { return backend()->GetSelectedDisplayWidth(); }
int GetSelectedDisplayHeight() { return backend()->GetSelectedDisplayHeight(); }
// Names its display by index. The two conversions below have no such parameter, so their result
// depends on which display the backend holds as current.
CRect ConvertDisplayRectToScreen(int displayIndex, CRect r)
{
    return backend()->ConvertDisplayRectToScreen(displayIndex, r);
}
CRect ConvertCurrentScreenRectToDisplay(CRect r) { return backend()->ConvertCurrentScreenRectToDisplay(r); }
CRect ConvertCurrentDisplayRectToScreen(CRect r) { return backend()->ConvertCurrentDisplayRectToScreen(r); }

int GetAudioCaptureDeviceCount() { return backend()->GetAudioCaptureDeviceCount(); }
const AudioDeviceInfo* GetAudioCaptureDeviceInfo(int index)
{
    return backend()->GetAudioCaptureDeviceInfo(index);
}
// Returned by value, so the caller has its own string, unlike the borrowed pointer of
// GetAudioCaptureDeviceInfo().
QString GetAudioCaptureDefaultDevice() { return backend()->GetAudioCaptureDefaultDevice(); }
int GetAudioCaptureDeviceStatus() { return backend()->GetAudioCaptureDeviceStatus(); }
int GetAudioRenderDeviceCount() { return backend()->GetAudioRenderDeviceCount(); }
const AudioDeviceInfo* GetAudioRenderDeviceInfo(int index)
{
    return backend()->GetAudioRenderDeviceInfo(index);
}
int GetAudioSystemOutputDevice() { return backend()->GetAudioSystemOutputDevice(); }
void SetAudioSystemOutputDevice(const QString& uid) { backend()->SetAudioSystemOutputDevice(uid); }
bool Is_X86_64() { return backend()->Is_X86_64(); }
Permission_Result RequestPermissionCamera() { return backend()->RequestPermissionCamera(); }
Permission_Result RequestPermissionMicrophone() { return backend()->RequestPermissionMicrophone(); }
Permission_Result RequestPermissionMouseEvent() { return backend()->RequestPermissionMouseEvent(); }
Permission_Result RequestPermissionScreenCapture() { return backend()->RequestPermissionScreenCapture(); }
int CheckVirtualAudioDriver() { return backend()->CheckVirtualAudioDriver(); }
QString GetVirtualAudioDriverName() { return backend()->GetVirtualAudioDriverName(); }
void SetVirtualAudioDriverName(const QString& name) { backend()->SetVirtualAudioDriverName(name); }

CBasePtr<CScreenCropBoxObject> scShowScreenCropBox(CScreenCropCallback* cb, CRect r, bool keepRatio,
                                                   int ratioWidth, int ratioHeight)
{
    return backend()->scShowScreenCropBox(cb, r, keepRatio, ratioWidth, ratioHeight);
}
CBasePtr<CImageCaptureObject> CreateImageCapture(CImageCaptureCallback* cb)
{
    return backend()->CreateImageCapture(cb);
}
CBasePtr<CWindowListObject> scFindWindow(int flags) { return backend()->scFindWindow(flags); }
CRect GetWindowRect(uint32_t id) { return backend()->GetWindowRect(id); }
int IsWindowVisible(uint32_t id) { return backend()->IsWindowVisible(id); }
CBasePtr<CWindowCompositedImageObject> scCreateWindowCompositedImage(QWidget* view)
{
    return backend()->scCreateWindowCompositedImage(view);
}

int GetCameraDeviceCount() { return backend()->GetCameraDeviceCount(); }
const CameraDeviceInfo* GetCameraDevice(int index) { return backend()->GetCameraDevice(index); }
// A borrowed C string: a caller that needs it for longer should copy it, as nothing here extends
// its life.
const char* GetCameraDefaultDevice() { return backend()->GetCameraDefaultDevice(); }
// The widget, callback and both strings are passed on untouched, null included; what null means is
// decided by the backend.
CBasePtr<CCameraObject> OpenCamera(CCameraCallback* cb, QWidget* preview, const char* uid,
                                   bool recorderWindow, const char* reserved)
{
    return backend()->OpenCamera(cb, preview, uid, recorderWindow, reserved);
}

CBasePtr<CPictureObject> ShowPictureOnScreen(const char* utf8Path)
{
    return backend()->ShowPictureOnScreen(utf8Path);
}

CBasePtr<CAVPlayerObject> CreateAVPlayer(CAVPlayerCallback* cb, const char* path, QWidget* view)
{
    return backend()->CreateAVPlayer(cb, path, view);
}
CBasePtr<CAudioPlayerObject> CreateAudioPlayer(CAVPlayerCallback* cb, QWidget* view)
{
    return backend()->CreateAudioPlayer(cb, view);
}
CBasePtr<CAudioConvertObject> scAudioConvert(CAudioConvertCallback* cb, const char* outPath,
                                             OutputAudioFileType type, int quality)
{
    return backend()->scAudioConvert(cb, outPath, type, quality);
}
void DeleteAudioRecordTempFiles() { backend()->DeleteAudioRecordTempFiles(); }

// 64 bits because sizes outgrow an int: a 3 GiB file has 3221225472 bytes, and a 32-bit int ends
// at 2147483647.
int64_t GetFileSize(const char* path) { return backend()->GetFileSize(path); }
int64_t GetFileSystemFreeSize(const char* folder) { return backend()->GetFileSystemFreeSize(folder); }
// This result and the GIF one are whole structures returned by value, so they stay usable after
// later calls or a switch of backend.
MediaFileInfo GetMediaFileInfo(const char* path) { return backend()->GetMediaFileInfo(path); }
GIFFileInfo GetGIFFileInfo(const char* path) { return backend()->GetGIFFileInfo(path); }
// Takes no recorder object, so the backend has to know by itself which recording is meant; after a
// switch the question goes to the new one.
double GetAudioRecordDuration() { return backend()->GetAudioRecordDuration(); }
bool RestoreAudioRecordTempFiles() { return backend()->RestoreAudioRecordTempFiles(); }
