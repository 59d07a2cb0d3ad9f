// The real engine: the backend the free functions use unless a test installs another.
// It starts and stops the engine and forwards every other call to the part that owns it;
// each part lives in its own folder (devices/, mediainfo/, recording/, ...).
// GUI thread, except the functions the interface marks "any thread".
#pragma once

#include "engine/capengine.h"

#include <memory>
#include <vector>

// An incomplete type is enough for the pointers below, so files that include this header do not
// pull in the XCB headers.
struct xcb_connection_t;

namespace capengine {

// Forward declarations keep the parts' headers out of here. The price is that the unique_ptr
// members cannot delete these types in this header, so creating and destroying a RealEngine
// belongs in a source file that includes the full definitions.
class EngineGroup;
class RecordingGroup;
class RegionGroup;
class DeviceGroup;
class CameraGroup;
class CountdownGroup;
class ImageCaptureGroup;
class WatermarkGroup;
class PlayerGroup;
class MediaInfoGroup;

// Ownership of the parts lies with the unique_ptr members at the end; m_groups refers to groups
// through their common base. A new call has to be declared in IEngineBackend too, or its override
// here will not compile.
class RealEngine final : public IEngineBackend
{
public:
    // Results of scInitialize other than 0. The numbers are append-only.
    enum InitResult {
        // The values start at 1 because 0 means success; the next new result would be 4.
        InitNoGuiApplication = 1,   // no QGuiApplication: nothing to show overlays with
        InitNoX11 = 2,              // the session is not an X11 session
        InitPartFailed = 3,         // a part of the engine could not start
    };

    static RealEngine* instance();
    // Has to be defined where the group types are complete, because destroying the unique_ptr
    // members deletes them. Defaulting it in this class would not compile in files that see just
    // the forward declarations.
    ~RealEngine() override;

    int scInitialize() override;
    void scUninitialize() override;

    void RegisterDeviceNotifies(CDeviceNotifies* listener) override;
    void SetHEVC10BITEnabled(bool enabled) override;
    void SetMouseHighLightColor(ColorRef color) override;
    void SetMouseNormalColor(ColorRef color) override;
    void SetScreenSelColors(LineColors lines) override;
    void SetScreenCropBoxColors(LineColors lines, AnchorColors anchors) override;
    void SetWindowCropBoxColors(LineColors lines, AnchorColors anchors) override;
    void SetImageBoxColors(LineColors lines) override;
    void SetImageCropBoxColors(LineColors lines, AnchorColors anchors) override;
    void SetRecordBoxColor(LineColors lines) override;
    void SetPauseBoxColor(LineColors lines) override;
    void SetWatermark(const char* pngPath, int left, int top, int width, int height) override;
    void SetZoomTipsFormat(const char* utf8Format) override;
    const AVFormatCodecs* GetAVFormatCodecs(OutputVideoFileType container) override;
    CBasePtr<CScreenRecoderObject> scVideoRecord(CRecoderCallback* cb, OutputVideoFileType type,
                                                 const char* path, VideoOpt video, AudioOpt audio,
                                                 MouseOpt mouse, bool showBoundary,
                                                 WindowListOption option,
                                                 const uint32_t* excludeIds, int excludeCount,
                                                 const uint32_t* includeIds,
                                                 int includeCount) override;
    CBasePtr<CAudioRecoderObject> scAudioRecord(CRecoderCallback* cb, bool systemSound,
                                                bool microphone, int channels,
                                                const char* reserved) override;
    int GetDisplayCount() override;
    const DisplayInfo* GetDisplayInfo(int index) override;
    // DeviceGroup keeps the choice by display name and ignores an index outside its list. The
    // selected width and height and the two ConvertCurrent calls follow that choice, or the first
    // display when the choice is not in the list.
    void UseDisplay(int index) override;
    int GetSelectedDisplayWidth() override;
    int GetSelectedDisplayHeight() override;
    CRect ConvertDisplayRectToScreen(int displayIndex, CRect r) override;
    CRect ConvertCurrentScreenRectToDisplay(CRect r) override;
    CRect ConvertCurrentDisplayRectToScreen(CRect r) override;
    int GetAudioCaptureDeviceCount() override;
    const AudioDeviceInfo* GetAudioCaptureDeviceInfo(int index) override;
    // DeviceGroup answers with the server's identifier, the same text it puts in the uid field of
    // a device record, or with an empty string when there is no microphone.
    QString GetAudioCaptureDefaultDevice() override;
    int GetAudioCaptureDeviceStatus() override;
    int GetAudioRenderDeviceCount() override;
    const AudioDeviceInfo* GetAudioRenderDeviceInfo(int index) override;
    // DeviceGroup answers 1 or 0 here: whether the default output has a monitor to record from. It
    // is not an index for GetAudioRenderDeviceInfo.
    int GetAudioSystemOutputDevice() override;
    void SetAudioSystemOutputDevice(const QString& uid) override;
    bool Is_X86_64() override;
    Permission_Result RequestPermissionCamera() override;
    Permission_Result RequestPermissionMicrophone() override;
    Permission_Result RequestPermissionMouseEvent() override;
    Permission_Result RequestPermissionScreenCapture() override;
    // DeviceGroup looks for no driver: it answers 0 when the default output has a monitor source,
    // and a nonzero status otherwise.
    int CheckVirtualAudioDriver() override;
    QString GetVirtualAudioDriverName() override;
    void SetVirtualAudioDriverName(const QString& name) override;
    CBasePtr<CScreenCropBoxObject> scShowScreenCropBox(CScreenCropCallback* cb, CRect r,
                                                       bool keepRatio, int ratioWidth,
                                                       int ratioHeight) override;
    CBasePtr<CImageCaptureObject> CreateImageCapture(CImageCaptureCallback* cb) override;
    CBasePtr<CWindowListObject> scFindWindow(int flags) override;
    CRect GetWindowRect(uint32_t id) override;
    int IsWindowVisible(uint32_t id) override;
    CBasePtr<CWindowCompositedImageObject> scCreateWindowCompositedImage(QWidget* view) override;
    int GetCameraDeviceCount() override;
    const CameraDeviceInfo* GetCameraDevice(int index) override;
    const char* GetCameraDefaultDevice() override;
    CBasePtr<CCameraObject> OpenCamera(CCameraCallback* cb, QWidget* preview, const char* uid,
                                       bool recorderWindow, const char* reserved) override;
    // The result is empty when the engine is not running or the picture cannot be read, so callers
    // must test it before use.
    CBasePtr<CPictureObject> ShowPictureOnScreen(const char* utf8Path) override;
    CBasePtr<CAVPlayerObject> CreateAVPlayer(CAVPlayerCallback* cb, const char* path,
                                             QWidget* view) override;
    CBasePtr<CAudioPlayerObject> CreateAudioPlayer(CAVPlayerCallback* cb, QWidget* view) override;
    CBasePtr<CAudioConvertObject> scAudioConvert(CAudioConvertCallback* cb, const char* outPath,
                                                 OutputAudioFileType type, int quality) override;
    void DeleteAudioRecordTempFiles() override;
    int64_t GetFileSize(const char* path) override;
    int64_t GetFileSystemFreeSize(const char* folder) override;
    MediaFileInfo GetMediaFileInfo(const char* path) override;
    GIFFileInfo GetGIFFileInfo(const char* path) override;
    double GetAudioRecordDuration() override;
    bool RestoreAudioRecordTempFiles() override;

private:
    RealEngine();
    // unique_ptr skips the deleter for a null pointer, so the operator receives a real connection.
    // It is just declared here because closing one needs the XCB headers.
    struct XcbDisconnect
    {
        void operator()(xcb_connection_t* c) const;
    };

    std::unique_ptr<DeviceGroup> m_devices;
    std::unique_ptr<MediaInfoGroup> m_mediaInfo;
    std::unique_ptr<RecordingGroup> m_recording;
    std::unique_ptr<RegionGroup> m_region;
    std::unique_ptr<CameraGroup> m_camera;
    std::unique_ptr<CountdownGroup> m_countdown;
    std::unique_ptr<ImageCaptureGroup> m_imageCapture;
    std::unique_ptr<WatermarkGroup> m_watermark;
    std::unique_ptr<PlayerGroup> m_player;
    // Plain pointers to groups owned above; the list deletes nothing. Being declared after the
    // owners, it is destroyed before them.
    std::vector<EngineGroup*> m_groups;   // start order; stopped in reverse
    // Members are destroyed in reverse order of declaration, so a connection still held here is
    // closed before the group pointers above are released.
    std::unique_ptr<xcb_connection_t, XcbDisconnect> m_xcb;
};

} // namespace capengine
