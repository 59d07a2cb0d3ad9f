// Plays 16-bit interleaved sound on the sound server's default output, through a
// connection of its own (libpulse on a threaded mainloop). GUI thread only: the
// mainloop's thread runs nothing of ours but callbacks that wake a waiting caller.
// The connection ends in the destructor, under the mainloop's lock and before its
// thread is stopped, so nothing of it runs on while the process exits.
#pragma once

#include <cstdint>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace capengine {

class SoundOutput
{
public:
    // A local server answers within milliseconds; this bounds a hung one, so that a
    // press on Play never freezes the window for long.
    static constexpr int kAnswerTimeoutMs = 1000;

    SoundOutput(int sampleRate, int channels);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // A new stream (the one before it ends) that asks the server to hold about
    // bufferBytes; it plays once that much is written. False, with nothing playing,
    // when no server or output takes it.
    bool start(int bufferBytes);
    // Ends the stream: what it held unplayed is dropped at once.
    void stop();
    // The stream plays, or takes sound to play; false once stopped or lost (the server
    // went away).
    bool playing() const;
    // What the stream takes now, in bytes; 0 when it does not play.
    int64_t bytesFree() const;
    // Written and not yet played, in bytes: what the server holds ahead of the ear.
    int64_t bytesQueued() const;
    // Writes at most bytesFree() of data; returns what it wrote.
    int64_t write(const char* data, int64_t bytes);
    // 0..1, applied to the samples written from now on (the server's own volume
    // would change every stream of the application).
    void setVolume(double volume) { m_volume = volume; }

private:
    bool startLoop();
    // The rest: the mainloop's lock held.
    bool connectServer();
    bool readyLocked() const;       // the stream plays
    int64_t writableLocked() const; // what it takes now; 0 when it does not play
    void dropStream();
    void dropConnection();

    friend struct SoundOutputCallbacks;   // libpulse's C callbacks, in the source file

    const int m_sampleRate;
    const int m_channels;
    pa_threaded_mainloop* m_loop = nullptr;
    // Owned by the mainloop's lock.
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    int64_t m_target = 0;   // the buffer the server granted the stream
    double m_volume = 1.0;
    std::vector<int16_t> m_scaled;
};

} // namespace capengine
