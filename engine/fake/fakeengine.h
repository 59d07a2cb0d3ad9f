// Test double of the capture engine for the bridges' unit tests. It records every call
// with its arguments; answers from scripts, else from a small model of the machine
// (displays, audio devices, cameras, windows, codec lists), else with the engine's
// documented failure result; hands out fake objects that record their operations;
// fires callbacks posted on the GUI thread or from a foreign thread; keeps Release final
// and reports any use of an object after its Release.
// Constructing it installs it as the engine backend; destroying it restores the real one.
// Use it from the GUI thread (the "any thread" engine functions may come from anywhere).
//
//   FakeEngine fake;
//   fake.setDisplays({{"HDMI-1", CRect{0, 0, 1920, 1080}, 1.0}});
//   fake.script("RequestPermissionScreenCapture", int(Permission_Refused));
//   scInitialize();
//   ... bridge code ...
//   QCOMPARE(fake.calls("UseDisplay").value(0).value(0).toInt(), 1);
//   fake.last<FakeScreenRecorder>()->fire([](CRecoderCallback* cb) { cb->OnError(SRError_BufferFull); },
//                                         FakeDelivery::FromThread);
//   QVERIFY(fake.violations().isEmpty());
#pragma once

#include "engine/capengine.h"
#include "engine/fake/fakeaudioconvert.h"
#include "engine/fake/fakeaudioplayer.h"
#include "engine/fake/fakeaudiorecorder.h"
#include "engine/fake/fakeavplayer.h"
#include "engine/fake/fakecamera.h"
#include "engine/fake/fakecanvas.h"
#include "engine/fake/fakecompositedimage.h"
#include "engine/fake/fakecropbox.h"
#include "engine/fake/fakeimagecapture.h"
#include "engine/fake/fakeobject.h"
#include "engine/fake/fakepicture.h"
#include "engine/fake/fakerecords.h"
#include "engine/fake/fakescreenrecorder.h"
#include "engine/fake/fakescript.h"
#include "engine/fake/fakewindowlist.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct FakeDisplay
{
    QString name;
    CRect desktop;        // screen coordinates
    double scale = 1.0;
};

struct FakeDevice         // a microphone, an output or a camera
{
    QString name;
    QString uid;
};

struct FakeWindow
{
    uint32_t id = 0;
    QString title;
    QString owner;
    CRect rect{0, 0, 0, 0};   // screen coordinates, without decorations
    bool visible = true;
    // The scFindWindow flags that list this window.
    int kinds = kWindowsOfOthersShown | kWindowsOfOthersRecordable;
};

enum class FakeDeviceChange { Display, AudioCapture, AudioRender, VideoCapture };

class FakeEngine final : public IEngineBackend
{
public:
    FakeEngine();
    ~FakeEngine() override;
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    // ---- Scripts, by free-function name. An answer wins over the model. Factories take
    // a bool (true: a fake object, false: an empty handle); records take the record
    // (QVariant::fromValue(DisplayInfo{...})) or an invalid QVariant for nullptr;
    // GetCameraDefaultDevice takes a QString; GetVideoSize-like pairs take a QSize.
    void script(const QString& function, const QVariant& result) { m_script.script(function, result); }
    void scriptOnce(const QString& function, const QVariant& result) { m_script.scriptOnce(function, result); }
    void onCall(const QString& function, FakeScript::Handler h) { m_script.onCall(function, std::move(h)); }
    void clearScript(const QString& function) { m_script.clearScript(function); }

    // ---- Call log: free functions by name, object operations as "CCameraObject::Record".
    QList<FakeCall> calls() const { return m_script.calls(); }
    QList<QVariantList> calls(const QString& function) const { return m_script.calls(function); }
    int callCount(const QString& function) const { return m_script.callCount(function); }
    QStringList callNames() const { return m_script.callNames(); }
    void clearCalls() { m_script.clearCalls(); }

    // ---- The model behind unscripted answers.
    void setDisplays(const QList<FakeDisplay>& displays);   // the current display becomes 0
    // The default microphone is defaultUid, or the first device when it is empty.
    void setAudioCaptureDevices(const QList<FakeDevice>& devices, const QString& defaultUid = QString());
    void setAudioRenderDevices(const QList<FakeDevice>& devices);
    void setCameras(const QList<FakeDevice>& cameras);        // the first one is the default
    void setWindows(const QList<FakeWindow>& windows);        // front-most first
    void setFormatCodecs(OutputVideoFileType container, const QList<int>& video, const QList<int>& audio);
    void setVirtualDriverName(const QString& name);
    int currentDisplay() const;
    bool isInitialised() const;
    CDeviceNotifies* deviceListener() const;

    // ---- Objects handed out, in creation order (canvases included).
    template <class T>
    QList<T*> objects() const
    {
        QList<T*> result;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (FakeObject* object : m_objects)
            if (T* typed = dynamic_cast<T*>(object))
                result.append(typed);
        return result;
    }
    template <class T>
    T* last() const
    {
        const QList<T*> all = objects<T>();
        return all.isEmpty() ? nullptr : all.last();
    }
    int liveObjectCount() const;   // handed out and not yet released (canvases not counted)

    // ---- Callbacks.
    // Notifies the registered device listener; nothing happens without one.
    void fireDeviceChange(FakeDeviceChange change, FakeDelivery how = FakeDelivery::Posted);
    // Runs fn on a new std::thread and returns when it has finished.
    static void fireFromThread(std::function<void()> fn);

    // ---- Faults of the caller: a use after Release, a second Release.
    QStringList violations() const;
    void clearViolations();
    void reportViolation(const QString& what);

    // ---- IEngineBackend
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
                                                 WindowListOption option, const uint32_t* excludeIds,
                                                 int excludeCount, const uint32_t* includeIds,
                                                 int includeCount) override;
    CBasePtr<CAudioRecoderObject> scAudioRecord(CRecoderCallback* cb, bool systemSound, bool microphone,
                                                int channels, const char* reserved) override;
    int GetDisplayCount() override;
    const DisplayInfo* GetDisplayInfo(int index) override;
    void UseDisplay(int index) override;
    int GetSelectedDisplayWidth() override;
    int GetSelectedDisplayHeight() override;
    CRect ConvertDisplayRectToScreen(int displayIndex, CRect r) override;
    CRect ConvertCurrentScreenRectToDisplay(CRect r) override;
    CRect ConvertCurrentDisplayRectToScreen(CRect r) override;
    int GetAudioCaptureDeviceCount() override;
    const AudioDeviceInfo* GetAudioCaptureDeviceInfo(int index) override;
    QString GetAudioCaptureDefaultDevice() override;
    int GetAudioCaptureDeviceStatus() override;
    int GetAudioRenderDeviceCount() override;
    const AudioDeviceInfo* GetAudioRenderDeviceInfo(int index) override;
    int GetAudioSystemOutputDevice() override;
    void SetAudioSystemOutputDevice(const QString& uid) override;
    bool Is_X86_64() override;
    Permission_Result RequestPermissionCamera() override;
    Permission_Result RequestPermissionMicrophone() override;
    Permission_Result RequestPermissionMouseEvent() override;
    Permission_Result RequestPermissionScreenCapture() override;
    int CheckVirtualAudioDriver() override;
    QString GetVirtualAudioDriverName() override;
    void SetVirtualAudioDriverName(const QString& name) override;
    CBasePtr<CScreenCropBoxObject> scShowScreenCropBox(CScreenCropCallback* cb, CRect r, bool keepRatio,
                                                       int ratioWidth, int ratioHeight) override;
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
    CBasePtr<CPictureObject> ShowPictureOnScreen(const char* utf8Path) override;
    CBasePtr<CAVPlayerObject> CreateAVPlayer(CAVPlayerCallback* cb, const char* path, QWidget* view) override;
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
    friend class FakeObject;

    template <class T>
    T answer(const char* function, const QVariantList& args, T otherwise);
    // The model's answers about one of its lists (displays, microphones, outputs, cameras),
    // unless a script answers: the list's length, and a record made of one item (nullptr
    // for an index outside the list).
    template <class Item>
    int listCount(const char* function, const QList<Item>& list);
    template <class Record, class Item, class Make>
    const Record* listRecord(const char* function, const QList<Item>& list, int index, Make make);
    template <class T>
    T* adopt(T* object)
    {
        registerObject(object, true);
        return object;
    }
    void registerObject(FakeObject* object, bool owned);
    bool displayOrigin(int index, double& x, double& y) const;

    FakeScript m_script;
    mutable std::mutex m_mutex;   // guards the model, the objects and the violations
    std::vector<FakeObject*> m_objects;
    std::vector<FakeObject*> m_owned;   // freed by the engine (canvases go with their owner)
    QStringList m_violations;
    bool m_initialised = false;
    CDeviceNotifies* m_listener = nullptr;
    std::shared_ptr<capengine::CallbackGate> m_listenerGate;
    QList<FakeDisplay> m_displays;
    int m_currentDisplay = 0;
    QList<FakeDevice> m_captureDevices;
    QString m_captureDefault;
    QList<FakeDevice> m_renderDevices;
    QList<FakeDevice> m_cameras;
    QList<FakeWindow> m_windows;
    AVFormatCodecs m_codecs[4];
    QString m_driverName;
};
