// What the sound server offers at one moment (its sources, sinks and defaults) and the
// rules the engine reads from it: which sources are microphones, which microphone is the
// default one, where system sound comes from. A plain value; any thread.
#pragma once

#include <string>
#include <vector>

namespace capengine {

class AudioSnapshot
{
public:
    // Bits of changesFrom().
    enum Change {
        CaptureChanged = 1,   // microphones added or removed, or the default one changed
        RenderChanged = 2,    // outputs added or removed, or the default one changed
    };

    struct Source
    {
        std::string name;          // the server's identifier
        std::string description;   // the name people read
        bool monitor = false;      // the monitor of an output, not a microphone
        bool unplugged = false;    // its active port reports nothing plugged in
    };

    struct Sink
    {
        std::string name;
        std::string description;
        std::string monitorSource;   // name of the source that hears this output
    };

    struct Device
    {
        std::string uid;
        std::string name;
        bool operator==(const Device& other) const
        {
            return uid == other.uid && name == other.name;
        }
    };

    bool connected = false;          // false: no sound server answers
    std::vector<Source> sources;     // in the server's order
    std::vector<Sink> sinks;
    std::string defaultSink;         // the server's defaults; may be empty
    std::string defaultSource;

    // Sources that are not monitors of outputs, in the server's order.
    std::vector<Device> microphones() const;
    std::vector<Device> outputs() const;

    // The server's default source when it is a microphone, otherwise the first
    // microphone (a server without microphones defaults to a monitor); nullptr when
    // there is no microphone.
    const Source* defaultMicrophone() const;

    // The monitor of the default output, when the server has both; nullptr otherwise.
    // This is where system sound is recorded from.
    const Source* systemSoundSource() const;

    // Change bits for listeners, comparing this snapshot with an earlier one.
    int changesFrom(const AudioSnapshot& before) const;

private:
    const Source* findSource(const std::string& name) const;
};

} // namespace capengine
