// The capture engine's public interface: free functions, engine objects handed out in
// CBasePtr handles, and the callback classes the application implements.
// Call everything on the GUI thread, except the functions marked "any thread".
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

class QWidget;

// ---------------------------------------------------------------------------------------
// Handles and the object base
// ---------------------------------------------------------------------------------------

// Base of every engine object. Release ends the object: when it returns, none of the
// object's callbacks is running or will run. The application never deletes an object.
class CBaseObject
{
public:
    virtual void Release() = 0;

protected:
    virtual ~CBaseObject() = default;
};

// Move-only owner of one engine object. Destruction and reset() release it exactly once;
// an empty handle from a factory means the factory failed.
template <class T>
class CBasePtr
{
public:
    CBasePtr() noexcept = default;
    CBasePtr(std::nullptr_t) noexcept {}
    explicit CBasePtr(T* object) noexcept : m_object(object) {}
    CBasePtr(CBasePtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    CBasePtr(const CBasePtr&) = delete;
    CBasePtr& operator=(const CBasePtr&) = delete;
    ~CBasePtr() { reset(); }

    // Stores the new object first and only then releases the old one, so code running
    // inside the old object's Release already sees the replacement.
    CBasePtr& operator=(CBasePtr&& other) noexcept
    {
        if (this != &other) {
            T* old = m_object;
            m_object = other.m_object;
            other.m_object = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }
    CBasePtr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    // Clears the handle before releasing, so the handle is already empty during Release.
    void reset() noexcept
    {
        T* old = m_object;
        m_object = nullptr;
        if (old)
            old->Release();
    }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

// ---------------------------------------------------------------------------------------
// Geometry and colours
// ---------------------------------------------------------------------------------------

// Right and bottom are exclusive: right = left + width, bottom = top + height.
struct CRect
{
    double left;
    double top;
    double right;
    double bottom;
};

// 0xAARRGGBB.
using ColorRef = uint32_t;
// Two ColorRef values, the first in the low 32 bits. LineColors: line, contrast line
// along it. AnchorColors: handle fill, handle border.
using LineColors = uint64_t;
using AnchorColors = uint64_t;

constexpr uint64_t MakeColorPair(ColorRef first, ColorRef second)
{
    return uint64_t(first) | (uint64_t(second) << 32);
}

// The engine's frame colours before any setter is called.
constexpr LineColors kDefaultLineColors = MakeColorPair(0xFFDE621E, 0xFFFFFFFF);
constexpr AnchorColors kDefaultAnchorColors = MakeColorPair(0xFFFFFFFF, 0xFFDE621E);

// ---------------------------------------------------------------------------------------
// Enumerations and codes. The numbers are part of the interface and append-only: a value
// once given never changes meaning.
// ---------------------------------------------------------------------------------------

enum SRErrorCode {
    SRError_None = 0,
    SRError_Unknown = 1,
    SRError_FileWriting = 2,
    SRError_BufferFull = 3,          // the encoder cannot keep up
    SRError_WindowResized = 4,       // the recorded window (option 1) changed size
    SRError_WindowClosed = 5,        // option 1: the window; option 3: every listed window
    SRError_MicrophoneInterrupted = 6,
};

enum WindowListOption {
    WindowList_None = 0,
    WindowList_OneWindow = 1,
    WindowList_ExcludeListed = 2,
    WindowList_OnlyListed = 3,
};

enum OutputVideoFileType {
    OutputVideo_MP4 = 0,
    OutputVideo_MOV = 1,
    OutputVideo_M4V = 2,
    OutputVideo_GIF = 3,
};

enum OutputAudioFileType {
    OutputAudio_M4A = 0,   // AAC
    OutputAudio_CAF = 1,
    OutputAudio_MP3 = 2,
    OutputAudio_OGG = 3,   // Vorbis
    OutputAudio_OPUS = 4,
    OutputAudio_FLAC = 5,
    OutputAudio_WMA = 6,
};

enum Permission_Result {
    Permission_NotAsked = 0,
    Permission_Refused = 1,
    Permission_Granted = 2,
};

enum AVPlayerItemStatus {
    AVPlayerItem_Unknown = 0,
    AVPlayerItem_ReadyToPlay = 1,
    AVPlayerItem_CannotPlay = 2,
};

enum contralsStyle {
    Controls_None = 0,
    Controls_PlayPause = 1,
    Controls_Full = 2,   // play and pause, position slider, time, volume
};

// Video codec ids (VideoOpt::codec, AVFormatCodecs::video).
constexpr int32_t kVideoCodecH264 = 1;
constexpr int32_t kVideoCodecHEVC = 2;
constexpr int32_t kVideoCodecProRes422 = 3;
constexpr int32_t kVideoCodecProRes4444 = 4;
constexpr int32_t kVideoCodecGIF = 5;

// Audio codec ids (AudioOpt::codec, AVFormatCodecs::audio).
constexpr int32_t kAudioCodecAAC = 1;
constexpr int32_t kAudioCodecPCM16 = 2;
constexpr int32_t kAudioCodecPCM24 = 3;

// Quality: 1 lowest … 5 highest, 6 lossless; 0 is treated as 3.
constexpr int32_t kQualityLossless = 6;

// Flags of scFindWindow, combined with OR; unknown bits are ignored.
constexpr int kWindowsOfOthersShown = 1;      // other processes' shown windows
constexpr int kWindowsOwnShown = 4;           // this process's shown windows
constexpr int kWindowsOfOthersRecordable = 8; // normal application windows of others

// Image types of Snapshot and Save.
constexpr int kImagePNG = 0;
constexpr int kImageJPEG = 1;
constexpr int kImageBMP = 2;
constexpr int kImageGIF = 3;
constexpr int kImageTIFF = 4;
constexpr int kImageJPEG2 = 5;

// Canvas shapes (CScreenCanvasObject::Start).
constexpr int kShapeNone = 0;
constexpr int kShapeRectangle = 1;
constexpr int kShapeEllipse = 2;
constexpr int kShapeArrow = 3;
constexpr int kShapeBrush = 4;
constexpr int kShapeLine = 5;
constexpr int kShapeAirBrush = 6;
constexpr int kShapeCallout = 7;
constexpr int kShapeText = 8;
constexpr int kShapeEraser = 9;
constexpr int kShapeEraserBox = 10;
constexpr int kShapeBlurBrush = 11;
constexpr int kShapeBlurBox = 12;

// Click effects (MouseOpt::clickEffect).
constexpr int32_t kClickEffectNone = 0;
constexpr int32_t kClickEffectMark = 1;
constexpr int32_t kClickEffectBlink = 2;

// ---------------------------------------------------------------------------------------
// Option records of scVideoRecord (by value)
// ---------------------------------------------------------------------------------------

struct VideoOpt
{
    CRect rect;          // recording region, display coordinates (ignored in option 1)
    CRect windowRect;    // option 1: (0, 0, width, height) of the window; else all 0
    int32_t fps;         // 20 to 60; GIF 3 to 8
    int32_t codec;       // video codec id
    int32_t quality;
    int32_t reserved;    // 0
};

struct AudioOpt
{
    bool systemSound;    // monitor of the default output
    bool microphone;     // default input
    int32_t codec;       // audio codec id
    int32_t quality;
    int32_t channels;    // 2
};

struct MouseOpt
{
    bool cursor;
    bool indicator;
    int32_t clickEffect;
    int32_t regionMode;  // 0 fixed, 1 around the mouse (movable 0) or movable (1), 2 follows
    int32_t movable;
};

// ---------------------------------------------------------------------------------------
// Records the engine returns. Record pointers stay valid until the next call of the same
// function on the same thread; a bad index gives nullptr.
// ---------------------------------------------------------------------------------------

struct AVFormatCodecs
{
    int32_t video[8];    // each list ends at the first 0
    int32_t audio[8];
};

struct DisplayInfo
{
    char name[256];
    CRect desktop;       // screen coordinates
    double scale;        // device pixel ratio
};

struct AudioDeviceInfo
{
    char name[256];
    char uid[256];
};

struct CameraDeviceInfo
{
    char name[256];
    char uid[256];
};

struct WindowInfo
{
    uint32_t id;         // never 0 for a real window
    char title[256];
    char owner[256];     // application name
    int32_t width;
    int32_t height;
};

struct MediaFileInfo
{
    double duration;     // seconds
    bool hasVideo;
    int32_t width;
    int32_t height;
};

struct GIFFileInfo
{
    double duration;     // seconds; 0 = unreadable
    int32_t width;
    int32_t height;
};

// ---------------------------------------------------------------------------------------
// Callback classes, implemented by the application. "GUI" operations come from the event
// loop of the GUI thread; "any" operations may come on an engine thread.
// ---------------------------------------------------------------------------------------

class CRecoderCallback
{
public:
    virtual void OnError(SRErrorCode code) = 0;                 // any
    virtual void OnRecordingRegionBeginDrag() = 0;              // GUI
    virtual void OnRecordingRegionEndDrag(CRect screenRect) = 0;// GUI
    virtual ~CRecoderCallback() = default;
};

class CScreenCanvasEvent
{
public:
    virtual void OnScreenCanvasEvent(bool canUndo, bool canRedo) = 0; // GUI
    virtual void OnNumberChanged(int next) = 0;                      // GUI
    virtual ~CScreenCanvasEvent() = default;
};

class CScreenCropCallback
{
public:
    virtual void OnBeginDrag() = 0;                 // GUI
    virtual void OnScreenRectChanged(CRect r) = 0;  // GUI, display coordinates
    virtual void OnEndDrag() = 0;                   // GUI
    virtual ~CScreenCropCallback() = default;
};

class CImageCaptureCallback
{
public:
    virtual void OnClose() = 0;                         // GUI
    virtual bool OnScreenSelCompleted(CRect r) = 0;     // GUI; true keeps it editable
    virtual void OnBeginResize() = 0;                   // GUI
    virtual void OnSizeChanged(CRect r) = 0;            // GUI
    virtual void OnEndResize() = 0;                     // GUI
    virtual ~CImageCaptureCallback() = default;
};

class CDeviceNotifies
{
public:
    virtual void OnDisplayChanged() = 0;        // any
    virtual void OnAudioCaptureChanged() = 0;   // any
    virtual void OnAudioRenderChanged() = 0;    // any
    virtual void OnVideoCaptureChanged() = 0;   // any
    virtual ~CDeviceNotifies() = default;
};

class CCameraCallback
{
public:
    virtual void OnErrorOccurred() = 0;             // any
    virtual void OnRecordingErrorOccurred() = 0;    // any
    virtual void OnFinishRecording(bool failed) = 0;// any
    virtual ~CCameraCallback() = default;
};

class CAVPlayerCallback
{
public:
    virtual void OnStatueChanged(AVPlayerItemStatus status) = 0; // any
    virtual void OnTrimCancel() = 0;                             // any
    virtual void OnTrimOK(double begin, double end) = 0;         // any
    virtual ~CAVPlayerCallback() = default;
};

class CAVPlayerExportCallback
{
public:
    virtual void OnExportCompleted(bool ok) = 0;    // any
    virtual ~CAVPlayerExportCallback() = default;
};

class CAudioConvertCallback
{
public:
    virtual void OnComplete(int code) = 0;          // any; 0 = output complete
    virtual ~CAudioConvertCallback() = default;
};

// ---------------------------------------------------------------------------------------
// Engine objects
// ---------------------------------------------------------------------------------------

// The drawing canvas of a screen recorder or an image capture. Not owned and without
// Release: it lives until its recorder or image capture is released.
class CScreenCanvasObject
{
public:
    virtual void Start(int shape, ColorRef first, ColorRef second, const char* fontFamily,
                       double size) = 0;
    virtual void Stop() = 0;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
    virtual void Clear() = 0;
    virtual void SetNumber(int n) = 0;

protected:
    virtual ~CScreenCanvasObject() = default;
};

class CScreenRecoderObject : public CBaseObject
{
public:
    virtual void Start() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual int64_t GetFrameCount() = 0;
    virtual CScreenCanvasObject* CreateCanvas(CScreenCanvasEvent* ev) = 0;
    virtual int Snapshot(const char* path, int imageType) = 0;
};

class CAudioRecoderObject : public CBaseObject
{
public:
    virtual void Start() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual int64_t GetRecordedSize() = 0;
};

class CScreenCropBoxObject : public CBaseObject
{
public:
    virtual void SetRect(double left, double top, double right, double bottom) = 0;
};

class CImageCaptureObject : public CBaseObject
{
public:
    virtual int Save(int imageType, const char* path) = 0;   // 0 written, negative failure
    virtual int Copy() = 0;
    virtual void SetBlur(int strength) = 0;
    virtual void SetSelection(double left, double top, double right, double bottom) = 0;
    virtual CScreenCanvasObject* GetCanvas(CScreenCanvasEvent* ev) = 0;
};

class CWindowListObject : public CBaseObject
{
public:
    virtual int Count() = 0;
    virtual WindowInfo GetItem(int index) = 0;
};

class CWindowCompositedImageObject : public CBaseObject
{
public:
    virtual void Show(WindowListOption option, const uint32_t* ids, int count) = 0;
};

class CCameraObject : public CBaseObject
{
public:
    virtual void GetVideoSize(int& width, int& height) = 0;
    virtual int Capture(const char* path) = 0;
    virtual void SetMicrophone(const char* uid) = 0;
    virtual int Record(const char* path) = 0;
    virtual int StopRecord() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual double Duration() = 0;
    virtual int64_t FileSize() = 0;
};

class CPictureObject : public CBaseObject
{
public:
    virtual void SetPicture(const char* utf8Path) = 0;
    virtual void Show(bool visible) = 0;
};

class CAVPlayerObject : public CBaseObject
{
public:
    virtual int BeginTrimming() = 0;
    virtual int SetTrimBegin(double seconds) = 0;
    virtual int SetTrimEnd(double seconds) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void SetControlsStyle(contralsStyle style) = 0;
    virtual int Export(const char* path, OutputVideoFileType type, CAVPlayerExportCallback* cb) = 0;
    virtual double ExportProgress() = 0;
    virtual int64_t ExportFileSize() = 0;
    virtual void CancelExport() = 0;
};

class CAudioPlayerObject : public CBaseObject
{
public:
    virtual int BeginTrimming() = 0;
    virtual int SetTrimBegin(double seconds) = 0;
    virtual int SetTrimEnd(double seconds) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Seek(double seconds) = 0;
    virtual void SetVolume(int track, float volume) = 0;
};

class CAudioConvertObject : public CBaseObject
{
public:
    virtual double Progress() = 0;   // 0..100
};

// ---------------------------------------------------------------------------------------
// Free functions. Texts and paths are UTF-8.
// ---------------------------------------------------------------------------------------

// Life cycle and settings
int scInitialize();
void scUninitialize();
void RegisterDeviceNotifies(CDeviceNotifies* listener);
void SetHEVC10BITEnabled(bool enabled);
void SetMouseHighLightColor(ColorRef color);
void SetMouseNormalColor(ColorRef color);
void SetScreenSelColors(LineColors lines);
void SetScreenCropBoxColors(LineColors lines, AnchorColors anchors);
void SetWindowCropBoxColors(LineColors lines, AnchorColors anchors);
void SetImageBoxColors(LineColors lines);
void SetImageCropBoxColors(LineColors lines, AnchorColors anchors);
void SetRecordBoxColor(LineColors lines);
void SetPauseBoxColor(LineColors lines);
void SetWatermark(const char* pngPath, int left, int top, int width, int height);
void SetZoomTipsFormat(const char* utf8Format);

// Recording
const AVFormatCodecs* GetAVFormatCodecs(OutputVideoFileType container);   // any thread
CBasePtr<CScreenRecoderObject> scVideoRecord(CRecoderCallback* cb, OutputVideoFileType type,
                                             const char* path, VideoOpt video, AudioOpt audio,
                                             MouseOpt mouse, bool showBoundary,
                                             WindowListOption option, const uint32_t* excludeIds,
                                             int excludeCount, const uint32_t* includeIds,
                                             int includeCount);
CBasePtr<CAudioRecoderObject> scAudioRecord(CRecoderCallback* cb, bool systemSound,
                                            bool microphone, int channels, const char* reserved);

// Displays and coordinates
int GetDisplayCount();
const DisplayInfo* GetDisplayInfo(int index);
void UseDisplay(int index);
int GetSelectedDisplayWidth();
int GetSelectedDisplayHeight();
CRect ConvertDisplayRectToScreen(int displayIndex, CRect r);
CRect ConvertCurrentScreenRectToDisplay(CRect r);
CRect ConvertCurrentDisplayRectToScreen(CRect r);

// Audio devices, permissions, system-sound source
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

// Region box, area selection, windows
CBasePtr<CScreenCropBoxObject> scShowScreenCropBox(CScreenCropCallback* cb, CRect r, bool keepRatio,
                                                   int ratioWidth, int ratioHeight);
CBasePtr<CImageCaptureObject> CreateImageCapture(CImageCaptureCallback* cb);
CBasePtr<CWindowListObject> scFindWindow(int flags);
CRect GetWindowRect(uint32_t id);
int IsWindowVisible(uint32_t id);
CBasePtr<CWindowCompositedImageObject> scCreateWindowCompositedImage(QWidget* view);

// Camera
int GetCameraDeviceCount();
const CameraDeviceInfo* GetCameraDevice(int index);
const char* GetCameraDefaultDevice();
CBasePtr<CCameraObject> OpenCamera(CCameraCallback* cb, QWidget* preview, const char* uid,
                                   bool recorderWindow, const char* reserved = nullptr);

// Countdown picture
CBasePtr<CPictureObject> ShowPictureOnScreen(const char* utf8Path);

// Players, export, conversion
CBasePtr<CAVPlayerObject> CreateAVPlayer(CAVPlayerCallback* cb, const char* path, QWidget* view);
CBasePtr<CAudioPlayerObject> CreateAudioPlayer(CAVPlayerCallback* cb, QWidget* view);
CBasePtr<CAudioConvertObject> scAudioConvert(CAudioConvertCallback* cb, const char* outPath,
                                             OutputAudioFileType type, int quality);
void DeleteAudioRecordTempFiles();

// Files and media information (any thread, except RestoreAudioRecordTempFiles)
int64_t GetFileSize(const char* path);
int64_t GetFileSystemFreeSize(const char* folder);   // negative on failure
MediaFileInfo GetMediaFileInfo(const char* path);
GIFFileInfo GetGIFFileInfo(const char* path);
double GetAudioRecordDuration();
bool RestoreAudioRecordTempFiles();

// ---------------------------------------------------------------------------------------
// Backend seam. Every free function above forwards to the current backend, one virtual
// per function. The default backend is the real engine; tests install another with
// scSetBackend before any other engine call (nullptr restores the real engine).
// ---------------------------------------------------------------------------------------

class IEngineBackend
{
public:
    virtual ~IEngineBackend() = default;

    virtual int scInitialize() = 0;
    virtual void scUninitialize() = 0;
    virtual void RegisterDeviceNotifies(CDeviceNotifies* listener) = 0;
    virtual void SetHEVC10BITEnabled(bool enabled) = 0;
    virtual void SetMouseHighLightColor(ColorRef color) = 0;
    virtual void SetMouseNormalColor(ColorRef color) = 0;
    virtual void SetScreenSelColors(LineColors lines) = 0;
    virtual void SetScreenCropBoxColors(LineColors lines, AnchorColors anchors) = 0;
    virtual void SetWindowCropBoxColors(LineColors lines, AnchorColors anchors) = 0;
    virtual void SetImageBoxColors(LineColors lines) = 0;
    virtual void SetImageCropBoxColors(LineColors lines, AnchorColors anchors) = 0;
    virtual void SetRecordBoxColor(LineColors lines) = 0;
    virtual void SetPauseBoxColor(LineColors lines) = 0;
    virtual void SetWatermark(const char* pngPath, int left, int top, int width, int height) = 0;
    virtual void SetZoomTipsFormat(const char* utf8Format) = 0;

    virtual const AVFormatCodecs* GetAVFormatCodecs(OutputVideoFileType container) = 0;
    virtual CBasePtr<CScreenRecoderObject> scVideoRecord(CRecoderCallback* cb, OutputVideoFileType type,
                                                         const char* path, VideoOpt video,
                                                         AudioOpt audio, MouseOpt mouse,
                                                         bool showBoundary, WindowListOption option,
                                                         const uint32_t* excludeIds, int excludeCount,
                                                         const uint32_t* includeIds,
                                                         int includeCount) = 0;
    virtual CBasePtr<CAudioRecoderObject> scAudioRecord(CRecoderCallback* cb, bool systemSound,
                                                        bool microphone, int channels,
                                                        const char* reserved) = 0;

    virtual int GetDisplayCount() = 0;
    virtual const DisplayInfo* GetDisplayInfo(int index) = 0;
    virtual void UseDisplay(int index) = 0;
    virtual int GetSelectedDisplayWidth() = 0;
    virtual int GetSelectedDisplayHeight() = 0;
    virtual CRect ConvertDisplayRectToScreen(int displayIndex, CRect r) = 0;
    virtual CRect ConvertCurrentScreenRectToDisplay(CRect r) = 0;
    virtual CRect ConvertCurrentDisplayRectToScreen(CRect r) = 0;

    virtual int GetAudioCaptureDeviceCount() = 0;
    virtual const AudioDeviceInfo* GetAudioCaptureDeviceInfo(int index) = 0;
    virtual QString GetAudioCaptureDefaultDevice() = 0;
    virtual int GetAudioCaptureDeviceStatus() = 0;
    virtual int GetAudioRenderDeviceCount() = 0;
    virtual const AudioDeviceInfo* GetAudioRenderDeviceInfo(int index) = 0;
    virtual int GetAudioSystemOutputDevice() = 0;
    virtual void SetAudioSystemOutputDevice(const QString& uid) = 0;
    virtual bool Is_X86_64() = 0;
    virtual Permission_Result RequestPermissionCamera() = 0;
    virtual Permission_Result RequestPermissionMicrophone() = 0;
    virtual Permission_Result RequestPermissionMouseEvent() = 0;
    virtual Permission_Result RequestPermissionScreenCapture() = 0;
    virtual int CheckVirtualAudioDriver() = 0;
    virtual QString GetVirtualAudioDriverName() = 0;
    virtual void SetVirtualAudioDriverName(const QString& name) = 0;

    virtual CBasePtr<CScreenCropBoxObject> scShowScreenCropBox(CScreenCropCallback* cb, CRect r,
                                                               bool keepRatio, int ratioWidth,
                                                               int ratioHeight) = 0;
    virtual CBasePtr<CImageCaptureObject> CreateImageCapture(CImageCaptureCallback* cb) = 0;
    virtual CBasePtr<CWindowListObject> scFindWindow(int flags) = 0;
    virtual CRect GetWindowRect(uint32_t id) = 0;
    virtual int IsWindowVisible(uint32_t id) = 0;
    virtual CBasePtr<CWindowCompositedImageObject> scCreateWindowCompositedImage(QWidget* view) = 0;

    virtual int GetCameraDeviceCount() = 0;
    virtual const CameraDeviceInfo* GetCameraDevice(int index) = 0;
    virtual const char* GetCameraDefaultDevice() = 0;
    virtual CBasePtr<CCameraObject> OpenCamera(CCameraCallback* cb, QWidget* preview, const char* uid,
                                               bool recorderWindow, const char* reserved) = 0;

    virtual CBasePtr<CPictureObject> ShowPictureOnScreen(const char* utf8Path) = 0;

    virtual CBasePtr<CAVPlayerObject> CreateAVPlayer(CAVPlayerCallback* cb, const char* path,
                                                     QWidget* view) = 0;
    virtual CBasePtr<CAudioPlayerObject> CreateAudioPlayer(CAVPlayerCallback* cb, QWidget* view) = 0;
    virtual CBasePtr<CAudioConvertObject> scAudioConvert(CAudioConvertCallback* cb, const char* outPath,
                                                         OutputAudioFileType type, int quality) = 0;
    virtual void DeleteAudioRecordTempFiles() = 0;

    virtual int64_t GetFileSize(const char* path) = 0;
    virtual int64_t GetFileSystemFreeSize(const char* folder) = 0;
    virtual MediaFileInfo GetMediaFileInfo(const char* path) = 0;
    virtual GIFFileInfo GetGIFFileInfo(const char* path) = 0;
    virtual double GetAudioRecordDuration() = 0;
    virtual bool RestoreAudioRecordTempFiles() = 0;
};

// Tests only: installs another backend; nullptr restores the real engine. The backend is
// not owned and must outlive every engine call made while it is installed.
void scSetBackend(IEngineBackend* backend);
