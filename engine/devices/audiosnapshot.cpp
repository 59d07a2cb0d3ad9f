/*
 * Derives the engine's view of sound devices from one stored state of the server. Monitors are
 * filtered out to get microphones, and the default sink leads to the source that records system
 * sound. changesFrom() applies these same rules to two snapshots, so listeners hear about
 * differences in the derived answers. Returned Source pointers point into this snapshot's vector
 * and are valid while it is unchanged.
 */
#include "engine/devices/audiosnapshot.h"

namespace capengine {

std::vector<AudioSnapshot::Device> AudioSnapshot::microphones() const
{
    std::vector<Device> list;
    for (const Source& source : sources)
        if (!source.monitor)
            list.push_back({source.name, source.description});
    return list;
}

std::vector<AudioSnapshot::Device> AudioSnapshot::outputs() const
{
    std::vector<Device> list;
    for (const Sink& sink : sinks)
        list.push_back({sink.name, sink.description});
    return list;
}

const AudioSnapshot::Source* AudioSnapshot::findSource(const std::string& name) const
{
    // An empty default or monitor name means "not set" and must not match a source without a name.
    if (name.empty())
        return nullptr;
    for (const Source& source : sources)
        if (source.name == name)
            return &source;
    return nullptr;
}

const AudioSnapshot::Source* AudioSnapshot::defaultMicrophone() const
{
    const Source* chosen = findSource(defaultSource);
    if (chosen && !chosen->monitor)
        return chosen;
    for (const Source& source : sources)
        if (!source.monitor)
            return &source;
    return nullptr;
}

const AudioSnapshot::Source* AudioSnapshot::systemSoundSource() const
{
    for (const Sink& sink : sinks)
        if (sink.name == defaultSink)
            return findSource(sink.monitorSource);
    return nullptr;
}

int AudioSnapshot::changesFrom(const AudioSnapshot& before) const
{
    // A missing source counts as an empty name, so two snapshots without a microphone compare
    // equal.
    auto nameOf = [](const Source* source) { return source ? source->name : std::string(); };
    auto unpluggedOf = [](const Source* source) { return source && source->unplugged; };

    int changes = 0;
    const Source* mic = defaultMicrophone();
    const Source* micBefore = before.defaultMicrophone();
    // Unplugging the default microphone sets this bit even if the list stays the same. A change of
    // connected sets both bits, giving 3.
    if (connected != before.connected || microphones() != before.microphones()
        || nameOf(mic) != nameOf(micBefore) || unpluggedOf(mic) != unpluggedOf(micBefore))
        changes |= CaptureChanged;
    if (connected != before.connected || outputs() != before.outputs()
        || defaultSink != before.defaultSink
        || nameOf(systemSoundSource()) != nameOf(before.systemSoundSource()))
        changes |= RenderChanged;
    return changes;
}

} // namespace capengine
