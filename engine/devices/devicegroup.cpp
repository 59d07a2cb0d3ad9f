/*
 * Answers queries about displays, sound devices and permissions, and tells one registered listener
 * when devices change. Display and audio queries start the watcher they need, take its current
 * list or snapshot, and work out the answer from that. Changes travel the other way, from the
 * watchers' callbacks or notifyVideoCaptureChanged() into deliver(), which picks up the listener
 * and its gate under m_listenerMutex and calls without holding it. start() opens that path and
 * stop() shuts it; a listener has to be registered again after a stop.
 */
#include "engine/devices/devicegroup.h"

#include "engine/core/callbackgate.h"
#include "engine/core/enginelog.h"
#include "engine/devices/audiosnapshot.h"
#include "engine/devices/displaywatcher.h"
#include "engine/devices/pulsedevices.h"

#include <QCoreApplication>
#include <QScreen>
#include <QThread>

#include <atomic>
#include <cstring>

namespace capengine {

namespace {

constexpr const char* kModule = "devices";

// Atomic because instance() can be called on one thread while the constructor or destructor runs
// on another. Readers must expect null.
std::atomic<DeviceGroup*> s_instance{nullptr};

// NUL-terminated, cut at a UTF-8 character boundary.
void copyText(char (&field)[256], const QByteArray& utf8)
{
    // At most 255 bytes leave room for the terminator. If the cut falls inside a character, it
    // moves back to that character's first byte: for 300 bytes of two-byte characters, byte 255 is
    // a continuation byte, so n becomes 254 and 127 whole characters are copied.
    qsizetype n = qMin<qsizetype>(utf8.size(), qsizetype(sizeof field) - 1);
    while (n > 0 && n < utf8.size() && (uchar(utf8[n]) & 0xC0) == 0x80)
        --n;
    // Clearing the whole field supplies the terminator and leaves no old text behind a shorter
    // name.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, utf8.constData(), size_t(n));
}

void copyText(char (&field)[256], const std::string& utf8)
{
    copyText(field, QByteArray::fromStdString(utf8));
}

CRect toCRect(const QRect& q)
{
    // Right and bottom are exclusive edges. QRect::right() would be one less: a display at x 1920
    // that is 1920 wide ends at 3840 here, not 3839.
    return CRect{double(q.x()), double(q.y()), double(q.x() + q.width()), double(q.y() + q.height())};
}

CRect moved(CRect r, double dx, double dy)
{
    return CRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Looks the choice up by name, so it survives a reordering of the list. The answer is -1 just for
// an empty list; callers must test for that before indexing. A missing display falls back to 0
// without clearing the stored name, so the choice counts again once the display returns.
int currentIndexIn(const std::vector<DisplayWatcher::Display>& list, const QString& chosen)
{
    if (list.empty())
        return -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (!chosen.isEmpty() && list[i].name == chosen)
            return int(i);
    // Never chosen, or the chosen display is gone: the primary one.
    return 0;
}

} // namespace

DeviceGroup::DeviceGroup()
    : EngineGroup("devices"),
      m_displays(new DisplayWatcher([this] {
          EngineLog::write(1, kModule, "the displays changed");
          deliver(&CDeviceNotifies::OnDisplayChanged);
      })),
      m_audio(new PulseDevices([this](int changes) { audioChanged(changes); }))
{
    // Published last, when both watchers exist.
    s_instance.store(this);
}

DeviceGroup::~DeviceGroup()
{
    // Closes the listener's gate and shuts the audio side down while the members its callback uses
    // are still alive. After an earlier stop() the gate is already null.
    stop();
    s_instance.store(nullptr);
}

DeviceGroup* DeviceGroup::instance()
{
    return s_instance.load();
}

bool DeviceGroup::start(const EngineContext&)
{
    {
        // Notifications are allowed before the watchers start, so a change reported during their
        // start is not dropped.
        std::lock_guard<std::mutex> lock(m_listenerMutex);
        m_notifyAllowed = true;
    }
    m_displays->watch();
    // A missing sound server is no reason to fail: recordings then have no sound.
    m_audio->start();
    return true;
}

void DeviceGroup::stop()
{
    std::shared_ptr<CallbackGate> gate;
    {
        // The listener, its gate and the permission go together under the lock, so deliver() sees
        // either the complete set or none of it.
        std::lock_guard<std::mutex> lock(m_listenerMutex);
        m_notifyAllowed = false;
        m_listener = nullptr;
        gate = std::move(m_gate);
    }
    // Closed outside the lock: closing can wait for a running notification, and holding the mutex
    // meanwhile would block threads entering deliver() or a listener that registers another one.
    if (gate)
        gate->close();
    // The display watcher is not stopped here; its later reports end in deliver(), where
    // m_notifyAllowed is false.
    m_audio->shutdown();
}

// ---------------------------------------------------------------------------------------
// Displays
// ---------------------------------------------------------------------------------------

int DeviceGroup::GetDisplayCount()
{
    // The display calls start the watcher themselves, so they do not depend on start() having run.
    m_displays->watch();
    return int(m_displays->displays().size());
}

const DisplayInfo* DeviceGroup::GetDisplayInfo(int index)
{
    // One record per thread: the returned pointer stays usable after the call, but the next
    // successful call on that thread overwrites it. Callers that need two displays must copy the
    // first.
    thread_local DisplayInfo info;
    m_displays->watch();
    const std::vector<DisplayWatcher::Display> list = m_displays->displays();
    if (index < 0 || index >= int(list.size())) {
        EngineLog::write(2, kModule, "GetDisplayInfo: no display %d (%d known)", index, int(list.size()));
        return nullptr;
    }
    const DisplayWatcher::Display& display = list[size_t(index)];
    info = DisplayInfo{};
    copyText(info.name, display.name.toUtf8());
    info.desktop = toCRect(display.geometry);
    info.scale = display.scale;
    return &info;
}

void DeviceGroup::UseDisplay(int index)
{
    m_displays->watch();
    const std::vector<DisplayWatcher::Display> list = m_displays->displays();
    if (index < 0 || index >= int(list.size())) {
        EngineLog::write(2, kModule, "UseDisplay: no display %d (%d known); ignored", index, int(list.size()));
        return;
    }
    // The name is stored rather than the index, because an index can mean another display after a
    // change. No lock guards it, so it relies on the GUI-thread rule.
    m_currentDisplay = list[size_t(index)].name;
    EngineLog::write(1, kModule, "using display %d (%s)", index, qUtf8Printable(m_currentDisplay));
}

int DeviceGroup::GetSelectedDisplayWidth()
{
    m_displays->watch();
    const std::vector<DisplayWatcher::Display> list = m_displays->displays();
    const int current = currentIndexIn(list, m_currentDisplay);
    // Without displays the size is 0, which callers must not divide by.
    return current < 0 ? 0 : list[size_t(current)].geometry.width();
}

int DeviceGroup::GetSelectedDisplayHeight()
{
    m_displays->watch();
    const std::vector<DisplayWatcher::Display> list = m_displays->displays();
    const int current = currentIndexIn(list, m_currentDisplay);
    return current < 0 ? 0 : list[size_t(current)].geometry.height();
}

CRect DeviceGroup::ConvertDisplayRectToScreen(int displayIndex, CRect r)
{
    m_displays->watch();
    const std::vector<DisplayWatcher::Display> list = m_displays->displays();
    if (displayIndex < 0 || displayIndex >= int(list.size())) {
        EngineLog::write(2, kModule, "ConvertDisplayRectToScreen: no display %d; rectangle unchanged",
                         displayIndex);
        return r;
    }
    const QPoint origin = list[size_t(displayIndex)].geometry.topLeft();
    // Moves the rectangle without scaling or clipping it: on a display whose origin is (1920, 0),
    // left 10 becomes 1930.
    return moved(r, origin.x(), origin.y());
}

CRect DeviceGroup::ConvertCurrentScreenRectToDisplay(CRect r)
{
    m_displays->watch();
    const std::vector<DisplayWatcher::Display> list = m_displays->displays();
    const int current = currentIndexIn(list, m_currentDisplay);
    if (current < 0)
        return r;
    const QPoint origin = list[size_t(current)].geometry.topLeft();
    // The reverse of ConvertCurrentDisplayRectToScreen: with the same origin, left 1930 becomes 10
    // again.
    return moved(r, -origin.x(), -origin.y());
}

CRect DeviceGroup::ConvertCurrentDisplayRectToScreen(CRect r)
{
    m_displays->watch();
    const std::vector<DisplayWatcher::Display> list = m_displays->displays();
    const int current = currentIndexIn(list, m_currentDisplay);
    if (current < 0)
        return r;
    const QPoint origin = list[size_t(current)].geometry.topLeft();
    return moved(r, origin.x(), origin.y());
}

QScreen* DeviceGroup::currentScreen()
{
    m_displays->watch();
    const std::vector<DisplayWatcher::Display> list = m_displays->displays();
    const int current = currentIndexIn(list, m_currentDisplay);
    // Null when no display is known, so callers must check.
    return current < 0 ? nullptr : list[size_t(current)].screen.data();
}

int DeviceGroup::currentDisplayIndex()
{
    m_displays->watch();
    return currentIndexIn(m_displays->displays(), m_currentDisplay);
}

// ---------------------------------------------------------------------------------------
// Audio devices and the system-sound source
// ---------------------------------------------------------------------------------------

AudioSnapshot DeviceGroup::audio()
{
    // Asked for on each query, so audio calls work before start() too. The snapshot is returned by
    // value, and one answer is thus computed from a single state of the server.
    m_audio->start();
    return m_audio->snapshot();
}

// Fills the caller's per-thread record from one entry of a device list, or logs
// and answers nullptr for an index outside it.
static const AudioDeviceInfo* fillDeviceRecord(AudioDeviceInfo& info,
                                               const std::vector<AudioSnapshot::Device>& list,
                                               int index, const char* function, const char* kind)
{
    // The list is built anew for each call, so an index taken from an earlier count can be out of
    // range by now.
    if (index < 0 || index >= int(list.size())) {
        EngineLog::write(2, kModule, "%s: no %s %d (%d known)", function, kind, index, int(list.size()));
        return nullptr;
    }
    info = AudioDeviceInfo{};
    copyText(info.name, list[size_t(index)].name);
    copyText(info.uid, list[size_t(index)].uid);
    return &info;
}

int DeviceGroup::GetAudioCaptureDeviceCount()
{
    return int(audio().microphones().size());
}

const AudioDeviceInfo* DeviceGroup::GetAudioCaptureDeviceInfo(int index)
{
    thread_local AudioDeviceInfo info;
    return fillDeviceRecord(info, audio().microphones(), index, "GetAudioCaptureDeviceInfo", "microphone");
}

QString DeviceGroup::GetAudioCaptureDefaultDevice()
{
    // Held in a local because the pointer from defaultMicrophone() points into it; calling that on
    // a temporary would leave mic dangling on the next line.
    const AudioSnapshot snapshot = audio();
    const AudioSnapshot::Source* mic = snapshot.defaultMicrophone();
    return mic ? QString::fromStdString(mic->name) : QString();
}

int DeviceGroup::GetAudioCaptureDeviceStatus()
{
    const AudioSnapshot snapshot = audio();
    const AudioSnapshot::Source* mic = snapshot.defaultMicrophone();
    int status = 0;
    // The order matters: without a server there is usually no microphone either, and testing the
    // connection first reports the cause instead of the effect.
    if (!snapshot.connected)
        status = StatusNoSoundServer;
    else if (!mic)
        status = StatusNoDevice;
    else if (mic->unplugged)
        status = StatusUnplugged;
    if (status != 0)
        EngineLog::write(2, kModule, "no usable microphone (%s)",
                         status == StatusNoSoundServer ? "no sound server"
                         : status == StatusNoDevice    ? "none present"
                                                       : "nothing plugged in");
    return status;
}

int DeviceGroup::GetAudioRenderDeviceCount()
{
    return int(audio().outputs().size());
}

const AudioDeviceInfo* DeviceGroup::GetAudioRenderDeviceInfo(int index)
{
    thread_local AudioDeviceInfo info;
    return fillDeviceRecord(info, audio().outputs(), index, "GetAudioRenderDeviceInfo", "output");
}

int DeviceGroup::GetAudioSystemOutputDevice()
{
    return audio().systemSoundSource() ? 1 : 0;
}

void DeviceGroup::SetAudioSystemOutputDevice(const QString& uid)
{
    const AudioSnapshot snapshot = audio();
    const std::string name = uid.toStdString();
    // Just names from the current snapshot are passed on; an empty name matches nothing, even a
    // sink without a name.
    bool known = false;
    for (const AudioSnapshot::Sink& sink : snapshot.sinks)
        known = known || (!name.empty() && sink.name == name);
    if (!known) {
        EngineLog::write(2, kModule, "SetAudioSystemOutputDevice: no output \"%s\"; ignored", name.c_str());
        return;
    }
    // Already the default: the server is not asked and nothing is logged.
    if (snapshot.defaultSink == name)
        return;
    if (m_audio->setDefaultSink(name))
        EngineLog::write(1, kModule, "default output is now \"%s\"", name.c_str());
}

QString DeviceGroup::systemSoundSource()
{
    const AudioSnapshot snapshot = audio();
    const AudioSnapshot::Source* monitor = snapshot.systemSoundSource();
    // This is the source's identifier, for opening it; GetVirtualAudioDriverName() gives the
    // description, for display.
    return monitor ? QString::fromStdString(monitor->name) : QString();
}

int DeviceGroup::CheckVirtualAudioDriver()
{
    const AudioSnapshot snapshot = audio();
    if (!snapshot.connected) {
        EngineLog::write(2, kModule, "system sound cannot be recorded: no sound server");
        return StatusNoSoundServer;
    }
    if (!snapshot.systemSoundSource()) {
        EngineLog::write(2, kModule, "system sound cannot be recorded: the default output has no monitor");
        return StatusNoDevice;
    }
    return 0;
}

QString DeviceGroup::GetVirtualAudioDriverName()
{
    // A separate flag, not a test for an empty string, so a name deliberately set to empty is kept
    // as well.
    if (m_virtualDriverNamed)
        return m_virtualDriverName;
    // The monitor belongs to the user's output device: its own description is shown
    // until a name is given, and the server's names are never changed.
    const AudioSnapshot snapshot = audio();
    const AudioSnapshot::Source* monitor = snapshot.systemSoundSource();
    return monitor ? QString::fromStdString(monitor->description) : QString();
}

void DeviceGroup::SetVirtualAudioDriverName(const QString& name)
{
    m_virtualDriverName = name;
    m_virtualDriverNamed = true;
}

// ---------------------------------------------------------------------------------------
// Platform
// ---------------------------------------------------------------------------------------

bool DeviceGroup::Is_X86_64()
{
#if defined(__x86_64__) || defined(_M_X64)
    // Settled when the program is built: it tells what the build targets, not what the processor
    // could run.
    return true;
#else
    return false;
#endif
}

// X11 puts no privacy gate in front of cameras, microphones, input or the screen.
Permission_Result DeviceGroup::RequestPermissionCamera()
{
    return Permission_Granted;
}

Permission_Result DeviceGroup::RequestPermissionMicrophone()
{
    return Permission_Granted;
}

Permission_Result DeviceGroup::RequestPermissionMouseEvent()
{
    return Permission_Granted;
}

Permission_Result DeviceGroup::RequestPermissionScreenCapture()
{
    return Permission_Granted;
}

// ---------------------------------------------------------------------------------------
// The device listener
// ---------------------------------------------------------------------------------------

void DeviceGroup::RegisterDeviceNotifies(CDeviceNotifies* listener)
{
    std::shared_ptr<CallbackGate> previous;
    {
        std::lock_guard<std::mutex> lock(m_listenerMutex);
        // Moving leaves m_gate null, so a null listener ends up with no gate. A new listener gets
        // its own gate, and closing the previous one cannot silence it.
        previous = std::move(m_gate);
        m_listener = listener;
        if (listener)
            m_gate = CallbackGate::create("CDeviceNotifies");
    }
    // Waits for a notification still running on the sound-server thread: afterwards the
    // previous listener is never called again.
    if (previous)
        previous->close();
    EngineLog::write(1, kModule, listener ? "device listener set" : "device listener removed");
    if (listener) {
        // Watch from now on, not only from the engine's start.
        m_displays->watch();
        // Comes after the new listener is stored, so changes found while starting can reach it.
        m_audio->start();
    }
}

void DeviceGroup::notifyVideoCaptureChanged()
{
    EngineLog::write(1, kModule, "the cameras changed");
    deliver(&CDeviceNotifies::OnVideoCaptureChanged);
}

void DeviceGroup::audioChanged(int changes)
{
    // The bits are tested separately: a value of 3, as after losing the sound server, gives two
    // notifications, microphones first.
    if (changes & AudioSnapshot::CaptureChanged) {
        EngineLog::write(1, kModule, "the microphones changed");
        deliver(&CDeviceNotifies::OnAudioCaptureChanged);
    }
    if (changes & AudioSnapshot::RenderChanged) {
        EngineLog::write(1, kModule, "the outputs changed");
        deliver(&CDeviceNotifies::OnAudioRenderChanged);
    }
}

void DeviceGroup::deliver(void (CDeviceNotifies::*notify)())
{
    CDeviceNotifies* listener = nullptr;
    std::shared_ptr<CallbackGate> gate;
    {
        std::lock_guard<std::mutex> lock(m_listenerMutex);
        if (!m_notifyAllowed || !m_listener || !m_gate)
            return;
        // Copied so that the lock is released before the listener runs; it may then call
        // RegisterDeviceNotifies() without blocking on this mutex. The shared pointer keeps the
        // gate alive if it is replaced meanwhile.
        listener = m_listener;
        gate = m_gate;
    }
    // Refused once the gate is closed, even if it closed a moment ago. On the GUI
    // thread the change was seen inside an engine call (GetCameraDeviceCount): the
    // listener hears of it from the event loop, never inside that call.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        gate->post([listener, notify] { (listener->*notify)(); });
    else
        gate->call([listener, notify] { (listener->*notify)(); });
}

} // namespace capengine
