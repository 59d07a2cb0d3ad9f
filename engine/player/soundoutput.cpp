/*
 * Plays 16-bit sound through a PulseAudio connection run by its own threaded mainloop. start()
 * brings up the loop, the connection and a fresh stream in that order, reusing the first two when
 * they still work; stop() drops just the stream. The caller then polls bytesFree(), writes that
 * much, and reads bytesQueued() to learn how much has yet to be played. Loop, context and stream
 * are shared with the loop's thread, so they are touched under the mainloop lock, and the helpers
 * that take no lock expect their caller to hold it.
 */
#include "engine/player/soundoutput.h"

#include "engine/core/enginelog.h"
#include "engine/devices/pulseclient.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace capengine {

namespace {
constexpr const char* kModule = "player";
}

// They run on the mainloop's thread with its lock held, and only wake the caller that
// waits for a state.
struct SoundOutputCallbacks
{
    static void contextState(pa_context*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<SoundOutput*>(self)->m_loop, 0);
    }
    static void streamState(pa_stream*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<SoundOutput*>(self)->m_loop, 0);
    }
};

SoundOutput::SoundOutput(int sampleRate, int channels) : m_sampleRate(sampleRate), m_channels(channels) {}

SoundOutput::~SoundOutput()
{
    if (!m_loop)
        return;
    // The stream belongs to the context, so it goes first. The lock must be released before the
    // loop is stopped, since stopping waits for a thread that may need that lock.
    pa_threaded_mainloop_lock(m_loop);
    dropStream();
    dropConnection();
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);   // joins the thread: no callback runs after this
    pa_threaded_mainloop_free(m_loop);
}

// On failure m_loop is null again, so the other methods return early and a later start() can try
// once more.
bool SoundOutput::startLoop()
{
    if (m_loop)
        return true;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    pa_threaded_mainloop_set_name(m_loop, "capengine-play");
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return false;
    }
    return true;
}

// Call with the lock held and the stream already dropped. A failed context is kept, so that
// start() can read its error for the log; the next attempt removes it.
bool SoundOutput::connectServer()
{
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    dropConnection();   // a connection the server ended: a new one
    const QByteArray name = clientName();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), name.constData());
    if (!m_context)
        return false;
    pa_context_set_state_callback(m_context, &SoundOutputCallbacks::contextState, this);
    // Never start a server of our own: without one the pictures follow the wall clock.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    // A failed or ended connection also ends the wait, so a refusal does not use up the whole
    // timeout. The state is checked again afterwards because the wait may have run out.
    const auto settled = [this] {
        const pa_context_state_t s = pa_context_get_state(m_context);
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    };
    waitLocked(m_loop, settled, kAnswerTimeoutMs);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

// Each step runs only if the one before succeeded, and every path after the lock reaches the
// single unlock at the end. It can block its caller while the server answers, up to the timeout
// for the connection and again for the stream.
bool SoundOutput::start(int bufferBytes)
{
    if (!startLoop()) {
        EngineLog::write(2, kModule, "no sound output: cannot start its thread");
        return false;
    }
    pa_threaded_mainloop_lock(m_loop);
    dropStream();
    bool ok = connectServer();
    if (ok) {
        pa_sample_spec spec;
        spec.format = PA_SAMPLE_S16LE;
        spec.rate = uint32_t(m_sampleRate);
        spec.channels = uint8_t(m_channels);
        m_stream = pa_stream_new(m_context, "playback", &spec, nullptr);
        ok = m_stream != nullptr;
    }
    if (ok) {
        pa_stream_set_state_callback(m_stream, &SoundOutputCallbacks::streamState, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(bufferBytes);
        attr.prebuf = uint32_t(-1);   // as much as tlength: no stutter at the start
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
        ok = pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) == 0;
    }
    if (ok) {
        const auto settled = [this] {
            const pa_stream_state_t s = pa_stream_get_state(m_stream);
            return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
        };
        waitLocked(m_loop, settled, kAnswerTimeoutMs);
        ok = pa_stream_get_state(m_stream) == PA_STREAM_READY;
    }
    if (ok) {
        // The server may grant another length than requested. bytesQueued() subtracts from this
        // value, so it has to be the granted one.
        const pa_buffer_attr* granted = pa_stream_get_buffer_attr(m_stream);
        m_target = granted ? int64_t(granted->tlength) : bufferBytes;
    } else {
        EngineLog::write(2, kModule, "no sound output: %s",
                         m_context ? pa_strerror(pa_context_errno(m_context)) : "no sound server");
        dropStream();
    }
    pa_threaded_mainloop_unlock(m_loop);
    return ok;
}

// Queued sound is discarded, not played out. The connection stays open for the next start().
void SoundOutput::stop()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    dropStream();
    pa_threaded_mainloop_unlock(m_loop);
}

bool SoundOutput::readyLocked() const
{
    return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

// The library reports an error as the largest size_t, which would otherwise look like a huge
// amount of room.
int64_t SoundOutput::writableLocked() const
{
    if (!readyLocked())
        return 0;
    const size_t n = pa_stream_writable_size(m_stream);
    return n == size_t(-1) ? 0 : int64_t(n);
}

// Tells whether the stream is still usable, not whether sound is being heard. It turns false when
// the server goes away, which the player takes as the sign to change clocks.
bool SoundOutput::playing() const
{
    if (!m_loop)
        return false;
    pa_threaded_mainloop_lock(m_loop);
    const bool ok = readyLocked();
    pa_threaded_mainloop_unlock(m_loop);
    return ok;
}

int64_t SoundOutput::bytesFree() const
{
    if (!m_loop)
        return 0;
    pa_threaded_mainloop_lock(m_loop);
    const int64_t free = writableLocked();
    pa_threaded_mainloop_unlock(m_loop);
    return free;
}

int64_t SoundOutput::bytesQueued() const
{
    if (!m_loop)
        return 0;
    pa_threaded_mainloop_lock(m_loop);
    // What the buffer should hold less the room in it: a target of 19200 with 4800 writable leaves
    // 14400 queued. The room can exceed the target, hence the floor at zero.
    const int64_t queued = readyLocked() ? std::max<int64_t>(0, m_target - writableLocked()) : 0;
    pa_threaded_mainloop_unlock(m_loop);
    return queued;
}

int64_t SoundOutput::write(const char* data, int64_t bytes)
{
    if (!m_loop)
        return 0;
    pa_threaded_mainloop_lock(m_loop);
    const int64_t frame = int64_t(m_channels) * int64_t(sizeof(int16_t));
    // Cuts to what fits and then to whole frames, as the library requires: for stereo a frame is 4
    // bytes, so 1003 becomes 1000.
    const int64_t n = std::min(bytes, writableLocked()) / frame * frame;
    int64_t written = 0;
    if (n > 0) {
        const char* out = data;
        // The caller's data is const, so quieter sound is scaled in a copy. With a gain from 0 to
        // below 1 the results stay within 16 bits: at 0.5, -32768 becomes -16384.
        if (m_volume < 1.0) {
            m_scaled.resize(size_t(n) / sizeof(int16_t));
            std::memcpy(m_scaled.data(), data, size_t(n));
            const double gain = std::max(0.0, m_volume);
            for (int16_t& s : m_scaled)
                s = int16_t(std::lround(s * gain));
            out = reinterpret_cast<const char*>(m_scaled.data());
        }
        // libpulse copies the data (no free callback given).
        if (pa_stream_write(m_stream, out, size_t(n), nullptr, 0, PA_SEEK_RELATIVE) == 0)
            written = n;
    }
    pa_threaded_mainloop_unlock(m_loop);
    return written;
}

// Needs the lock held. The callback is removed before disconnecting, so the stream's end no longer
// signals this object, and m_target returns to zero with the stream it described.
void SoundOutput::dropStream()
{
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_target = 0;
}

// Needs the lock held, and the stream dropped before it.
void SoundOutput::dropConnection()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

} // namespace capengine
