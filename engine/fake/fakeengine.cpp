/*
 * Stands in for the capture engine during tests, with displays, devices, windows and codecs that
 * the test sets. API calls are recorded in m_script; a scripted answer wins, and otherwise the
 * result is worked out from the model. Factory calls decide in the same way whether to give an
 * object, and pass a new one through adopt. One mutex guards the model, and values are copied out
 * under it before a script is asked or foreign code runs. Construction installs the engine as the
 * backend, and destruction uninstalls it before settling the objects that remain.
 */
#include "engine/fake/fakeengine.h"

#include <QSize>

#include <cstring>
#include <thread>

namespace {

// Null becomes an invalid QVariant, so the log can tell a null string from an empty one; other
// input is read as UTF-8.
QVariant text(const char* s)
{
    return s ? QVariant(QString::fromUtf8(s)) : QVariant();
}

// The variant holds a plain void*, hence the const_cast. The address is stored for comparison and
// is not dereferenced here.
QVariant pointer(const void* p)
{
    return QVariant::fromValue(const_cast<void*>(p));
}

// Copies the ids, so the log does not depend on the caller's array. Null gives an invalid variant,
// while a non-null array with a count of zero or less gives an empty list.
QVariant idList(const uint32_t* ids, int count)
{
    if (!ids)
        return QVariant();
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list.append(uint(ids[i]));
    return list;
}

void fillCodecs(AVFormatCodecs& codecs, const QList<int>& video, const QList<int>& audio)
{
    // Zeroing first ends both lists: the loops fill at most seven of the eight entries, so the
    // last one stays 0 and stops the search in listed(). An eighth codec in the input is dropped.
    std::memset(&codecs, 0, sizeof codecs);
    for (int i = 0; i < video.size() && i < 7; ++i)
        codecs.video[i] = video.at(i);
    for (int i = 0; i < audio.size() && i < 7; ++i)
        codecs.audio[i] = audio.at(i);
}

// Searches up to the first 0 entry. The terminator is tested before the match, so an id of 0 is
// not found: in {5, 7, 0, ...} a search for 7 gives true and a search for 0 gives false.
bool listed(const int32_t (&list)[8], int32_t id)
{
    for (int32_t entry : list) {
        if (entry == 0)
            return false;
        if (entry == id)
            return true;
    }
    return false;
}

// Record answers live per thread until the next call of the same function, as the
// engine's do.
template <class Record>
const Record* recordSlot(const std::optional<QVariant>& scripted, const Record* modelled)
{
    // There is one slot per thread for each Record type. The returned pointer stays usable while
    // the thread lives, but the next call that fills the slot overwrites the contents, so a caller
    // that needs two records at once must copy the first.
    static thread_local Record slot;
    if (scripted) {
        // A scripted value of another type, such as an empty QVariant, gives nullptr. A test can
        // thus force a missing record even for a valid index.
        if (scripted->metaType() != QMetaType::fromType<Record>())
            return nullptr;
        slot = scripted->value<Record>();
        return &slot;
    }
    if (!modelled)
        return nullptr;
    slot = *modelled;
    return &slot;
}

} // namespace

FakeEngine::FakeEngine()
{
    // Default tables, which setFormatCodecs can replace. They also decide what scVideoRecord
    // accepts, so a change here changes which recordings are refused without a script.
    fillCodecs(m_codecs[OutputVideo_MP4], {kVideoCodecH264, kVideoCodecHEVC}, {kAudioCodecAAC});
    fillCodecs(m_codecs[OutputVideo_MOV],
               {kVideoCodecH264, kVideoCodecHEVC, kVideoCodecProRes422, kVideoCodecProRes4444},
               {kAudioCodecAAC, kAudioCodecPCM16, kAudioCodecPCM24});
    fillCodecs(m_codecs[OutputVideo_M4V], {kVideoCodecH264}, {kAudioCodecAAC});
    fillCodecs(m_codecs[OutputVideo_GIF], {kVideoCodecGIF}, {});
    // Done last, so the codec tables are filled before the engine can be reached as the backend.
    scSetBackend(this);
}

FakeEngine::~FakeEngine()
{
    // Uninstalled first, so the backend no longer points here while the state below is taken
    // apart.
    scSetBackend(nullptr);
    if (m_listenerGate)
        m_listenerGate->close();
    std::vector<FakeObject*> all;
    std::vector<FakeObject*> owned;
    {
        // Both lists are moved out under the lock and walked without it, so object code run below
        // can take m_mutex without a deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        owned.swap(m_owned);
        all.swap(m_objects);
    }
    // Canvases live as long as their owner, which may outlive this engine.
    for (FakeObject* object : all)
        if (object->m_owner)
            object->m_engine = nullptr;
    // This must come after the loop above: a canvas lives as long as its owner, so deleting owners
    // first would leave dangling canvas pointers in all.
    for (FakeObject* object : owned) {
        // A released object stays in m_owned until now, which lets a test inspect it after the
        // application has let it go.
        if (object->isReleased()) {
            delete object;
        } else {
            // Still held by the application: it frees itself at its Release.
            qWarning("FakeEngine: a %s was not released before the fake engine ended", object->kind());
            object->orphan();
        }
    }
}

// Records the call and returns the scripted value if there is one, else otherwise. Callers work
// out otherwise beforehand, and a script overrides it whatever it was: a scripted true makes a
// factory give an object even for arguments it would refuse.
template <class T>
T FakeEngine::answer(const char* function, const QVariantList& args, T otherwise)
{
    std::optional<QVariant> scripted = m_script.record(QLatin1String(function), args);
    // A scripted value that cannot be converted to T becomes a default T, for example 0 for an
    // int.
    return scripted ? qvariant_cast<T>(*scripted) : otherwise;
}

// The list is a model member passed by reference, so its size may be read under the lock only.
// With three displays set and no script, GetDisplayCount gives 3.
template <class Item>
int FakeEngine::listCount(const char* function, const QList<Item>& list)
{
    int count;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        count = int(list.size());
    }
    return answer<int>(function, {}, count);
}

// Looks up one model item and lets make turn it into the engine's Record. An index of -1, or one
// equal to the list's size, leaves known false and gives nullptr unless a script supplies a
// record.
template <class Record, class Item, class Make>
const Record* FakeEngine::listRecord(const char* function, const QList<Item>& list, int index, Make make)
{
    std::optional<QVariant> scripted = m_script.record(QLatin1String(function), {index});
    Record info{};
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index >= 0 && index < list.size()) {
            // Built while the lock is held, because a setter on another thread may replace the
            // list as soon as it is released. For the same reason make must not call engine
            // methods that lock.
            info = make(list.at(index));
            known = true;
        }
    }
    return recordSlot<Record>(scripted, known ? &info : nullptr);
}

// Every registered object goes into m_objects, which scUninitialize walks. Only owned ones go into
// m_owned, the list that liveObjectCount counts and that the destructor deletes or orphans.
void FakeEngine::registerObject(FakeObject* object, bool owned)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_objects.push_back(object);
    if (owned)
        m_owned.push_back(object);
}

// ---- Model --------------------------------------------------------------------------

void FakeEngine::setDisplays(const QList<FakeDisplay>& displays)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_displays = displays;
    // The old index may lie beyond the end of the new list, so the selection returns to the first
    // display.
    m_currentDisplay = 0;
}

void FakeEngine::setAudioCaptureDevices(const QList<FakeDevice>& devices, const QString& defaultUid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_captureDevices = devices;
    // A given uid is taken as it is, without a check that a device has it. Without one the first
    // device becomes the default, and with no devices the default is empty, which makes
    // GetAudioCaptureDeviceStatus answer 1.
    m_captureDefault = !defaultUid.isEmpty() ? defaultUid
                                             : (devices.isEmpty() ? QString() : devices.first().uid);
}

void FakeEngine::setAudioRenderDevices(const QList<FakeDevice>& devices)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_renderDevices = devices;
}

void FakeEngine::setCameras(const QList<FakeDevice>& cameras)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cameras = cameras;
}

void FakeEngine::setWindows(const QList<FakeWindow>& windows)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windows = windows;
}

void FakeEngine::setFormatCodecs(OutputVideoFileType container, const QList<int>& video,
                                 const QList<int>& audio)
{
    // The container is used as an index into m_codecs, so values outside 0 to 3 are ignored.
    if (container < 0 || container > 3)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces both lists of the container; codecs set earlier are not kept.
    fillCodecs(m_codecs[container], video, audio);
}

void FakeEngine::setVirtualDriverName(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_driverName = name;
}

int FakeEngine::currentDisplay() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentDisplay;
}

bool FakeEngine::isInitialised() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initialised;
}

CDeviceNotifies* FakeEngine::deviceListener() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listener;
}

int FakeEngine::liveObjectCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    // Released objects remain in the list until the engine ends, so they have to be skipped here.
    for (FakeObject* object : m_owned)
        if (!object->isReleased())
            ++count;
    return count;
}

// Writes x and y on success only. Callers leave them uninitialised and must test the result before
// using them.
bool FakeEngine::displayOrigin(int index, double& x, double& y) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= m_displays.size())
        return false;
    x = m_displays.at(index).desktop.left;
    y = m_displays.at(index).desktop.top;
    return true;
}

// ---- Callbacks and faults -------------------------------------------------------------

void FakeEngine::fireDeviceChange(FakeDeviceChange change, FakeDelivery how)
{
    CDeviceNotifies* listener;
    std::shared_ptr<capengine::CallbackGate> gate;
    {
        // Listener and gate are copied together so that they belong to the same registration.
        // Delivery happens after the lock is dropped, since a listener may well call back into the
        // engine and std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(m_mutex);
        listener = m_listener;
        gate = m_listenerGate;
    }
    if (!listener || !gate)
        return;
    // The lambda is tied to the gate copied above. If the listener is replaced or scUninitialize
    // runs before a posted delivery, that gate is closed and the old listener is not called.
    FakeObject::deliverThrough(
        gate,
        [listener, change] {
            switch (change) {
            case FakeDeviceChange::Display: listener->OnDisplayChanged(); break;
            case FakeDeviceChange::AudioCapture: listener->OnAudioCaptureChanged(); break;
            case FakeDeviceChange::AudioRender: listener->OnAudioRenderChanged(); break;
            case FakeDeviceChange::VideoCapture: listener->OnVideoCaptureChanged(); break;
            }
        },
        how);
}

// Runs fn on a new thread and waits for it to end, so locals captured by reference stay valid. fn
// must not wait for the calling thread, which is blocked in join, and an exception that leaves fn
// ends the process.
void FakeEngine::fireFromThread(std::function<void()> fn)
{
    std::thread worker(std::move(fn));
    worker.join();
}

QStringList FakeEngine::violations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_violations;
}

void FakeEngine::clearViolations()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_violations.clear();
}

void FakeEngine::reportViolation(const QString& what)
{
    // Printed before the lock is taken, so an installed Qt message handler can query the engine
    // without a deadlock.
    qWarning("FakeEngine: %s", qUtf8Printable(what));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_violations.append(what);
}

// ---- Life cycle and settings ------------------------------------------------------------

int FakeEngine::scInitialize()
{
    const int result = answer<int>("scInitialize", {}, 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A scripted failure leaves the flag as it was. On a fresh engine it stays false, and the
    // factories that test isInitialised go on refusing.
    if (result == 0)
        m_initialised = true;
    return result;
}

void FakeEngine::scUninitialize()
{
    m_script.log(QStringLiteral("scUninitialize"), {});
    std::vector<FakeObject*> objects;
    std::shared_ptr<capengine::CallbackGate> gate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_initialised = false;
        // Copied and not moved: the objects stay registered, because the destructor still has to
        // delete or orphan them.
        objects = m_objects;
        // Moving the gate out leaves the member empty, so a later fireDeviceChange returns early.
        gate = std::move(m_listenerGate);
        m_listener = nullptr;
    }
    // Closing the gate and making objects inert both happen without m_mutex, so neither can
    // deadlock with engine methods that take it.
    if (gate)
        gate->close();
    for (FakeObject* object : objects)
        object->makeInert();
}

void FakeEngine::RegisterDeviceNotifies(CDeviceNotifies* listener)
{
    m_script.log(QStringLiteral("RegisterDeviceNotifies"), {pointer(listener)});
    std::shared_ptr<capengine::CallbackGate> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Each registration gets a gate of its own, so deliveries queued for the old one stay
        // blocked even if the same listener is registered again. For a null listener the member is
        // left empty, which simply unregisters.
        old = std::move(m_listenerGate);
        m_listener = listener;
        if (listener)
            m_listenerGate = capengine::CallbackGate::create("CDeviceNotifies");
    }
    // The previous listener is never called again once this returns.
    if (old)
        old->close();
}

// From here to SetZoomTipsFormat the settings are logged and stored nowhere else, so a test can
// check them through the call log but not through the model.
void FakeEngine::SetHEVC10BITEnabled(bool enabled) { m_script.log(QStringLiteral("SetHEVC10BITEnabled"), {enabled}); }
void FakeEngine::SetMouseHighLightColor(ColorRef color) { m_script.log(QStringLiteral("SetMouseHighLightColor"), {uint(color)}); }
void FakeEngine::SetMouseNormalColor(ColorRef color) { m_script.log(QStringLiteral("SetMouseNormalColor"), {uint(color)}); }
void FakeEngine::SetScreenSelColors(LineColors lines) { m_script.log(QStringLiteral("SetScreenSelColors"), {qulonglong(lines)}); }
void FakeEngine::SetScreenCropBoxColors(LineColors lines, AnchorColors anchors)
{
    m_script.log(QStringLiteral("SetScreenCropBoxColors"), {qulonglong(lines), qulonglong(anchors)});
}
void FakeEngine::SetWindowCropBoxColors(LineColors lines, AnchorColors anchors)
{
    m_script.log(QStringLiteral("SetWindowCropBoxColors"), {qulonglong(lines), qulonglong(anchors)});
}
void FakeEngine::SetImageBoxColors(LineColors lines) { m_script.log(QStringLiteral("SetImageBoxColors"), {qulonglong(lines)}); }
void FakeEngine::SetImageCropBoxColors(LineColors lines, AnchorColors anchors)
{
    m_script.log(QStringLiteral("SetImageCropBoxColors"), {qulonglong(lines), qulonglong(anchors)});
}
void FakeEngine::SetRecordBoxColor(LineColors lines) { m_script.log(QStringLiteral("SetRecordBoxColor"), {qulonglong(lines)}); }
void FakeEngine::SetPauseBoxColor(LineColors lines) { m_script.log(QStringLiteral("SetPauseBoxColor"), {qulonglong(lines)}); }
void FakeEngine::SetWatermark(const char* pngPath, int left, int top, int width, int height)
{
    m_script.log(QStringLiteral("SetWatermark"), {text(pngPath), left, top, width, height});
}
void FakeEngine::SetZoomTipsFormat(const char* utf8Format)
{
    m_script.log(QStringLiteral("SetZoomTipsFormat"), {text(utf8Format)});
}

// ---- Recording --------------------------------------------------------------------------

const AVFormatCodecs* FakeEngine::GetAVFormatCodecs(OutputVideoFileType container)
{
    // Uses m_script directly and not answer, because the result is a pointer: a scripted record
    // has to be put in a slot that outlives this call.
    std::optional<QVariant> scripted =
        m_script.record(QStringLiteral("GetAVFormatCodecs"), {int(container)});
    if (scripted)
        return recordSlot<AVFormatCodecs>(scripted, nullptr);
    if (container < 0 || container > 3)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Points into the model and not into a thread's slot, so a later setFormatCodecs for this
    // container shows through a pointer handed out earlier.
    return &m_codecs[container];
}

CBasePtr<CScreenRecoderObject> FakeEngine::scVideoRecord(CRecoderCallback* cb, OutputVideoFileType type,
                                                         const char* path, VideoOpt video, AudioOpt audio,
                                                         MouseOpt mouse, bool showBoundary,
                                                         WindowListOption option, const uint32_t* excludeIds,
                                                         int excludeCount, const uint32_t* includeIds,
                                                         int includeCount)
{
    // The engine's refusals, so that bridges meet them without scripts.
    bool acceptable = isInitialised() && cb && path && excludeCount >= 0 && includeCount >= 0
                      && type >= 0 && type <= 3 && option >= 0 && option <= 3;
    // The range test on type has to pass before m_codecs is indexed with it. isInitialised takes
    // m_mutex itself, so it is called before the lock below and not inside it.
    if (acceptable) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const AVFormatCodecs& codecs = m_codecs[type];
        // Sound options are ignored for a GIF and do not cause a refusal, although its default
        // audio list is empty.
        const bool withSound = type != OutputVideo_GIF && (audio.systemSound || audio.microphone);
        // The audio codec matters only when a sound source is on. With the default tables HEVC is
        // accepted for MP4 but refused for M4V, which lists H264 alone.
        acceptable = listed(codecs.video, video.codec) && (!withSound || listed(codecs.audio, audio.codec));
    }
    // One-window mode needs a first include id that is not 0, and its rectangle is not tested.
    if (acceptable && option == WindowList_OneWindow)
        acceptable = includeIds && includeCount > 0 && includeIds[0] != 0;
    // The other modes need an area of at least 1 by 1: edges at 10 and 10.5 are 0.5 apart, so that
    // rectangle is refused.
    if (acceptable && option != WindowList_OneWindow)
        acceptable = video.rect.right - video.rect.left >= 1 && video.rect.bottom - video.rect.top >= 1;

    // Refused calls are logged with their arguments too, and a script can turn the decision either
    // way.
    const bool give = answer<bool>("scVideoRecord",
                                   {pointer(cb), int(type), text(path), QVariant::fromValue(video),
                                    QVariant::fromValue(audio), QVariant::fromValue(mouse), showBoundary,
                                    int(option), idList(excludeIds, excludeCount), excludeCount,
                                    idList(includeIds, includeCount), includeCount},
                                   acceptable);
    if (!give)
        return {};
    // The path is tested for null again because a scripted true can bring a null path this far.
    return CBasePtr<CScreenRecoderObject>(adopt(new FakeScreenRecorder(this, cb, path ? QString::fromUtf8(path) : QString())));
}

CBasePtr<CAudioRecoderObject> FakeEngine::scAudioRecord(CRecoderCallback* cb, bool systemSound,
                                                        bool microphone, int channels, const char* reserved)
{
    // At least one sound source must be on. The channel count and the reserved string are logged
    // but do not affect the decision.
    const bool acceptable = isInitialised() && cb && (systemSound || microphone);
    const bool give = answer<bool>("scAudioRecord",
                                   {pointer(cb), systemSound, microphone, channels, text(reserved)},
                                   acceptable);
    if (!give)
        return {};
    return CBasePtr<CAudioRecoderObject>(adopt(new FakeAudioRecorder(this, cb, systemSound, microphone)));
}

// ---- Displays -----------------------------------------------------------------------------

int FakeEngine::GetDisplayCount()
{
    return listCount("GetDisplayCount", m_displays);
}

const DisplayInfo* FakeEngine::GetDisplayInfo(int index)
{
    return listRecord<DisplayInfo>("GetDisplayInfo", m_displays, index,
        [](const FakeDisplay& d) { return fakerecords::display(d.name, d.desktop, d.scale); });
}

void FakeEngine::UseDisplay(int index)
{
    m_script.log(QStringLiteral("UseDisplay"), {index});
    std::lock_guard<std::mutex> lock(m_mutex);
    // An index out of range is logged and leaves the selection as it was.
    if (index >= 0 && index < m_displays.size())
        m_currentDisplay = index;
}

int FakeEngine::GetSelectedDisplayWidth()
{
    int width = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The index is 0 even when there are no displays, so this test keeps at() within the list;
        // the width then stays 0.
        if (m_currentDisplay < m_displays.size()) {
            const CRect& r = m_displays.at(m_currentDisplay).desktop;
            // The conversion drops any fraction: edges at 0 and 1440.5 give a width of 1440.
            width = int(r.right - r.left);
        }
    }
    return answer<int>("GetSelectedDisplayWidth", {}, width);
}

int FakeEngine::GetSelectedDisplayHeight()
{
    int height = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_currentDisplay < m_displays.size()) {
            const CRect& r = m_displays.at(m_currentDisplay).desktop;
            height = int(r.bottom - r.top);
        }
    }
    return answer<int>("GetSelectedDisplayHeight", {}, height);
}

CRect FakeEngine::ConvertDisplayRectToScreen(int displayIndex, CRect r)
{
    CRect result = r;
    double x, y;
    // Shifts the rectangle by the display's origin. For a display at 1920, 0 the edges 10, 20,
    // 110, 70 become 1930, 20, 2030, 70. An index without a display returns r unchanged.
    if (displayOrigin(displayIndex, x, y))
        result = CRect{r.left + x, r.top + y, r.right + x, r.bottom + y};
    return answer<CRect>("ConvertDisplayRectToScreen", {displayIndex, QVariant::fromValue(r)}, result);
}

CRect FakeEngine::ConvertCurrentScreenRectToDisplay(CRect r)
{
    CRect result = r;
    double x, y;
    // Subtracts the origin, the reverse of ConvertCurrentDisplayRectToScreen: with the display at
    // 1920, a left edge of 1930 becomes 10. Both helpers lock m_mutex in turn, so this must not be
    // called with it held.
    if (displayOrigin(currentDisplay(), x, y))
        result = CRect{r.left - x, r.top - y, r.right - x, r.bottom - y};
    return answer<CRect>("ConvertCurrentScreenRectToDisplay", {QVariant::fromValue(r)}, result);
}

CRect FakeEngine::ConvertCurrentDisplayRectToScreen(CRect r)
{
    CRect result = r;
    double x, y;
    if (displayOrigin(currentDisplay(), x, y))
        result = CRect{r.left + x, r.top + y, r.right + x, r.bottom + y};
    return answer<CRect>("ConvertCurrentDisplayRectToScreen", {QVariant::fromValue(r)}, result);
}

// ---- Audio devices, permissions, system-sound source ------------------------------------

int FakeEngine::GetAudioCaptureDeviceCount()
{
    return listCount("GetAudioCaptureDeviceCount", m_captureDevices);
}

const AudioDeviceInfo* FakeEngine::GetAudioCaptureDeviceInfo(int index)
{
    return listRecord<AudioDeviceInfo>("GetAudioCaptureDeviceInfo", m_captureDevices, index,
        [](const FakeDevice& d) { return fakerecords::audioDevice(d.name, d.uid); });
}

QString FakeEngine::GetAudioCaptureDefaultDevice()
{
    QString uid;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        uid = m_captureDefault;
    }
    return answer<QString>("GetAudioCaptureDefaultDevice", {}, uid);
}

int FakeEngine::GetAudioCaptureDeviceStatus()
{
    int status;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The status follows from the default uid and not from the device list: 0 when a default
        // is set, 1 when it is empty.
        status = m_captureDefault.isEmpty() ? 1 : 0;
    }
    return answer<int>("GetAudioCaptureDeviceStatus", {}, status);
}

int FakeEngine::GetAudioRenderDeviceCount()
{
    return listCount("GetAudioRenderDeviceCount", m_renderDevices);
}

const AudioDeviceInfo* FakeEngine::GetAudioRenderDeviceInfo(int index)
{
    return listRecord<AudioDeviceInfo>("GetAudioRenderDeviceInfo", m_renderDevices, index,
        [](const FakeDevice& d) { return fakerecords::audioDevice(d.name, d.uid); });
}

int FakeEngine::GetAudioSystemOutputDevice() { return answer<int>("GetAudioSystemOutputDevice", {}, 1); }

void FakeEngine::SetAudioSystemOutputDevice(const QString& uid)
{
    // Only logged. GetAudioSystemOutputDevice does not follow from it and keeps answering 1 unless
    // scripted.
    m_script.log(QStringLiteral("SetAudioSystemOutputDevice"), {uid});
}

bool FakeEngine::Is_X86_64()
{
#if defined(__x86_64__)
    // The fallback depends on the architecture the code is built for, and a script can report the
    // other one on either.
    return answer<bool>("Is_X86_64", {}, true);
#else
    return answer<bool>("Is_X86_64", {}, false);
#endif
}

// Without a script every permission is granted, as on X11.
Permission_Result FakeEngine::RequestPermissionCamera()
{
    // The answer is fetched as an int and then cast to the enum without a range check, so a script
    // can hold the plain number.
    return Permission_Result(answer<int>("RequestPermissionCamera", {}, Permission_Granted));
}
Permission_Result FakeEngine::RequestPermissionMicrophone()
{
    return Permission_Result(answer<int>("RequestPermissionMicrophone", {}, Permission_Granted));
}
Permission_Result FakeEngine::RequestPermissionMouseEvent()
{
    return Permission_Result(answer<int>("RequestPermissionMouseEvent", {}, Permission_Granted));
}
Permission_Result FakeEngine::RequestPermissionScreenCapture()
{
    return Permission_Result(answer<int>("RequestPermissionScreenCapture", {}, Permission_Granted));
}

int FakeEngine::CheckVirtualAudioDriver() { return answer<int>("CheckVirtualAudioDriver", {}, 0); }

QString FakeEngine::GetVirtualAudioDriverName()
{
    QString name;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        name = m_driverName;
    }
    return answer<QString>("GetVirtualAudioDriverName", {}, name);
}

void FakeEngine::SetVirtualAudioDriverName(const QString& name)
{
    m_script.log(QStringLiteral("SetVirtualAudioDriverName"), {name});
    std::lock_guard<std::mutex> lock(m_mutex);
    // This setter also changes the model, so GetVirtualAudioDriverName returns the new name
    // afterwards, just as after setVirtualDriverName.
    m_driverName = name;
}

// ---- Region box, area selection, windows -------------------------------------------------

CBasePtr<CScreenCropBoxObject> FakeEngine::scShowScreenCropBox(CScreenCropCallback* cb, CRect r,
                                                               bool keepRatio, int ratioWidth,
                                                               int ratioHeight)
{
    // A box less than 1 wide or high is refused, which also covers rectangles with swapped edges.
    // The ratio values are logged but not checked.
    const bool acceptable = isInitialised() && cb && r.right - r.left >= 1 && r.bottom - r.top >= 1;
    const bool give = answer<bool>("scShowScreenCropBox",
                                   {pointer(cb), QVariant::fromValue(r), keepRatio, ratioWidth, ratioHeight},
                                   acceptable);
    if (!give)
        return {};
    return CBasePtr<CScreenCropBoxObject>(adopt(new FakeCropBox(this, cb, r, keepRatio, ratioWidth, ratioHeight)));
}

CBasePtr<CImageCaptureObject> FakeEngine::CreateImageCapture(CImageCaptureCallback* cb)
{
    const bool give = answer<bool>("CreateImageCapture", {pointer(cb)}, isInitialised() && cb);
    if (!give)
        return {};
    return CBasePtr<CImageCaptureObject>(adopt(new FakeImageCapture(this, cb)));
}

CBasePtr<CWindowListObject> FakeEngine::scFindWindow(int flags)
{
    // Never empty: before scInitialize the list simply holds no windows.
    const bool give = answer<bool>("scFindWindow", {flags}, true);
    if (!give)
        return {};
    // The matches are gathered now, under the lock, so the list object describes the windows as
    // they were at this call.
    QList<WindowInfo> windows;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initialised) {
            for (const FakeWindow& w : m_windows) {
                // A window passes when it is visible and shares at least one bit with flags. Kinds
                // of 3 match flags of 1 or 2, while flags of 0 match nothing.
                if (w.visible && (w.kinds & flags))
                    windows.append(fakerecords::window(w.id, w.title, w.owner, int(w.rect.right - w.rect.left),
                                                       int(w.rect.bottom - w.rect.top)));
            }
        }
    }
    return CBasePtr<CWindowListObject>(adopt(new FakeWindowList(this, flags, windows)));
}

CRect FakeEngine::GetWindowRect(uint32_t id)
{
    CRect rect{0, 0, 0, 0};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The loop does not stop at a match, so the last of several windows with the same id wins.
        // An id of 0, an unknown id or an engine not yet initialised leaves the zero rectangle.
        for (const FakeWindow& w : m_windows)
            if (m_initialised && id != 0 && w.id == id)
                rect = w.rect;
    }
    return answer<CRect>("GetWindowRect", {uint(id)}, rect);
}

int FakeEngine::IsWindowVisible(uint32_t id)
{
    int visible = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Gives 1 as soon as one window with this id is visible; a hidden window and an unknown id
        // both give 0.
        for (const FakeWindow& w : m_windows)
            if (m_initialised && id != 0 && w.id == id && w.visible)
                visible = 1;
    }
    return answer<int>("IsWindowVisible", {uint(id)}, visible);
}

CBasePtr<CWindowCompositedImageObject> FakeEngine::scCreateWindowCompositedImage(QWidget* view)
{
    const bool give = answer<bool>("scCreateWindowCompositedImage", {pointer(view)}, isInitialised() && view);
    if (!give)
        return {};
    return CBasePtr<CWindowCompositedImageObject>(adopt(new FakeCompositedImage(this, view)));
}

// ---- Camera ----------------------------------------------------------------------------------

int FakeEngine::GetCameraDeviceCount()
{
    return listCount("GetCameraDeviceCount", m_cameras);
}

const CameraDeviceInfo* FakeEngine::GetCameraDevice(int index)
{
    return listRecord<CameraDeviceInfo>("GetCameraDevice", m_cameras, index,
        [](const FakeDevice& d) { return fakerecords::camera(d.name, d.uid); });
}

const char* FakeEngine::GetCameraDefaultDevice()
{
    QString uid;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The first camera in the list counts as the default; there is no separate setting for it.
        if (!m_cameras.isEmpty())
            uid = m_cameras.first().uid;
    }
    // The bytes have to outlive the call, so each thread keeps its own copy. The pointer holds
    // until the same thread calls this method again.
    static thread_local QByteArray slot;
    slot = answer<QString>("GetCameraDefaultDevice", {}, uid).toUtf8();
    return slot.constData();   // "" when there is none, never nullptr
}

CBasePtr<CCameraObject> FakeEngine::OpenCamera(CCameraCallback* cb, QWidget* preview, const char* uid,
                                               bool recorderWindow, const char* reserved)
{
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A null uid matches no camera, so the call is then refused unless a script accepts it.
        for (const FakeDevice& camera : m_cameras)
            if (uid && camera.uid == QString::fromUtf8(uid))
                known = true;
    }
    const bool give = answer<bool>("OpenCamera",
                                   {pointer(cb), pointer(preview), text(uid), recorderWindow, text(reserved)},
                                   isInitialised() && cb && known);
    if (!give)
        return {};
    return CBasePtr<CCameraObject>(
        adopt(new FakeCamera(this, cb, preview, uid ? QString::fromUtf8(uid) : QString(), recorderWindow)));
}

// ---- Countdown picture ------------------------------------------------------------------------

CBasePtr<CPictureObject> FakeEngine::ShowPictureOnScreen(const char* utf8Path)
{
    const bool give = answer<bool>("ShowPictureOnScreen", {text(utf8Path)}, isInitialised() && utf8Path);
    if (!give)
        return {};
    return CBasePtr<CPictureObject>(adopt(new FakePicture(this, utf8Path ? QString::fromUtf8(utf8Path) : QString())));
}

// ---- Players, export, conversion -------------------------------------------------------------

CBasePtr<CAVPlayerObject> FakeEngine::CreateAVPlayer(CAVPlayerCallback* cb, const char* path, QWidget* view)
{
    // The callback, path and view must all be given, but the file itself is not looked at, so
    // tests need no real video.
    const bool give = answer<bool>("CreateAVPlayer", {pointer(cb), text(path), pointer(view)},
                                   isInitialised() && cb && path && view);
    if (!give)
        return {};
    return CBasePtr<CAVPlayerObject>(
        adopt(new FakeAVPlayer(this, cb, path ? QString::fromUtf8(path) : QString(), view)));
}

CBasePtr<CAudioPlayerObject> FakeEngine::CreateAudioPlayer(CAVPlayerCallback* cb, QWidget* view)
{
    const bool give = answer<bool>("CreateAudioPlayer", {pointer(cb), pointer(view)}, isInitialised() && cb && view);
    if (!give)
        return {};
    return CBasePtr<CAudioPlayerObject>(adopt(new FakeAudioPlayer(this, cb, view)));
}

CBasePtr<CAudioConvertObject> FakeEngine::scAudioConvert(CAudioConvertCallback* cb, const char* outPath,
                                                         OutputAudioFileType type, int quality)
{
    // Accepts the types 0 to 6 and passes quality on unchecked.
    const bool give = answer<bool>("scAudioConvert", {pointer(cb), text(outPath), int(type), quality},
                                   isInitialised() && cb && outPath && type >= 0 && type <= 6);
    if (!give)
        return {};
    return CBasePtr<CAudioConvertObject>(
        adopt(new FakeAudioConvert(this, cb, outPath ? QString::fromUtf8(outPath) : QString(), type, quality)));
}

void FakeEngine::DeleteAudioRecordTempFiles() { m_script.log(QStringLiteral("DeleteAudioRecordTempFiles"), {}); }

// ---- Files and media information: scripted, else the failure results ----------------------

int64_t FakeEngine::GetFileSize(const char* path) { return answer<qint64>("GetFileSize", {text(path)}, 0); }

int64_t FakeEngine::GetFileSystemFreeSize(const char* folder)
{
    // The fallback is -1, so an unscripted failure differs from a full disk, which would be 0.
    return answer<qint64>("GetFileSystemFreeSize", {text(folder)}, -1);
}

MediaFileInfo FakeEngine::GetMediaFileInfo(const char* path)
{
    // A script has to hold a whole MediaFileInfo; a value that cannot be converted ends up as a
    // default one.
    return answer<MediaFileInfo>("GetMediaFileInfo", {text(path)}, MediaFileInfo{0, false, 0, 0});
}

GIFFileInfo FakeEngine::GetGIFFileInfo(const char* path)
{
    return answer<GIFFileInfo>("GetGIFFileInfo", {text(path)}, GIFFileInfo{0, 0, 0});
}

// Recorders made by scAudioRecord do not feed this value, so a test that needs a duration has to
// script it.
double FakeEngine::GetAudioRecordDuration() { return answer<double>("GetAudioRecordDuration", {}, 0.0); }

bool FakeEngine::RestoreAudioRecordTempFiles() { return answer<bool>("RestoreAudioRecordTempFiles", {}, false); }
